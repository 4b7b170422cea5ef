#pragma once

#include <QString>

namespace kelvo {

class Operator;
class WorkFiles;
class TSpaceVar;
struct FoundDevice;
struct TParamsPrib;

namespace search {

// Why a found device cannot join a project as a single device of its type
// with the line it answered on; empty when it can.
QString refusalToAdd(const FoundDevice &device);

// The device type a found device joins a project as; nullptr for a type no
// project holds.
const TSpaceVar *projectTypeOf(const FoundDevice &device);
// A single device's record takes the address, rate and format the device
// answered at (and its Modbus line byte, where the byte can hold the line).
void takeFoundLine(TParamsPrib &rec, const FoundDevice &device);

// "Добавить в проект": the device becomes a single device of its type, added
// as the project tree adds one, with the address, rate and format it answered
// at. nullptr when refused (the reason is said) or declined.
TParamsPrib *addFoundToProject(WorkFiles &files, Operator &op, const FoundDevice &device);

} // namespace search
} // namespace kelvo
