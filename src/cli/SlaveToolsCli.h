#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// The service tools: the memory dump of a configuration file, the slave line
// and loop-controller windows' commands, the Dorvik calibration and the
// Ferrel capacity test; each runs the windows' own core.
QList<Command> slaveToolsCommands();

} // namespace kelvo::cli
