/*
 * Builds the strategy pages of the configuration window: supply ventilation, heating, hot water,
 * the process and heat recovery. Each field is bound to a TVarConf member through the TCfgPage
 * helpers, and the most recent setPlace call decides its tab and group. Hand-made fields pass a
 * show lambda, which writes the record into the field, and an apply lambda, which checks the text
 * through StrTo and stores it back. The ventilation and recovery pages also have fields whose
 * meaning depends on a radio choice. Their layout() sets visibility and labels from that choice,
 * and choiceMade() re-shows the affected edit from the record before laying out again.
 */
#include "StrategyPages.h"

#include "PageNumbers.h"

namespace kelvo::cfgpages {
namespace {

const QString kPidTab = QStringLiteral(" ПИД регулятор СПВ");
const QString kSetpointsTab = QStringLiteral("Уставки СПВ");
const QString kNightTableTab = QStringLiteral("Таблица Тобр. воды");
const QString kOtherTab = QStringLiteral("Прочее...");
const QString kWarming = QStringLiteral("Прогрев калорифера");
const QString kFalling = QStringLiteral(" \"Падающая\" уставка после прогрева ");
const QString kCascade = QStringLiteral("Каскадное управление СПВ ");
const QString kFrequency = QStringLiteral(" Для частотных приводов ");
const QString kPidGroup = QStringLiteral("ПИД регулятор ");

} // namespace

// --- supply ventilation ---

TSpvPage::TSpvPage() : TCfgPage(QStringLiteral("spv"), QStringLiteral(" СПВ "))
{
    // The placement set here applies to the fields added after it. That is why the same group
    // captions (kWarming, kCascade) are set again wherever more of their fields are added out of
    // order.
    setPlace(kSetpointsTab);
    addInteger(QStringLiteral("DelayOnVent1"), QStringLiteral("Задержка включения приточного вентилятора, сек"), KELVO_FIELD(DelayOnVent1), 0, 255);
    addInteger(QStringLiteral("DelayOnVent2"), QStringLiteral("Задержка включения вытяжного вентилятора, сек"), KELVO_FIELD(DelayOnVent2), 0, 255);
    addInteger(QStringLiteral("TimeHeatDoor"), QStringLiteral("Время прогрева воздушной заслонки, сек"), KELVO_FIELD(TimeHeatDoor), 0, 255);
    setPlace({});
    // Bits 0..3 of KindSystems switch the four tactics, one on each page (0 ventilation, 1
    // heating, 2 hot water, 3 process). The recovery page uses bits 4..7.
    addBit(QStringLiteral("KindSystems.bit0"), QStringLiteral("Включить тактику  \"Управление СПВ\""), KELVO_FIELD(KindSystems), 0);
    setPlace(kOtherTab, kWarming);
    addBit(QStringLiteral("Options.bit14"), QStringLiteral("Изменять Тпрогр. от Тнар.возд."), KELVO_FIELD(Options), 14);
    setPlace(kOtherTab);
    addBit(QStringLiteral("Options.bit13"), QStringLiteral("СПВ  выключать в выходные дни"), KELVO_FIELD(Options), 13);
    setPlace(kOtherTab, kCascade);
    addBit(QStringLiteral("Options.bit9"), {}, KELVO_FIELD(Options), 9);
    setPlace(kOtherTab, kFalling);
    addBit(QStringLiteral("Options.bit8"), QStringLiteral("Использовать"), KELVO_FIELD(Options), 8);
    setPlace(kNightTableTab);
    addBit(QStringLiteral("Options.bit2"), QStringLiteral("Применять!"), KELVO_FIELD(Options), 2);
    setPlace(kSetpointsTab);
    // The setpoints array is shared out by index across the pages: 0 channel temperature, 1
    // warming temperature, 2 hot water, 3 process, 4..6 heating shifts and correction, 7 and 8 the
    // two cascade coefficients, 9 hysteresis.
    addSingle(QStringLiteral("PresetTempAir"), QStringLiteral("Температура канальная, C"), KELVO_FIELD(setpoints[0]), -100.0, 100.0, 4, 1);

    // Warming by return water or by time: one value edit for either field;
    // the radio buttons follow Options bit 15 and the edit stores both.
    setPlace(kOtherTab, kWarming);
    PageField by;
    by.key = QStringLiteral("Options.bit15");
    by.kind = FieldKind::Choice;
    by.items = {QStringLiteral("По Тобр.воды"), QStringLiteral("По времени, сек")};
    // The radio shows 0 when Options bit 15 is set and 1 otherwise. Its own apply is empty: bit 15
    // is set by the temperature edit's apply and cleared by the time edit's apply, so the stored
    // mode follows whichever of them applies.
    addField(by, [](PageField &f, const TVarConf &c) { f.choice = (c.Options & 0x8000) ? 0 : 1; }, {});
    PageField temp;
    temp.key = QStringLiteral("PresetTempWarming");
    addField(
        temp, [](PageField &f, const TVarConf &c) { f.text = fixedSingle(c.setpoints[1], 4, 1); },
        [](PageField &f, TVarConf &c, StrTo &check) {
            // Storing a temperature also resets the time to 60 and sets bit 15. For example,
            // typing 35 leaves setpoints[1] = 35.0, PresetTimeWarming = 60 and Options with 0x8000
            // set.
            c.setpoints[1] = check.single(f, 0.0, 200.0, c.setpoints[1]);
            c.PresetTimeWarming = 60;
            c.Options |= 0x8000;
        });
    PageField time;
    time.key = QStringLiteral("PresetTimeWarming");
    addField(
        time, [](PageField &f, const TVarConf &c) { f.text = QString::number(c.PresetTimeWarming); },
        [](PageField &f, TVarConf &c, StrTo &check) {
            // Storing a time resets the temperature to 50.0 and clears bit 15. The mask is
            // narrowed to 16 bits (0x7FFF), so Options 0x8104 becomes 0x0104 and no other bit
            // changes.
            c.PresetTimeWarming = quint8(check.integer(f, 0, 255, c.PresetTimeWarming));
            c.setpoints[1] = 50.0f;
            c.Options &= quint16(~0x8000);
        });

    setPlace(kOtherTab, kCascade);
    addSingle(QStringLiteral("SPVCascadeKoef"), QStringLiteral("Коэффициент"), KELVO_FIELD(setpoints[7]), -10000.0, 10000.0, 6, 3);
    setPlace(kSetpointsTab);
    addSingle(QStringLiteral("Histeresis"), QStringLiteral("Гистерезис  нагрев/охлаждение, С"), KELVO_FIELD(setpoints[9]), -100.0, 100.0, 4, 1);
    // Temperature and time for each pump share one caption. The caption is set again before each
    // time field so that the time lands in the same group as its temperature.
    setPlace(kOtherTab, QStringLiteral("Отключение насоса калорифера "));
    addInteger(QStringLiteral("TempOffPumpH"), QStringLiteral("Температура, С"), KELVO_FIELD(TempOffPumpH), 0, 255);
    setPlace(kOtherTab, QStringLiteral("Отключение насоса кондиционера "));
    addInteger(QStringLiteral("TempOffPumpC"), QStringLiteral("Температура, С"), KELVO_FIELD(TempOffPumpC), 0, 255);
    setPlace(kOtherTab, QStringLiteral("Отключение насоса калорифера "));
    // These times take the full 16-bit range, 0..65535, unlike the byte-sized fields around them.
    addInteger(QStringLiteral("TimeTempOffPumpH"), QStringLiteral("Время, сек"), KELVO_FIELD(TimeTempOffPumpH), 0, 65535);
    setPlace(kOtherTab, QStringLiteral("Отключение насоса кондиционера "));
    addInteger(QStringLiteral("TimeTempOffPumpC"), QStringLiteral("Время, сек"), KELVO_FIELD(TimeTempOffPumpC), 0, 65535);
    setPlace(kSetpointsTab);
    addInteger(QStringLiteral("MinTempBackWater"), QStringLiteral("Минимальная температура обратной воды, C"), KELVO_FIELD(MinTempBackWater), 0, 255);
    addInteger(QStringLiteral("PresetTempBWNight"), QStringLiteral("Температура обратной воды ночью, C"), KELVO_FIELD(PresetTempBWNight), 0, 255);
    setPlace(kOtherTab, kFalling);
    // The only signed byte on this page: -128..127 instead of 0..255.
    addInteger(QStringLiteral("TempDownNotch"), QStringLiteral("Т нач. С"), KELVO_FIELD(TempDownNotch), -128, 127);
    addInteger(QStringLiteral("TimeDownNotch"), QStringLiteral("Время \"падения\", сек"), KELVO_FIELD(TimeDownNotch), 0, 65535);
    setPlace(kSetpointsTab);
    addInteger(QStringLiteral("BotBorderForHeating"), QStringLiteral("Нижняя граница при нагреве (%)"), KELVO_FIELD(BotBorderForHeating), 0, 255);
    addInteger(QStringLiteral("BotBorderForCooling"), QStringLiteral("Нижняя граница при охлаждении (%)"), KELVO_FIELD(BotBorderForCooling), 0, 255);
    setPlace(kNightTableTab, QStringLiteral(" Ночью  Тобр.воды = f(Тнар) "));
    // Night return-water temperature as a function of outdoor temperature, edited as a table of
    // point pairs.
    addPoints(QStringLiteral("TempStTempBW"), QStringLiteral("Т наруж, C"), QStringLiteral("Тобр.воды, C"), KELVO_FIELD(TempStTempBW));
    setPlace(kOtherTab, kFrequency);
    addInteger(QStringLiteral("DefaultSpeedInVent"), QStringLiteral("Приточный, [%]"), KELVO_FIELD(DefaultSpeedInVent), 0, 255);
    addInteger(QStringLiteral("DefaultSpeedOutVent"), QStringLiteral("Вытяжной, [%]"), KELVO_FIELD(DefaultSpeedOutVent), 0, 255);
    setPlace(kOtherTab, kWarming);
    addInteger(QStringLiteral("MaxQuantityHeat"), QStringLiteral("Количество попыток прогрева"), KELVO_FIELD(MaxQuantityHeat), 0, 255);
    setPlace(kOtherTab, kFrequency);
    addSingle(QStringLiteral("KoefOutVent"), QStringLiteral("Коэффициент"), KELVO_FIELD(KoefOutVent), -10000.0, 10000.0, 6, 4);
    // The three PID sets go on sub-tabs of the PID tab, named by joining with '|'. Each lambda
    // captures its index e by value and returns a reference into SPVPIDKoef, so set e edits entry
    // e.
    const char *const pidTabs[] = {"Калорифер/день", "Калорифер/ночь", "Кондиционер/день"};
    for (int e = 0; e < 3; ++e) {
        setPlace(kPidTab + QLatin1Char('|') + QString::fromUtf8(pidTabs[e]), QStringLiteral(" Коэф-ты  ПИД регулятора  "));
        addPid(QStringLiteral("SPVPIDKoef[%1]").arg(e), [e](TVarConf &c) -> PidEntry & { return c.SPVPIDKoef[size_t(e)]; });
    }
}

void TSpvPage::layout()
{
    // The choice is read from the field, not the record, so the layout follows a radio change that
    // has not been applied yet.
    const bool byTemperature = field(QStringLiteral("Options.bit15"))->choice == 0;
    setVisible(QStringLiteral("PresetTempWarming"), byTemperature);
    setVisible(QStringLiteral("PresetTimeWarming"), !byTemperature);
    // Labels are set again on every layout. After a radio change, choiceMade shortens the
    // temperature label to "Температура" until the next layout call.
    setLabel(QStringLiteral("PresetTempWarming"), QStringLiteral("Температура,  °C "));
    setLabel(QStringLiteral("PresetTimeWarming"), QStringLiteral("Время, сек"));
}

void TSpvPage::choiceMade(const QString &key)
{
    layout();
    if (key == QLatin1String("Options.bit15")) {
        setLabel(QStringLiteral("PresetTempWarming"), QStringLiteral("Температура"));
        // The edit now shows the other field: the record's value of it.
        showField(field(key)->choice == 0 ? QStringLiteral("PresetTempWarming") : QStringLiteral("PresetTimeWarming"));
    }
}

QStringList TSpvPage::tabOrder() const
{
    // Only this page of the file names a tab order; the four tabs are its places.
    return {kPidTab, kSetpointsTab, kNightTableTab, kOtherTab};
}

QList<Normalisation> TSpvPage::normalisations() const
{
    // The two described changes are the resets the warming applies make to the field that is not
    // being edited.
    return {{394, 1, QStringLiteral("PresetTimeWarming 60 when warming by return water")},
            {350, 4, QStringLiteral("PresetTempWarming 50,0 when warming by time")}};
}

// --- heating ---

THeatPage::THeatPage() : TCfgPage(QStringLiteral("heat"), QStringLiteral(" СОт "))
{
    // Each caption serves both as a group title and, for the shift values, as the field label.
    const QString night = QStringLiteral("Сдвиг Т отопл. ночью, C");
    const QString weekend = QStringLiteral("Сдвиг Т отопл. в выходные, C");
    const QString pumps = QStringLiteral("Поочерёдное управление насосами");
    addBit(QStringLiteral("KindSystems.bit1"), QStringLiteral("Включить тактику  \"Управление Отоплением\""), KELVO_FIELD(KindSystems), 1);
    addBit(QStringLiteral("Options.bit6"), QStringLiteral("СОт  контроль перегрева ОВ включен"), KELVO_FIELD(Options), 6);
    addBit(QStringLiteral("Options.bit7"), QStringLiteral("СОт  контроль переохлаждения ОВ включен"), KELVO_FIELD(Options), 7);
    setPlace({}, kCascade);
    addBit(QStringLiteral("Options.bit10"), {}, KELVO_FIELD(Options), 10);
    setPlace({}, weekend);
    addBit(QStringLiteral("Options.bit11"), QStringLiteral("Да"), KELVO_FIELD(Options), 11);
    setPlace({}, night);
    addBit(QStringLiteral("Options.bit12"), QStringLiteral("Да"), KELVO_FIELD(Options), 12);
    setPlace({}, pumps);
    addBit(QStringLiteral("Options.bit3"), QStringLiteral("Да!"), KELVO_FIELD(Options), 3);
    setPlace({}, night);
    // setpoints[4] and [5] sit in the same groups as their yes/no bits 12 and 11.
    addSingle(QStringLiteral("DeltaTNightDay"), night, KELVO_FIELD(setpoints[4]), -10000.0, 10000.0, 4, 1);
    setPlace({}, weekend);
    addSingle(QStringLiteral("DeltaTWeekend"), weekend, KELVO_FIELD(setpoints[5]), -10000.0, 10000.0, 4, 1);
    setPlace({});
    addSingle(QStringLiteral("CorrTHeat"), QStringLiteral("Коррекция Т отопления, C"), KELVO_FIELD(setpoints[6]), -10000.0, 10000.0, 4, 1);
    setPlace({}, kCascade);
    addSingle(QStringLiteral("SHCascadeKoef"), QStringLiteral("Коэффициент"), KELVO_FIELD(setpoints[8]), -10000.0, 10000.0, 6, 3);
    setPlace({}, QStringLiteral(" Дублирует СПВ "));
    // The same record member MinTempBackWater is also a field of the ventilation page. Both pages
    // read and store one value, which their group caption states.
    addInteger(QStringLiteral("MinTempBackWater"), QStringLiteral("Минимальная температура обратной воды, C"), KELVO_FIELD(MinTempBackWater), 0, 255);
    setPlace({}, pumps);
    addInteger(QStringLiteral("TimeWorkPump"), QStringLiteral("Время работы одного насоса, ч"), KELVO_FIELD(TimeWorkPump), 0, 255);
    setPlace({}, QStringLiteral(" График отопления "));
    addPoints(QStringLiteral("TempStTempH"), QStringLiteral("Т наруж, C"), QStringLiteral("Тотоплен., C"), KELVO_FIELD(TempStTempH));
    setPlace({}, QStringLiteral("Перегрев обратной воды"));
    addPoints(QStringLiteral("TempBWDeltaT"), QStringLiteral("Тобр.в., C"), QStringLiteral("DeltaT, C"), KELVO_FIELD(TempBWDeltaT));
    setPlace({}, kPidGroup);
    addPid(QStringLiteral("PIDKoef[0]"), KELVO_FIELD(PIDKoef[0]));
}

// --- hot water and the process ---

TSetpointPidPage::TSetpointPidPage(QString id, QString caption) : TCfgPage(std::move(id), std::move(caption)) {}

// Both factories share the constructor and differ only in id, caption, tactic bit, setpoint index
// and PID entry (1 for hot water, 2 for the process).
std::unique_ptr<TSetpointPidPage> TSetpointPidPage::hotWater()
{
    std::unique_ptr<TSetpointPidPage> p(new TSetpointPidPage(QStringLiteral("hwp"), QStringLiteral(" СГВС ")));
    p->addBit(QStringLiteral("KindSystems.bit2"), QStringLiteral("Включить тактику  \"Управление ГВС\""), KELVO_FIELD(KindSystems), 2);
    // Hot water is bounded 0..100, while the process setpoint takes -10000..10000.
    p->addSingle(QStringLiteral("PresetTempWaterHWP"), QStringLiteral("Температура воды для  ГВС, C"), KELVO_FIELD(setpoints[2]), 0.0, 100.0, 4, 1);
    p->setPlace({}, kPidGroup);
    p->addPid(QStringLiteral("PIDKoef[1]"), KELVO_FIELD(PIDKoef[1]));
    return p;
}

std::unique_ptr<TSetpointPidPage> TSetpointPidPage::process()
{
    std::unique_ptr<TSetpointPidPage> p(new TSetpointPidPage(QStringLiteral("tp"), QStringLiteral(" Технол. Процесс")));
    p->addBit(QStringLiteral("KindSystems.bit3"), QStringLiteral("Включить тактику  \"Технологический процесс\""), KELVO_FIELD(KindSystems), 3);
    p->addSingle(QStringLiteral("PresetAnyParam"), QStringLiteral("Уставка ТП"), KELVO_FIELD(setpoints[3]), -10000.0, 10000.0, 4, 1);
    p->setPlace({}, kPidGroup);
    p->addPid(QStringLiteral("PIDKoef[2]"), KELVO_FIELD(PIDKoef[2]));
    return p;
}

// --- heat recovery ---

namespace {

// The kinds in the order of the radio group and their bits 4-7.
constexpr quint8 kRecupBits[] = {0x10, 0x20, 0x40, 0x80, 0x00};
// Radio indices: positions into kRecupBits and the radio items, with kNone mapping to no bit at
// all.
constexpr int kDamper = 0, kRotary = 1, kTubular = 2, kGlycol = 3, kNone = 4;

// Even positions are temperature differences in degrees and odd ones are the paired values; the
// first four are winter and the last four summer.
const char *const kRecupKeys[] = {"RecupWinterDeltaTmin", "RecupWinterUmin", "RecupWinterDeltaTmax", "RecupWinterUmax",
                                  "RecupSummerDeltaTmin", "RecupSummerUmin", "RecupSummerDeltaTmax", "RecupSummerUmax"};

// LEd1..LEd8 (i = 0..7) as a kind shows them: degrees, volts, or for the
// tubular kind the winter minimum as a percent.
QString recupText(int i, int kind, quint8 b)
{
    // Degrees are the byte read as signed, so 0xF6 shows as -10.
    if (i % 2 == 0)
        return QString::number(qint8(b));
    // For the tubular kind the winter minimum is a plain byte percent, so 50 shows as "50".
    if (i == 1 && kind == kTubular)
        return QString::number(b);
    // The remaining values go through tenthsToSingle and show with one decimal. Their apply
    // accepts 0..25.5.
    return fixedSingle(tenthsToSingle(b), 3, 1);
}

} // namespace

TRecupPage::TRecupPage() : TCfgPage(QStringLiteral("recup"), QStringLiteral(" Рекуперация "))
{
    setPlace({}, QStringLiteral(" Рекуперация "));
    PageField kindField;
    kindField.key = QStringLiteral("KindSystems.Recup");
    kindField.kind = FieldKind::Choice;
    kindField.items = {QStringLiteral("На задвижку"), QStringLiteral("Роторный рекуператор"), QStringLiteral("Трубчатый (пластинчатый)"),
                       QStringLiteral("Гликолевый"), QStringLiteral("Нет")};
    addField(
        kindField,
        [](PageField &f, const TVarConf &c) {
            // Only a high nibble of exactly 0x10, 0x20, 0x40 or 0x80 matches. For example, 0x31
            // masks to 0x30, matches none and shows as none, and applying then clears bits 4..7.
            f.choice = kNone; // a kind the page does not know shows as none and is cleared
            for (int k = 0; k < 4; ++k)
                if ((c.KindSystems & 0xF0) == kRecupBits[k])
                    f.choice = k;
        },
        [](PageField &f, TVarConf &c, StrTo &) {
            // The low nibble (the tactic bits) is kept. For example, 0x25 with the glycol kind
            // chosen gives 0x05 | 0x80 = 0x85.
            if (f.choice >= 0)
                c.KindSystems = quint8((c.KindSystems & 0x0F) | kRecupBits[f.choice]);
        });

    for (int i = 0; i < 8; ++i) {
        PageField f;
        f.key = QString::fromLatin1(kRecupKeys[i]);
        const bool degrees = i % 2 == 0;
        addField(
            f,
            [this, i](PageField &f, const TVarConf &c) { f.text = recupText(i, kind(), c.recuperation[size_t(i)]); },
            [this, i, degrees](PageField &f, TVarConf &c, StrTo &check) {
                quint8 &b = c.recuperation[size_t(i)];
                if (degrees)
                    b = quint8(qint8(check.integer(f, -128, 127, qint8(b))));
                else if (i == 1 && kind() == kTubular)
                    b = quint8(check.integer(f, 0, 100, b));
                else
                    b = singleToTenths(check.single(f, 0.0, 25.5, tenthsToSingle(b)));
            });
    }
    // Clearing the group puts TminGlick outside any recovery group.
    setPlace({}, {});
    addInteger(QStringLiteral("TminGlick"), QStringLiteral("T min для гликолевого рекуператора, С"), KELVO_FIELD(TminGlick), -128, 127);
    setPlace({}, kPidGroup);
    addPid(QStringLiteral("PIDKoef[3]"), KELVO_FIELD(PIDKoef[3]));
}

int TRecupPage::kind() const
{
    return field(QStringLiteral("KindSystems.Recup"))->choice;
}

bool TRecupPage::showsParameters() const
{
    // Every kind but none shows parameters.
    return kind() != kNone;
}

bool TRecupPage::showsPid() const
{
    // The damper kind and none have no PID regulator shown.
    return kind() == kRotary || kind() == kTubular || kind() == kGlycol;
}

void TRecupPage::choiceMade(const QString &key)
{
    if (key != QLatin1String("KindSystems.Recup")) {
        layout();
        return;
    }
    // The winter minimum is re-shown before layout, because its text depends on the kind. For
    // example, a byte of 50 reads "50" as a tubular percent and "5.0" for the other kinds.
    showField(QString::fromLatin1(kRecupKeys[1])); // the winter minimum as the new kind reads it (a percent or volts)
    layout();
}

void TRecupPage::layout()
{
    const int k = kind();
    // Look: one edit's visibility, group, label and read-only flag for the current kind.
    struct Look
    {
        bool visible;
        const char *section;
        const char *label;
        bool readOnly = false;
    };
    // Per kind, the eight edits LEd1..LEd8: what shows, in which group, with which label.
    auto look = [k](int i) -> Look {
        static const char *const damperLabels[] = {"(Ткан-Тнар)min, C", "Umin", "(Ткан-Тнар)max, C", "Umax, В",
                                                   "(Тнар-Ткан)min, C", "Umin", "(Тнар-Ткан)max, C", "Umax"};
        switch (k) {
        case kDamper:
            // The damper kind shows all eight edits, split into winter and summer groups by
            // position.
            return {true, i < 4 ? "Зима" : "Лето", damperLabels[i]};
        case kRotary:
            if (i == 5)
                return {true, "", "Тх для выключения"};
            if (i == 7)
                return {true, "", "Тх для включения"};
            // The rotary kind shows only positions 5 and 7, without a group.
            return {false, "", ""};
        case kTubular:
            if (i == 1)
                return {true, "Только для трубчатого рекуператора", "% открытия при обмерзании"};
            // Shown as on the device's own page, but this kind's apply does not store them.
            if (i == 5 || i == 7)
                return {true, "", "", true};
            return {false, "", ""};
        default:
            return {false, "", ""};
        }
    };
    for (int i = 0; i < 8; ++i) {
        const Look l = look(i);
        PageField *f = field(QString::fromLatin1(kRecupKeys[i]));
        f->visible = l.visible;
        // Read-only is set again on every layout, so an edit made read-only for the tubular kind
        // becomes editable after switching kind.
        f->readOnly = l.readOnly;
        // An empty section string places the edit in no group.
        f->section = QString::fromUtf8(l.section);
        f->label = QString::fromUtf8(l.label);
    }
    setVisible(QStringLiteral("TminGlick"), k == kGlycol);
    // These keys are the PIDKoef[3] prefix plus a coefficient name, and must match the field keys
    // that addPid creates for that entry.
    for (const char *name : {"PropK", "IntK", "DifK", "StartIntError", "PeriodDif"})
        setVisible(QStringLiteral("PIDKoef[3].") + QLatin1String(name), showsPid());
}

QList<Normalisation> TRecupPage::normalisations() const
{
    return {{341, 1, QStringLiteral("KindSystems: a recuperation kind the page does not know is cleared")}};
}

} // namespace kelvo::cfgpages
