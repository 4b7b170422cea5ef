#pragma once

#include <QStringList>

namespace kelvo::cli {

// kelvo-cli project new|show ...; answers the process exit status.
int projectCommand(const QStringList &args);
QString projectUsage();

} // namespace kelvo::cli
