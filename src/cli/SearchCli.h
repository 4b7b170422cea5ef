#pragma once

#include <QStringList>

namespace kelvo::cli {

// kelvo-cli search: the device search of the search window, run by the
// program's own exchange cycle on a serial line.
int searchCommand(const QStringList &args);
QString searchUsage();

} // namespace kelvo::cli
