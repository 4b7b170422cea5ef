#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo::sim {

struct MemoryWrite
{
    quint32 address = 0;
    QByteArray data;
};

// A device on the simulated bus. It answers the frames addressed to it in
// its protocol and keeps a record of what it received, for tests to check.
class SimDevice
{
public:
    virtual ~SimDevice() = default;
    virtual QString kind() const = 0;

    // Ardax: the whole request frame (check byte already verified); the whole
    // answer frame, or nothing for silence.
    virtual bool answersArdax(quint8 address) const { Q_UNUSED(address); return false; }
    virtual std::optional<QByteArray> ardaxRequest(const QByteArray &frame) { Q_UNUSED(frame); return std::nullopt; }
    // Modbus: the PDU (function and data) in, the answer PDU out.
    virtual bool answersModbus(quint8 unit) const { Q_UNUSED(unit); return false; }
    virtual std::optional<QByteArray> modbusRequest(const QByteArray &pdu) { Q_UNUSED(pdu); return std::nullopt; }

    // How long the device waits before it answers.
    virtual int replyDelayMs() const { return m_replyDelayMs; }
    void setReplyDelayMs(int ms) { m_replyDelayMs = ms; }

    QList<QByteArray> received;       // every request addressed to it, in order
    QList<MemoryWrite> memoryWrites;  // every memory write it took
    // Milliseconds of the simulation's time; values that move use it.
    std::function<qint64()> now = [] { return qint64(0); };

protected:
    int m_replyDelayMs = 0;
};

} // namespace kelvo::sim
