#pragma once

#include <QStringList>

namespace kelvo::cli {

// table show FILE: the tables of a visualisation or configuration-table file.
int tableCommand(const QStringList &args);
QString tableUsage();

} // namespace kelvo::cli
