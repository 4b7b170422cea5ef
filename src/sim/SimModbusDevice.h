#pragma once

#include "SimDevice.h"
#include "SimModbus.h"

namespace kelvo::sim {

// The Dorvik I/O module or the Ferrel power unit: Modbus RTU and ASCII with
// the register map of the device type's variable table, identification
// registers from 60001, moving measurements, restart and the service words.
class SimModbusDevice : public SimDevice
{
public:
    enum class Model { Dorvik, Ferrel };
    SimModbusDevice(Model model, quint8 unit);

    QString kind() const override { return m_model == Model::Dorvik ? QStringLiteral("Dorvik") : QStringLiteral("Ferrel"); }
    bool answersModbus(quint8 u) const override { return u == unit; }
    std::optional<QByteArray> modbusRequest(const QByteArray &pdu) override;

    quint8 unit;
    ModbusSpace space;
    QList<quint16> serviceWords; // Dorvik: words written at 60000 (calibration); Ferrel: at 46172 (capacity)
    int restarts = 0;

    // Dorvik: the calibrations taken, each twelve writes at 60000 between
    // the device's start and end words; a sequence that breaks its frame is
    // counted and dropped. None of its words counts as the restart value.
    struct Calibration
    {
        bool supply = false; // "PWR", otherwise "AIN"
        int input = 0;
        quint16 millivolts = 0;
    };
    QList<Calibration> calibrations;
    int brokenCalibrations = 0;
    // Ferrel: the capacity commands taken, 46172..46174 written at once.
    struct CapacityCommand
    {
        int command = 0; // 9 start, 10 stop
        int seconds = 0;
    };
    QList<CapacityCommand> capacityCommands;

private:
    void buildFromTable();
    void buildDorvik();
    void buildFerrel();
    std::optional<quint16> dorvikReading(quint16 reg, bool inputSpace) const;
    std::optional<quint16> ferrelReading(quint16 reg, bool inputSpace) const;

    void calibrationWord(quint16 value);

    Model m_model;
    QList<quint16> m_calibration; // the words of a calibration under way
};

} // namespace kelvo::sim
