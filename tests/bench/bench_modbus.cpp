// Our Modbus master against libmodbus's, both reading 10 holding registers
// 200 times from the same pymodbus RTU slave on a pseudo-terminal pair.
// Printed: our time per transaction less the pause, over libmodbus's - once
// against libmodbus reading back to back (a slave kept busy answers faster),
// once against libmodbus pausing 21 ms before each read as we must.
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
    QProcess slave;
    slave.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), a, QStringLiteral("rtu"),
                                               QStringLiteral("17")});
    slave.waitForReadyRead(10000);
    QThread::msleep(1500);

    QElapsedTimer t;
    t.start();
    const test::ProcessResult ours = test::run(test::cliPath(), {QStringLiteral("modbus"), QStringLiteral("read-holding"), QStringLiteral("0"),
                                                                 QStringLiteral("10"), QStringLiteral("--port"), b, QStringLiteral("--address"),
                                                                 QStringLiteral("17"), QStringLiteral("--repeat"), QString::number(reads)});
    const double oursSeconds = t.elapsed() / 1000.0;
    const QString client = QStringLiteral(KELVO_BIN_DIR "/../peers/libmodbus_client");
    const test::ProcessResult lib = test::run(client, {b, QStringLiteral("17"), QString::number(reads)});
    const double libSeconds = lib.out.split(' ').value(0).toDouble();
    const test::ProcessResult paced = test::run(client, {b, QStringLiteral("17"), QString::number(reads), QStringLiteral("21")});
    const double pacedSeconds = paced.out.split(' ').value(0).toDouble();
    slave.kill();
    socat.kill();
    slave.waitForFinished();
    socat.waitForFinished();
    if (ours.exitCode != 0 || lib.exitCode != 0) {
        std::fprintf(stderr, "a run failed: ours %d (%s), libmodbus %d\n", ours.exitCode, ours.err.constData(), lib.exitCode);
        return 1;
    }
    const double oursPer = oursSeconds / reads - 0.021;
    const double libPer = libSeconds / reads;
    const double pacedPer = pacedSeconds / reads - 0.021;
    std::printf("%d reads: ours %.2f s = %.2f ms a read beyond the 21 ms pause\n"
                "  libmodbus back to back: %.2f ms a read, ratio %.2f (goal 1.05)\n"
                "  libmodbus pausing 21 ms: %.2f ms a read beyond the pause, ratio %.2f\n",
                reads, oursSeconds, oursPer * 1000, libPer * 1000, oursPer / libPer, pacedPer * 1000, oursPer / pacedPer);
    return 0;
}
