#pragma once

#include "devices/MBStruct.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvo {

class LinkContext;

// Modbus RTU and ASCII over the line: the transaction (framing, exchange,
// address and CRC or LRC check) and the master action the rest of the
// program calls with a request record.
class ModbusLink : public ModbusMaster
{
public:
    static constexpr int kFrameSize = 256; // the shared request and answer buffers
    static constexpr int kBufferOut = 128; // request bytes before framing

    explicit ModbusLink(LinkContext &ctx) : m_ctx(ctx) {}

    quint32 errorCode = 0; // 512 after a missing or bad answer

    // How the read of the last answer ended: at its full length (in ASCII at
    // the LF that ends the frame), or by a time-out - an answer shorter than
    // its length, or none. A sound answer never waits for a time-out.
    enum class ReadEnd { None, Count, LineFeed, TimeOut };
    ReadEnd lastReadEnd = ReadEnd::None;

    struct Answer
    {
        QByteArray bytes; // address, function and data, without CRC or LRC
        int length = 0;   // bytes before the CRC or LRC plus 2, in both forms
    };
    // `expected` is the answer's length in RTU bytes, CRC included.
    std::optional<Answer> ModbusTransaction(const QByteArray &request, bool ascii, int expected);

    // The master action: empty on success, otherwise the reason.
    QString ModBusAction(TMBStruct &mb) override;

    // Restart of the current device, by its type name.
    QString ResetModBus(const QString &typeName, const QString &format, quint8 slave);
    // The controller back to Ardax: always RTU, whatever the line's format.
    enum class Switch { Done, NoAnswer, OtherAnswer };
    Switch ToArdax(quint8 slave);

    // Identification from register 60001: type code, software version in
    // hundredths and, on the controller only, its panel's version (0 = none).
    // A Dorvik or a Ferrel is asked for two registers: the Ferrel has no
    // third and answers a read of three with an exception.
    struct Identity
    {
        quint16 type = 0;
        quint16 version = 0;
        quint16 panel = 0;
    };
    static constexpr int identityRegisters(bool zelvar) { return zelvar ? 3 : 2; }
    std::optional<Identity> identify(const QString &format, quint8 slave, int registers);

private:
    std::optional<QByteArray> ModbusExchange(const QByteArray &frame, bool ascii, int expectedChars);
    QString action(TMBStruct &mb);

    LinkContext &m_ctx;
};

} // namespace kelvo
