#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kelvo {

class ArdaxLink;

// The Ardax commands: each builds its request, runs one transaction, checks
// the answer's address and check byte, then its own code and exact length.
// A command that starts while another one waits is refused.
class ArdaxCommands
{
public:
    static constexpr int kArrKodSize = 131;
    static constexpr int kMaxMemoryRead = 251;  // n + 5 answer bytes in a 256-byte frame
    static constexpr int kMaxMemoryWrite = 248; // n + 8 request bytes
    using ArrKodBuffer = std::array<quint8, kArrKodSize>;

    explicit ArdaxCommands(ArdaxLink &link);

    // The address requests go to: the current device's AddressArdax.
    quint8 address = 127;
    // Where transit answers and variable reads land (the current device's
    // configuration record); an internal buffer until one is given.
    void setArrKod(ArrKodBuffer *buffer) { m_arrKod = buffer ? buffer : &m_ownArrKod; }
    ArrKodBuffer &ArrKod() const { return *m_arrKod; }
    // Mask bytes and link keys; tests fix them.
    void setRandom(std::function<quint8()> random) { m_random = std::move(random); }

    struct Notice
    {
        int kind = 0;    // 1: a notice (the whole frame), 2: data from byte 3, 0: none (bytes 3 and 4)
        QByteArray data;
    };
    std::optional<Notice> PollNotice();
    bool Acknowledge();

    struct Identity
    {
        quint8 type = 0;
        quint16 version = 0; // hundredths: 201 is 2,01
        quint8 extra = 0;    // 0 when the answer carries none
    };
    std::optional<Identity> ReadDeviceIdentity(quint8 board);
    std::optional<std::pair<quint8, quint8>> ReadVersionSuffix(quint8 board);
    bool ChangeArdaxAddress(quint8 newAddress);
    quint8 newLinkKey();
    bool SendLinkKey(quint8 key); // success stores the key for unmasking
    bool SetDiscreteVariable(quint8 number, bool value);
    bool SetFloatVariable(quint8 number, float value);
    bool RestartDevice();
    std::optional<quint8> ReadDeviceStatus();
    bool WriteDeviceClock(const std::array<quint8, 6> &hmsDmy); // hours, minutes, seconds, day, month, year - 2000
    std::optional<std::array<quint8, 6>> ReadDeviceClock();
    bool WriteParameter(quint8 parameter, quint16 value);
    std::optional<quint16> ReadParameter(quint8 parameter);
    static constexpr quint8 kReplyDelay = 0x14;
    std::optional<quint16> ReadReplyDelay() { return ReadParameter(kReplyDelay); }
    bool WriteReplyDelay(quint16 value) { return WriteParameter(kReplyDelay, value); }
    bool WriteDeviceMemory(quint32 address24, const QByteArray &data);
    std::optional<QByteArray> ReadDeviceMemory(quint32 address24, int count);
    // Kind and items land in ArrKod from byte 0; value type 1 items are 4
    // bytes, value type 3 items 7 bytes.
    bool ReadVariableGroup(quint8 kind, quint8 valueType, const QByteArray &numbers);

    // Transit to a slave on the controller's own line. The inner request is
    // the slave address, its command and data, without length or check byte.
    static QByteArray innerReadMemory(quint8 slave, quint32 address, quint8 count);
    static QByteArray innerWriteMemory(quint8 slave, quint32 address, const QByteArray &data);
    static QByteArray innerReadVariables(quint8 slave, quint8 kind, quint8 valueType, const QByteArray &numbers);
    // The transit step by step, for windows that spread it over timer ticks:
    // hand the inner request over (0xFD), ask the status (0xFB; 0x55: the
    // answer is ready), fetch the answer into ArrKod (0xF9).
    bool TransitSend(const QByteArray &inner);
    std::optional<quint8> TransitStatus();
    bool TransitFetch();
    // Polled: up to 11 status queries; the slave's answer lands in ArrKod.
    bool SlaveTransit(const QByteArray &inner);
    // Timed (the slave windows): 600 ms, one status query, 50 ms, fetch.
    // `message` tells why it failed.
    bool SlaveTransitTimed(const QByteArray &inner, QString *message);
    std::optional<QByteArray> ReadSlaveMemory(quint8 slave, quint32 address, quint8 count, QString *message);
    bool WriteSlaveMemory(quint8 slave, quint32 address, const QByteArray &data, QString *message);

private:
    // Builds the request, exchanges it and checks address and check byte.
    bool transact(quint8 code, const QByteArray &data, bool answer = true, bool newMask = true,
                  std::optional<quint8> answerFrom = std::nullopt);
    bool answerIs(quint8 code, int length) const;
    quint8 at(int i) const;
    bool transitSend(const QByteArray &inner);
    bool transitFetch();

    ArdaxLink &m_link;
    ArrKodBuffer m_ownArrKod{};
    ArrKodBuffer *m_arrKod = &m_ownArrKod;
    std::function<quint8()> m_random;
};

} // namespace kelvo
