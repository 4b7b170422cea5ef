#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// kelvo-cli variables Zelvar|Dorvik|Ferrel [--tsv]: a device type's register map.
QList<Command> variablesCommands();

} // namespace kelvo::cli
