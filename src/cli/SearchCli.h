#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// kelvo-cli search: the device search of the search window, run by the
// program's own exchange cycle on a serial line.
QList<Command> searchCommands();

} // namespace kelvo::cli
