#pragma once

#include <QStringList>

namespace kelvo::cli {

// kelvo-cli line HEX --port PATH [--read N]: sends raw bytes and prints what
// comes back, under the protocol's line set-up and time-outs.
int lineCommand(const QStringList &args);
QString lineUsage();

} // namespace kelvo::cli
