#pragma once

#include "Line.h"

#include <QDateTime>
#include <QObject>
#include <QSerialPort>

#include <functional>

class QEventLoop;

namespace kelvo {

class Clock;
class Monitor;
class Operator;

// The local serial port: one per program, opened by the exchange cycle,
// set up for the current protocol at every cycle, closed when the exchange
// stops. Reads wait in an event loop woken by data or a timer.
class SerialLink : public QObject, public Line
{
    Q_OBJECT

public:
    SerialLink(Monitor &monitor, Operator &op, Clock &clock, QObject *parent = nullptr);
    ~SerialLink() override;

    // Settings: which port and how the line is reached ("COM", "DRIVER", "CONFIG").
    int portNumber = 1;
    QString portPath = QStringLiteral("/dev/ttyS0");
    QString linkKind = QStringLiteral("COM");
    // 0 = success; set-up codes 1, 2, 4, 8, 16, 128; 512 = no or a bad answer.
    quint32 ardaxErrorCode = 0;
    quint32 modbusErrorCode = 0;

    // Opens the port when the link kind is "COM" and it is not open yet. A
    // busy or missing port is reported and switches the exchange off.
    bool OpenSerialLink();
    int SetupArdaxLine();
    int SetupModbusLine(int dataBits, int baudRate, int parity, int stopBits);
    bool ApplyCommState(const LineParams &params, bool abortOnError);
    bool ApplyCommTimeouts(const LineTimeouts &timeouts);
    bool CloseSerialLink();
    QString lastErrorText() const;
    // The port went away while open; it is closed, and the next open tries
    // again quietly until it is back.
    bool portLost() const { return m_lost; }
    // Called when the port goes away (with the system's reason) and when it is back (empty).
    std::function<void(const QString &)> portLostChanged;
    const LineTimeouts &timeouts() const { return m_timeouts; }
    const LineParams &lineParams() const { return m_params; }
    bool abortOnError() const { return m_abortOnError; }

    // The message-list line of a failed set-up.
    static QString setupErrorLine(const QDateTime &when, int code, int portNumber, const QString &osText);
    // Pseudo-terminals ignore the baud rate and force 8 data bits without
    // parity; parameters they cannot take count as set there.
    static bool isPseudoTerminal(const QString &path);

    // Line
    bool isOpen() const override { return m_port.isOpen(); }
    void purgeReceive() override;
    void purgeTransmit() override;
    bool write(const QByteArray &bytes) override;
    ReadResult read(int count) override;
    void setTimeouts(const LineTimeouts &timeouts) override { m_timeouts = timeouts; }

private:
    bool accepted(bool ok) const { return ok || m_pseudoTerminal; }
    void onPortError(QSerialPort::SerialPortError e);
    bool hungUp() const;
    void closeLostPort();

    Monitor &m_monitor;
    Operator &m_op;
    Clock &m_clock;
    QSerialPort m_port;
    bool m_pseudoTerminal = false;
    LineTimeouts m_timeouts = ArdaxLineTimeouts;
    LineParams m_params;
    bool m_abortOnError = false;
    QEventLoop *m_wait = nullptr; // the read now waiting, if any
    bool m_lost = false;
    QString m_lostReason;
};

} // namespace kelvo
