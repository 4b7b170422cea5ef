/*
 * Modbus master over the shared line. action turns a request record into request bytes,
 * ModbusTransaction frames them as RTU or ASCII and checks the answer's address and CRC or LRC,
 * and ModbusExchange writes the frame and reads the answer in two parts. The public entry points
 * take the link's lock and pause before sending. errorCode and lastReadEnd are left behind by the
 * last exchange, and the monitor logs each request, answer and time.
 */
#include "ModbusLink.h"

#include "ByteList.h"
#include "ModbusFrames.h"
#include "devices/SpaceVar.h"
#include "link/Clock.h"
#include "link/Line.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"

#include <algorithm>

namespace kelvo {
namespace {

const QString kNoAnswer = QStringLiteral("Ответ отсутствует или неверен.");

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

std::optional<QByteArray> ModbusLink::ModbusExchange(const QByteArray &frame, bool ascii, int expectedChars)
{
    Monitor &m = m_ctx.monitor();
    Clock &clock = m_ctx.clock();
    // Reset before any return, so a refused exchange does not leave the previous read's end
    // behind.
    lastReadEnd = ReadEnd::None;
    // With the exchange switched off nothing is sent and errorCode is left unchanged.
    if (!m_ctx.exchangeOn())
        return std::nullopt;
    Line *line = m_ctx.line();
    const qint64 start = clock.nowMs();
    if (!line || !line->isOpen()) {
        errorCode = 512;
        m.errorLine(QStringLiteral("<!!!>Ответа нет. 0"));
        ++m.FrameErrorCount;
        return std::nullopt;
    }
    // Both buffers are emptied before writing, so leftover bytes from an earlier exchange are not
    // read as this answer.
    line->purgeReceive();
    line->purgeTransmit();
    line->write(frame);
    m.MonitorLine(QStringLiteral("Запрос:"));
    if (ascii)
        m.charsLine(frame.left(frame.size() - 2));
    else
        m.hexLine(frame);
    m.MonitorLine(QStringLiteral("Ответ:"));

    // The answer's head tells an exception (5 bytes, or 11 characters) from
    // the answer expected, so neither waits for the line to fall quiet.
    const int headSize = ascii ? 5 : 2;
    Line::ReadResult head = line->read(headSize);
    QByteArray got = head.data;
    quint32 errors = head.errors;
    int asked = headSize;
    if (got.size() == headSize) {
        bool exception = false;
        if (ascii) {
            bool ok = false;
            // In ASCII the function code is the fourth and fifth characters, after ':' and the two
            // address digits.
            exception = got[0] == ':' && (got.mid(3, 2).toInt(&ok, 16) & 0x80) && ok;
        } else {
            exception = quint8(got[1]) & 0x80;
        }
        // Example: an RTU read of ten registers expects 25 bytes, so 23 more are read after the
        // head. An exception needs 3 more bytes in RTU, or 6 more characters in ASCII.
        const int rest = (exception ? (ascii ? modbus::asciiFrameChars(5) : 5) : expectedChars) - headSize;
        if (rest > 0) {
            const Line::ReadResult tail = line->read(rest);
            got += tail.data;
            errors |= tail.errors;
            asked += rest;
        }
    }
    lastReadEnd = got.size() < asked ? ReadEnd::TimeOut
                  : ascii && got.endsWith('\n') ? ReadEnd::LineFeed
                                                : ReadEnd::Count;
    const qint64 ms = clock.nowMs() - start;
    // Five bytes is the shortest RTU answer, an exception. Any receive error flag also rejects the
    // answer.
    if (got.size() < 5 || errors) {
        errorCode = 512;
        m.MonitorLine(errors ? QStringLiteral("Ошибка приема %1").arg(errors) : QStringLiteral("Нет ответа."));
        m.MonitorLine(QStringLiteral("Время %1").arg(ms));
        m.stopOnErrorIfTicked();
        return std::nullopt;
    }
    if (ascii)
        m.charsLine(got.endsWith("\r\n") ? got.left(got.size() - 2) : got);
    else
        m.hexLine(got);
    m.MonitorLine(QStringLiteral("Время: %1").arg(ms));
    return got;
}

std::optional<ModbusLink::Answer> ModbusLink::ModbusTransaction(const QByteArray &request, bool ascii, int expected)
{
    Monitor &m = m_ctx.monitor();
    const qint64 start = m_ctx.clock().nowMs();
    const QByteArray frame = ascii ? modbus::asciiFrame(request) : modbus::rtuFrame(request);
    const int expectedChars = ascii ? modbus::asciiFrameChars(expected) : expected;
    if (frame.size() > kFrameSize || expectedChars > kFrameSize)
        return std::nullopt;
    const std::optional<QByteArray> got = ModbusExchange(frame, ascii, expectedChars);
    if (!got)
        return std::nullopt;
    // Every failed check sets errorCode to 512 and logs the reason with the time since the
    // transaction began.
    auto refuse = [&](const QString &why) -> std::optional<Answer> {
        errorCode = 512;
        m.errorLine(why + QString::number(m_ctx.clock().nowMs() - start));
        return std::nullopt;
    };
    Answer a;
    if (!ascii) {
        // RTU: the first answer byte must repeat the request's address, and the last two must be
        // the CRC of the rest, low byte first.
        if (quint8((*got)[0]) != quint8(request[0]))
            return refuse(QStringLiteral("<!!!>Адрес %1 не мой. ").arg(quint8((*got)[0])));
        const QByteArray body = got->left(got->size() - 2);
        const quint16 crc = modbus::crc16(body);
        if (quint8((*got)[got->size() - 2]) != (crc & 0xFF) || quint8((*got)[got->size() - 1]) != (crc >> 8))
            return refuse(QStringLiteral("<!!!>CRC ошибочна. "));
        a.bytes = body;
        a.length = int(got->size());
        return a;
    }
    // ASCII: ':', an even number of hexadecimal digits, CR LF.
    const QByteArray &t = *got;
    // Everything between ':' and CR LF. At least six digits are needed, for address, function and
    // LRC.
    const int digits = int(t.size()) - 3;
    bool wellFormed = t.startsWith(':') && t.endsWith("\r\n") && digits >= 6 && digits % 2 == 0;
    for (int i = 1; wellFormed && i <= digits; ++i)
        wellFormed = isHexDigit(t[i]);
    if (!wellFormed)
        return refuse(QStringLiteral("<!!!>Ответ не верен. "));
    // The address digits are compared before the LRC is looked at.
    const QByteArray decoded = QByteArray::fromHex(t.mid(1, digits));
    if (quint8(decoded[0]) != quint8(request[0]))
        return refuse(QStringLiteral("<!!!>Адрес %1 не мой. ").arg(quint8(decoded[0])));
    quint8 sum = 0;
    for (char c : decoded)
        sum = quint8(sum + quint8(c));
    if (sum != 0)
        return refuse(QStringLiteral("<!!!>LRC ошибочна. "));
    a.bytes = decoded.left(decoded.size() - 1);
    // The decoded bytes include the LRC, so adding one gives the RTU length. Ten registers read
    // decode to 24 bytes and give 25.
    a.length = int(decoded.size()) + 1;
    return a;
}

QString ModbusLink::ModBusAction(TMBStruct &mb)
{
    // If the lock is not taken, the command is refused and logged, and nothing is sent.
    LinkContext::Lock lock(m_ctx);
    if (!lock) {
        m_ctx.monitor().MonitorLine(QStringLiteral("Линия занята: команда отклонена."));
        return kNoAnswer;
    }
    return action(mb);
}

QString ModbusLink::action(TMBStruct &mb)
{
    bool ascii = false;
    if (isModbusAsciiFormat(mb.TypeModBus))
        ascii = true;
    else if (!isModbusRtuFormat(mb.TypeModBus))
        return QStringLiteral("Текущий протокол не поддерживается.");

    const quint16 reg = quint16(mb.RegAddress);
    const quint16 count = quint16(mb.NumberPoints);
    QByteArray out = bytes({int(mb.SlaveAddress & 0xFF), mb.Func, reg >> 8, reg & 0xFF});
    int expected = 0;
    switch (mb.Func) {
    case 1:
    case 2:
        out += bytes({count >> 8, count & 0xFF});
        // Example: 10 coils need (10+7)/8 = 2 data bytes, so the answer is 7 bytes with address,
        // function, byte count and CRC.
        expected = 5 + std::max(1, (count + 7) / 8); // one data byte for up to 8 points, one more per 8 more
        break;
    case 3:
    case 4:
        out += bytes({count >> 8, count & 0xFF});
        // Address, function, byte count, two bytes per register and the CRC: ten registers give
        // 25.
        expected = 2 * count + 5;
        break;
    case 5:
        if (mb.Bufer.isEmpty())
            return kNoAnswer;
        out += mb.Bufer[0] ? bytes({0xFF, 0x00}) : bytes({0x00, 0x00});
        expected = 8;
        break;
    case 6:
        if (mb.Bufer.isEmpty())
            return kNoAnswer;
        out += bytes({quint16(mb.Bufer[0]) >> 8, quint16(mb.Bufer[0]) & 0xFF});
        expected = 8;
        break;
    case 16:
        if (mb.Bufer.size() < count || count == 0)
            return kNoAnswer;
        // The byte count holds two bytes per register. With kBufferOut checked below, at most 60
        // registers fit the 128-byte request.
        out += bytes({count >> 8, count & 0xFF, (2 * count) & 0xFF});
        for (int i = 0; i < count; ++i)
            out += bytes({quint16(mb.Bufer[i]) >> 8, quint16(mb.Bufer[i]) & 0xFF});
        expected = 8;
        break;
    default:
        return QStringLiteral("Функция не поддерживается.");
    }
    // Sizes first: nothing that would not fit the buffers goes on the line.
    const int frame = ascii ? modbus::asciiFrameChars(int(out.size()) + 2) : int(out.size()) + 2;
    const int answer = ascii ? modbus::asciiFrameChars(expected) : expected;
    if (out.size() > kBufferOut || frame > kFrameSize || answer > kFrameSize)
        return kNoAnswer;

    m_ctx.pause();
    const std::optional<Answer> a = ModbusTransaction(out, ascii, expected);
    if (!a)
        return kNoAnswer;
    const QByteArray &b = a->bytes;
    const quint8 fn = b.size() > 1 ? quint8(b[1]) : 0;
    // An exception answer is shorter than expected, so it is checked before the length. Its code
    // is returned in Bufer.
    if (fn == (mb.Func | 0x80) && b.size() >= 3) {
        mb.Bufer = {qint16(quint8(b[2]))};
        return QStringLiteral("Получено исключение.");
    }
    if (a->length != expected)
        return QStringLiteral("Ожидаемое количество байт неверно.");
    if (fn != mb.Func)
        return QStringLiteral("Функция ответа неверна.");
    switch (mb.Func) {
    case 1:
    case 2:
        mb.Bufer.clear();
        for (int i = 3; i < b.size(); ++i)
            mb.Bufer << qint16(quint8(b[i]));
        return {};
    case 3:
    case 4:
        mb.Bufer.clear();
        for (int i = 0; i < count; ++i)
            mb.Bufer << qint16((quint8(b[3 + 2 * i]) << 8) | quint8(b[4 + 2 * i]));
        return {};
    default:
        // Bytes 4 and 5 of the echo must match the request: the value for functions 5 and 6, the
        // register count for 16.
        if (b.mid(4, 2) != out.mid(4, 2))
            return QStringLiteral("Значение не установлено");
        return {};
    }
}

QString ModbusLink::ResetModBus(const QString &typeName, const QString &format, quint8 slave)
{
    TMBStruct mb;
    mb.TypeModBus = format;
    mb.SlaveAddress = slave;
    mb.Func = 6;
    mb.NumberPoints = 1;
    // The register and value written depend on the type name. Any other type is refused without
    // going on the line.
    if (typeName == TSpaceVar::kZelvar) {
        mb.RegAddress = 60000;
        mb.Bufer = {qint16(0xAA55)};
    } else if (typeName == TSpaceVar::kDorvik) {
        mb.RegAddress = 60000;
        mb.Bufer = {qint16(0x55AA)};
    } else if (typeName == TSpaceVar::kFerrel) {
        mb.RegAddress = 46173;
        mb.Bufer = {0};
    } else {
        return QStringLiteral("Функция не поддерживается.");
    }
    return ModBusAction(mb);
}

ModbusLink::Switch ModbusLink::ToArdax(quint8 slave)
{
    LinkContext::Lock lock(m_ctx);
    if (!lock)
        return Switch::NoAnswer;
    m_ctx.pause();
    // The request is built directly and always framed as RTU, with an eight-byte answer expected.
    const auto a = ModbusTransaction(bytes({slave, 6, 0xEA, 0x60, 0x55, 0xAA}), false, 8);
    if (!a)
        return Switch::NoAnswer;
    // Only a function byte of 6 counts as done. An exception answer, with its high bit set, is
    // OtherAnswer.
    return a->bytes.size() > 1 && quint8(a->bytes[1]) == 6 ? Switch::Done : Switch::OtherAnswer;
}

std::optional<ModbusLink::Identity> ModbusLink::identify(const QString &format, quint8 slave, int registers)
{
    TMBStruct mb;
    mb.TypeModBus = format;
    mb.SlaveAddress = slave;
    mb.Func = 3;
    mb.RegAddress = 60001;
    // Two or three registers are read whatever the caller asks for, and Bufer must then hold that
    // many values.
    mb.NumberPoints = quint32(std::clamp(registers, 2, 3));
    if (!ModBusAction(mb).isEmpty() || mb.Bufer.size() < int(mb.NumberPoints))
        return std::nullopt;
    return Identity{quint16(mb.Bufer[0]), quint16(mb.Bufer[1]), mb.Bufer.size() > 2 ? quint16(mb.Bufer[2]) : quint16(0)};
}

} // namespace kelvo
