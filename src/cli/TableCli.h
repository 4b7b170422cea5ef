#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// table show FILE: the tables of a visualisation or configuration-table file.
QList<Command> tableCommands();

} // namespace kelvo::cli
