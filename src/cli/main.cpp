/*
 * Starts the command-line tool: builds the application object from the raw arguments, sets its
 * name and version, and passes every argument after the program name to the command runner, whose
 * result becomes the exit code.
 */
#include "ArchiveCli.h"
#include "CommandLine.h"
#include "text/Version.h"

#include <QCoreApplication>

using namespace kelvo;

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application = cli::makeApplication(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
    return cli::runCommandLine(app.arguments().mid(1));
}
