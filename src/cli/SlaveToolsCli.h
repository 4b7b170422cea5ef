#pragma once

#include <QStringList>

namespace kelvo::cli {

// The service tools: the memory dump of a configuration file, the slave line
// and loop-controller windows' commands, the Dorvik calibration and the
// Ferrel capacity test; each runs the windows' own core.
QString slaveToolsUsage();
int dumpCommand(const QStringList &args);
int slaveCommand(const QStringList &args);
int loopCommand(const QStringList &args);
int calibrateCommand(const QStringList &args);
int capacityCommand(const QStringList &args);

} // namespace kelvo::cli
