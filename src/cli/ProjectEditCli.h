#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// project add|set|remove: a project's devices added, changed and removed from
// a script, within the ranges and lists the device types allow.
QList<Command> projectEditCommands();

} // namespace kelvo::cli
