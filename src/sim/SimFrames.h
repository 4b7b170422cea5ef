#pragma once

#include <QByteArray>

#include <optional>

// The device side's own frame and check code. It is written apart from the
// program's protocol layer on purpose: a mistake in one shows up against the other.
namespace kelvo::sim {

quint8 ardaxCheck(const QByteArray &bytes); // over the whole argument
quint16 crc16(const QByteArray &bytes);      // CRC-16/MODBUS
quint8 lrc(const QByteArray &bytes);         // two's complement of the byte sum

// An Ardax answer frame; when `maskValue` is given, code and data are XORed
// with it and the address carries bit 7.
QByteArray ardaxAnswer(quint8 address, quint8 code, const QByteArray &data, std::optional<quint8> maskValue = std::nullopt);
// Modbus frames around a PDU (function code and data).
QByteArray rtuFrame(quint8 unit, const QByteArray &pdu);
QByteArray asciiFrame(quint8 unit, const QByteArray &pdu);

QByteArray u16be(quint16 v);

} // namespace kelvo::sim
