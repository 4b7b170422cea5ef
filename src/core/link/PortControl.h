#pragma once

namespace kelvo {

class Line;
struct LineParams;

// What the cycle needs of the local port: the serial link in the program, an
// in-process simulated line in tests. Failures are reported by the port itself.
class PortControl
{
public:
    virtual ~PortControl() = default;
    virtual Line *line() = 0;
    virtual bool isOpen() const = 0;
    virtual bool open() = 0;
    virtual bool setupArdax() = 0;
    virtual bool setupModbus(const LineParams &params) = 0;
    virtual void close() = 0;
    // The port vanished while open (an adapter unplugged): the cycle keeps
    // the mark and tries to open it again until it is back.
    virtual bool waitingForPort() const { return false; }
};

} // namespace kelvo
