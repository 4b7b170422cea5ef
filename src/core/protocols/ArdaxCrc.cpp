#include "ArdaxCrc.h"

#include <array>

namespace kelvo {
namespace {

// The reflected 0x8C table, built once; then the devices' one different entry.
constexpr std::array<quint8, 256> makeTable()
{
    std::array<quint8, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint8 c = quint8(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? quint8((c >> 1) ^ 0x8C) : quint8(c >> 1);
        t[size_t(i)] = c;
    }
    t[249] = 252;
    return t;
}

constexpr std::array<quint8, 256> kTable = makeTable();
static_assert(kTable[1] == 0x5E && kTable[255] == 0x35, "1-Wire CRC-8 table");

} // namespace

quint8 ArdaxCrc8(const quint8 *data, int length)
{
    quint8 crc = 0;
    for (int i = 0; i < length; ++i)
        crc = kTable[crc ^ data[i]];
    return crc;
}

} // namespace kelvo
