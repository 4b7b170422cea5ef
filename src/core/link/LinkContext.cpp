/*
 * Waits 21 ms on the clock before a transaction and traces how many milliseconds the wait really
 * took.
 */
#include "LinkContext.h"

#include "Clock.h"
#include "Monitor.h"

namespace kelvo {

void LinkContext::pause()
{
    const qint64 start = m_clock.nowMs();
    m_clock.wait(21);
    m_monitor.MonitorLine(QStringLiteral("Задержка: %1").arg(m_clock.nowMs() - start));
}

} // namespace kelvo
