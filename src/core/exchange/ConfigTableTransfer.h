#pragma once

#include "devices/MBStruct.h"

#include <QString>

namespace kelvo {
class Operator;
class TSpaceVar;
class TransferProgress;
} // namespace kelvo

namespace kelvo::vars {

class TTabless;

// Moving a Dorvik's or Ferrel's configuration table to and from the device
// over Modbus, variable by variable, up to four attempts each, with the
// progress window's texts. The answer is the message the task shows.
namespace configtable {

inline const QString kRead = QStringLiteral("Конфигурация прочитана!");
inline const QString kReadFailed = QStringLiteral("Ошибка чтения конфигурации!");
inline const QString kWritten = QStringLiteral("Конфигурация записана!");
inline const QString kWriteFailed = QStringLiteral("Ошибка записи конфигурации!");

// Reads every variable that has a row in the table and a way to be read (a
// read function or a read action; a write-only one shows "-").
QString read(TTabless &table, TSpaceVar &type, const ModbusTarget &target, TransferProgress *progress);
// Writes every writable variable of the table, or only the variable of
// device-type index `only`. A value that does not convert, or a register
// value outside -32768..65535, shows "???" in its cell and fails.
QString write(TTabless &table, TSpaceVar &type, const ModbusTarget &target, TransferProgress *progress, int only = -1);

} // namespace configtable
} // namespace kelvo::vars
