#pragma once

#include <QByteArray>

namespace kelvo {

// The Ardax check byte: CRC-8 with the 1-Wire table, start 0, no final XOR,
// except that entry 249 of the table is 252 - the devices expect it so.
quint8 ArdaxCrc8(const quint8 *data, int length);
inline quint8 ArdaxCrc8(const QByteArray &bytes)
{
    return ArdaxCrc8(reinterpret_cast<const quint8 *>(bytes.constData()), int(bytes.size()));
}

} // namespace kelvo
