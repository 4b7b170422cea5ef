/*
 * Implements the Line interface over a TzRpc link. write() sends the bytes as one free command and
 * marks a request as outstanding. The first read() after a write blocks in a local event loop
 * until one of these happens: the link signals an answer, reports a failed request, or is
 * destroyed, or the read budget runs out. That budget is ReadTotalTimeoutConstant of the current
 * time-outs, counted from the write. The answer is copied into m_pending and handed out in slices
 * by that read and later ones, which do not wait again. Monitor lines trace each stage in
 * milliseconds since the write.
 */
#include "DriverLine.h"

#include "Clock.h"
#include "DriverLink.h"
#include "Monitor.h"

#include <QEventLoop>
#include <QTimer>

namespace kelvo {

// A new link starts with no unread answer and no outstanding request left over from the previous
// one.
void DriverLine::attach(TzRpc *link)
{
    m_link = link;
    m_pending.clear();
    m_sent = false;
}

qint64 DriverLine::elapsed() const
{
    return m_clock.nowMs() - m_start;
}

// The link's answer flags are cleared as well, so that an answer taken earlier is not read as the
// reply to the next request.
void DriverLine::purgeReceive()
{
    m_pending.clear();
    m_sent = false;
    if (m_link) {
        m_link->AnswerReady = false;
        m_link->AnswerCount = 0;
    }
}

bool DriverLine::write(const QByteArray &bytes)
{
    if (!m_link)
        return false;
    // m_start is the origin of both the read budget and the timestamps logged below.
    m_start = m_clock.nowMs();
    m_monitor.MonitorLine(QStringLiteral("1. Формирование запроса: %1").arg(elapsed()));
    m_pending.clear();
    m_link->AnswerReady = false;
    m_link->AnswerCount = 0;
    m_link->SendFreeCommand(bytes, 1);
    m_sent = true;
    m_monitor.MonitorLine(QStringLiteral("2. Запрос сформирован: %1").arg(elapsed()));
    return true;
}

void DriverLine::waitForAnswer()
{
    // Cleared first, so that each request gets at most one wait whatever the outcome.
    m_sent = false;
    QString failure;
    // An answer the link has already taken skips the loop entirely.
    if (!m_link->AnswerReady) {
        QEventLoop loop;
        QTimer budget;
        budget.setSingleShot(true);
        budget.setTimerType(Qt::PreciseTimer);
        QObject::connect(&budget, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_link.data(), &TzRpc::answerArrived, &loop, &QEventLoop::quit);
        QObject::connect(m_link.data(), &TzRpc::freeCmdFailed, &loop, [&](const QString &why) {
            failure = why;
            loop.quit();
        });
        QObject::connect(m_link.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        // The budget is whatever remains of ReadTotalTimeoutConstant after the time already spent
        // since the write, and zero when that time is used up.
        budget.start(std::max<qint64>(0, m_timeouts.ReadTotalTimeoutConstant - elapsed()));
        loop.exec();
    }
    // m_link is a QPointer, so it is null here if the link was destroyed during the wait.
    if (m_link && m_link->AnswerReady) {
        m_monitor.MonitorLine(QStringLiteral("5.  Вернулись в цикл ожидания: %1").arg(elapsed()));
        m_monitor.MonitorLine(QStringLiteral("6. Вышли из цикла ожидания: %1").arg(elapsed()));
        m_link->AnswerReady = false;
        // An answer with no bytes counts as the device not answering; m_pending stays empty and
        // read() returns no data.
        if (m_link->AnswerCount <= 0) {
            m_monitor.MonitorLine(QStringLiteral("<!!!>Прибор не ответил. %1").arg(elapsed()));
            return;
        }
        m_pending = QByteArray(reinterpret_cast<const char *>(m_link->Answer.data()), m_link->AnswerCount);
        return;
    }
    // On a timeout or a failed request the link stops awaiting, so an answer that comes later is
    // not taken for the next request.
    if (m_link)
        m_link->forgetRequest();
    m_monitor.MonitorLine(QStringLiteral("6. Вышли из цикла ожидания: %1").arg(elapsed()));
    if (!failure.isEmpty())
        m_monitor.MonitorLine(QStringLiteral("<!!!>") + failure);
    m_monitor.MonitorLine(QStringLiteral("<!!!>Драйвер не ответил. %1").arg(elapsed()));
}

Line::ReadResult DriverLine::read(int count)
{
    ReadResult r;
    // The read is refused when there is no link or when count lies outside 1..kMaxRead.
    if (!m_link || count < 1 || count > kMaxRead) {
        r.refused = true;
        return r;
    }
    // One wait per request: the answer comes whole, so later reads take the rest of it.
    if (m_sent)
        waitForAnswer();
    // Example: with a 10-byte answer, read(4) returns bytes 0..3, and a following read(10) returns
    // the remaining 6.
    r.data = m_pending.left(count);
    m_pending.remove(0, r.data.size());
    return r;
}

} // namespace kelvo
