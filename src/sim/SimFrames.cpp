/*
 * Builds the simulated devices' answer frames and the three checks they end with: the Ardax check,
 * CRC-16/MODBUS and the LRC. Each framer lays out its bytes and then appends its check, computed
 * over everything before it.
 */
#include "SimFrames.h"

namespace kelvo::sim {

quint8 ardaxCheck(const QByteArray &bytes)
{
    // Bit by bit with the reflected polynomial 0x8C; the devices' table has one
    // entry that differs from the polynomial's: index 249 gives 252.
    quint8 crc = 0;
    for (char ch : bytes) {
        quint8 x = crc ^ quint8(ch);
        if (x == 249) {
            crc = 252;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit)
            x = (x & 1) ? quint8((x >> 1) ^ 0x8C) : quint8(x >> 1);
        crc = x;
    }
    return crc;
}

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char ch : bytes) {
        crc ^= quint8(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

quint8 lrc(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char ch : bytes)
        sum = quint8(sum + quint8(ch));
    // Negating the 8-bit sum makes the bytes plus the check wrap to zero: 01 03 sum to 4, which
    // gives FC.
    return quint8(-sum);
}

QByteArray ardaxAnswer(quint8 address, quint8 code, const QByteArray &data, std::optional<quint8> maskValue)
{
    QByteArray f;
    // Bit 7 of the address is set only for a masked frame and cleared otherwise.
    f.append(char(maskValue ? (address | 0x80) : (address & 0x7F)));
    f.append(char(data.size() + 3)); // code, data and the check byte follow
    QByteArray body;
    body.append(char(code));
    body.append(data);
    if (maskValue)
        for (char &c : body)
            c = char(quint8(c) ^ *maskValue);
    f.append(body);
    // The check covers address, length and the masked body, not the plain one.
    f.append(char(ardaxCheck(f)));
    return f;
}

QByteArray rtuFrame(quint8 unit, const QByteArray &pdu)
{
    QByteArray f;
    f.append(char(unit));
    f.append(pdu);
    const quint16 c = crc16(f);
    // The CRC goes low byte first, unlike the big-endian words u16be makes.
    f.append(char(c & 0xFF));
    f.append(char(c >> 8));
    return f;
}

QByteArray asciiFrame(quint8 unit, const QByteArray &pdu)
{
    QByteArray raw;
    raw.append(char(unit));
    raw.append(pdu);
    raw.append(char(lrc(raw)));
    // Unit 1 with PDU 03 gives raw 01 03 FC and so ":0103FC\r\n".
    return ':' + raw.toHex().toUpper() + "\r\n";
}

QByteArray u16be(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
    return b;
}

} // namespace kelvo::sim
