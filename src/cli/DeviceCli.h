#pragma once

#include <QStringList>

namespace kelvo::cli {

QString deviceUsage();
int clockCommand(const QStringList &args);
int delayCommand(const QStringList &args);
int addressCommand(const QStringList &args);
int mbparamsCommand(const QStringList &args);
int soundCommand(const QStringList &args);
int resetCommand(const QStringList &args);
int toModbusCommand(const QStringList &args);
int toArdaxCommand(const QStringList &args);
int slaveCommand(const QStringList &args);

} // namespace kelvo::cli
