// Our Modbus master against libmodbus's, both reading 10 holding registers
// from the same pymodbus RTU slave on a pseudo-terminal pair, both pausing
// 21 ms before each read as our master must. They run in alternating blocks,
// five of each in one run (ours, libmodbus, ours, ...), so that a slow spell
// of the machine falls on both. Each block gives its time a read beyond the
// 21 ms pause; each of our blocks is set against the mean of the libmodbus
// blocks beside it. Printed: every block, then the median and the range of
// the ratio (goal: median at most 1.15).
// Ours runs in this process on the program's own serial line and Modbus link,
// timed over its loop alone, as libmodbus's client times its own loop.
// Last, kelvo-cli as a whole process for one read: its start, the port's
// opening and set-up and its end, which a timing of the whole process over
// N reads spreads over them (that, not the transaction, is what such a
// timing finds beyond libmodbus's loop).
// Then the same slave program answers in ASCII, and our ASCII reads are set
// against our RTU reads: with no pacing on a pty the two should cost about
// the same; an ASCII read that waited out the 20 ms gap would show well above 1.
//
//   bench_modbus [READS_A_BLOCK]   (100)
#include "TestSupport.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ModbusLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace kelvo;

namespace {

constexpr double kPause = 0.021;
constexpr int kBlocks = 5;

// The pymodbus slave of the benchmark, in one form, until stopped.
class Slave
{
public:
    Slave(const QString &pty, const QString &form)
    {
        m_p.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), pty, form, QStringLiteral("17")});
        m_p.waitForReadyRead(10000); // "ready": its port is open
    }
    ~Slave()
    {
        m_p.kill();
        m_p.waitForFinished();
    }

private:
    QProcess m_p;
};

// Our master on the line: opened for a block and closed after it, so that
// libmodbus can have the port in between.
struct Ours
{
    Monitor monitor; // off, as the program starts
    test::ScriptedOperator op;
    SerialLink serial{monitor, op, systemClock()};
    LinkContext ctx{monitor, systemClock()};
    ModbusLink link{ctx};
    QList<double> cpu; // seconds of CPU a read, per block

    explicit Ours(const QString &pty)
    {
        serial.portPath = pty;
        ctx.setLine(&serial);
    }

    // Seconds a read beyond the pause, or a negative number when a read failed.
    double block(const QString &format, int reads)
    {
        if (!serial.OpenSerialLink())
            return -1;
        serial.SetupModbusLine(8, 9600, 0, 0);
        bool ok = true;
        TMBStruct request;
        request.TypeModBus = format;
        request.SlaveAddress = 17;
        request.Func = 3;
        request.RegAddress = 0;
        request.NumberPoints = 10;
        QElapsedTimer t;
        t.start();
        const double cpu0 = test::cpuSeconds();
        for (int i = 0; i < reads && ok; ++i) {
            TMBStruct mb = request;
            ok = link.ModBusAction(mb).isEmpty();
        }
        const double seconds = t.nsecsElapsed() / 1e9;
        cpu << (test::cpuSeconds() - cpu0) / reads;
        serial.CloseSerialLink();
        return ok ? seconds / reads - kPause : -1;
    }
};

double libmodbusBlock(const QString &pty, int reads)
{
    const test::ProcessResult r = test::run(QStringLiteral(KELVO_BIN_DIR "/../peers/libmodbus_client"),
                                            {pty, QStringLiteral("17"), QString::number(reads), QStringLiteral("21")});
    if (r.exitCode != 0)
        return -1;
    return r.out.split(' ').value(0).toDouble() / reads - kPause;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    for (int i = 0; i < 100 && !QFileInfo::exists(b); ++i)
        QThread::msleep(20);

    Ours ours(b);
    QList<double> mine, theirs;
    double ascii = -1;
    double wholeProcess = -1; // seconds, the fastest of three
    {
        Slave slave(a, QStringLiteral("rtu"));
        // One block of each first, not counted: the slave and the caches warm up.
        ours.block(QStringLiteral("MODBUS RTU 8N1"), 20);
        libmodbusBlock(b, 20);
        for (int k = 0; k < kBlocks; ++k) {
            mine << ours.block(QStringLiteral("MODBUS RTU 8N1"), reads);
            theirs << libmodbusBlock(b, reads);
        }
        for (int k = 0; k < 3; ++k) {
            QElapsedTimer t;
            t.start();
            const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("modbus"), QStringLiteral("read-holding"), QStringLiteral("0"),
                                                                      QStringLiteral("10"), QStringLiteral("--port"), b, QStringLiteral("--address"),
                                                                      QStringLiteral("17")});
            if (r.exitCode == 0)
                wholeProcess = wholeProcess < 0 ? t.nsecsElapsed() / 1e9 : std::min(wholeProcess, t.nsecsElapsed() / 1e9);
        }
    }
    {
        Slave slave(a, QStringLiteral("ascii"));
        ascii = ours.block(QStringLiteral("MODBUS ASCII 7E1"), reads);
    }
    socat.kill();
    socat.waitForFinished();
    if (std::any_of(mine.begin(), mine.end(), [](double x) { return x < 0; })
        || std::any_of(theirs.begin(), theirs.end(), [](double x) { return x < 0; }) || ascii < 0) {
        std::fprintf(stderr, "a block failed\n");
        return 1;
    }
    // Each of our blocks against the libmodbus blocks on either side of it.
    QList<double> ratios;
    std::printf("%d reads of 10 registers a block, beyond the 21 ms pause (ms a read):\n", reads);
    for (int k = 0; k < kBlocks; ++k) {
        const double beside = k > 0 ? (theirs[k - 1] + theirs[k]) / 2 : theirs[k];
        ratios << mine[k] / beside;
        std::printf("  block %d: ours %.3f (CPU %.3f), libmodbus %.3f, ratio %.2f\n", k + 1, mine[k] * 1000,
                    ours.cpu.value(k + 1) * 1000, theirs[k] * 1000, ratios.last());
    }
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("ours against libmodbus: median ratio %.2f, range %.2f..%.2f (goal: median at most 1.15)\n", median(ratios), *lo, *hi);
    if (wholeProcess > 0)
        std::printf("kelvo-cli for one read, as a whole process: %.0f ms, of which %.0f ms its start, port set-up and end\n"
                    "  (spread over %d reads of one run: %.2f ms a read)\n",
                    wholeProcess * 1000, (wholeProcess - kPause - median(mine)) * 1000, 200,
                    (wholeProcess - kPause - median(mine)) * 1000 / 200);
    std::printf("ours in ASCII on the same slave: %.3f ms a read beyond the pause, %.2f of our RTU reads' median\n", ascii * 1000,
                ascii / median(mine));
    return 0;
}
