#pragma once

#include <QCoreApplication>
#include "CommandLine.h"

#include <memory>

namespace kelvo::cli {

// archive show|export|plot FILE.arc...: graph archive files.
QList<Command> archiveCommands();

// The application object of kelvo-cli: drawing a graph needs fonts, which
// only a GUI application has, so "archive plot" gets one (offscreen, no
// display needed); every other command a plain one.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

} // namespace kelvo::cli
