/*
 * Builds the default configuration record, checks the season dates and day/night times it holds,
 * and decodes four-byte singles read from the device. The constructor fills the defaults through
 * InitialParamsEEPROM. repairDates builds a second default record and copies from it, so it relies
 * on those defaults being real dates and times.
 */
#include "VarConf.h"

#include "text/Numbers.h"

#include <QDate>

#include <algorithm>
#include <iterator>
#include <QStringList>
#include <QTime>

#include <cstring>

namespace kelvo {

float BytesToSingle(bool checked, const quint8 b[4])
{
    float f;
    std::memcpy(&f, b, 4);
    if (!checked)
        return f;
    quint32 bits;
    std::memcpy(&bits, b, 4);
    // Bits 23..30 are the biased exponent. 0x66 is 2^-25 and 0x8E reaches just below 2^16. So 1.0f
    // (0x3F800000, exponent 0x7F) passes, while 65536.0f (exponent 0x8F) fails.
    const quint32 exponent = (bits >> 23) & 0xFF;
    if (exponent >= 0x66 && exponent <= 0x8E)
        return f;
    // b[3] holds the sign and the top exponent bits. When it is zero, the value is zero or too
    // small to count and reads as 0; every other rejected value becomes the damage mark.
    return b[3] == 0 ? 0.0f : kDamagedSingle;
}

void TVarConf::InitialParamsEEPROM()
{
    MB_Params = 128;
    ArrSensors.fill(SensorEntry{});
    TargetAInputs.fill(Assignment{});
    TargetAOutputs.fill(Assignment{});
    TargetDInputs.fill(Assignment{});
    TargetDOutputs.fill(Assignment{});
    SummerBegin = {7, 0, 0, 3, 5, 15};
    WinterBegin = {7, 0, 0, 1, 9, 15};
    DayBegin = {7, 0, 0};
    DelayOnVent1 = 3;
    NightBegin = {19, 0, 0};
    DelayOnVent2 = 3;
    TimeHeatDoor = 15;
    DelayFlowCtrl = 3;
    TminGlick = 24;
    KindSystems = 0;
    Options = 0;
    QuantityAttemptLink = 3;
    TimeNoAsking = 30;
    setpoints = {24.0f, 24.0f, 40.0f, 0.0f, -2.0f, -2.0f, 0.0f, 1.0f, 1.0f, 2.0f};
    TempOffPumpH = 33;
    TempOffPumpC = 18;
    TimeTempOffPumpH = 60;
    TimeTempOffPumpC = 60;
    MinTempBackWater = 5;
    PresetTempBWNight = 30;
    PresetTimeWarming = 35;
    TempDownNotch = 20;
    TimeDownNotch = 33;
    BotBorderForHeating = 3;
    BotBorderForCooling = 3;
    recuperation = {2, 20, 20, 100, 2, 20, 20, 100};
    TempStTempBW = {-100, 32, -25, 30, -14, 28, 8, 26};
    TempStTempH = {-100, 90, -30, 70, -10, 50, 10, 30};
    TempBWDeltaT = {30, 10, 40, 11, 50, 12, 60, 13};
    drives = {30, 10, 10, 30, 10, 10};
    DCFlags = 0;
    overload = {50, 30, 50, 30};
    SoundOn = 0;
    Slaves.fill(SlaveEntry{});
    DefaultSpeedInVent = 50;
    DefaultSpeedOutVent = 50;
    MaxQuantityHeat = 3;
    KoefOutVent = 1.0f;
    KoefCounters.fill(1.0f);
    SPVPIDKoef.fill(PidEntry{});
    PIDKoef.fill(PidEntry{});
    Conditions.fill(ConditionEntry{});
    // Months 1..12 of the year 2000, each marking its Saturdays and Sundays.
    for (int m = 1; m <= 12; ++m) {
        // Bit d-1 stands for day d. January 2000 begins on a Saturday, so its mask starts with
        // bits 0 and 1 set.
        quint32 mask = 0;
        for (int d = 1; d <= QDate(2000, m, 1).daysInMonth(); ++d)
            if (QDate(2000, m, d).dayOfWeek() >= 6)
                mask |= 1u << (d - 1);
        // This is column m-1 of the table. Its first byte is the month, with year 2000's zero in
        // the high nibble; the next four bytes are the mask.
        quint8 *entry = Calendars.data() + 5 * (m - 1);
        entry[0] = quint8(m);
        std::memcpy(entry + 1, &mask, 4);
    }
}

namespace {

bool dateOk(const MyDateTime &d)
{
    // QDate rejects impossible dates such as day 30 of month 2 and month 0 or 13. QTime rejects
    // hours past 23 and minutes or seconds past 59.
    return QDate(2000 + d.Year, d.Month, d.Day).isValid() && QTime(d.Hour, d.Minute, d.Second).isValid();
}

bool timeOk(const MyTime &t)
{
    return QTime(t.Hour, t.Minute, t.Second).isValid();
}

} // namespace

bool TVarConf::datesValid() const
{
    return dateOk(SummerBegin) && dateOk(WinterBegin) && timeOk(DayBegin) && timeOk(NightBegin);
}

void TVarConf::repairDates()
{
    // Only the invalid fields are replaced from this freshly built default record; the valid ones
    // stay as they are.
    const TVarConf defaults;
    if (!dateOk(SummerBegin))
        SummerBegin = defaults.SummerBegin;
    if (!dateOk(WinterBegin))
        WinterBegin = defaults.WinterBegin;
    if (!timeOk(DayBegin))
        DayBegin = defaults.DayBegin;
    if (!timeOk(NightBegin))
        NightBegin = defaults.NightBegin;
}

} // namespace kelvo
