#pragma once

#include "devices/MBStruct.h"

#include <QString>

namespace kelvo {
class ArdaxCommands;
class TSpaceVar;
} // namespace kelvo

namespace kelvo::vars {

struct VariablesSide;
struct ReadMerging;

namespace passtexts {
inline const QString kActionFailed = QStringLiteral("Ошибка действия при записи");
}

// One polling pass over the visualisation side of a device: the watch and
// track tables are checked, the poll list is rebuilt from them (the watch
// table's active page and every graph track), the values to set are taken
// from the "Установить" cells, then every item is read and, when the set
// button was pressed and its request is pending, written. A request that can
// never be written is finished unwritten; a failed write stays pending. The
// answer is the pass's error text (empty, or "Ошибка действия при записи").
// The caller copies the poll list into the distribution list.

// Over Ardax: I/O points with command 0x57 and 0x15, memory variables in the
// live bank (address + 0x10000); a device address of 1..127 is reached
// through the controller's polled transit.
// With `merge` on, memory variables side by side come in one read (MergedReads.h).
QString QueryArdax(VariablesSide &side, TSpaceVar *type, ArdaxCommands &ardax, ReadMerging *merge = nullptr);

// Over Modbus, on the active device only (device address 0). Two-register
// values follow the device's float order (`ordMant`: bit 7 of its Modbus
// parameters, most significant byte first). A Dorvik's decimal points and
// display registers are read first.
// With `merge` on, registers of one function side by side come in one request.
QString QueryModBus(VariablesSide &side, TSpaceVar *type, const ModbusTarget &target, bool ordMant, ReadMerging *merge = nullptr);

// The rebuilding of the poll list and its set requests that opens each pass.
void preparePass(VariablesSide &side, const TSpaceVar *type);
// What closes each pass: the set permission drops with the last pending request.
void finishPass(VariablesSide &side);

// One Modbus request to the target: `values` go with a write and come back
// from a read. False when it failed.
bool modbusRequest(const ModbusTarget &target, quint8 func, int reg, int count, QList<qint16> &values);

} // namespace kelvo::vars
