#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// kelvo-cli simulate: serves simulated devices on a pseudo-terminal.
QList<Command> simulateCommands();

} // namespace kelvo::cli
