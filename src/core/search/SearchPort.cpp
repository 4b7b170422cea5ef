#include "SearchPort.h"

#include "exchange/DriverSteps.h"
#include "link/SerialLink.h"

namespace kelvo {

bool SerialSearchPort::isOpen() const
{
    return m_link.isOpen();
}

std::optional<LineState> SerialSearchPort::lineState() const
{
    if (!m_link.isOpen())
        return std::nullopt;
    return LineState{m_link.lineParams(), m_link.abortOnError(), m_link.timeouts()};
}

bool SerialSearchPort::applyLineState(const LineState &s)
{
    return m_link.ApplyCommState(s.params, s.abortOnError) && m_link.ApplyCommTimeouts(s.timeouts);
}

bool DriverSearchPort::isOpen() const
{
    return m_steps.isOpen();
}

std::optional<LineState> DriverSearchPort::lineState() const
{
    const std::optional<TParLinkDrv> &p = m_steps.lineRecord();
    if (!m_steps.isOpen() || !p)
        return std::nullopt;
    LineState s;
    s.params = {p->ByteSize, p->BaudRate, p->Parity, p->StopBits};
    s.abortOnError = p->fAbortOnError;
    s.timeouts = {p->ReadIntervalTimeOut, p->ReadTotalTimeoutConstant, p->ReadTotalTimeoutMultiplier,
                  p->WriteTotalTimeoutMultiplier, p->WriteTotalTimeoutConstant};
    return s;
}

bool DriverSearchPort::applyLineState(const LineState &s)
{
    TParLinkDrv p;
    p.ComPort = m_steps.lineNumber();
    p.ByteSize = quint8(s.params.dataBits);
    p.BaudRate = s.params.baudRate;
    p.Parity = quint8(s.params.parity);
    p.StopBits = quint8(s.params.stopBits);
    p.fAbortOnError = s.abortOnError;
    p.ReadIntervalTimeOut = s.timeouts.ReadIntervalTimeout;
    p.ReadTotalTimeoutMultiplier = s.timeouts.ReadTotalTimeoutMultiplier;
    p.ReadTotalTimeoutConstant = s.timeouts.ReadTotalTimeoutConstant;
    p.WriteTotalTimeoutMultiplier = s.timeouts.WriteTotalTimeoutMultiplier;
    p.WriteTotalTimeoutConstant = s.timeouts.WriteTotalTimeoutConstant;
    if (!m_steps.probeLine(p))
        return false;
    // The attempt's time-outs are the driver's, for its line. Our side waits
    // for the call-back as every exchange over the driver does, the
    // protocol's own time: the answer also carries the driver's work and the
    // round trip, and the attempt's short time would miss a device that
    // answered the driver in time. (The search sets abort-on-error for
    // Modbus lines alone, as the exchange cycle does.)
    m_steps.driverLine().setTimeouts(s.abortOnError ? ModbusLineTimeouts : ArdaxLineTimeouts);
    return true;
}

} // namespace kelvo
