// How much CPU the program spends while it waits for an answer that never
// comes: reads against a silent pseudo-terminal under the Modbus time-outs.
#include "Pty.h"
#include "TestSupport.h"
#include "link/Clock.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kelvo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 100;
    test::Pty pty;
    Monitor monitor;
    test::ScriptedOperator op;
    SerialLink link(monitor, op, systemClock());
    link.portPath = pty.path();
    if (!link.OpenSerialLink() || link.SetupModbusLine(8, 19200, 0, 0) != 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(pty.path()));
        return 1;
    }
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = test::cpuSeconds();
    for (int i = 0; i < reads; ++i)
        link.read(8);
    const double cpu = test::cpuSeconds() - cpu0;
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf("%d silent reads: %.1f s elapsed, %.3f s CPU, CPU/elapsed = %.2f %%, %.0f ms a read\n", reads, elapsed, cpu,
                100.0 * cpu / elapsed, 1000.0 * elapsed / reads);
    return 0;
}
