#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// The controller's own settings (clock, delay, address, mbparams, sound,
// reset, to-modbus, to-ardax) and "slave version|reset|address": a slave on
// the controller's own line, as the tab "Ведомые" does it.
QList<Command> deviceCommands();
QList<Command> slaveSettingsCommands();

} // namespace kelvo::cli
