#pragma once

#include "devices/DeviceAddress.h"

#include <QByteArray>

namespace kelvo::modbus {

// CRC-16/MODBUS: start 0xFFFF, reflected polynomial 0xA001, sent low byte first.
quint16 crc16(const QByteArray &bytes);
// LRC: the two's complement of the 8-bit sum.
quint8 lrc(const QByteArray &bytes);

QByteArray rtuFrame(const QByteArray &request); // the request and its CRC
QByteArray asciiFrame(const QByteArray &request); // ':', hex digits with the LRC, CR LF
// Characters of the ASCII frame that carries what an RTU frame of `rtuBytes`
// carries: its two CRC bytes become one LRC byte, each byte two digits,
// then ':' and CR LF. Ten registers read: 25 bytes, 51 characters.
constexpr int asciiFrameChars(int rtuBytes) { return 2 * (rtuBytes - 1) + 3; }

using kelvo::FloatOrder;
// A float over two registers in the device's word order (DeviceAddress.h).
// Frame order of two registers: register 1 high, low, register 2 high, low.
float floatFromRegisters(quint16 first, quint16 second, FloatOrder order);
void floatToRegisters(float value, FloatOrder order, quint16 &first, quint16 &second);

} // namespace kelvo::modbus
