#pragma once

#include <QList>
#include <QString>

namespace kelvo {

// A Modbus request, filled by the caller and read back after the action.
struct TMBStruct
{
    QString TypeModBus;      // protocol and format, e.g. "MODBUS RTU 8N1"
    quint32 SlaveAddress = 0; // 1..247, only the low byte is sent
    quint8 Func = 0;          // 1, 2, 3, 4, 5, 6 or 16
    quint32 RegAddress = 0;   // sent as is, no offset subtracted
    quint32 NumberPoints = 0;
    QList<qint16> Bufer; // values to write; after a read, the values read
};

// The Modbus master action: the result text is empty on success, otherwise
// it tells why the request failed. The real one talks to the line; tests
// script one.
class ModbusMaster
{
public:
    virtual ~ModbusMaster() = default;
    virtual QString ModBusAction(TMBStruct &mb) = 0;
};

// Where a device's Modbus requests go: the master, the line's format and the
// device's slave address.
struct ModbusTarget
{
    ModbusMaster *master = nullptr;
    QString format;
    quint32 slave = 0;
};

} // namespace kelvo
