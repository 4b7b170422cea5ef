#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// kelvo-cli line HEX --port PATH [--read N]: sends raw bytes and prints what
// comes back, under the protocol's line set-up and time-outs.
QList<Command> lineCommands();

} // namespace kelvo::cli
