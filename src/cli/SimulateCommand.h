#pragma once

#include <QStringList>

namespace kelvo::cli {

// kelvo-cli simulate: serves simulated devices on a pseudo-terminal.
int simulateCommand(const QStringList &args);
QString simulateUsage();

} // namespace kelvo::cli
