#include "WorkFileKinds.h"

#include "devices/SpaceVar.h"

namespace kelvo {

const std::array<WorkFileKind, 3> &workFileKinds()
{
    static const std::array<WorkFileKind, 3> kinds{{
        {tags::Node::Config, "NameConfig", &TParamsPrib::NameConfig, &TParamsPrib::BrenchConfigTab,
         &TParamsPrib::BrenchConfig, &TParamsPrib::AlarmFilesConf, u"Конф_", u".bin"},
        {tags::Node::Event, "NameEvent", &TParamsPrib::NameEvent, &TParamsPrib::BrenchEventTab,
         &TParamsPrib::BrenchEvent, &TParamsPrib::AlarmFilesEvent, u"Соб_", u".blb"},
        {tags::Node::Visual, "NameVisual", &TParamsPrib::NameVisual, &TParamsPrib::BrenchVisualTab,
         &TParamsPrib::BrenchVisual, &TParamsPrib::AlarmFilesVisual, u"Виз_", u".vsl"},
    }};
    return kinds;
}

const WorkFileKind *workFileKind(int tag)
{
    const tags::Node node = tags::decode(tag).node;
    for (const WorkFileKind &k : workFileKinds())
        if (k.node == node)
            return &k;
    return nullptr;
}

bool workFileBuilt(tags::Node node, const TSpaceVar *type)
{
    // Every kind is kept now: a controller's configuration image, the
    // configuration tables of the other types, every type's visualisation
    // file, and the event files of the types that keep an event log.
    if (!type)
        return false;
    switch (node) {
    case tags::Node::Config:
        return type->FRegims.Config;
    case tags::Node::Event:
        return type->FRegims.Event;
    case tags::Node::Visual:
        return type->FRegims.Visual;
    default:
        return false;
    }
}

} // namespace kelvo
