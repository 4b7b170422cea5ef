#pragma once

#include <QStringList>

namespace kelvo::cli {

// Ardax commands of kelvo-cli: identify, mem, clock, delay, reset.
int identifyCommand(const QStringList &args);
int memCommand(const QStringList &args);
int clockCommand(const QStringList &args);
int delayCommand(const QStringList &args);
int resetCommand(const QStringList &args);
QString ardaxUsage();

} // namespace kelvo::cli
