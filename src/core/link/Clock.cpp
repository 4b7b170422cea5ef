#include "Clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace kelvo {

namespace {
// The event loop's timers wake on a millisecond poll and may come late by
// a good part of one; a pause before every transaction would pay that each
// time. The loop hands over this long before the end, and the rest is slept
// to the deadline itself: the window waits at most that long unserved.
constexpr auto kSleptTail = std::chrono::milliseconds(2);
} // namespace

qint64 Clock::nowMs() const
{
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

void Clock::wait(int ms)
{
    if (ms <= 0)
        return;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    const auto served = milliseconds(ms) - kSleptTail;
    if (served > milliseconds(0)) {
        QEventLoop loop;
        QTimer::singleShot(served, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::this_thread::sleep_until(deadline);
}

Clock &systemClock()
{
    static Clock clock;
    return clock;
}

} // namespace kelvo
