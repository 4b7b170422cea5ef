#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// How a device's Modbus registers carry a 32-bit value (bit 7 of its Modbus
// parameter byte). "mant_ord": the value's bytes least significant first over
// the two registers' frame bytes; "ord_mant": most significant first.
enum class FloatOrder { MantOrd = 0, OrdMant = 1 };

QString floatOrderName(FloatOrder order); // "mant_ord" or "ord_mant"
std::optional<FloatOrder> floatOrderNamed(const QString &name);

// The one place the word order is applied. `value` holds the four bytes least
// significant first, as they lie in memory; the registers are in frame order.
QByteArray valueFromRegisters(quint16 first, quint16 second, FloatOrder order);
void registersFromValue(const QByteArray &value, FloatOrder order, quint16 &first, quint16 &second);

// A controller's Modbus line parameter byte: bits 0-1 the rate, bits 4-5 the
// frame, bit 7 the float word order. The other bits are the device's own and
// go back as they came.
struct ModbusLineParams
{
    int baudIndex = 0;  // into bauds()
    int frameIndex = 0; // into frames()
    FloatOrder order = FloatOrder::OrdMant;
    quint8 otherBits = 0;

    static ModbusLineParams decode(quint8 byte);
    quint8 encode() const;

    // "4800", "9600", "19200", "38400"
    static const QStringList &bauds();
    // "MODBUS RTU 8N1", "MODBUS RTU 8O1", "MODBUS RTU 8E1", "MODBUS RTU 8N2"
    static const QStringList &frames();
    QString baud() const { return bauds().at(baudIndex); }
    QString frame() const { return frames().at(frameIndex); }
    // false, and nothing changed, for a rate or frame the byte cannot hold
    bool setLine(const QString &baud, const QString &frame);

    friend bool operator==(const ModbusLineParams &, const ModbusLineParams &) = default;
};

// The parameter byte with only its word order changed.
quint8 withFloatOrder(quint8 byte, FloatOrder order);

// How the exchange cycle reaches a device: marking the device fills it from the
// project, a switch of line or a change of address made on the device updates
// it. A configuration image opened or read never does; the image keeps what
// the file stores and what a configuration write sends.
struct DeviceAddress
{
    quint8 ardax = 0;   // where Ardax requests go
    quint8 modbus = 0;  // the Modbus slave address
    quint8 params = 0x80; // the Modbus line parameter byte, as the project stores it

    ModbusLineParams line() const { return ModbusLineParams::decode(params); }
    FloatOrder floatOrder() const { return line().order; }
    friend bool operator==(const DeviceAddress &, const DeviceAddress &) = default;
};

} // namespace kelvo
