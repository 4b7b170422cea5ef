#pragma once

#include "LineParams.h"

#include <QByteArray>

namespace kelvo {

// The one thing that moves bytes to and from the devices. Every protocol goes
// through it; the serial line, the driver link and the simulator's in-process
// line implement it.
class Line
{
public:
    static constexpr int kMaxRead = 255;

    struct ReadResult
    {
        QByteArray data;     // what arrived, at most the count asked for
        quint32 errors = 0;  // communication error mask, 0 when clean
        bool refused = false; // nothing was read: count out of range, line closed or busy
    };

    virtual ~Line() = default;
    virtual bool isOpen() const = 0;
    virtual void purgeReceive() = 0;
    virtual void purgeTransmit() = 0;
    // The whole request in one write.
    virtual bool write(const QByteArray &bytes) = 0;
    // Reads up to `count` (1..255) bytes under the current time-outs: the read
    // ends when the count is reached, when the total budget (constant +
    // multiplier x count) runs out, or when, once bytes have come, no further
    // byte comes within the read interval.
    virtual ReadResult read(int count) = 0;
    virtual void setTimeouts(const LineTimeouts &timeouts) = 0;
};

} // namespace kelvo
