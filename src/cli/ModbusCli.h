#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// kelvo-cli modbus ACTION ...: one Modbus request (or --repeat N of them).
QList<Command> modbusCommands();

} // namespace kelvo::cli
