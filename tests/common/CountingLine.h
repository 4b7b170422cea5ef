/*
 * Wraps another line and passes each call through to it, counting the bytes written, the bytes
 * read back, and each write as one request.
 */
#pragma once

#include "link/Line.h"

namespace kelvo::test {

// Counts what goes over a line: bytes both ways and requests (benchmarks).
class CountingLine : public Line
{
public:
    // The inner line is held by reference, so it must outlive this wrapper.
    explicit CountingLine(Line &inner) : m_inner(inner) {}
    bool isOpen() const override { return m_inner.isOpen(); }
    void purgeReceive() override { m_inner.purgeReceive(); }
    void purgeTransmit() override { m_inner.purgeTransmit(); }
    bool write(const QByteArray &bytes) override
    {
        bytesOut += bytes.size();
        ++requests;
        return m_inner.write(bytes);
    }
    ReadResult read(int count) override
    {
        ReadResult r = m_inner.read(count);
        // Counts the bytes actually returned, which can be fewer than asked for.
        bytesIn += r.data.size();
        return r;
    }
    void setTimeouts(const LineTimeouts &t) override { m_inner.setTimeouts(t); }
    qint64 bytesOut = 0, bytesIn = 0;
    int requests = 0;

private:
    Line &m_inner;
};

} // namespace kelvo::test
