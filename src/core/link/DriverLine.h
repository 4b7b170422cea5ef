#pragma once

#include "Line.h"

#include <QByteArray>
#include <QPointer>

namespace kelvo {

class Clock;
class Monitor;
class TzRpc;

// The driver's line behind the Line seam: a write goes out as "FreeCmd", the
// first read waits (in an event loop, woken by the answer) for "FreeAnswer"
// within the read budget of the current time-outs, and the reads hand out
// the answer frame's bytes. The protocol layers above do not know the
// difference.
class DriverLine : public Line
{
public:
    DriverLine(Monitor &monitor, Clock &clock) : m_monitor(monitor), m_clock(clock) {}

    void attach(TzRpc *link);
    TzRpc *link() const { return m_link.data(); }

    bool isOpen() const override { return !m_link.isNull(); }
    void purgeReceive() override;
    void purgeTransmit() override {}
    bool write(const QByteArray &bytes) override;
    ReadResult read(int count) override;
    void setTimeouts(const LineTimeouts &t) override { m_timeouts = t; }
    const LineTimeouts &timeouts() const { return m_timeouts; }

private:
    void waitForAnswer();
    qint64 elapsed() const;

    Monitor &m_monitor;
    Clock &m_clock;
    QPointer<TzRpc> m_link;
    LineTimeouts m_timeouts = ArdaxLineTimeouts;
    QByteArray m_pending; // the answer frame not yet read
    bool m_sent = false;  // a request is out and its answer not yet waited for
    qint64 m_start = 0;
};

} // namespace kelvo
