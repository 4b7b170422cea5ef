/*
 * Converts a 32-bit value's four bytes to and from two Modbus registers under a word order, and
 * packs the line parameter byte. decode splits the byte into rate index, frame index, word order
 * and the remaining bits, and encode puts them back, so decode followed by encode returns the byte
 * unchanged; withFloatOrder relies on that round trip to alter bit 7 only. setLine changes the
 * indexes only when both texts are found in bauds() and frames().
 */
#include "DeviceAddress.h"

#include <algorithm>

namespace kelvo {
namespace {

constexpr quint8 kBaudBits = 0x03;
constexpr int kFrameShift = 4;
constexpr quint8 kFrameBits = 0x30;
constexpr quint8 kOrderBit = 0x80;
// otherBits is every bit outside these: bits 2, 3 and 6.
constexpr quint8 kLineBits = kBaudBits | kFrameBits | kOrderBit;

} // namespace

QString floatOrderName(FloatOrder order)
{
    return order == FloatOrder::MantOrd ? QStringLiteral("mant_ord") : QStringLiteral("ord_mant");
}

std::optional<FloatOrder> floatOrderNamed(const QString &name)
{
    if (name == QLatin1String("mant_ord"))
        return FloatOrder::MantOrd;
    if (name == QLatin1String("ord_mant"))
        return FloatOrder::OrdMant;
    return std::nullopt;
}

QByteArray valueFromRegisters(quint16 first, quint16 second, FloatOrder order)
{
    // Example: registers 0x1234 and 0x5678 give bytes 12 34 56 78 for MantOrd and 78 56 34 12 for
    // OrdMant.
    const char frame[4] = {char(first >> 8), char(first & 0xFF), char(second >> 8), char(second & 0xFF)};
    QByteArray value(frame, 4);
    if (order == FloatOrder::OrdMant)
        std::reverse(value.begin(), value.end());
    return value;
}

void registersFromValue(const QByteArray &value, FloatOrder order, quint16 &first, quint16 &second)
{
    // Input shorter than four bytes is padded with zero bytes, longer input is cut to four.
    QByteArray frame = value.left(4);
    while (frame.size() < 4)
        frame.append('\0');
    if (order == FloatOrder::OrdMant)
        std::reverse(frame.begin(), frame.end());
    first = quint16((quint8(frame[0]) << 8) | quint8(frame[1]));
    second = quint16((quint8(frame[2]) << 8) | quint8(frame[3]));
}

ModbusLineParams ModbusLineParams::decode(quint8 byte)
{
    ModbusLineParams p;
    p.baudIndex = byte & kBaudBits;
    p.frameIndex = (byte & kFrameBits) >> kFrameShift;
    p.order = (byte & kOrderBit) ? FloatOrder::OrdMant : FloatOrder::MantOrd;
    p.otherBits = byte & quint8(~kLineBits);
    return p;
}

quint8 ModbusLineParams::encode() const
{
    // Masking keeps an out-of-range index out of neighbouring fields: frameIndex 5 encodes as 1.
    return quint8((baudIndex & kBaudBits) | ((frameIndex << kFrameShift) & kFrameBits)
                  | (order == FloatOrder::OrdMant ? kOrderBit : 0) | (otherBits & quint8(~kLineBits)));
}

const QStringList &ModbusLineParams::bauds()
{
    static const QStringList list = {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                                     QStringLiteral("38400")};
    return list;
}

const QStringList &ModbusLineParams::frames()
{
    static const QStringList list = {QStringLiteral("MODBUS RTU 8N1"), QStringLiteral("MODBUS RTU 8O1"),
                                     QStringLiteral("MODBUS RTU 8E1"), QStringLiteral("MODBUS RTU 8N2")};
    return list;
}

bool ModbusLineParams::setLine(const QString &baud, const QString &frame)
{
    const int b = int(bauds().indexOf(baud)), f = int(frames().indexOf(frame));
    if (b < 0 || f < 0)
        return false;
    baudIndex = b;
    frameIndex = f;
    return true;
}

quint8 withFloatOrder(quint8 byte, FloatOrder order)
{
    ModbusLineParams p = ModbusLineParams::decode(byte);
    p.order = order;
    return p.encode();
}

} // namespace kelvo
