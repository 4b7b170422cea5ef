#pragma once

#include <QStringList>

namespace kelvo::cli {

// read-config and write-config: a controller's whole configuration between
// its memory and a configuration file, with the program's own
// identification and transfer.
int readConfigCommand(const QStringList &args);
int writeConfigCommand(const QStringList &args);
// config show and config set: a configuration file through the pages of the
// configuration window (the same page models, checks and rules).
int configCommand(const QStringList &args);
QString configUsage();

} // namespace kelvo::cli
