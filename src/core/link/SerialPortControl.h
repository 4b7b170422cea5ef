#pragma once

#include "PortControl.h"

#include <QString>

#include <functional>

namespace kelvo {

class PortMap;
class SerialLink;
struct ConnectSettings;

// The local serial port as the exchange cycle uses it: which port to open
// comes from the link settings at every open, and a failed set-up leaves its
// line in the message list.
class SerialPortControl : public PortControl
{
public:
    SerialPortControl(SerialLink &link, const ConnectSettings &connect, const PortMap &ports)
        : m_link(link), m_connect(connect), m_ports(ports)
    {
    }
    std::function<void(const QString &)> logLine;

    Line *line() override;
    bool isOpen() const override;
    bool open() override;
    bool setupArdax() override;
    bool setupModbus(const LineParams &params) override;
    void close() override;
    bool waitingForPort() const override;

private:
    bool report(int code);

    SerialLink &m_link;
    const ConnectSettings &m_connect;
    const PortMap &m_ports;
};

} // namespace kelvo
