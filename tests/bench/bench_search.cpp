// The device search against the simulated devices paced at 9600 baud (a
// controller at Ardax 127, a Dorvik at Modbus 16, a Ferrel at Modbus 127),
// run by the program's own exchange cycle on its serial link: a fast search
// of "ARDAX 8N1" over all 127 addresses, then of "MODBUS RTU 8N1" over 1..247.
// Printed per search: the elapsed time over the budget of the probes made
// (per transaction the 21 ms pause plus the read time-out when nothing came,
// or the answer's time on the line when something did; the controller's two
// extra pauses count 21 ms each), over the estimate the window shows, the CPU
// spent, how late a 10 ms timer of the window came at worst, and how soon a
// "Стоп" given in the middle took effect.
#include "SerialSearchRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

using namespace kelvo;

namespace {

QElapsedTimer g_clock;

double nowMs()
{
    return g_clock.nsecsElapsed() / 1e6;
}

// The serial link with each transaction timed: from its write to the end of
// its last read that brought bytes, or the read's whole time-out when none did.
class TimingLine : public Line
{
public:
    explicit TimingLine(SerialLink &serial) : m_serial(serial) {}
    bool isOpen() const override { return m_serial.isOpen(); }
    void purgeReceive() override { m_serial.purgeReceive(); }
    void purgeTransmit() override { m_serial.purgeTransmit(); }
    bool write(const QByteArray &bytes) override
    {
        finish();
        m_open = true;
        m_answered = false;
        m_silentMs = 0;
        ++transactions;
        m_start = nowMs();
        return m_serial.write(bytes);
    }
    ReadResult read(int count) override
    {
        const int budget = m_serial.timeouts().readBudget(count);
        ReadResult r = m_serial.read(count);
        if (!r.data.isEmpty()) {
            m_answered = true;
            m_end = nowMs();
        } else if (!m_answered) {
            m_silentMs = budget;
        }
        return r;
    }
    void setTimeouts(const LineTimeouts &t) override { m_serial.setTimeouts(t); }
    // Closes the transaction under way into the budget.
    void finish()
    {
        if (!m_open)
            return;
        m_open = false;
        budgetMs += 21.0 + (m_answered ? m_end - m_start : m_silentMs);
    }

    int transactions = 0;
    double budgetMs = 0;

private:
    SerialLink &m_serial;
    bool m_open = false;
    bool m_answered = false;
    double m_start = 0, m_end = 0, m_silentMs = 0;
};

// The search rig with each transaction of the cycle timed; the port open and
// set up before the clock starts.
struct Rig : test::SerialSearchRig
{
    TimingLine timing{serial};
    explicit Rig(const QString &pty) : SerialSearchRig(pty)
    {
        port.watcher = &timing;
        port.open();
        port.setupArdax();
    }
};

struct Figures
{
    double elapsedMs = 0;
    double budgetMs = 0;
    double cpuS = 0;
    double worstLateMs = 0;
    int transactions = 0;
    int found = 0;
    qint64 estimateMs = 0;
    bool completed = false;
};

// One search; with `stopAfterMs` a "Стоп" at that time, answering how long it took to end.
Figures runSearch(Rig &rig, const QString &format, const QList<int> &addresses, double stopAfterMs, double *stopTookMs)
{
    SearchPlan plan;
    plan.formats = {format};
    plan.rates = {9600};
    plan.ardaxAddresses = isArdaxFormat(format) ? addresses : QList<int>{};
    plan.modbusAddresses = isArdaxFormat(format) ? QList<int>{} : addresses;
    Figures f;
    f.estimateMs = plan.estimateMs();
    if (!rig.search.StartSearch(plan, rig.connect.accessPoint).isEmpty())
        return f;

    // A window's 10 ms timer: how late it comes while the search holds the line.
    double last = -1;
    QTimer window;
    window.setTimerType(Qt::PreciseTimer);
    window.setInterval(10);
    QObject::connect(&window, &QTimer::timeout, [&] {
        const double t = nowMs();
        if (last >= 0)
            f.worstLateMs = std::max(f.worstLateMs, t - last - 10);
        last = t;
    });
    double stoppedAt = -1;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        stoppedAt = nowMs();
        rig.search.StopSearch();
    });

    const double budget0 = rig.timing.budgetMs;
    const int transactions0 = rig.timing.transactions;
    const double cpu0 = test::cpuSeconds();
    const double t0 = nowMs();
    window.start();
    if (stopAfterMs > 0)
        stop.start(int(stopAfterMs));
    rig.cycle.tick();
    rig.timing.finish();
    const double t1 = nowMs();
    f.cpuS = test::cpuSeconds() - cpu0;
    f.elapsedMs = t1 - t0;
    f.found = rig.search.results().found;
    int controllers = 0;
    for (const FoundDevice &d : rig.search.results().devices())
        controllers += d.type == 32;
    f.budgetMs = rig.timing.budgetMs - budget0 + 21.0 * 2 * controllers;
    f.transactions = rig.timing.transactions - transactions0;
    f.completed = rig.search.completed();
    if (stopTookMs)
        *stopTookMs = stoppedAt >= 0 ? t1 - stoppedAt : -1;
    return f;
}

void print(const char *what, const Figures &f)
{
    std::printf("%s: %d found, %d transactions%s\n"
                "  elapsed %.2f s, probe budget %.2f s, ratio %.4f (bound 1.03)\n"
                "  estimate shown %.2f s, elapsed / estimate %.3f\n"
                "  CPU %.3f s = %.2f %% of elapsed (bound 5 %%); a 10 ms window timer came at worst %.1f ms late\n",
                what, f.found, f.transactions, f.completed ? "" : " (NOT COMPLETED)", f.elapsedMs / 1000, f.budgetMs / 1000,
                f.elapsedMs / f.budgetMs, f.estimateMs / 1000.0, f.elapsedMs / double(f.estimateMs), f.cpuS,
                100.0 * f.cpuS * 1000 / f.elapsedMs, f.worstLateMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    test::PacedSimulator sim(10);
    if (sim.pty.isEmpty()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    Rig rig(sim.pty);
    if (!rig.serial.isOpen()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.pty));
        return 1;
    }
    const Figures ardax = runSearch(rig, QStringLiteral("ARDAX 8N1"), SearchPlan::fullArdaxAddresses(), 0, nullptr);
    print("ARDAX 8N1 at 9600, addresses 127, 1..126", ardax);
    const Figures modbus = runSearch(rig, QStringLiteral("MODBUS RTU 8N1"), SearchPlan::fullModbusAddresses(), 0, nullptr);
    print("MODBUS RTU 8N1 at 9600, addresses 1..247", modbus);

    // "Стоп" in the middle of a search: it ends within the probe under way.
    double stopTook = -1;
    const Figures stopped = runSearch(rig, QStringLiteral("MODBUS RTU 8N1"), SearchPlan::fullModbusAddresses(), 2050, &stopTook);
    std::printf("Стоп after 2.05 s: the search ended %.1f ms later (one silent probe's budget is %d ms), %d transactions, %s\n",
                stopTook, 21 + ModbusLineTimeouts.ReadTotalTimeoutMultiplier * 2 + DeviceSearch::readConstant(1),
                stopped.transactions, stopped.completed ? "COMPLETED (not stopped)" : "stopped");
    const bool ok = ardax.completed && modbus.completed && ardax.found == 1 && modbus.found == 2 && !stopped.completed;
    return ok ? 0 : 1;
}
