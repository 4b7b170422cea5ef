#pragma once

// For the benchmarks: the program's Ardax layer on its serial link, talking to
// `kelvo-cli simulate --pace` with a known reply delay, with the bytes and
// requests counted.
#include "TestSupport.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"

namespace kelvo::test {

struct PacedArdax
{
    PacedSimulator sim;
    Monitor monitor;
    ScriptedOperator op;
    SerialLink serial{monitor, op, systemClock()};
    CountingLine line{serial};
    LinkContext ctx{monitor, systemClock()};
    ArdaxLink link{ctx};
    ArdaxCommands cmd{link};
    bool ready = false; // the simulator started and the line is set up

    explicit PacedArdax(int delayMs) : sim(delayMs)
    {
        serial.portPath = sim.pty;
        ready = !sim.pty.isEmpty() && serial.OpenSerialLink() && serial.SetupArdaxLine() == 0;
        ctx.setLine(&line);
    }
};

} // namespace kelvo::test
