#include "WorkFileKinds.h"

#include "devices/SpaceVar.h"

namespace kelvo {

const std::array<WorkFileKind, 3> &workFileKinds()
{
    static const std::array<WorkFileKind, 3> kinds{{
        {tags::Node::Config, &TParamsPrib::NameConfig, &TParamsPrib::BrenchConfigTab, &TParamsPrib::AlarmFilesConf},
        {tags::Node::Event, &TParamsPrib::NameEvent, &TParamsPrib::BrenchEventTab, &TParamsPrib::AlarmFilesEvent},
        {tags::Node::Visual, &TParamsPrib::NameVisual, &TParamsPrib::BrenchVisualTab, &TParamsPrib::AlarmFilesVisual},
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
