#include "SimulateCommand.h"

#include "CliOperator.h"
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

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    (void)::write(g_signalPipe[1], &c, 1);
}

std::optional<QString> readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString simulateUsage()
{
    return QStringLiteral("usage: kelvo-cli simulate [--zelvar ARDAX_ADDR] [--dorvik MB_ADDR] [--ferrel MB_ADDR] [--pace] "
                          "[--delay MS] [--faults FILE] [--scenario FILE] [--verbose] [--driver PORT [--lines N]]\n"
                          "       prints the pseudo-terminal's path on its first line and serves until stopped;\n"
                          "       with --driver, serves the devices behind a line driver service on 127.0.0.1:PORT\n"
                          "       (0: any free port) with N lines, and prints \"127.0.0.1:PORT\" on its first line");
}

int simulateCommand(const QStringList &input)
{
    QStringList args = input;
    const bool pace = takeFlag(args, QStringLiteral("--pace"));
    const bool verbose = takeFlag(args, QStringLiteral("--verbose"));
    std::optional<int> addresses[3];
    const char *names[3] = {"--zelvar", "--dorvik", "--ferrel"};
    for (int i = 0; i < 3; ++i) {
        if (const auto v = takeOption(args, QString::fromLatin1(names[i]))) {
            bool ok = false;
            const int a = v->toInt(&ok);
            if (!ok || a < 1 || a > (i == 0 ? 127 : 247)) {
                printErr(QStringLiteral("%1 takes an address (1..%2)").arg(QLatin1String(names[i])).arg(i == 0 ? 127 : 247));
                return 2;
            }
            addresses[i] = a;
        }
    }
    int delay = 0;
    if (const auto d = takeOption(args, QStringLiteral("--delay"))) {
        bool ok = false;
        delay = d->toInt(&ok);
        if (!ok || delay < 0 || delay > 10000) {
            printErr(QStringLiteral("--delay takes 0..10000 ms"));
            return 2;
        }
    }
    std::optional<int> driverPort;
    int lines = 1;
    if (const auto p = takeOption(args, QStringLiteral("--driver"))) {
        bool ok = false;
        driverPort = p->toInt(&ok);
        if (!ok || *driverPort < 0 || *driverPort > 65535) {
            printErr(QStringLiteral("--driver takes a TCP port (0..65535)"));
            return 2;
        }
    }
    if (const auto n = takeOption(args, QStringLiteral("--lines"))) {
        bool ok = false;
        lines = n->toInt(&ok);
        if (!ok || lines < 1 || lines > 99 || !driverPort) {
            printErr(QStringLiteral("--lines takes 1..99 and goes with --driver"));
            return 2;
        }
    }
    const auto faults = takeOption(args, QStringLiteral("--faults"));
    const auto scenario = takeOption(args, QStringLiteral("--scenario"));
    if (!args.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.first());
        printErr(simulateUsage());
        return 2;
    }

    sim::SimBus bus;
    QString error;
    if (scenario) {
        const auto text = readText(*scenario);
        if (!text || !sim::loadScenario(*text, bus, &error)) {
            printErr(text ? error : QStringLiteral("cannot read ") + *scenario);
            return 1;
        }
    }
    if (bus.devices().isEmpty()) {
        const bool any = addresses[0] || addresses[1] || addresses[2];
        sim::addDefaultDevices(bus, any ? addresses[0].value_or(0) : 127, any ? addresses[1].value_or(0) : 16,
                               any ? addresses[2].value_or(0) : 127);
    }
    if (faults) {
        const auto text = readText(*faults);
        if (!text || !sim::loadFaults(*text, bus, &error)) {
            printErr(text ? error : QStringLiteral("cannot read ") + *faults);
            return 1;
        }
    }
    if (pace && !bus.paceBaud)
        bus.paceBaud = 9600;
    for (sim::SimDevice *d : bus.devices()) {
        if (auto *z = dynamic_cast<sim::SimZelvar *>(d))
            z->replyDelay = quint16(delay ? delay : z->replyDelay);
        else if (delay)
            d->setReplyDelayMs(delay);
    }

    sim::SimPtyServer server(bus);
    sim::SimDriver driver(bus, lines);
    if (driverPort) {
        if (!driver.listen(quint16(*driverPort), &error)) {
            printErr(QStringLiteral("cannot serve the driver on port %1: %2").arg(*driverPort).arg(error));
            return 1;
        }
        if (verbose)
            driver.log = [](const QString &line) { printErr(line); };
        printOut(QStringLiteral("127.0.0.1:%1").arg(driver.port()));
    } else {
        if (!server.open(&error)) {
            printErr(QStringLiteral("cannot open a pseudo-terminal: ") + error);
            return 1;
        }
        if (verbose)
            server.log = [](const QString &line) { printErr(line); };
        printOut(server.path());
    }
    for (sim::SimDevice *d : bus.devices())
        printOut(QStringLiteral("  %1").arg(d->kind()));
    std::fflush(stdout);

    // Stop cleanly on SIGINT and SIGTERM.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(n, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    return QCoreApplication::exec();
}

} // namespace kelvo::cli
