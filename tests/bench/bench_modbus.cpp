// Our Modbus master against libmodbus's, both reading 10 holding registers
// 200 times from the same pymodbus RTU slave on a pseudo-terminal pair.
// Printed: our time per transaction less the pause, over libmodbus's - once
// against libmodbus reading back to back (a slave kept busy answers faster),
// once against libmodbus pausing 21 ms before each read as we must.
// Then the same slave program answers in ASCII on the same pair, and our
// ASCII reads are set against our RTU reads: with no pacing on a pty the two
// should cost about the same, an ASCII read that waits out the 20 ms gap
// shows as a ratio well above 1.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace kelvo;

namespace {

// The pymodbus slave of the benchmark, in one form, until stopped.
class Slave
{
public:
    Slave(const QString &pty, const QString &form)
    {
        m_p.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), pty, form, QStringLiteral("17")});
        m_p.waitForReadyRead(10000);
        QThread::msleep(1500); // a freshly started pymodbus server needs a moment
    }
    ~Slave()
    {
        m_p.kill();
        m_p.waitForFinished();
    }

private:
    QProcess m_p;
};

// Seconds our kelvo-cli takes for `reads` reads of 10 registers.
double ours(const QString &pty, const QString &protocol, int reads, test::ProcessResult &r)
{
    QElapsedTimer t;
    t.start();
    r = test::run(test::cliPath(), {QStringLiteral("modbus"), QStringLiteral("read-holding"), QStringLiteral("0"), QStringLiteral("10"),
                                    QStringLiteral("--port"), pty, QStringLiteral("--protocol"), protocol, QStringLiteral("--address"),
                                    QStringLiteral("17"), QStringLiteral("--repeat"), QString::number(reads)});
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    for (int i = 0; i < 100 && !QFileInfo::exists(b); ++i)
        QThread::msleep(20);

    test::ProcessResult rtuRun, asciiRun, lib, paced;
    double oursSeconds = 0, asciiSeconds = 0, libSeconds = 0, pacedSeconds = 0;
    {
        Slave slave(a, QStringLiteral("rtu"));
        oursSeconds = ours(b, QStringLiteral("MODBUS RTU 8N1"), reads, rtuRun);
        const QString client = QStringLiteral(KELVO_BIN_DIR "/../peers/libmodbus_client");
        lib = test::run(client, {b, QStringLiteral("17"), QString::number(reads)});
        libSeconds = lib.out.split(' ').value(0).toDouble();
        paced = test::run(client, {b, QStringLiteral("17"), QString::number(reads), QStringLiteral("21")});
        pacedSeconds = paced.out.split(' ').value(0).toDouble();
    }
    {
        Slave slave(a, QStringLiteral("ascii"));
        asciiSeconds = ours(b, QStringLiteral("MODBUS ASCII 7E1"), reads, asciiRun);
    }
    socat.kill();
    socat.waitForFinished();
    if (rtuRun.exitCode != 0 || asciiRun.exitCode != 0 || lib.exitCode != 0) {
        std::fprintf(stderr, "a run failed: ours RTU %d (%s), ours ASCII %d (%s), libmodbus %d (%s)\n", rtuRun.exitCode,
                     rtuRun.err.constData(), asciiRun.exitCode, asciiRun.err.constData(), lib.exitCode, lib.out.constData());
        return 1;
    }
    const double oursPer = oursSeconds / reads - 0.021;
    const double asciiPer = asciiSeconds / reads - 0.021;
    const double libPer = libSeconds / reads;
    const double pacedPer = pacedSeconds / reads - 0.021;
    std::printf("%d reads: ours %.2f s = %.2f ms a read beyond the 21 ms pause\n"
                "  libmodbus back to back: %.2f ms a read, ratio %.2f (goal 1.05)\n"
                "  libmodbus pausing 21 ms: %.2f ms a read beyond the pause, ratio %.2f\n"
                "  ours in ASCII on the same slave: %.2f s = %.2f ms a read beyond the pause, %+.2f ms a read against RTU;\n"
                "  ASCII/RTU ratio %.2f (whole reads, pause included), %.2f (beyond the pause)\n",
                reads, oursSeconds, oursPer * 1000, libPer * 1000, oursPer / libPer, pacedPer * 1000, oursPer / pacedPer, asciiSeconds,
                asciiPer * 1000, (asciiPer - oursPer) * 1000, asciiSeconds / oursSeconds, asciiPer / oursPer);
    return 0;
}
