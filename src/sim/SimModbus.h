#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>

#include <functional>
#include <optional>

namespace kelvo::sim {

// A Modbus slave's four spaces and the standard functions 1-6 and 16, with
// exception answers 01 (function), 02 (address) and 03 (value).
class ModbusSpace
{
public:
    QMap<quint16, quint16> holding;
    QMap<quint16, quint16> input;
    QMap<quint16, bool> coils;
    QMap<quint16, bool> discrete;
    QSet<quint16> writableHolding;
    QSet<quint16> writableCoils;

    // Values that are computed when read (moving measurements, aliases).
    std::function<std::optional<quint16>(quint16 reg, bool inputSpace)> readHook;
    // Writes with a side effect; true when the hook took the write itself.
    std::function<bool(quint16 reg, quint16 value)> writeHook;
    // A write of several registers (function 16) that is one command of the
    // device rather than register by register: the answer PDU when the hook
    // took it (an exception answer included), nothing to go on as usual.
    std::function<std::optional<QByteArray>(quint16 start, const QList<quint16> &values)> blockWriteHook;

    QByteArray handle(const QByteArray &pdu);

    static QByteArray exception(quint8 function, quint8 code);
    void setFloat(QMap<quint16, quint16> &space, quint16 reg, float value, bool highWordFirst = true);

private:
    std::optional<quint16> readWord(quint16 reg, bool inputSpace) const;
};

} // namespace kelvo::sim
