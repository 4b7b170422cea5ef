#include "Clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kelvo {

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
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

Clock &systemClock()
{
    static Clock clock;
    return clock;
}

} // namespace kelvo
