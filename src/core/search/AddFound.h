#pragma once

#include <QString>

namespace kelvo {

class Operator;
class WorkFiles;
struct FoundDevice;
struct TParamsPrib;

namespace search {

// Why a found device cannot join a project as a single device of its type
// with the line it answered on; empty when it can.
QString refusalToAdd(const FoundDevice &device);

// "Добавить в проект": the device becomes a single device of its type, added
// as the project tree adds one, with the address, rate and format it answered
// at. nullptr when refused (the reason is said) or declined.
TParamsPrib *addFoundToProject(WorkFiles &files, Operator &op, const FoundDevice &device);

} // namespace search
} // namespace kelvo
