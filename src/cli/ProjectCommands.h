#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// kelvo-cli project new|show ...; answers the process exit status.
QList<Command> projectCommands();

} // namespace kelvo::cli
