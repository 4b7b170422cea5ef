#pragma once

#include "link/Line.h"

#include "SimBus.h"

namespace kelvo::sim {

// A Line wired straight to the simulated bus, for fast deterministic tests:
// the answer to a request comes in its chunks, and a chunk that comes after
// a pause longer than the read interval ends the read, as on a real port.
class SimLine : public Line
{
public:
    explicit SimLine(SimBus &bus) : m_bus(bus) {}

    bool isOpen() const override { return open; }
    void purgeReceive() override { m_arrived.clear(); }
    void purgeTransmit() override {}
    bool write(const QByteArray &bytes) override;
    ReadResult read(int count) override;
    void setTimeouts(const LineTimeouts &t) override { m_timeouts = t; }

    bool open = true;
    QList<QByteArray> written;

private:
    SimBus &m_bus;
    LineTimeouts m_timeouts = ArdaxLineTimeouts;
    QList<Reply::Chunk> m_arrived;  // bytes already on the line
    QList<Reply::Chunk> m_inFlight; // the answer to the last request, still coming
};

} // namespace kelvo::sim
