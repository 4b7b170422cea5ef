#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// read-config and write-config: a controller's whole configuration between
// its memory and a configuration file, with the program's own
// identification and transfer. config show and config set: a configuration
// file through the pages of the configuration window (the same page models,
// checks and rules).
QList<Command> configCommands();

} // namespace kelvo::cli
