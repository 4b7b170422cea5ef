#pragma once

#include <QStringList>

namespace kelvo::cli {

// Ardax commands of kelvo-cli: identify, mem (the device settings are in DeviceCli).
int identifyCommand(const QStringList &args);
int memCommand(const QStringList &args);
QString ardaxUsage();

} // namespace kelvo::cli
