#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// Ardax commands of kelvo-cli: identify, mem read, mem write (the device
// settings are in DeviceCli).
QList<Command> ardaxCommands();

} // namespace kelvo::cli
