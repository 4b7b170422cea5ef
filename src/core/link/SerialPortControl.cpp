/*
 * Adapts the shared SerialLink to the exchange cycle's port interface. open copies the link kind,
 * port number and mapped path from the connection settings, and each set-up returns true only for
 * code 0, logging any failure through logLine.
 */
#include "SerialPortControl.h"

#include "LineParams.h"
#include "PortMap.h"
#include "SerialLink.h"
#include "settings/ConnectSettings.h"

#include <QDateTime>

namespace kelvo {

Line *SerialPortControl::line()
{
    return &m_link;
}

bool SerialPortControl::isOpen() const
{
    return m_link.isOpen();
}

bool SerialPortControl::open()
{
    // These settings are copied only while the port is closed, so a settings change takes effect
    // at the next open and never under an open port.
    if (!m_link.isOpen()) {
        m_link.linkKind = m_connect.accessPoint;
        m_link.portNumber = m_connect.portNumber;
        m_link.portPath = m_ports.pathFor(m_connect.portNumber);
    }
    return m_link.OpenSerialLink();
}

bool SerialPortControl::setupArdax()
{
    return report(m_link.SetupArdaxLine());
}

bool SerialPortControl::setupModbus(const LineParams &p)
{
    return report(m_link.SetupModbusLine(p.dataBits, p.baudRate, p.parity, p.stopBits));
}

void SerialPortControl::close()
{
    m_link.CloseSerialLink();
}

bool SerialPortControl::waitingForPort() const
{
    return m_link.portLost();
}

bool SerialPortControl::report(int code)
{
    if (code != 0 && logLine)
        logLine(SerialLink::setupErrorLine(QDateTime::currentDateTime(), code, m_link.portNumber, m_link.lastErrorText()));
    return code == 0;
}

} // namespace kelvo
