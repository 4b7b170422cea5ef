/*
 * Runs the simulate command. It builds a simulated bus of devices, either from a scenario file or
 * from default devices at the given addresses, then applies faults, pacing and reply delays. The
 * bus is then served either on a pseudo-terminal or as a line driver service on a local TCP port.
 * The served path or address is printed first and the device kinds after it, or a single JSON
 * record is written when JSON output is on. The command then runs the Qt event loop until SIGINT
 * or SIGTERM, which reach it through a socket pair watched by a socket notifier.
 */
#include "SimulateCommand.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "Scenario.h"
#include "Session.h"
#include "SimBus.h"
#include "SimDriver.h"
#include "SimPty.h"
#include "SimZelvar.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo::cli {
namespace {

// Both ends stay -1 unless socketpair succeeds. The handler writes to the second end, and a
// notifier reads the first.
int g_signalPipe[2] = {-1, -1};

// The handler only calls write(), and one byte is enough, because the notifier quits the event
// loop on any readable data.
void onSignal(int)
{
    const char c = 1;
    (void)::write(g_signalPipe[1], &c, 1);
}

std::optional<QString> readText(const QString &path)
{
    // A file that cannot be opened gives nullopt, which the caller reports as "cannot read". The
    // contents are decoded as UTF-8.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

int simulateCommand(Args &args)
{
    const bool pace = args.takeFlag(QStringLiteral("--pace"));
    const bool verbose = args.takeFlag(QStringLiteral("--verbose"));
    // There is one optional address per kind, in the order of names. A Zelvar takes 1..127 and the
    // other two take 1..247, so "--dorvik 200" passes and "--zelvar 200" does not.
    std::optional<int> addresses[3];
    const char *names[3] = {"--zelvar", "--dorvik", "--ferrel"};
    for (int i = 0; i < 3; ++i) {
        if (const auto v = args.take(QString::fromLatin1(names[i]))) {
            bool ok = false;
            const int a = v->toInt(&ok);
            if (!ok || a < 1 || a > (i == 0 ? 127 : 247)) {
                printErr(QStringLiteral("%1 takes an address (1..%2)").arg(QLatin1String(names[i])).arg(i == 0 ? 127 : 247));
                return 2;
            }
            addresses[i] = a;
        }
    }
    // Zero means no --delay was given, and devices keep their own reply delay.
    int delay = 0;
    if (const auto d = args.take(QStringLiteral("--delay"))) {
        bool ok = false;
        delay = d->toInt(&ok);
        if (!ok || delay < 0 || delay > 10000) {
            printErr(QStringLiteral("--delay takes 0..10000 ms"));
            return 2;
        }
    }
    // Port 0 is accepted and lets listen() choose a free port, which is why driver.port() rather
    // than *driverPort is printed.
    std::optional<int> driverPort;
    int lines = 1;
    if (const auto p = args.take(QStringLiteral("--driver"))) {
        bool ok = false;
        driverPort = p->toInt(&ok);
        if (!ok || *driverPort < 0 || *driverPort > 65535) {
            printErr(QStringLiteral("--driver takes a TCP port (0..65535)"));
            return 2;
        }
    }
    if (const auto n = args.take(QStringLiteral("--lines"))) {
        bool ok = false;
        lines = n->toInt(&ok);
        // --lines is refused without --driver, because only the driver is given a line count.
        if (!ok || lines < 1 || lines > 99 || !driverPort) {
            printErr(QStringLiteral("--lines takes 1..99 and goes with --driver"));
            return 2;
        }
    }
    const auto faults = args.take(QStringLiteral("--faults"));
    const auto scenario = args.take(QStringLiteral("--scenario"));
    // Every option has been taken by now, so any operand left is unexpected and ends with exit
    // code 2.
    if (!args.operands.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
        printErr(usageOf(QStringLiteral("simulate")));
        return 2;
    }

    sim::SimBus bus;
    QString error;
    // A scenario that loads devices takes the place of the defaults below. The message tells a
    // read failure apart from a parse failure.
    if (scenario) {
        const auto text = readText(*scenario);
        if (!text || !sim::loadScenario(*text, bus, &error)) {
            printErr(text ? error : QStringLiteral("cannot read ") + *scenario);
            return 1;
        }
    }
    if (bus.devices().isEmpty()) {
        // With no address options the defaults are a Zelvar at 127, a Dorvik at 16 and a Ferrel at
        // 127. Once any address is given, each kind not given is passed 0 instead. This applies
        // only when the scenario added no devices.
        const bool any = addresses[0] || addresses[1] || addresses[2];
        sim::addDefaultDevices(bus, any ? addresses[0].value_or(0) : 127, any ? addresses[1].value_or(0) : 16,
                               any ? addresses[2].value_or(0) : 127);
    }
    // Faults are loaded after the devices are in place, whether those came from the scenario or
    // the defaults.
    if (faults) {
        const auto text = readText(*faults);
        if (!text || !sim::loadFaults(*text, bus, &error)) {
            printErr(text ? error : QStringLiteral("cannot read ") + *faults);
            return 1;
        }
    }
    // --pace keeps any rate the scenario set and uses 9600 otherwise.
    if (pace && !bus.paceBaud)
        bus.paceBaud = 9600;
    // A Zelvar keeps its own 16-bit delay when --delay is 0 or absent, and 10000 still fits in 16
    // bits. Every other device is changed only when a delay was given.
    for (sim::SimDevice *d : bus.devices()) {
        if (auto *z = dynamic_cast<sim::SimZelvar *>(d))
            z->replyDelay = quint16(delay ? delay : z->replyDelay);
        else if (delay)
            d->setReplyDelayMs(delay);
    }

    // Both servers are built, but only one is opened: the driver with --driver, the
    // pseudo-terminal otherwise.
    sim::SimPtyServer server(bus);
    sim::SimDriver driver(bus, lines);
    if (driverPort) {
        if (!driver.listen(quint16(*driverPort), &error)) {
            printErr(QStringLiteral("cannot serve the driver on port %1: %2").arg(*driverPort).arg(error));
            return 1;
        }
        if (verbose)
            driver.log = [](const QString &line) { printErr(line); };
        // Plain output prints the served address or path on the first line, then the indented
        // device kinds.
        if (!jsonout::on())
            printOut(QStringLiteral("127.0.0.1:%1").arg(driver.port()));
    } else {
        if (!server.open(&error)) {
            printErr(QStringLiteral("cannot open a pseudo-terminal: ") + error);
            return 1;
        }
        if (verbose)
            server.log = [](const QString &line) { printErr(line); };
        if (!jsonout::on())
            printOut(server.path());
    }
    if (jsonout::on()) {
        QJsonArray kinds;
        for (sim::SimDevice *d : bus.devices())
            kinds.append(d->kind());
        const QJsonValue none(QJsonValue::Null);
        // In JSON, whichever of path and driver is unused is null, and lines is 0 for the
        // pseudo-terminal.
        jsonout::write({{QStringLiteral("path"), driverPort ? none : QJsonValue(server.path())},
                        {QStringLiteral("driver"), driverPort ? QJsonValue(QStringLiteral("127.0.0.1:%1").arg(driver.port())) : none},
                        {QStringLiteral("lines"), driverPort ? lines : 0},
                        {QStringLiteral("devices"), kinds}});
    } else {
        for (sim::SimDevice *d : bus.devices())
            printOut(QStringLiteral("  %1").arg(d->kind()));
    }
    // The flush lets a script reading the first line get it before the event loop blocks.
    std::fflush(stdout);

    // Stop cleanly on SIGINT and SIGTERM.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        // If socketpair fails the command still serves, but the two signals keep their default
        // action.
        auto *n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(n, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    // Returns the event loop's exit code once the notifier has called quit().
    return QCoreApplication::exec();
}

} // namespace

QList<Command> simulateCommands()
{
    return {{QStringLiteral("simulate"), QStringLiteral("serve simulated devices on a pseudo-terminal"), QString(),
             {{"--zelvar", "ARDAX_ADDR", "a Zelvar at this Ardax address (1..127)"},
              {"--dorvik", "MB_ADDR", "a Dorvik at this Modbus address (1..247)"},
              {"--ferrel", "MB_ADDR", "a Ferrel at this Modbus address (1..247)"},
              {"--pace", nullptr, "answer at the pace of the line's rate"},
              {"--delay", "MS", "the devices' reply delay (0..10000 ms)"},
              {"--faults", "FILE", "faults to inject"},
              {"--scenario", "FILE", "the devices and their values from a scenario file"},
              {"--verbose", nullptr, "every exchange on standard error"},
              {"--driver", "PORT", "serve a line driver service on 127.0.0.1:PORT (0: any free port)"},
              {"--lines", "N", "with --driver: the service's lines (1..99, 1 by default)"}},
             LineUse::None,
             QStringLiteral("prints the pseudo-terminal's path on its first line and serves until stopped;\n"
                            "with --driver, serves the devices behind a line driver service on 127.0.0.1:PORT\n"
                            "(0: any free port) with N lines, and prints \"127.0.0.1:PORT\" on its first line"),
             &simulateCommand}};
}

} // namespace kelvo::cli
