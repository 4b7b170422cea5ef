#include "Monitor.h"

#include "text/SafeSave.h"

namespace kelvo {

QString MonitorEntry::toString() const
{
    switch (kind) {
    case Hex:
        return QString::fromLatin1(bytes.toHex().toUpper());
    case Chars:
        return QString::fromLatin1(bytes);
    default:
        return text;
    }
}

QString MonitorEntry::toString(bool withTime) const
{
    if (!withTime)
        return toString();
    return (ms >= 0 ? QStringLiteral("%1 ").arg(ms, 9) : QString(10, QLatin1Char(' '))) + toString();
}

Monitor::Monitor(QObject *parent) : QObject(parent)
{
    m_started.start();
}

void Monitor::append(MonitorEntry e)
{
    if (!m_on)
        return;
    if (m_echo)
        m_echo(e.toString(m_timeColumn));
    m_lines.push_back(std::move(e));
    if (m_lines.size() > size_t(kCapacity))
        m_lines.pop_front();
    ++m_serial;
}

void Monitor::MonitorLine(const QString &text)
{
    append({MonitorEntry::Text, text, {}});
}

void Monitor::hexLine(const QByteArray &bytes)
{
    append({MonitorEntry::Hex, {}, bytes, m_started.elapsed()});
}

void Monitor::charsLine(const QByteArray &bytes)
{
    append({MonitorEntry::Chars, {}, bytes, m_started.elapsed()});
}

void Monitor::errorLine(const QString &text)
{
    MonitorLine(text.startsWith(QLatin1String("<!!!>")) ? text : QStringLiteral("<!!!>") + text);
    stopOnErrorIfTicked();
}

void Monitor::stopOnErrorIfTicked()
{
    if (m_stopOnError)
        StopExchange();
}

void Monitor::StopExchange()
{
    if (m_stopExchange)
        m_stopExchange();
    emit exchangeStopped();
}

QString Monitor::text() const
{
    QString out;
    if (m_timeColumn)
        out += QStringLiteral("    время\r\n");
    for (const MonitorEntry &e : m_lines)
        out += e.toString(m_timeColumn) + QStringLiteral("\r\n");
    return out;
}

bool Monitor::saveTo(const QString &path, QString *error) const
{
    return saveFileSafely(path, text().toUtf8(), error);
}

void Monitor::clearAll()
{
    m_lines.clear();
    ++m_serial;
    FrameErrorCount = AddressErrorCount = CrcErrorCount = 0;
}

} // namespace kelvo
