#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// watch and set: variables of a device polled and set by the program's own
// tables and passes, from a script.
QList<Command> watchCommands();

} // namespace kelvo::cli
