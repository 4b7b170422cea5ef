// The whole configuration read from and written to the simulated controller
// paced at 9600 baud with a known reply delay: elapsed time against the
// budget of the transfer's own steps, and the CPU the program spends.
#include "TestSupport.h"
#include "CountingLine.h"
#include "config/ConfigTransfer.h"
#include "config/VarConf.h"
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
#include <sys/resource.h>

using namespace kelvo;

namespace {

using test::CountingLine;

// One transfer's figures: wall seconds, CPU seconds, the line's budget in seconds and whether the
// transfer succeeded.
struct Run
{
    double elapsed, cpu, budget;
    bool ok;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same reply delay in ms is passed to the simulator and charged once per request in the
    // budget.
    const int delay = argc > 1 ? std::atoi(argv[1]) : 10;
    QProcess sim;
    sim.start(test::cliPath(), {QStringLiteral("simulate"), QStringLiteral("--pace"), QStringLiteral("--delay"), QString::number(delay)});
    // The simulator's first output line is the pseudo-terminal path to open; without it within 10
    // s the bench fails.
    if (!sim.waitForReadyRead(10000))
        return 1;
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed();

    Monitor monitor;
    int pauses = 0;
    // Switched on so its lines, from which the pauses and their times are counted, reach the echo.
    monitor.setOn(true);
    QList<int> times, waits;
    monitor.setEcho([&](const QString &l) {
        // The prefixes are 10 and 7 characters long, so mid() leaves just the number of ms.
        pauses += l.startsWith(QStringLiteral("Задержка: "));
        if (l.startsWith(QStringLiteral("Задержка: ")))
            waits << l.mid(10).toInt();
        if (l.startsWith(QStringLiteral("Время: ")))
            times << l.mid(7).toInt();
    });
    test::ScriptedOperator op;
    SerialLink serial(monitor, op, systemClock());
    serial.portPath = pty;
    if (!serial.OpenSerialLink() || serial.SetupArdaxLine() != 0)
        return 1;
    CountingLine line(serial);
    LinkContext ctx(monitor, systemClock());
    ctx.setLine(&line);
    ArdaxLink link(ctx);
    ArdaxCommands cmd(link);
    TVarConf record;
    record.AddressArdax = 127;

    auto measure = [&](auto transfer) {
        // Counters are reset per transfer so each budget covers only its own bytes, pauses and
        // requests; the wait and time lists are not reset and gather both runs.
        line.bytesOut = line.bytesIn = line.requests = 0;
        pauses = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = test::cpuSeconds();
        const bool ok = transfer();
        Run r{wall.elapsed() / 1000.0, test::cpuSeconds() - cpu0, 0, ok};
        // Ten bits a byte at 9600 baud, every 21 ms pause, the reply delay per request.
        r.budget = double(line.bytesOut + line.bytesIn) / 960.0 + pauses * 0.021 + line.requests * delay / 1000.0;
        return r;
    };
    const Run read = measure([&] { return !configtransfer::ReadCfg(record, cmd, ctx, nullptr).error; });
    // Runs after the read, sending back the record the read filled in.
    const Run write = measure([&] { return configtransfer::WriteFileConfigToPribor(record, cmd, ctx, nullptr); });
    // The error counts are the monitor's totals over both transfers, since measure never resets
    // them.
    for (const auto &[name, r] : {std::pair{"read ", read}, std::pair{"write", write}})
        std::printf("%s %s (errors: frame %d, address %d, check %d): %.3f s elapsed, budget %.3f s, ratio %.3f (bound 1.03); CPU %.3f s = %.2f %% of elapsed (bound 5 %%)\n",
                    name, r.ok ? "done" : "FAILED", monitor.FrameErrorCount, monitor.AddressErrorCount, monitor.CrcErrorCount, r.elapsed, r.budget, r.elapsed / r.budget, r.cpu, 100.0 * r.cpu / r.elapsed);
    if (qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL")) {
        std::printf("pauses:");
        for (int w : waits) std::printf(" %d", w);
        std::printf("\ntransactions:");
        for (int t : times) std::printf(" %d", t);
        std::printf("\n");
    }
    sim.terminate();
    sim.waitForFinished();
    return read.ok && write.ok ? 0 : 1;
}
