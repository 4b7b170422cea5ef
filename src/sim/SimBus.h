#pragma once

#include "SimDevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo::sim {

// A fault the bus puts into answers, on demand.
struct Fault
{
    enum Kind {
        Silence,           // no answer
        Cut,               // the answer cut after k bytes
        Pause,             // a pause of pauseMs after the first k bytes
        ForeignAddress,    // the answer comes from another address
        BadCheck,          // a wrong check byte or CRC
        WrongCode,         // another answer code or function
        ShortAnswer,       // one data byte less, with a valid check byte
        LengthByte,        // Ardax: the length byte set to k (0, 1 or 2)
        FailRange,         // silence for memory requests within [from, to]
        TransitNeverReady, // the controller's transit status never says ready
        ModbusException,   // an exception answer with code `exception`
        BitErrors,         // bits flipped at `rate` per bit
    };
    Kind kind = Silence;
    int device = -1; // the Ardax address or Modbus unit it concerns; -1 every device
    int code = -1;   // only requests with this command or function code; -1 every one
    int count = -1;  // how many answers it spoils; -1 for ever
    int k = 0;
    int pauseMs = 0;
    quint32 from = 0;
    quint32 to = 0xFFFFFF;
    int exception = 2;
    double rate = 0;

    static std::optional<Kind> kindNamed(const QString &name);
};

// The pieces of one answer as they come off the line: each after its pause.
struct Reply
{
    struct Chunk
    {
        int delayMs = 0;
        QByteArray bytes;
    };
    QList<Chunk> chunks;
    bool isEmpty() const { return chunks.isEmpty(); }
    QByteArray bytes() const;
};

// The simulated RS-485 line: frames what the master sends (Ardax, Modbus RTU,
// Modbus ASCII), hands each request to the device it addresses, and returns
// the answer with the device's reply delay, the line's pace and any faults.
class SimBus
{
public:
    SimBus();

    SimDevice *add(std::unique_ptr<SimDevice> device);
    const QList<SimDevice *> &devices() const { return m_deviceList; }
    SimDevice *find(const QString &kind) const;
    void addFault(const Fault &f) { faults << f; }

    // Pace the answers at this baud rate (bits x bytes / baud); 0: no pacing.
    int paceBaud = 0;
    QList<Fault> faults;
    std::function<qint64()> now; // the simulation's milliseconds
    // Every answer as the device made it and as it went out after the faults
    // (empty: none went out), with the request and whether it was Ardax (or
    // Modbus RTU or ASCII): what a soak compares.
    std::function<void(bool ardax, const QByteArray &request, const QByteArray &made, const QByteArray &sent)> answered;

    // One whole request frame.
    Reply request(const QByteArray &frame);
    // Bytes as they come from a port; a complete frame is answered. Garbage
    // that never makes a frame is dropped after `idleMs` without bytes.
    QList<Reply> feed(const QByteArray &bytes);
    void idle(); // the line went quiet: drop what cannot become a frame

private:
    enum class Proto { Ardax, Rtu, Ascii };
    std::optional<std::pair<Proto, int>> frameAt(const QByteArray &buf) const;
    Reply answer(Proto proto, const QByteArray &frame);
    // Applies the faults that concern this answer; nothing for silence. A pause
    // fault tells where the answer splits and for how long.
    std::optional<QByteArray> spoil(Proto proto, QByteArray answer, int device, int code, std::optional<quint32> memory,
                                    int &pauseAt, int &pauseMs);

    std::vector<std::unique_ptr<SimDevice>> m_devices;
    QList<SimDevice *> m_deviceList;
    QByteArray m_buffer;
    QRandomGenerator m_random{20261212};
};

} // namespace kelvo::sim
