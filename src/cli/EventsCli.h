#pragma once

#include "CommandLine.h"

namespace kelvo::cli {

// events read: the controller's event log into an event file, by the
// program's own exchange cycle; events show: an event file as the events view
// shows it, optionally as CSV.
QList<Command> eventsCommands();

} // namespace kelvo::cli
