#pragma once

#include <QStringList>

namespace kelvo::cli {

// kelvo-cli modbus ACTION ...: one Modbus request (or --repeat N of them).
int modbusCommand(const QStringList &args);
QString modbusUsage();

} // namespace kelvo::cli
