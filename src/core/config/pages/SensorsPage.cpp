/*
 * The sensors page for six inputs. Each sensor has hidden fields keyed "ArrSensors[s].*", and only
 * its kind choice starts out visible. fillSensor loads the record's values as the kind chosen on
 * the page reads them. layoutSensor then shows and labels the fields for that kind and clears the
 * rest. apply writes the fields back by kind, derives TypeClb and the marking of lines taken by
 * three-wire thermometers, and rebuilds m_grid. m_grid holds the header and six summary rows that
 * TSensorGridModel shows. show and apply need a record set first.
 */
#include "SensorsPage.h"

#include "Operator.h"
#include "PageNumbers.h"

#include <cstring>

namespace kelvo::cfgpages {
namespace {

const QStringList &kindItems()
{
    // Item indexes 0..5 equal the record's kind byte. Item 6, "Нет датчика", stands for 255.
    static const QStringList items = {QStringLiteral("ТС"),         QStringLiteral("LM235"),     QStringLiteral("Напряжение 0-10в"),
                                      QStringLiteral("Напряжение 0-1в"), QStringLiteral("Ток 4-20мА"), QStringLiteral("Ток 0-5мА"),
                                      QStringLiteral("Нет датчика")};
    return items;
}

const QStringList &materialItems()
{
    // The item index is the material byte FValue[1].
    static const QStringList items = {QStringLiteral("Cu 1.426"), QStringLiteral("Cu 1.428"), QStringLiteral("Pt 1.385"),
                                      QStringLiteral("Pt 1.391"), QStringLiteral("Ni 1000"),  QStringLiteral("TK 5000")};
    return items;
}

constexpr int kNoSensorItem = 6;

// FValue is four bytes read as one single here. For thermometers, FValue[0] and FValue[1] instead
// hold the wiring and the material.
float fvalue(const SensorEntry &e)
{
    float f;
    std::memcpy(&f, e.FValue.data(), 4);
    return f;
}

void setFvalue(SensorEntry &e, float f)
{
    std::memcpy(e.FValue.data(), &f, 4);
}

// The measuring range the device uses for a thermometer of resistance r at 0 °C.
quint8 rangeOfResistance(float r)
{
    // Examples: 50 gives 0, 100 gives 1, 1000 gives 2, and 5000 gives 3.
    return r < 75 ? 0 : r < 105 ? 1 : r < 1050 ? 2 : 3;
}

QString materialName(quint8 index)
{
    // A material byte outside the list gives an empty name, so the grid shows no material.
    return index < materialItems().size() ? materialItems()[index] : QString();
}

} // namespace

QString TSensorsPage::key(int sensor, const char *field)
{
    // Example: key(2, "Rline") is "ArrSensors[2].Rline".
    return QStringLiteral("ArrSensors[%1].%2").arg(sensor).arg(QLatin1String(field));
}

TSensorsPage::TSensorsPage() : TCfgPage(QStringLiteral("sensors"), QStringLiteral("Датчики"))
{
    for (int s = 0; s < 6; ++s) {
        // Group s gives each sensor its own apply action.
        setGroup(s);
        setPlace({}, QStringLiteral("Датчик %1").arg(s + 1));
        auto add = [&](const char *name, FieldKind kind, const QString &label, const QStringList &items) {
            PageField f;
            f.key = key(s, name);
            f.kind = kind;
            f.label = label;
            f.items = items;
            f.visible = false;
            addField(f, {}, {}); // shown and stored by the sensor's own rules
        };
        add("KindSensor", FieldKind::Choice, QStringLiteral("Тип датчика"), kindItems());
        add("Rbegin", FieldKind::Edit, {}, {});
        // Choice i stands for FValue[0] = i + 2, so "2 line" is 2 and "3 line" is 3.
        add("Byte[0]", FieldKind::Choice, QStringLiteral("Схема"), {QStringLiteral("2 line"), QStringLiteral("3 line")});
        add("Rline", FieldKind::Edit, {}, {});
        add("Byte[1]", FieldKind::Choice, QStringLiteral("Материал"), materialItems());
        add("FValue", FieldKind::Edit, QStringLiteral("Тмакс"), {});
        field(key(s, "KindSensor"))->visible = true;
    }
    for (int c = 0; c < 3; ++c)
        m_grid[0][c] = QString::fromUtf8(c == 0 ? "Номер" : c == 1 ? "Тип" : "Исполнение");
}

std::array<quint8, 6> TSensorsPage::shownKinds(const TVarConf &c)
{
    std::array<quint8, 6> kinds{};
    for (int i = 0; i < 6; ++i) {
        // max(i-1, 0) keeps index 0 in range; for i = 0 the neighbour test is false anyway.
        const SensorEntry &prev = c.ArrSensors[size_t(std::max(i - 1, 0))];
        // The previous sensor's shown kind is used, not its record kind. If sensors 1 and 2 are
        // both three-wire thermometers, sensor 2 becomes 255, and sensor 3 keeps its own kind
        // because 255 is not 0.
        const bool afterThreeWire = i > 0 && kinds[size_t(i - 1)] == 0 && prev.FValue[0] == 3;
        kinds[size_t(i)] = afterThreeWire ? 255 : c.ArrSensors[size_t(i)].KindSensor;
    }
    return kinds;
}

void TSensorsPage::takeThreeWireNeighbours(TVarConf &c)
{
    const auto kinds = shownKinds(c);
    // Writes the derived kinds into the record so that record and page agree.
    for (int i = 0; i < 6; ++i)
        c.ArrSensors[size_t(i)].KindSensor = kinds[size_t(i)];
}

void TSensorsPage::show()
{
    if (!record())
        return;
    for (int s = 0; s < 6; ++s) {
        const quint8 kind = shownKinds(rec())[size_t(s)];
        // "Нет датчика" stands for 255; any other kind past the list is no choice.
        field(key(s, "KindSensor"))->choice = kind <= 5 ? kind : kind == 255 ? kNoSensorItem : -1;
        fillSensor(s);
    }
    refreshGrid();
    emit changed();
}

void TSensorsPage::showSensor(int s)
{
    // Refreshes one sensor only and leaves the grid as it is.
    if (!record() || s < 0 || s > 5)
        return;
    const quint8 kind = shownKinds(rec())[size_t(s)];
    field(key(s, "KindSensor"))->choice = kind <= 5 ? kind : kind == 255 ? kNoSensorItem : -1;
    fillSensor(s);
    emit changed();
}

void TSensorsPage::choiceMade(const QString &changedKey)
{
    for (int s = 0; s < 6; ++s)
        if (changedKey == key(s, "KindSensor")) {
            // The fields are filled first, so the record's wiring byte is known before the
            // two-wire default is set.
            fillSensor(s); // the properties of the record, as the new kind reads them
            // A thermometer is wired somehow: two wires unless the record says otherwise.
            if (PageField *wiring = field(key(s, "Byte[0]")); field(changedKey)->choice == 0 && wiring->choice < 0)
                wiring->choice = 0;
        }
}

// The property texts of sensor s for the kind chosen on the page (not the record's).
void TSensorsPage::fillSensor(int s)
{
    if (!record())
        return;
    const SensorEntry &e = rec().ArrSensors[size_t(s)];
    // The page's choice decides the kind, so switching the kind before apply reads the record's
    // bytes as the new kind would.
    const int k = field(key(s, "KindSensor"))->choice;
    auto text = [&](const char *name, float v, int decimals) { field(key(s, name))->text = fixedSingle(v, 15, decimals); };
    switch (k) {
    case 0: {
        text("Rbegin", e.Rbegin, 2);
        text("Rline", e.Rline, 2);
        // FValue[0] of 2 or 3 becomes choice 0 or 1; any other byte leaves the choice empty.
        const int wiring = int(e.FValue[0]) - 2;
        field(key(s, "Byte[0]"))->choice = wiring == 0 || wiring == 1 ? wiring : -1;
        field(key(s, "Byte[1]"))->choice = e.FValue[1] < materialItems().size() ? e.FValue[1] : -1;
        break;
    }
    case 1:
        text("Rbegin", e.Rbegin, 4);
        text("Rline", e.Rline, 2);
        break;
    case 2:
    case 3:
        text("Rbegin", e.Rbegin, 2);
        text("Rline", e.Rline, 2);
        break;
    case 4:
    case 5:
        text("Rbegin", e.Rbegin, 2);
        text("Rline", e.Rline, 2);
        text("FValue", fvalue(e), 2);
        break;
    default:
        break;
    }
    layoutSensor(s);
}

int TSensorsPage::propertyGroup(int s) const
{
    const int k = field(key(s, "KindSensor"))->choice;
    // The result is 0 for a thermometer, 1 for LM235, 2 for voltage or current, and -1 for no
    // sensor or a kind outside the list.
    return k == 0 ? 0 : k == 1 ? 1 : k >= 2 && k <= 5 ? 2 : -1;
}

QString TSensorsPage::propertyCaption(int s) const
{
    const int k = field(key(s, "KindSensor"))->choice;
    if (k == 2 || k == 3)
        return QStringLiteral("Напряжение");
    if (k == 4 || k == 5)
        return QStringLiteral(" Ток ");
    return QStringLiteral(" Исполнение ");
}

void TSensorsPage::layoutSensor(int s)
{
    const int k = field(key(s, "KindSensor"))->choice;
    for (const char *name : {"Rbegin", "Byte[0]", "Rline", "Byte[1]", "FValue"})
        field(key(s, name))->visible = false;
    auto showAs = [&](const char *name, const QString &label) {
        PageField *f = field(key(s, name));
        f->visible = true;
        // Only edit fields are relabelled; choice fields keep their own labels.
        if (f->kind == FieldKind::Edit)
            f->label = label;
    };
    switch (k) {
    case 0:
        showAs("Rbegin", QStringLiteral("Сопротивление      при 0 *С, Ом"));
        showAs("Byte[0]", {});
        showAs("Rline", QStringLiteral("Сопротивление      линий, Ом"));
        showAs("Byte[1]", {});
        break;
    case 1:
        showAs("Rbegin", QStringLiteral("Напряжение при 0 *С, В"));
        showAs("Rline", QStringLiteral("Сопротивление линий, Ом"));
        break;
    case 2:
    case 3:
        showAs("Rbegin", QStringLiteral("Тмин"));
        showAs("Rline", QStringLiteral("Тмакс"));
        break;
    case 4:
    case 5:
        showAs("Rbegin", QStringLiteral("R шунта, Ом"));
        showAs("Rline", QStringLiteral("Тмин"));
        showAs("FValue", QStringLiteral("Тмакс"));
        break;
    default:
        break;
    }
    // What the kind does not show holds nothing: it is filled from the record when shown.
    for (const char *name : {"Rbegin", "Byte[0]", "Rline", "Byte[1]", "FValue"})
        if (PageField *f = field(key(s, name)); !f->visible) {
            f->text.clear();
            f->choice = -1;
        }
}

void TSensorsPage::apply(StrTo &check, int s)
{
    if (!record() || s < 0 || s > 5)
        return;
    SensorEntry &e = rec().ArrSensors[size_t(s)];
    auto f = [&](const char *name) -> PageField & { return *field(key(s, name)); };
    const int k = f("KindSensor").choice;
    switch (k) {
    case 0: {
        // Records whether the record's kind was something other than a thermometer before this
        // apply.
        const bool becomesThermometer = e.KindSensor != 0;
        e.KindSensor = 0;
        if (f("Byte[1]").choice >= 0) // no choice keeps a material byte the list does not know
            e.FValue[1] = quint8(f("Byte[1]").choice);
        e.Rbegin = check.single(f("Rbegin"), 0.0, 10000.0, e.Rbegin);
        // TypeClb follows the new R0 through rangeOfResistance, so R0 1000 stores 2.
        e.TypeClb = rangeOfResistance(e.Rbegin);
        if (f("Byte[0]").choice >= 0)
            e.FValue[0] = quint8(f("Byte[0]").choice + 2);
        else if (becomesThermometer && e.FValue[0] != 2 && e.FValue[0] != 3)
            e.FValue[0] = 2; // a new thermometer with no wiring chosen: two wires
        e.Rline = check.single(f("Rline"), 0.0, 10000.0, e.Rline);
        // Sensor 6 has no following line to borrow, so three wires there turn it into no sensor,
        // and the operator is told why.
        if (s == 5 && e.FValue[0] == 3) {
            e.KindSensor = 255;
            check.inform(QStringLiteral("Подключение невозможно. Трехпроводному датчику необходимо две линии!"));
        }
        break;
    }
    case 1:
        e.KindSensor = 1;
        // LM235 always stores TypeClb 4. Voltage and current store k + 3: 2 gives 5, 3 gives 6, 4
        // gives 7, 5 gives 8.
        e.TypeClb = 4;
        e.Rbegin = check.single(f("Rbegin"), 0.0, 10000.0, e.Rbegin);
        e.Rline = check.single(f("Rline"), 0.0, 10000.0, e.Rline);
        break;
    case 2:
    case 3:
        e.KindSensor = quint8(k);
        e.Rbegin = check.single(f("Rbegin"), -10000000.0, 10000000.0, e.Rbegin);
        e.Rline = check.single(f("Rline"), -10000000.0, 10000000.0, e.Rline);
        e.TypeClb = quint8(k + 3);
        break;
    case 4:
    case 5:
        e.KindSensor = quint8(k);
        e.Rbegin = check.single(f("Rbegin"), 0.0, 10000.0, e.Rbegin);
        e.Rline = check.single(f("Rline"), -10000000.0, 10000000.0, e.Rline);
        setFvalue(e, check.single(f("FValue"), -10000000.0, 10000000.0, fvalue(e)));
        e.TypeClb = quint8(k + 3);
        break;
    case kNoSensorItem:
        e.KindSensor = 255;
        break;
    // An unknown kind leaves the record untouched for this sensor, but the neighbour marking below
    // still runs.
    default: // a kind the list does not know stays as it is
        break;
    }
    // Re-derives the marks across all six sensors, so the sensor after a new three-wire
    // thermometer becomes 255 in the record.
    takeThreeWireNeighbours(rec());
    refreshGrid();
    emit changed();
}

void TSensorsPage::refreshGrid()
{
    const auto kinds = shownKinds(rec());
    for (int i = 0; i < 6; ++i) {
        const SensorEntry &e = rec().ArrSensors[size_t(i)];
        // Grid rows 1..6 are sensors 1..6, and row 0 stays the header.
        QString *row = m_grid[i + 1];
        row[0] = QString::number(i + 1);
        const quint8 k = e.KindSensor;
        // Any kind past 5, including 255, shows as "Нет датчика" with no details.
        if (k > 5) {
            row[1] = kindItems()[kNoSensorItem];
            row[2].clear();
        } else if (k == 0) {
            row[1] = QStringLiteral("ТС") + QStringLiteral("  ") + materialName(e.FValue[1])
                     + (e.FValue[0] == 3 ? QStringLiteral("   (I)") : QString());
            row[2] = QStringLiteral("R0 = ") + fixedText(e.Rbegin, 15, 2) + QStringLiteral("  ; ")
                     + QString::number(e.FValue[0] & 3) + QStringLiteral("-х проводная; Rлинии = ") + fixedText(e.Rline, 15, 2);
        } else if (k == 1) {
            row[1] = kindItems()[1];
            row[2] = QStringLiteral("U нач = ") + fixedText(e.Rbegin, 15, 1) + QStringLiteral(";  Rлинии =  ")
                     + fixedText(e.Rline, 15, 1);
        } else if (k <= 3) {
            row[1] = kindItems()[k];
            row[2] = QStringLiteral("Тмин = ") + fixedText(e.Rbegin, 15, 1) + QStringLiteral(";  Тмакс = ") + fixedText(e.Rline, 15, 1);
        } else {
            row[1] = kindItems()[k];
            row[2] = QStringLiteral("Rшунт = ") + fixedText(e.Rbegin, 15, 1) + QStringLiteral(";  Тмин = ") + fixedText(e.Rline, 15, 1)
                     + QStringLiteral(";  Тмакс = ") + fixedText(fvalue(e), 15, 1);
        }
        // A line taken by a three-wire thermometer shows that thermometer's material with "(U)",
        // while the thermometer's own row carries "(I)".
        if (i > 0 && kinds[size_t(i)] == 255 && kinds[size_t(i - 1)] == 0 && rec().ArrSensors[size_t(i - 1)].FValue[0] == 3) {
            row[1] = QStringLiteral("ТС") + QStringLiteral("  ") + materialName(rec().ArrSensors[size_t(i - 1)].FValue[1])
                     + QStringLiteral("   (U)");
            row[2].clear();
        }
    }
}

QList<Normalisation> TSensorsPage::normalisations() const
{
    QList<Normalisation> out;
    for (int i = 0; i < 6; ++i) {
        // Sensor i's positions are spaced 14 apart. a carries the KindSensor entry and a + 1 the
        // TypeClb entry, as their descriptions state.
        const int a = 66 + 14 * i;
        out.append({a + 1, 1, QStringLiteral("ArrSensors[%1].TypeClb follows the kind and R0").arg(i)});
        if (i > 0)
            out.append({a, 1, QStringLiteral("ArrSensors[%1].KindSensor 255 after a three-wire thermometer").arg(i)});
    }
    // Sensor 6 is listed on its own because apply can set its kind to 255 when it is wired
    // three-wire.
    out.append({66 + 14 * 5, 1, QStringLiteral("ArrSensors[5].KindSensor 255 for a three-wire thermometer")});
    return out;
}

} // namespace kelvo::cfgpages
