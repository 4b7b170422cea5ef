#pragma once

#include <QString>

namespace kelvo {

struct TParamsPrib;
struct TParamsProject;

// Tree tags name a device and a kind of node by number ranges; they are the
// currency between the tree, the work-file tabs, the popup commands and the windows.
namespace tags {

constexpr int kRoot = 1;
constexpr int kSlaveGroup = 8;
constexpr int kSlaveGroupLink = 9;
constexpr int kMaxPerKind = 255; // devices of one kind: indices 0..254

enum class Kind { None, Master, Slave, Single };
enum class Node { None, Device, Link, Config, Event, Visual };

struct Ref
{
    Kind kind = Kind::None;
    int index = 0;
    Node node = Node::None;
    bool operator==(const Ref &) const = default;
};

int tagOf(Kind kind, int index, Node node); // 0 when out of range
Ref decode(int tag);

// The device tag of a device, configuration, event or visualisation tag
// (not of a link tag); 0 for anything else.
int ssPriborFromBranch(int tag);
// "NameConfig", "NameEvent" or "NameVisual" for a work-file tag; empty otherwise.
QString BrenchIsWorkFile(int tag);
// Whether a tag (device, link or work file) belongs to the device with that device tag.
bool BrenchInPribor(int tag, int deviceTag);

// The device record a tag names (device, link or work-file tag), by list
// position - never by name.
TParamsPrib *recordOf(TParamsProject &project, int tag);
QString FindPribNameFromBrench(const TParamsProject &project, int tag);
QString FindSVName(const TParamsProject &project, int tag);
// The device tag of a record of the project; 0 when it is none of its records.
int deviceTagOf(const TParamsProject &project, const TParamsPrib *record);

} // namespace tags
} // namespace kelvo
