/*
 * Modbus CRC and LRC checks, RTU and ASCII framing of a request, and a float carried across two
 * registers in the device's word order. The CRC works from a 256-entry table built at compile
 * time. Both framers take a bare request and append their own check bytes.
 */
#include "ModbusFrames.h"

#include <array>
#include <cstring>

namespace kelvo::modbus {
namespace {

// Entry i is byte i run through eight shift-and-xor steps, so crc16 handles a whole byte with one
// lookup.
constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint16 c = quint16(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
        t[size_t(i)] = c;
    }
    return t;
}
constexpr auto kTable = makeTable();

} // namespace

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char ch : bytes)
        crc = quint16((crc >> 8) ^ kTable[(crc ^ quint8(ch)) & 0xFF]);
    return crc;
}

quint8 lrc(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char ch : bytes)
        sum = quint8(sum + quint8(ch));
    // Example: bytes 01 03 sum to 4, giving FC; a sum of 0 wraps back to 0.
    return quint8(0x100 - sum);
}

QByteArray rtuFrame(const QByteArray &request)
{
    const quint16 c = crc16(request);
    QByteArray f = request;
    f.append(char(c & 0xFF));
    f.append(char(c >> 8));
    return f;
}

QByteArray asciiFrame(const QByteArray &request)
{
    QByteArray raw = request;
    raw.append(char(lrc(request)));
    return ':' + raw.toHex().toUpper() + "\r\n";
}

float floatFromRegisters(quint16 first, quint16 second, FloatOrder order)
{
    const QByteArray value = valueFromRegisters(first, second, order);
    float f;
    std::memcpy(&f, value.constData(), 4);
    return f;
}

void floatToRegisters(float value, FloatOrder order, quint16 &first, quint16 &second)
{
    QByteArray bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    registersFromValue(bytes, order, first, second);
}

} // namespace kelvo::modbus
