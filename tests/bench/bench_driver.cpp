// What the driver link adds to a transaction, and what it costs while it
// waits: 200 Ardax memory reads of 64 bytes through the simulated driver on
// loopback against the same reads on a pseudo-terminal with the same
// simulated controller, both unpaced, all in one link session each; then the
// program's CPU while a driver link waits for answers that do not come.
#include "PeerProcess.h"
#include "TestSupport.h"
#include "exchange/DriverSteps.h"
#include "link/Clock.h"
#include "link/DriverLink.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "settings/ConnectSettings.h"
#include "xmlrpc/RpcServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace kelvo;

namespace {

struct Figures
{
    double median = 0, p95 = 0, mean = 0;
    int failures = 0;
};

Figures reads(Line &line, Monitor &monitor, int count)
{
    LinkContext ctx(monitor, systemClock());
    ctx.setLine(&line);
    ArdaxLink link(ctx);
    ArdaxCommands cmd(link);
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < count + 5; ++i) {
        QElapsedTimer t;
        t.start();
        const bool ok = cmd.ReadDeviceMemory(quint32(64 * (i % 18)), 64).has_value();
        const double took = t.nsecsElapsed() / 1e6;
        if (i < 5)
            continue; // warming up
        f.failures += ok ? 0 : 1;
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[size_t(ms.size() * 0.95)];
    for (double v : ms)
        f.mean += v / double(ms.size());
    return f;
}

ConnectSettings driverAt(int port)
{
    ConnectSettings c;
    c.accessPoint = QStringLiteral("DRIVER");
    c.hostPort = port;
    c.selfPort = test::freePort();
    return c;
}

// A driver that takes every call and never calls back with an answer.
struct MuteDriver
{
    TRpcServer server;
    MuteDriver()
    {
        server.ListenPort = 0;
        auto reply = [](TRpcCustomItem v) {
            return [v](const QString &, const TRpcArray &, const TRpcStruct &, TRpcFunction &out) { out.AddItem(v); };
        };
        TRpcStruct dcb, timeouts, setup, zero;
        dcb.AddItem(QStringLiteral("DCB"), TzDCB{}.toStruct());
        timeouts.AddItem(QStringLiteral("CommTimeouts"), TzTimeouts{}.toStruct());
        zero.AddItem(QStringLiteral("ErrCode"), 0);
        server.addMethod({QStringLiteral("PingDriver"), {}, {}, reply(QStringLiteral("OK"))});
        server.addMethod({QStringLiteral("LineSetup"), {}, {}, reply(zero)});
        server.addMethod({QStringLiteral("GetLineSetup"), {}, {},
                          [dcb, timeouts](const QString &, const TRpcArray &p, const TRpcStruct &, TRpcFunction &out) {
                              out.AddItem(p.item(0).AsStruct().Keys(QStringLiteral("Param"))->AsInteger() == 1 ? dcb : timeouts);
                          }});
        server.addMethod({QStringLiteral("FreeCmd"), {}, {}, reply(0)});
        server.setActive(true);
    }
};

double cpuShare(const std::function<void()> &work, double *elapsed)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = test::cpuSeconds();
    work();
    *elapsed = wall.elapsed() / 1000.0;
    return 100.0 * (test::cpuSeconds() - cpu0) / *elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    Monitor monitor; // off, as in a session without the monitor window
    test::ScriptedOperator op;

    // The pseudo-terminal.
    test::PeerProcess ptySim;
    if (!ptySim.start(test::cliPath(), {QStringLiteral("simulate")}))
        return 1;
    SerialLink serial(monitor, op, systemClock());
    serial.portPath = ptySim.firstLine();
    if (!serial.OpenSerialLink() || serial.SetupArdaxLine() != 0)
        return 1;
    const Figures pty = reads(serial, monitor, count);
    serial.CloseSerialLink();

    // The simulated driver, one link session for all the reads.
    test::PeerProcess driverSim;
    if (!driverSim.start(test::cliPath(), {QStringLiteral("simulate"), QStringLiteral("--driver"), QStringLiteral("0")}))
        return 1;
    const ConnectSettings connect = driverAt(driverSim.port());
    int step = 0;
    bool available = false;
    DriverSteps steps(monitor, systemClock(), op, connect, step, available);
    QElapsedTimer setupTime;
    setupTime.start();
    if ((!steps.open() && !steps.waitForPing()) || !steps.open() || !steps.setupArdax())
        return 1;
    const qint64 setupMs = setupTime.elapsed();
    const Figures drv = reads(*steps.line(), monitor, count);
    steps.close();

    std::printf("%d Ardax reads of 64 bytes, unpaced, each with its 21 ms pause:\n", count);
    std::printf("  pseudo-terminal : median %.2f ms, mean %.2f, p95 %.2f, failed %d\n", pty.median, pty.mean, pty.p95, pty.failures);
    std::printf("  simulated driver: median %.2f ms, mean %.2f, p95 %.2f, failed %d (link opened, pinged and set up in %lld ms)\n",
                drv.median, drv.mean, drv.p95, drv.failures, setupMs);
    std::printf("  added by the driver link: %.2f ms median (goal <= 2 ms), %.2f ms mean\n", drv.median - pty.median, drv.mean - pty.mean);

    // Waiting with nothing coming: the ping out and unanswered until the
    // watchdog (1000 ms), five times over ...
    {
        QTcpServer silent; // takes the connection, never answers
        silent.listen(QHostAddress::LocalHost);
        const ConnectSettings c = driverAt(silent.serverPort());
        int s = 0;
        bool a = false;
        DriverSteps waiting(monitor, systemClock(), op, c, s, a);
        // The task timer ticks every 10 ms meanwhile, as in the window.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { waiting.open(); });
        double elapsed = 0;
        const double share = cpuShare([&] {
            tick.start(DriverSteps::kWaitingIntervalMs);
            for (int i = 0; i < 5; ++i) {
                waiting.open();
                waiting.waitForPing();
            }
            tick.stop();
        }, &elapsed);
        std::printf("  CPU while the ping waits for its watchdog (task timer at 10 ms): %.2f %% of %.1f s (goal <= 2 %%)\n", share, elapsed);
    }
    // ... reads that wait out their 700 ms for an answer that never comes ...
    {
        MuteDriver mute;
        const ConnectSettings c = driverAt(mute.server.serverPort());
        int s = 0;
        bool a = false;
        DriverSteps waiting(monitor, systemClock(), op, c, s, a);
        if ((!waiting.open() && !waiting.waitForPing()) || !waiting.open() || !waiting.setupArdax())
            return 1;
        double elapsed = 0;
        const double share = cpuShare([&] {
            for (int i = 0; i < 6; ++i) {
                waiting.line()->purgeReceive();
                waiting.line()->write(QByteArray("\x7f\x06\x00\x0d\x00\x00\x30", 7));
                waiting.line()->read(2);
            }
        }, &elapsed);
        std::printf("  CPU while reads wait for answers that do not come: %.2f %% of %.1f s\n", share, elapsed);
        // ... and the link set up, doing nothing.
        const double idle = cpuShare([&] {
            QEventLoop loop;
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
        }, &elapsed);
        std::printf("  CPU with the link set up and idle: %.2f %% of %.1f s\n", idle, elapsed);
        waiting.close();
    }
    return drv.failures || pty.failures ? 1 : 0;
}
