#pragma once

#include "SimDevice.h"
#include "SimModbus.h"
#include "config/VarConf.h"

#include <QDateTime>

#include <array>
#include <map>
#include <memory>

namespace kelvo::sim {

// The controller as the program sees it on the line: Ardax commands, its
// configuration memory (bank 0), event log, live variables (bank 1) and I/O,
// clock, link key and masking, notices, restart with the protocol switch,
// Modbus RTU once switched, and the transit to the devices on its own slave line.
class SimZelvar : public SimDevice
{
public:
    explicit SimZelvar(quint8 ardaxAddress = 127);
    QString kind() const override { return QStringLiteral("Zelvar"); }

    bool answersArdax(quint8 address) const override { return !modbusMode && address == this->address; }
    std::optional<QByteArray> ardaxRequest(const QByteArray &frame) override;
    bool answersModbus(quint8 unit) const override { return modbusMode && unit == quint8(bank0[5]); }
    std::optional<QByteArray> modbusRequest(const QByteArray &pdu) override;
    int replyDelayMs() const override { return replyDelay; }

    // State an engineer (or a test) may look at or preset.
    quint8 address;
    bool modbusMode = false;
    quint16 replyDelay = 0;     // parameter 0x14, milliseconds
    bool alwaysMask = false;    // mask answers even before a key exchange
    quint8 linkKey = 0;
    quint8 status = 0;          // bit 7: a calibration runs
    QByteArray notice;          // a pending notice (kind 1), empty when none
    quint8 type = 32;
    quint16 version = 201;
    quint8 extra = 0;           // the identity's eighth byte when not 0
    quint16 panelVersion = 105; // 0: no display board
    std::array<quint8, 2> suffixMain{3, 4};
    std::array<quint8, 2> suffixPanel{1, 2};
    bool soundOn = false;
    QByteArray bank0; // configuration memory and event log (64 KiB)
    QByteArray bank1; // live variables (64 KiB)
    std::array<float, 64> ain{};
    std::array<float, 64> aout{};
    std::array<quint8, 64> din{};
    std::array<quint8, 64> dout{};
    qint64 clockOffsetMs = 0; // the device clock against the computer's

    // The slave line: devices behind the transit, and when their answer is ready.
    std::map<quint8, std::unique_ptr<SimDevice>> slaves;
    int readyAfterQueries = 3;
    int readyAfterMs = 300;
    bool transitNeverReady = false;

    static QByteArray defaultConfiguration(); // addresses 0..1193
    // The same as a configuration read from the controller gives it: the
    // demonstration's configuration file, so that file and device agree.
    static TVarConf defaultConfigurationRecord();
    static QByteArray eventLog();             // 682 records of 9 bytes

    QDateTime deviceTime() const;

private:
    std::optional<QByteArray> command(quint8 code, const QByteArray &data, quint8 maskByte);
    QByteArray readVariables(quint8 kind, quint8 valueType, const QByteArray &numbers) const;
    void restart();
    void updateMeasurements();
    ModbusSpace &modbus();

    struct Transit
    {
        QByteArray relayed; // the slave's answer without its check byte; empty: none
        bool answered = false;
        int queries = 0;
        qint64 since = 0;
    };
    Transit m_transit;
    std::unique_ptr<ModbusSpace> m_modbus;
    bool m_keyExchanged = false;
};

// A loop controller on a Zelvar's slave line: device types of its 128 loop
// addresses, a parameter of each loop device, meter counters.
class SimRilko : public SimDevice
{
public:
    explicit SimRilko(quint8 address = 8);
    QString kind() const override { return QStringLiteral("Rilko"); }
    bool answersArdax(quint8 a) const override { return a == address; }
    std::optional<QByteArray> ardaxRequest(const QByteArray &frame) override;

    quint8 address;
    std::array<quint8, 129> loopTypes{}; // index 1..128; 0 = nothing there
    std::map<quint8, quint32> counters;
};

} // namespace kelvo::sim
