#pragma once

#include <QStringList>

namespace kelvo::cli {

// events read: the controller's event log into an event file, by the
// program's own exchange cycle; events show: an event file as the events view
// shows it, optionally as CSV.
int eventsCommand(const QStringList &args);
QString eventsUsage();

} // namespace kelvo::cli
