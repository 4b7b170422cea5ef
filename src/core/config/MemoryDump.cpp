/*
 * Turns the configuration record into a text dump of the controller's memory. Each field gets one
 * line of the form "address - name = value", grouped under section titles. lines builds the memory
 * image through ConfigPacking, puts back the bytes that image zeroes, and walks the entry table in
 * address order. A Writer formats each entry's bytes by its format letters: B an unsigned byte, S
 * a signed byte, W a little-endian word, H two hex digits, G a general float and F a fixed float.
 * Sensors and conditions are written by dedicated routines, because their lines depend on the
 * data.
 */
#include "MemoryDump.h"

#include "ConfigPacking.h"
#include "VarConf.h"
#include "text/Numbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelvo::memorydump {
namespace {

// The bytes a part of a value takes: B, S, H one; W two; G, F a single.
int sizeOf(char f)
{
    // Any letter not listed here counts as one byte, like B.
    switch (f) {
    case 'W':
        return 2;
    case 'G':
    case 'F':
        return 4;
    default:
        return 1;
    }
}

// One field, or a family of fields one `stride` apart. Its value is the
// parts of `value` read one after the other from its address, joined by ":".
struct Entry
{
    const char16_t *title; // a new section; nullptr: the section goes on
    int address;
    const char *name;      // the field's name, or the text before the index; nullptr: a separator line
    // The format letters, read one after another; the default is a single unsigned byte.
    const char *value = "B";
    int count = 1;         // more than 1: a family
    // The bytes between members of a family.
    int stride = 0;
    const char *after = "]";
    // The index shown for the first member. With 1, the calendar lines run from Calendars[i,1] to
    // Calendars[i,12], covering 1132..1191.
    int firstIndex = 0;
};

// The dump in memory order. Sensors and conditions are written by hand below
// (marked by their addresses 66 and 620): their lines depend on the values.
const Entry kEntries[] = {
    {u"Всякое", 3, "MB_Params"},
    {nullptr, 4, "Ardax_Modbus", "H"},
    {nullptr, 5, "MB_Address"},
    {nullptr, 0, nullptr},
    {nullptr, 6, "Rmin50", "G"},
    {nullptr, 10, "Rmax50", "G"},
    {nullptr, 14, "Rmin100", "G"},
    {nullptr, 18, "Rmax100", "G"},
    {nullptr, 22, "Rmin1000", "G"},
    {nullptr, 26, "Rmax1000", "G"},
    {nullptr, 0, nullptr},
    {nullptr, 30, "KfDAC1", "G"},
    {nullptr, 34, "KfDAC2", "G"},
    {nullptr, 38, "KfRetDAC1", "G"},
    {nullptr, 42, "KfRetDAC2", "G"},
    {nullptr, 46, "KoefU1", "G"},
    {nullptr, 50, "KoefI5", "G"},
    {nullptr, 54, "KoefU10", "G"},
    {nullptr, 58, "KoefI20", "G"},
    {nullptr, 62, "Rmax5000", "G"},
    {u"Аналоговые датчики", 66, "ArrSensors["},
    {u"Аналоговые входы", 150, "AdrNumAIn[", "BB", 14, 2},
    {u"Аналоговые выходы", 178, "AdrNumAOut[", "BB", 6, 2},
    {u"Дискретные входы", 190, "AdrNumDIn[", "BB", 32, 2},
    {u"Дискретные выходы", 254, "AdrNumDut[", "BB", 32, 2},
    {u"Начало лета", 318, "SummerBegin.Hour"},
    {nullptr, 319, "SummerBegin.Minute"},
    {nullptr, 320, "SummerBegin.Second"},
    {nullptr, 321, "SummerBegin.Day"},
    {nullptr, 322, "SummerBegin.Month"},
    {nullptr, 323, "SummerBegin.Year"},
    {u"Начало зимы", 324, "WinterBegin.Hour"},
    {nullptr, 325, "WinterBegin.Minute"},
    {nullptr, 326, "WinterBegin.Second"},
    {nullptr, 327, "WinterBegin.Day"},
    {nullptr, 328, "WinterBegin.Month"},
    {nullptr, 329, "WinterBegin.Year"},
    {u"Начало дня", 330, "DayBegin.Hour"},
    {nullptr, 331, "DayBegin.Minute"},
    {nullptr, 332, "DayBegin.Second"},
    {u"Задержка включения приточного вентилятора", 333, "DelayOnVent1"},
    {u"Начало ночи", 334, "NightBegin.Hour"},
    {nullptr, 335, "NightBegin.Minute"},
    {nullptr, 336, "NightBegin.Second"},
    {u"Задержка включения вытяжного вентилятора", 337, "DelayOnVent2"},
    {u"Время прогрева жалюзи", 338, "TimeHeatDoor"},
    {u"Задержка контроля реле перепада", 339, "DelayFlowCtrl"},
    {u"Уставка для гликолевого рекуператора", 340, "TminGlick", "S"},
    {u"Виды систем (тактики)", 341, "KindSystems"},
    {u"Опции: Набор флагов", 342, "Options", "W"},
    {u"Количество перезапросов ведомого", 344, "QuantityAttemptLink"},
    {u"Макс. время отсутствия запросов ведущего", 345, "TimeNoAsking"},
    {u"Уставка Т канальная", 346, "PresetTempAir", "F"},
    {u"Уставка Т прогрева калорифера", 350, "PresetTempWarming", "F"},
    {u"Уставка Т температура воды ГВС", 354, "PresetTempWaterHWP", "F"},
    {u"Уставка технологического процесса", 358, "PresetAnyParam", "F"},
    {u"Уставка Сдвиг Тотопления ночью", 362, "DeltaTNightDay", "F"},
    {u"Уставка Сдвиг Тотопления в выходные", 366, "DeltaTWeekend", "F"},
    {u"Уставка Коррекция Т отопления", 370, "CorrTHeat", "F"},
    {u"СПВ коэфф. каскадного управления", 374, "SPVCascadeKoef", "F"},
    {u"СОт коэфф. каскадного управления", 378, "SHCascadeKoef", "F"},
    {u"Гистерезис в СПВ", 382, "Histeresis", "F"},
    {u"Т выкл. насоса калорифера", 386, "TempOffPumpH"},
    {u"Т выкл. насоса кондиционера", 387, "TempOffPumpC"},
    {u"Время Тнар. возд >", 388, "TimeTempOffPumpH", "W"},
    {u"Время Тнар. возд <", 390, "TimeTempOffPumpC", "W"},
    {u"Уставка Минимальная Тобр. воды", 392, "MinTempBackWater"},
    {u"Уставка для ПИД - Тобр. воды ночью", 393, "PresetTempBWNight"},
    {u"Уставка время прогрева калорифера", 394, "PresetTimeWarming"},
    {u"Начальная температура падающей уставки", 395, "TempDownNotch", "S"},
    {u"Время действия падающей уставки", 396, "TimeDownNotch", "W"},
    {u"СПВ Нижняя граница при нагреве, %", 398, "BotBorderForHeating"},
    {u"СПВ Нижняя граница при охлаждении, %", 399, "BotBorderForCooling"},
    {u"Рекуперация зима дельтаТмин", 400, "RecupWinterDeltaTmin", "S"},
    {u"Рекуперация зима Uмин", 401, "RecupWinterUmin"},
    {u"Рекуперация зима дельтаТмакс", 402, "RecupWinterDeltaTmax", "S"},
    {u"Рекуперация зима Uмакс", 403, "RecupWinterUmax"},
    {u"Рекуперация лето дельтаТмин", 404, "RecupSummerDeltaTmin", "S"},
    {u"Рекуперация лето Uмин", 405, "RecupSummerUmin"},
    {u"Рекуперация лето дельтаТмакс", 406, "RecupSummerDeltaTmax", "S"},
    {u"Рекуперация лето Uмакс", 407, "RecupSummerUmax"},
    {u"СПВ Таблица зависимости Тов(ночь) от Т нар.возд", 408, "TempStTempBW[", "SS", 4, 2},
    {u"СОт Таблица зависимости Тотопления от Т нар.возд", 416, "TempStTempH[", "SS", 4, 2},
    {u"СОт Таблица зависимости Тпоправки от Т обр. воды", 424, "TempBWDeltaT[", "SS", 4, 2},
    {u"Дискр.упр.1 Время перехода от мин. к макс.", 432, "DC1FullTime"},
    {u"Дискр.упр.1 Минимальное время включения, *0.2 сек", 433, "DC1MinTime"},
    {u"Дискр.упр.1 Время выборки люфта, *0.2 сек", 434, "DC1LuftTime"},
    {u"Дискр.упр.2 Время перехода от мин. к макс.", 435, "DC2FullTime"},
    {u"Дискр.упр.2 Минимальное время включения, *0.2 сек", 436, "DC2MinTime"},
    {u"Дискр.упр.2 Время выборки люфта, *0.2 сек", 437, "DC2LuftTime"},
    {u"Флаги дискретного управления", 438, "DCFlags"},
    {u"ЦАП1. Процент перегрузки", 439, "DAC1erProcent"},
    {u"ЦАП1. Время перегрузки", 440, "DAC1erTime"},
    {u"ЦАП2. Процент перегрузки", 441, "DAC2erProcent"},
    {u"ЦАП2. Время перегрузки", 442, "DAC2erTime"},
    {u"Звук включен/выключен", 443, "SoundOn"},
    {u"Ведомые", 444, "Slaves[", "BBB", 8, 3},
    {u"Скорость приточного вентилятора", 468, "DefaultSpeedInVent"},
    {u"Скорость вытяжного вентилятора", 469, "DefaultSpeedOutVent"},
    {u"Количество попыток прогрева", 470, "MaxQuantityHeat"},
    {u"Коэффициент для вытяжного вентилятора", 474, "KoefOutVent", "F"},
    {u"Коэффициенты счетчиков импульсов", 478, "KoefCounters[", "F", 4, 4},
    {u"СПВ массив коэф. ПИД регулятора", 494, "SPVPIDKoef[", "FFFFBB", 3, 18},
    {u"Массив коэф. ПИД регулятора СОт, СГВС, ТП, Рекупер", 548, "PIDKoef[", "FFFFBB", 4, 18},
    {u"Массив Блока Условий", 620, "Conditions["},
    {u"Массив Календаря", 1132, "Calendars[i,", "HHHHH", 12, 5, "]", 1},
};

// The names of a condition's twelve raw bytes, in byte order.
const char *const kConditionFields[] = {"Kind",      "AdrInput1",       "NumInput1", "AdrInput2", "NumInput2",
                                        "AdrOutput", "NumOutput",       "IfValueOutput", "ElseValueOutput",
                                        "Flags",     "Priority",        "Memo"};

class Writer
{
public:
    explicit Writer(const QByteArray &memory) : m(memory) {}

    QStringList out;

    void section(const char16_t *title)
    {
        out << kSeparator << QString::fromUtf16(title) << kSeparator;
    }
    void line(int address, const QString &name, const QString &value)
    {
        // For example: "150 - AdrNumAIn[0] = 3:7".
        out << QString::number(address) + QStringLiteral(" - ") + name + QStringLiteral(" = ") + value;
    }
    // The parts of `formats` from `address` on, joined by ":".
    QString value(int address, const char *formats) const
    {
        QStringList parts;
        for (const char *f = formats; *f; ++f) {
            parts << part(address, *f);
            // Each letter moves the address on by its size. "FFFFBB" covers an 18-byte PID entry:
            // four floats, then the two Period bytes.
            address += sizeOf(*f);
        }
        return parts.join(QLatin1Char(':'));
    }
    QString part(int a, char f) const
    {
        switch (f) {
        case 'S':
            return QString::number(qint8(byte(a)));
        case 'W':
            // Low byte first, giving 0..65535.
            return QString::number(byte(a) | (byte(a + 1) << 8));
        case 'H':
            // Two uppercase hex digits, zero-padded: 10 becomes "0A".
            return QStringLiteral("%1").arg(byte(a), 2, 16, QLatin1Char('0')).toUpper();
        case 'G':
            return general(single(a));
        case 'F':
            return fixed5(single(a));
        default:
            return QString::number(byte(a));
        }
    }
    int byte(int a) const { return quint8(m.at(a)); }
    float single(int a) const
    {
        float f;
        // Copied out with memcpy, because the address need not be aligned for a float.
        std::memcpy(&f, m.constData() + a, 4);
        return f;
    }

    void sensors()
    {
        // Six sensors of 14 bytes from 66, matching the 84-byte read block.
        for (int i = 0; i < 6; ++i) {
            const int a = 66 + 14 * i;
            const QString stem = QStringLiteral("ArrSensors[%1]").arg(i);
            line(a, stem + QStringLiteral(".KindSensor"), part(a, 'B'));
            line(a + 1, stem + QStringLiteral(".TypeClb"), part(a + 1, 'B'));
            line(a + 2, stem + QStringLiteral(".Rbegin"), part(a + 2, 'G'));
            line(a + 6, stem + QStringLiteral(".Rline"), part(a + 6, 'G'));
            // A thermometer's last bytes are settings, not a value.
            if (byte(a) != 0) {
                line(a + 10, stem + QStringLiteral(".FValue"), part(a + 10, 'G'));
            } else {
                line(a + 10, stem + QStringLiteral(".Byte[0]"), part(a + 10, 'B'));
                line(a + 11, stem + QStringLiteral(".Byte[1]"), part(a + 11, 'B'));
            }
            out << kSeparator;
        }
    }

    void conditions()
    {
        const QString indent(15, QLatin1Char(' '));
        for (int i = 0; i < 32; ++i) {
            const int a = 620 + 16 * i;
            // A header line with an empty value, then the twelve bytes by name, then the notch
            // float at offset 12.
            line(a, QStringLiteral("Conditions[%1]").arg(i), QString());
            for (int k = 0; k < 12; ++k)
                out << indent + QLatin1String(kConditionFields[k]) + QLatin1Char(':') + part(a + k, 'B');
            out << indent + QStringLiteral("Notch:") + part(a + 12, 'F');
        }
    }

private:
    const QByteArray &m;
};

} // namespace

QString general(float v)
{
    return floatToStr(double(v));
}

QString fixed5(float value)
{
    const double v = value;
    // NaN and infinity are named here, before the value reaches snprintf.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Rounded to 5 significant digits first, then shown with 5 decimals.
    char buf[40];
    // "%.4e" rounds to five significant digits. For 123456: "1.2346e+05", rounded to 123460, which
    // goes to the exponent branch and shows as "1,2346E+005".
    std::snprintf(buf, sizeof buf, "%.4e", v);
    const double rounded = std::strtod(buf, nullptr);
    if (std::fabs(rounded) >= 100000.0) {
        // More integer digits than the precision: exponent notation.
        const QString s = QString::fromLatin1(buf); // d.ddddE+xx
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        const int exponent = s.mid(e + 1).toInt();
        // Reformats the exponent: the decimal point becomes a comma, and the exponent gets a sign
        // and three digits.
        return s.left(e).replace(QLatin1Char('.'), QLatin1Char(','))
               + QStringLiteral("E%1%2").arg(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(exponent), 3, 10, QLatin1Char('0'));
    }
    // Folds -0.0 into 0, since -0.0 == 0, so a negative zero never shows a minus sign.
    return floatToStrF(rounded == 0 ? 0.0 : rounded, 5);
}

QStringList lines(const TVarConf &record)
{
    // The record laid out as the controller's memory; the bytes the device
    // keeps no value in are the record's own here, as the window holds them.
    QByteArray memory = configpacking::memoryImage(record);
    // memoryImage packs both years as zero, so the record's years are put back here.
    memory[323] = char(record.SummerBegin.Year);
    memory[329] = char(record.WinterBegin.Year);
    for (int i = 0; i < 3; ++i)
        memory[494 + 18 * i + 17] = char(record.SPVPIDKoef[size_t(i)].Period >> 8);
    for (int i = 0; i < 4; ++i)
        memory[548 + 18 * i + 17] = char(record.PIDKoef[size_t(i)].Period >> 8);

    Writer w(memory);
    for (const Entry &e : kEntries) {
        // The title comes before the entry's own line. An entry with no name adds only a
        // separator.
        if (e.title)
            w.section(e.title);
        if (!e.name) {
            w.out << kSeparator;
        } else if (e.address == 66) {
            w.sensors();
        } else if (e.address == 620) {
            w.conditions();
        } else if (e.count == 1 && e.stride == 0) {
            w.line(e.address, QString::fromLatin1(e.name), w.value(e.address, e.value));
        } else {
            // Each member's address is the base plus the stride times its position, and its index
            // is firstIndex plus the position.
            for (int i = 0; i < e.count; ++i) {
                const int a = e.address + e.stride * i;
                w.line(a, QLatin1String(e.name) + QString::number(e.firstIndex + i) + QLatin1String(e.after),
                       w.value(a, e.value));
            }
        }
    }
    return w.out;
}

} // namespace kelvo::memorydump
