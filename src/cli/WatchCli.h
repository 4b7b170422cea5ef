#pragma once

#include <QStringList>

namespace kelvo::cli {

// watch and set: variables of a device polled and set by the program's own
// tables and passes, from a script.
int watchCommand(const QStringList &args);
int setCommand(const QStringList &args);
QString watchUsage();

} // namespace kelvo::cli
