/*
 * Maps tree tags to a device kind, index and node and back, and from a tag to the device record it
 * names. A master has tags 2 to 6, only at index 0, one per node from Device to Visual. Slaves and
 * singles take the first tag of their node's block in kRanges plus the index. ssPriborFromBranch
 * repeats these bounds as literals, so a change to kRanges must be matched there.
 */
#include "TreeTags.h"

#include "ParamsProject.h"

namespace kelvo::tags {
namespace {

// One block of tags: its first tag belongs to index 0 of that kind and node.
struct Range
{
    Kind kind;
    Node node;
    int first;
};

// Masters have one fixed tag per node; slaves and singles a block of 256 each.
const Range kRanges[] = {
    {Kind::Slave, Node::Device, 100},   {Kind::Slave, Node::Link, 356},     {Kind::Slave, Node::Config, 612},
    {Kind::Slave, Node::Event, 868},    {Kind::Slave, Node::Visual, 1124},  {Kind::Single, Node::Device, 1380},
    {Kind::Single, Node::Link, 1636},   {Kind::Single, Node::Config, 1892}, {Kind::Single, Node::Event, 2148},
    {Kind::Single, Node::Visual, 2404},
};

// Kind::None gives nullptr, which recordOf takes to mean no record.
PribRecords *listOf(TParamsProject &p, Kind k)
{
    switch (k) {
    case Kind::Master: return &p.FMaster;
    case Kind::Slave: return &p.FSlave;
    case Kind::Single: return &p.FSingle;
    default: return nullptr;
    }
}

} // namespace

int tagOf(Kind kind, int index, Node node)
{
    if (index < 0 || index >= kMaxPerKind || node == Node::None)
        return 0;
    if (kind == Kind::Master)
        return index == 0 ? 2 + int(node) - int(Node::Device) : 0;
    // Example: a slave at index 3 on Config gives 612 + 3 = 615.
    for (const Range &r : kRanges)
        if (r.kind == kind && r.node == node)
            return r.first + index;
    return 0;
}

Ref decode(int tag)
{
    if (tag >= 2 && tag <= 6)
        return {Kind::Master, 0, Node(int(Node::Device) + tag - 2)};
    for (const Range &r : kRanges)
        if (tag >= r.first && tag < r.first + kMaxPerKind)
            return {r.kind, tag - r.first, r.node};
    // Tag 0, the root and the group tags decode to the default Ref, of kind None.
    return {};
}

int ssPriborFromBranch(int tag)
{
    if (tag >= 2 && tag <= 6)
        return 2;
    // Each kind's blocks are 256 apart, so subtracting a node's distance from Device gives the
    // device tag. For example, 615 on Config minus 512 is 103, the same slave's device tag. Link
    // tags match no case and give 0.
    if ((tag >= 100 && tag <= 355) || (tag >= 1380 && tag <= 1635))
        return tag;
    if ((tag >= 612 && tag <= 867) || (tag >= 1892 && tag <= 2147))
        return tag - 512;
    if ((tag >= 868 && tag <= 1123) || (tag >= 2148 && tag <= 2403))
        return tag - 768;
    if ((tag >= 1124 && tag <= 1378) || (tag >= 2404 && tag <= 2658))
        return tag - 1024;
    return 0;
}

QString BrenchIsWorkFile(int tag)
{
    switch (decode(tag).node) {
    case Node::Config: return QStringLiteral("NameConfig");
    case Node::Event: return QStringLiteral("NameEvent");
    case Node::Visual: return QStringLiteral("NameVisual");
    default: return {};
    }
}

bool BrenchInPribor(int tag, int deviceTag)
{
    const Ref a = decode(tag), d = decode(deviceTag);
    return a.kind != Kind::None && d.node == Node::Device && a.kind == d.kind && a.index == d.index;
}

TParamsPrib *recordOf(TParamsProject &project, int tag)
{
    const Ref r = decode(tag);
    PribRecords *list = listOf(project, r.kind);
    // decode never gives a negative index, so only the upper bound is checked. The record is found
    // by its position in the list.
    if (!list || r.index >= int(list->size()))
        return nullptr;
    return (*list)[size_t(r.index)].get();
}

QString FindPribNameFromBrench(const TParamsProject &project, int tag)
{
    const TParamsPrib *p = recordOf(const_cast<TParamsProject &>(project), tag);
    return p ? p->NamePrib : QString();
}

QString FindSVName(const TParamsProject &project, int tag)
{
    const TParamsPrib *p = recordOf(const_cast<TParamsProject &>(project), tag);
    return p ? p->TypePribStr : QString();
}

int deviceTagOf(const TParamsProject &project, const TParamsPrib *record)
{
    const std::pair<Kind, const PribRecords *> lists[] = {
        {Kind::Master, &project.FMaster}, {Kind::Slave, &project.FSlave}, {Kind::Single, &project.FSingle}};
    // Records are matched by pointer identity. Only the first master has tags, so any other master
    // record gives 0.
    for (const auto &[kind, list] : lists)
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].get() == record)
                return tagOf(kind, int(i), Node::Device);
    return 0;
}

} // namespace kelvo::tags
