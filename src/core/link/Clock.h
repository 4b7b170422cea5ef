#pragma once

#include <QtGlobal>

namespace kelvo {

// Every wait and pause of the link goes through one clock. The system clock
// waits in an event loop woken by a timer, so the window stays responsive and
// no CPU is spent, and sleeps its last 2 ms so as to end on time; tests may
// install a clock that does not sleep.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const; // a monotonic millisecond tick
    virtual void wait(int ms);
};

Clock &systemClock();

} // namespace kelvo
