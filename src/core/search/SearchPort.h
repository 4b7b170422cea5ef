#pragma once

#include "link/LineParams.h"

#include <optional>

namespace kelvo {

class DriverSteps;
class SerialLink;

// A line's state as the search changes it per probe and puts it back after.
struct LineState
{
    LineParams params;
    bool abortOnError = false;
    LineTimeouts timeouts = ArdaxLineTimeouts;
    bool operator==(const LineState &) const = default;
};

// What the search needs of the port it probes on: the state to keep, and a
// state per probe. The local serial port is one; a line of the driver service
// can be another.
class SearchPort
{
public:
    virtual ~SearchPort() = default;
    virtual bool isOpen() const = 0;
    // nullopt when the state cannot be read (the port is not open).
    virtual std::optional<LineState> lineState() const = 0;
    // Both the line state and the time-outs; false when the port refused either.
    virtual bool applyLineState(const LineState &state) = 0;
};

// The local serial port.
class SerialSearchPort : public SearchPort
{
public:
    explicit SerialSearchPort(SerialLink &link) : m_link(link) {}
    bool isOpen() const override;
    std::optional<LineState> lineState() const override;
    bool applyLineState(const LineState &state) override;

private:
    SerialLink &m_link;
};

// A line of the driver service, as the exchange cycle's driver steps set it
// up: a probe's state goes to the driver as new line parameters, and the
// state kept is the one the cycle last sent.
class DriverSearchPort : public SearchPort
{
public:
    explicit DriverSearchPort(DriverSteps &steps) : m_steps(steps) {}
    bool isOpen() const override;
    std::optional<LineState> lineState() const override;
    bool applyLineState(const LineState &state) override;

private:
    DriverSteps &m_steps;
};

} // namespace kelvo
