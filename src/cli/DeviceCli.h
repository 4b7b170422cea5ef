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
// "slave version|reset|address": a slave on the controller's own line, as the tab "Ведомые" does it.
int slaveSettingsCommand(const QStringList &args);

} // namespace kelvo::cli
