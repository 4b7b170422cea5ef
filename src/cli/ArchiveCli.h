#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace kelvo::cli {

// archive show|export|plot FILE.arc...: graph archive files.
int archiveCommand(const QStringList &args);
QString archiveUsage();

// The application object of kelvo-cli: drawing a graph needs fonts, which
// only a GUI application has, so "archive plot" gets one (offscreen, no
// display needed); every other command a plain one.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

} // namespace kelvo::cli
