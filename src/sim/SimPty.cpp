/*
 * Opens a pseudo-terminal pair and keeps the slave end open in raw mode. Requests are read from
 * the non-blocking master end and fed to the bus. Each reply's chunks are queued with absolute due
 * times and written by a single-shot precise timer. A 50 ms idle timer, restarted on every read,
 * tells the bus that the line has gone quiet. open must succeed before anything is read, and close
 * may be called more than once because it resets the descriptors and the notifier.
 */
#include "SimPty.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo::sim {

SimPtyServer::SimPtyServer(SimBus &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // A line quiet for a while ends whatever was not a frame.
    m_idle.setSingleShot(true);
    m_idle.setInterval(50);
    connect(&m_idle, &QTimer::timeout, this, [this] { m_bus.idle(); });
    m_send.setSingleShot(true);
    m_send.setTimerType(Qt::PreciseTimer);
    connect(&m_send, &QTimer::timeout, this, &SimPtyServer::sendNext);
    m_clock.start();
}

SimPtyServer::~SimPtyServer()
{
    close();
}

void SimPtyServer::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_send.stop();
    m_queue.clear();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

bool SimPtyServer::open(QString *error)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    termios t {};
    ::tcgetattr(m_slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slave, TCSANOW, &t);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_path = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimPtyServer::onReadable);
    return true;
}

void SimPtyServer::onReadable()
{
    char buf[1024];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0)
        return;
    const QByteArray in(buf, int(n));
    if (log)
        log(QStringLiteral("<- ") + QString::fromLatin1(in.toHex(' ').toUpper()));
    const double nowMs = m_clock.nsecsElapsed() / 1e6;
    for (const Reply &r : m_bus.feed(in)) {
        if (log)
            log(QStringLiteral("-> ") + (r.isEmpty() ? QStringLiteral("(no answer)") : QString::fromLatin1(r.bytes().toHex(' ').toUpper())));
        // A paced line also takes the request's own time to arrive.
        const double arrived = nowMs + (m_bus.paceBaud > 0 ? in.size() * 10000.0 / m_bus.paceBaud : 0.0);
        // A reply queues behind any reply still waiting, so answers never overtake each other, and
        // each chunk's delay adds to the previous due time. The pacing counts ten bits per byte:
        // an 8-byte request at 9600 baud adds 8.33 ms, and chunks delayed 5 and 20 ms then fall
        // due 5 and 25 ms after that.
        double at = m_queue.isEmpty() ? arrived : std::max(arrived, m_queue.last().atMs);
        for (const Reply::Chunk &c : r.chunks) {
            at += c.delayMs;
            m_queue << Due{at, c.bytes};
        }
    }
    m_idle.start();
    sendNext();
}

void SimPtyServer::sendNext()
{
    const double nowMs = m_clock.nsecsElapsed() / 1e6;
    QByteArray out;
    // Everything due within 0.05 ms of now is gathered into one write rather than rearming the
    // timer for a fraction of a millisecond.
    while (!m_queue.isEmpty() && m_queue.first().atMs <= nowMs + 0.05)
        out += m_queue.takeFirst().bytes;
    if (!out.isEmpty() && ::write(m_master, out.constData(), size_t(out.size())) < 0 && log)
        log(QStringLiteral("write failed"));
    // The timer is rearmed for the next chunk; a due time already past gives an interval of 0.
    if (!m_queue.isEmpty())
        m_send.start(std::max(0, int(m_queue.first().atMs - nowMs)));
}

} // namespace kelvo::sim
