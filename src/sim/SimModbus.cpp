/*
 * Serves a Modbus slave from four maps. handle checks the function, then the length, the quantity
 * and the addresses, in that order, and answers with a response PDU or an exception PDU. Reads
 * pass through readWord, where readHook may replace a stored value. Writes pass through writeHook,
 * and function 16 goes to blockWriteHook first, so a device can catch its commands before they
 * reach the maps.
 */
#include "SimModbus.h"

#include "SimFrames.h"

#include <cstring>

namespace kelvo::sim {
namespace {

quint16 word(const QByteArray &b, int i)
{
    // This reads a big-endian word at i; each caller checks the PDU size first.
    return quint16((quint8(b[i]) << 8) | quint8(b[i + 1]));
}

} // namespace

QByteArray ModbusSpace::exception(quint8 function, quint8 code)
{
    QByteArray p;
    // Function 3 with code 2 gives 83 02.
    p.append(char(function | 0x80));
    p.append(char(code));
    return p;
}

void ModbusSpace::setFloat(QMap<quint16, quint16> &space, quint16 reg, float value, bool highWordFirst)
{
    quint32 bits = 0;
    // The float's IEEE bits are split over two registers: 1.0f (0x3F800000) puts 3F80 at reg and
    // 0000 at reg + 1 when highWordFirst is set.
    std::memcpy(&bits, &value, 4);
    space[reg] = highWordFirst ? quint16(bits >> 16) : quint16(bits & 0xFFFF);
    space[quint16(reg + 1)] = highWordFirst ? quint16(bits & 0xFFFF) : quint16(bits >> 16);
}

std::optional<quint16> ModbusSpace::readWord(quint16 reg, bool inputSpace) const
{
    const QMap<quint16, quint16> &space = inputSpace ? input : holding;
    // The hook sees only registers already present in the map; a missing register is an address
    // error even if the hook could compute it.
    if (!space.contains(reg))
        return std::nullopt;
    if (readHook)
        if (const auto v = readHook(reg, inputSpace))
            return v;
    return space.value(reg);
}

QByteArray ModbusSpace::handle(const QByteArray &pdu)
{
    if (pdu.isEmpty())
        return {};
    const quint8 fn = quint8(pdu[0]);
    QByteArray out;
    out.append(char(fn));
    switch (fn) {
    case 1:
    case 2: {
        if (pdu.size() != 5)
            return exception(fn, 3);
        const quint16 start = word(pdu, 1), count = word(pdu, 3);
        // Quantity is checked before any address, so a count of 0 answers 03 whatever the start.
        if (count < 1 || count > 2000)
            return exception(fn, 3);
        const QMap<quint16, bool> &space = fn == 1 ? coils : discrete;
        // Bits are packed from bit 0 upward: ten coils take two bytes, and the tenth coil lands in
        // bit 1 of the second byte.
        QByteArray bits((count + 7) / 8, '\0');
        for (int i = 0; i < count; ++i) {
            const quint16 a = quint16(start + i);
            // A single missing address fails the whole read with 02.
            if (!space.contains(a))
                return exception(fn, 2);
            if (space.value(a))
                bits[i / 8] = char(quint8(bits[i / 8]) | (1 << (i % 8)));
        }
        out.append(char(bits.size()));
        out.append(bits);
        return out;
    }
    case 3:
    case 4: {
        if (pdu.size() != 5)
            return exception(fn, 3);
        const quint16 start = word(pdu, 1), count = word(pdu, 3);
        if (count < 1 || count > 125)
            return exception(fn, 3);
        out.append(char(2 * count));
        for (int i = 0; i < count; ++i) {
            const auto v = readWord(quint16(start + i), fn == 4);
            if (!v)
                return exception(fn, 2);
            out.append(u16be(*v));
        }
        return out;
    }
    case 5: {
        if (pdu.size() != 5)
            return exception(fn, 3);
        const quint16 a = word(pdu, 1), v = word(pdu, 3);
        // Address errors are checked before the value, so a bad value at an unwritable coil
        // answers 02.
        if (!coils.contains(a) || !writableCoils.contains(a))
            return exception(fn, 2);
        if (v != 0xFF00 && v != 0x0000)
            return exception(fn, 3);
        if (!(writeHook && writeHook(a, v)))
            coils[a] = v == 0xFF00;
        return pdu;
    }
    case 6: {
        if (pdu.size() != 5)
            return exception(fn, 3);
        const quint16 a = word(pdu, 1), v = word(pdu, 3);
        if (!holding.contains(a) || !writableHolding.contains(a))
            return exception(fn, 2);
        if (!(writeHook && writeHook(a, v)))
            holding[a] = v;
        return pdu;
    }
    case 16: {
        if (pdu.size() < 6)
            return exception(fn, 3);
        const quint16 start = word(pdu, 1), count = word(pdu, 3);
        // The byte count and the PDU length must agree with the count: two registers need a byte
        // count of 4 and a ten-byte PDU.
        if (count < 1 || count > 123 || quint8(pdu[5]) != 2 * count || pdu.size() != 6 + 2 * count)
            return exception(fn, 3);
        // The hook runs before the address checks, so it can take registers that the maps lack.
        if (blockWriteHook) {
            QList<quint16> values;
            for (int i = 0; i < count; ++i)
                values << word(pdu, 6 + 2 * i);
            if (auto answer = blockWriteHook(start, values))
                return *answer;
        }
        // Every address is checked before any is written, so a failing request changes nothing.
        for (int i = 0; i < count; ++i)
            if (!holding.contains(quint16(start + i)) || !writableHolding.contains(quint16(start + i)))
                return exception(fn, 2);
        for (int i = 0; i < count; ++i) {
            const quint16 a = quint16(start + i), v = word(pdu, 6 + 2 * i);
            if (!(writeHook && writeHook(a, v)))
                holding[a] = v;
        }
        out.append(pdu.mid(1, 4));
        return out;
    }
    default:
        return exception(fn, 1);
    }
}

} // namespace kelvo::sim
