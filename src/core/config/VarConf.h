#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

namespace kelvo {

// Whether a single read from the device is plausible: magnitudes from about
// 2^-25 up to, not including, 2^16 pass; 0 stays 0; anything else becomes
// -274.55, a value below absolute zero that marks damaged data.
float BytesToSingle(bool checked, const quint8 bytes[4]);
constexpr float kDamagedSingle = -274.55f;

struct SensorEntry
{
    quint8 KindSensor = 255; // 0 thermometer, 1 LM235, 2..5 voltage and current, 255 none
    quint8 TypeClb = 0;
    std::array<quint8, 2> kept{}; // carried in the file only
    float Rbegin = 0;
    float Rline = 0;
    std::array<quint8, 4> FValue{}; // a single, or for a thermometer four bytes (wiring, material, two more)
    bool operator==(const SensorEntry &) const = default;
};

struct Assignment
{
    quint8 Address = 255;
    quint8 Number = 0;
    bool operator==(const Assignment &) const = default;
};

struct MyTime
{
    quint8 Hour = 0;
    quint8 Minute = 0;
    quint8 Second = 0;
    bool operator==(const MyTime &) const = default;
};

struct MyDateTime
{
    quint8 Hour = 0;
    quint8 Minute = 0;
    quint8 Second = 0;
    quint8 Day = 1;
    quint8 Month = 1;
    quint8 Year = 0; // year - 2000
    bool operator==(const MyDateTime &) const = default;
};

struct SlaveEntry
{
    quint8 Address = 0;
    quint8 Kind = 255;
    quint8 BaudOpt = 1;
    bool operator==(const SlaveEntry &) const = default;
};

struct PidEntry
{
    float PropK = 0;
    float IntK = 0;
    float DifK = 0;
    float StartIntError = 0;
    quint32 Period = 1; // low byte PeriodDif, second byte the reserved byte of memory
    quint8 PeriodDif() const { return quint8(Period & 0xFF); }
    bool operator==(const PidEntry &) const = default;
};

struct ConditionEntry
{
    // Kind, AdrInput1, NumInput1, AdrInput2, NumInput2, AdrOutput, NumOutput,
    // IfValueOutput, ElseValueOutput, Flags, Priority, Memo
    std::array<quint8, 12> b{255, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0};
    float Notch = 0;
    bool operator==(const ConditionEntry &) const = default;
};

// The Zelvar's configuration as the program holds it: one per configuration
// window. Reading from the device, writing to it and the configuration file
// convert between this record and the device's memory or the file.
class TVarConf
{
public:
    static constexpr int kMemorySize = 1194; // addresses 0..1193
    static constexpr int kFileSize = 1153;
    static constexpr quint16 kVersion = 200;

    TVarConf() { InitialParamsEEPROM(); }

    std::array<quint8, 131> ArrKod{};
    quint8 MB_Params = 128;
    quint8 Ardax_Modbus = 0;
    quint8 AddressArdax = 0; // where a transfer of this record goes (the cycle sets it from the device's DeviceAddress); not in the file
    quint8 MB_Address = 0;
    std::array<float, 15> calibration{}; // Rmin50 ... Rmax5000, never written by the program
    std::array<SensorEntry, 6> ArrSensors;
    std::array<Assignment, 14> TargetAInputs;
    std::array<Assignment, 8> TargetAOutputs; // the device holds the first 6
    std::array<Assignment, 32> TargetDInputs;
    std::array<Assignment, 32> TargetDOutputs;
    MyDateTime SummerBegin;
    MyDateTime WinterBegin;
    MyTime DayBegin;
    quint8 DelayOnVent1 = 0;
    MyTime NightBegin;
    quint8 DelayOnVent2 = 0;
    quint8 TimeHeatDoor = 0;
    quint8 DelayFlowCtrl = 0;
    qint8 TminGlick = 0;
    quint8 KindSystems = 0;
    quint16 Options = 0;
    quint8 QuantityAttemptLink = 0;
    quint8 TimeNoAsking = 0;
    // PresetTempAir, PresetTempWarming, PresetTempWaterHWP, PresetAnyParam, DeltaTNightDay,
    // DeltaTWeekend, CorrTHeat, SPVCascadeKoef, SHCascadeKoef, Histeresis
    std::array<float, 10> setpoints{};
    quint8 TempOffPumpH = 0;
    quint8 TempOffPumpC = 0;
    quint16 TimeTempOffPumpH = 0;
    quint16 TimeTempOffPumpC = 0;
    quint8 MinTempBackWater = 0;
    quint8 PresetTempBWNight = 0;
    quint8 PresetTimeWarming = 0;
    qint8 TempDownNotch = 0;
    quint16 TimeDownNotch = 0;
    quint8 BotBorderForHeating = 0;
    quint8 BotBorderForCooling = 0;
    std::array<quint8, 8> recuperation{}; // winter dTmin, Umin, dTmax, Umax, then summer
    std::array<qint8, 8> TempStTempBW{};
    std::array<qint8, 8> TempStTempH{};
    std::array<qint8, 8> TempBWDeltaT{};
    std::array<quint8, 6> drives{}; // DC1FullTime, DC1MinTime, DC1LuftTime, DC2FullTime, DC2MinTime, DC2LuftTime
    quint8 DCFlags = 0;
    std::array<quint8, 4> overload{}; // DAC1erProcent, DAC1erTime, DAC2erProcent, DAC2erTime
    quint8 SoundOn = 0;
    std::array<SlaveEntry, 8> Slaves;
    quint8 DefaultSpeedInVent = 0;
    quint8 DefaultSpeedOutVent = 0;
    quint8 MaxQuantityHeat = 0;
    quint8 TimeWorkPump = 0;
    quint16 rezerv = 0;
    float KoefOutVent = 0;
    std::array<float, 4> KoefCounters{};
    std::array<PidEntry, 3> SPVPIDKoef;
    std::array<PidEntry, 4> PIDKoef;
    std::array<ConditionEntry, 32> Conditions;
    std::array<quint8, 60> Calendars{}; // memory order: byte 5(m-1) + (r-1) is row r of month m
    quint16 CfgVersion = 0;

    // The defaults of the memory map. Leaves Ardax_Modbus, AddressArdax,
    // MB_Address, the calibration, TimeWorkPump, rezerv and CfgVersion.
    void InitialParamsEEPROM();
    // Whether the season dates and day/night times are real dates and times.
    bool datesValid() const;
    // Invalid season dates and day/night times back to their defaults.
    void repairDates();
};


} // namespace kelvo
