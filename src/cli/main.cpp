#include "CliOperator.h"
#include "ProjectCommands.h"
#include "VariablesCommand.h"
#include "LineCommand.h"
#include "ArdaxCli.h"
#include "SimulateCommand.h"
#include "ModbusCli.h"
#include "ConfigCli.h"
#include "EventsCli.h"
#include "SearchCli.h"
#include "Session.h"

#include <QCoreApplication>

using namespace kelvo;

namespace {

struct Command
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &args);
};

const Command kCommands[] = {
    {"project", "create a project file or print one", &cli::projectCommand},
    {"variables", "print a device type's built-in variables (its register map)", &cli::variablesCommand},
    {"line", "send raw bytes to a serial line and print the answer", &cli::lineCommand},
    {"identify", "Ardax identity, versions and status of a controller", &cli::identifyCommand},
    {"mem", "read or write a controller's memory over Ardax", &cli::memCommand},
    {"clock", "read or set a controller's date and time", &cli::clockCommand},
    {"delay", "read a controller's reply delay", &cli::delayCommand},
    {"reset", "restart a controller", &cli::resetCommand},
    {"read-config", "read a controller's configuration into a file", &cli::readConfigCommand},
    {"write-config", "write a configuration file to a controller", &cli::writeConfigCommand},
    {"config", "show or set a configuration file's fields as the pages do", &cli::configCommand},
    {"events", "read a controller's event log into a file, or show an event file", &cli::eventsCommand},
    {"modbus", "one Modbus RTU or ASCII request", &cli::modbusCommand},
    {"search", "search the line for devices, as the search window does", &cli::searchCommand},
    {"simulate", "serve simulated devices on a pseudo-terminal", &cli::simulateCommand},
};

QString helpText()
{
    QString text = QStringLiteral("Kelvo command-line tool: the engine of Kelvo, scriptable.\n\n"
                                  "usage: kelvo-cli COMMAND [ARGS...]\n\ncommands:\n");
    for (const Command &c : kCommands)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(c.name), -12).arg(QLatin1String(c.summary));
    text += QStringLiteral("\n") + cli::projectUsage() + QStringLiteral("\n") + cli::variablesUsage() + QStringLiteral("\n")
            + cli::lineUsage() + QStringLiteral("\n") + cli::ardaxUsage() + QStringLiteral("\n") + cli::configUsage() + QStringLiteral("\n") + cli::eventsUsage() + QStringLiteral("\n")
            + cli::modbusUsage() + QStringLiteral("\n") + cli::searchUsage() + QStringLiteral("\n") + cli::simulateUsage() + QStringLiteral("\n") + cli::Session::optionsUsage() + QStringLiteral("\n\n"
            "Exit status: 0 done, 1 the work failed (the reason is printed), 2 bad arguments.");
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.105"));
    const QStringList args = app.arguments().mid(1);

    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        printOut(helpText());
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == QLatin1String("--version")) {
        printOut(QStringLiteral("kelvo-cli 1.105"));
        return 0;
    }
    for (const Command &c : kCommands)
        if (args[0] == QLatin1String(c.name))
            return c.run(args.mid(1));
    printErr(QStringLiteral("unknown command: ") + args[0]);
    printErr(QStringLiteral("try: kelvo-cli --help"));
    return 2;
}
