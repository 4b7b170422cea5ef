#include "CliOperator.h"
#include "ProjectCommands.h"
#include "VariablesCommand.h"
#include "LineCommand.h"
#include "ArdaxCli.h"
#include "DeviceCli.h"
#include "SimulateCommand.h"
#include "ModbusCli.h"
#include "ConfigCli.h"
#include "EventsCli.h"
#include "TableCli.h"
#include "WatchCli.h"
#include "SearchCli.h"
#include "Session.h"
#include "SlaveToolsCli.h"
#include "ArchiveCli.h"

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
    {"delay", "read or set a controller's reply delay", &cli::delayCommand},
    {"address", "read or change a controller's Ardax address", &cli::addressCommand},
    {"mbparams", "read or write a controller's Modbus line parameters", &cli::mbparamsCommand},
    {"sound", "switch a controller's sound on or off", &cli::soundCommand},
    {"reset", "restart a controller", &cli::resetCommand},
    {"to-modbus", "switch a controller to its Modbus line", &cli::toModbusCommand},
    {"to-ardax", "switch a controller on its Modbus line back to Ardax", &cli::toArdaxCommand},
    {"read-config", "read a device's configuration (or configuration table) into a file", &cli::readConfigCommand},
    {"write-config", "write a configuration (or configuration-table) file to a device", &cli::writeConfigCommand},
    {"watch", "poll variables of a device as the visualisation does", &cli::watchCommand},
    {"set", "set a variable of a device as the watch table's set button does", &cli::setCommand},
    {"table", "print the tables of a visualisation or configuration-table file", &cli::tableCommand},
    {"config", "show or set a configuration file's fields as the pages do", &cli::configCommand},
    {"events", "read a controller's event log into a file, or show an event file", &cli::eventsCommand},
    {"modbus", "one Modbus RTU or ASCII request", &cli::modbusCommand},
    {"search", "search the line for devices, as the search window does", &cli::searchCommand},
    {"simulate", "serve simulated devices on a pseudo-terminal", &cli::simulateCommand},
    {"dump", "print the memory dump of a configuration file", &cli::dumpCommand},
    {"slave", "a slave controller's values and memory through the controller", &cli::slaveCommand},
    {"loop", "a loop controller's device types, a parameter, a meter counter", &cli::loopCommand},
    {"calibrate", "calibrate an input of a Dorvik", &cli::calibrateCommand},
    {"capacity", "start or stop a Ferrel's battery-capacity measurement", &cli::capacityCommand},
    {"archive", "show graph archive files, export them as CSV or draw them", &cli::archiveCommand},
};

QString helpText()
{
    QString text = QStringLiteral("Kelvo command-line tool: the engine of Kelvo, scriptable.\n\n"
                                  "usage: kelvo-cli COMMAND [ARGS...]\n\ncommands:\n");
    for (const Command &c : kCommands)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(c.name), -12).arg(QLatin1String(c.summary));
    text += QStringLiteral("\n") + cli::projectUsage() + QStringLiteral("\n") + cli::variablesUsage() + QStringLiteral("\n")
            + cli::lineUsage() + QStringLiteral("\n") + cli::ardaxUsage() + QStringLiteral("\n") + cli::deviceUsage() + QStringLiteral("\n") + cli::configUsage() + QStringLiteral("\n") + cli::eventsUsage() + QStringLiteral("\n")
            + cli::watchUsage() + QStringLiteral("\n") + cli::tableUsage() + QStringLiteral("\n")
            + cli::modbusUsage() + QStringLiteral("\n") + cli::searchUsage() + QStringLiteral("\n") + cli::simulateUsage() + QStringLiteral("\n") + cli::slaveToolsUsage() + QStringLiteral("\n") + cli::archiveUsage() + QStringLiteral("\n") + cli::Session::optionsUsage() + QStringLiteral("\n\n"
            "Exit status: 0 done, 1 the work failed (the reason is printed), 2 bad arguments.");
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application = cli::makeApplication(argc, argv);
    QCoreApplication &app = *application;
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
