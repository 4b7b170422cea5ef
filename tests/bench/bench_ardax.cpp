// Memory reads against the simulated controller paced at 9600 baud with a
// known reply delay: how close the exchange comes to the line's own time,
// and how much CPU the program spends meanwhile.
#include "PacedArdax.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kelvo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    const int delay = 10;
    test::PacedArdax rig(delay);
    if (!rig.ready)
        return 1;
    ArdaxCommands &cmd = rig.cmd;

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
    return failures ? 1 : 0;
}
