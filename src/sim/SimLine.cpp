/*
 * Plays a bus answer back in timed chunks: write keeps the chunks the bus returns for the request,
 * and read moves them onto the line and takes bytes while each chunk comes in time.
 */
#include "SimLine.h"

namespace kelvo::sim {

bool SimLine::write(const QByteArray &bytes)
{
    if (!open)
        return false;
    written << bytes;
    m_inFlight = m_bus.request(bytes).chunks;
    return true;
}

Line::ReadResult SimLine::read(int count)
{
    ReadResult r;
    if (!open || count < 1 || count > kMaxRead) {
        r.refused = true;
        return r;
    }
    m_arrived += m_inFlight;
    m_inFlight.clear();
    int waited = 0;
    while (!m_arrived.isEmpty() && r.data.size() < count) {
        Reply::Chunk &c = m_arrived.first();
        waited += c.delayMs;
        // The first byte must come within the budget, each later one within the interval.
        const bool late = r.data.isEmpty() ? waited > m_timeouts.readBudget(count) : c.delayMs > m_timeouts.ReadIntervalTimeout;
        if (late)
            break;
        // A chunk that is taken only in part keeps its remaining bytes but loses its delay, so the
        // next read gets them at once.
        c.delayMs = 0;
        const QByteArray take = c.bytes.left(count - int(r.data.size()));
        r.data += take;
        c.bytes.remove(0, take.size());
        if (c.bytes.isEmpty())
            m_arrived.removeFirst();
    }
    return r;
}

} // namespace kelvo::sim
