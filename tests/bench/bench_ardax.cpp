// Memory reads against the simulated controller paced at 9600 baud with a
// known reply delay: how close the exchange comes to the line's own time,
// and how much CPU the program spends meanwhile.
#include "TestSupport.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

using namespace kelvo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    const int delay = 10;
    QProcess sim;
    sim.start(test::cliPath(), {QStringLiteral("simulate"), QStringLiteral("--pace"), QStringLiteral("--delay"), QString::number(delay)});
    if (!sim.waitForReadyRead(10000))
        return 1;
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed();

    Monitor monitor;
    test::ScriptedOperator op;
    SerialLink line(monitor, op, systemClock());
    line.portPath = pty;
    if (!line.OpenSerialLink() || line.SetupArdaxLine() != 0)
        return 1;
    LinkContext ctx(monitor, systemClock());
    ctx.setLine(&line);
    ArdaxLink link(ctx);
    ArdaxCommands cmd(link);

    int failures = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = test::cpuSeconds();
    for (int i = 0; i < reads; ++i)
        if (!cmd.ReadDeviceMemory(quint32(64 * (i % 18)), 64))
            ++failures;
    const double cpu = test::cpuSeconds() - cpu0;
    const double elapsed = wall.elapsed() / 1000.0;
    // Per read: the 21 ms pause, 9 request and 69 answer bytes of 10 bits at 9600 baud, the reply delay.
    const double wire = (9 + 69) * 10.0 / 9600.0;
    const double expected = reads * (0.021 + wire + delay / 1000.0);
    std::printf("%d reads of 64 bytes (%d failed): %.2f s elapsed, line budget %.2f s, ratio %.3f (bound 1.03); "
                "CPU %.3f s = %.2f %% of elapsed (bound 5 %%)\n",
                reads, failures, elapsed, expected, elapsed / expected, cpu, 100.0 * cpu / elapsed);
    sim.terminate();
    sim.waitForFinished();
    return failures ? 1 : 0;
}
