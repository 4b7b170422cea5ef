// The controller's whole event log read from the simulated controller paced
// at 9600 baud with a known reply delay, record by record and 27 records a
// request: elapsed time against the budget of the read's own steps, the CPU
// the program spends, and how responsive the event loop stays (the longest
// gap of a 10 ms timer, the longest gap between two progress steps). Then
// loading and filtering an event file of 682 and of 100 000 records.
#include "PacedArdax.h"
#include "config/ConfigTransfer.h"
#include "events/EventFile.h"
#include "events/EventRead.h"
#include "events/EventView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace kelvo;
using namespace kelvo::events;

namespace {

// The longest time between two progress steps.
struct StepGaps : TransferProgress
{
    QElapsedTimer clock;
    qint64 last = -1, longest = 0;
    int steps = 0;
    void start(const QString &, const QString &, int) override { clock.start(); }
    void step() override
    {
        const qint64 now = clock.elapsed();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
        ++steps;
    }
    void detail(const QString &) override {}
    void finish() override {}
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Loading and filtering a file as the view does: the median of several runs, in ms.
double loadAndFilter(const QString &path, int runs, int &shown)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const auto records = readEventFile(path);
        const EventViewData v = FillSG(*records, EventFilter{});
        // The rows' texts as the table shows them.
        for (const TEventRecord &r : v.rows)
            (void)rowTexts(r);
        ms << double(t.nsecsElapsed()) / 1e6;
        shown = int(v.rows.size());
    }
    return median(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int delay = argc > 1 ? std::atoi(argv[1]) : 10;
    test::PacedArdax rig(delay);
    if (!rig.ready)
        return 1;
    Monitor &monitor = rig.monitor;
    monitor.setOn(true); // the pauses and exchange times are read from its lines
    test::CountingLine &line = rig.line;
    int pauses = 0;
    qint64 pausedMs = 0, exchangeMs = 0;
    monitor.setEcho([&](const QString &l) {
        if (l.startsWith(QStringLiteral("Задержка: "))) {
            ++pauses;
            pausedMs += l.mid(10).toInt();
        } else if (l.startsWith(QStringLiteral("Время: "))) {
            exchangeMs += l.mid(7).toInt();
        }
    });
    QTemporaryDir dir;

    bool allRead = true;
    for (const int block : {1, 27}) {
        line.bytesOut = line.bytesIn = line.requests = 0;
        pauses = 0;
        pausedMs = exchangeMs = 0;
        StepGaps progress;
        QElapsedTimer tickClock;
        qint64 lastTick = -1, longestTick = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = tickClock.elapsed();
            if (lastTick >= 0)
                longestTick = std::max(longestTick, now - lastTick);
            lastTick = now;
        });
        tickClock.start();
        ticker.start();
        EventReadOptions options;
        options.block = block;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = test::cpuSeconds();
        const EventReadResult r = ReadEventLog(rig.cmd, rig.ctx, &progress, dir.filePath(QStringLiteral("log.blb")), options);
        const double elapsed = wall.elapsed() / 1000.0;
        const double cpu = test::cpuSeconds() - cpu0;
        ticker.stop();
        allRead = allRead && r.complete;
        // Ten bits a byte at 9600 baud, every 21 ms pause, the reply delay per request.
        const double budget = double(line.bytesOut + line.bytesIn) / 960.0 + pauses * 0.021 + line.requests * delay / 1000.0;
        std::printf("events, %2d record(s) a request, %s in %d requests (errors: frame %d, address %d, check %d): "
                    "%.3f s elapsed, budget %.3f s, ratio %.3f (bound 1.03); CPU %.3f s = %.2f %% of elapsed (bound 5 %%); "
                    "longest gap of a 10 ms timer %lld ms, between progress steps %lld ms (%d steps)\n",
                    block, r.complete ? "done" : "FAILED", line.requests, monitor.FrameErrorCount, monitor.AddressErrorCount,
                    monitor.CrcErrorCount, elapsed, budget, elapsed / budget, cpu, 100.0 * cpu / elapsed,
                    static_cast<long long>(longestTick), static_cast<long long>(progress.longest), progress.steps);
        if (qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL"))
            std::printf("  a pause took %.2f ms on average, a request to the end of its answer %.2f ms\n",
                        double(pausedMs) / std::max(1, pauses), double(exchangeMs) / std::max(1, line.requests));
    }
    rig.sim.stop(); // the files are measured without it

    // Files: the whole log, and 100 000 records of times spread over two years.
    const QString small = dir.filePath(QStringLiteral("small.blb"));
    test::writeAll(small, test::readAll(dir.filePath(QStringLiteral("log.blb"))));
    QByteArray big;
    big.reserve(100000 * 9);
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    const quint8 codes[] = {11, 100, 203, 7, 200, 98, 250, 45};
    for (int i = 0; i < 100000; ++i) {
        const QDateTime t = start.addSecs(qint64(i) * 631);
        const char r[9] = {char(i % 7 == 0 ? 2 : 0), char(codes[i % 8]), char(i % 5), char(t.time().hour()),
                           char(t.time().minute()), char(t.time().second()), char(t.date().day()),
                           char(t.date().month()), char(t.date().year() - 2000)};
        big.append(r, 9);
    }
    const QString large = dir.filePath(QStringLiteral("large.blb"));
    test::writeAll(large, big);
    int shownSmall = 0, shownLarge = 0;
    const double smallMs = loadAndFilter(small, 21, shownSmall);
    const double largeMs = loadAndFilter(large, 7, shownLarge);
    std::printf("load and filter %lld bytes (%d rows shown): %.2f ms (bound 50 ms); %lld bytes (%d rows shown): %.2f ms (bound 500 ms)\n",
                static_cast<long long>(QFileInfo(small).size()), shownSmall, smallMs, static_cast<long long>(big.size()),
                shownLarge, largeMs);
    return allRead ? 0 : 1;
}
