/*
 * Models the conditions-and-functions table: each of the record's kRows Conditions entries is one
 * row of fields, and each row is its own apply action (its group). showRow unpacks an entry's
 * bytes and its Notch float into texts, choices and ticks whose meaning depends on the entry's
 * kind. layoutRow then shows, labels and locks only the fields that kind uses. Choosing a kind or
 * an output type, or ticking a flag, lays the row out again and may reset texts. apply packs one
 * row back into its entry, or into another entry named in the row-number edit, and gridText
 * renders every entry as a read-only summary.
 */
#include "ConditionsPage.h"

#include "PageNumbers.h"
#include "text/Numbers.h"

#include <cmath>
#include <cstring>

namespace kelvo::cfgpages {
namespace {

// Bytes of an entry.
enum : int { Kind, AdrInput1, NumInput1, AdrInput2, NumInput2, AdrOutput, NumOutput, IfValue, ElseValue, Flags, Priority };

// The order matches the "Output" choice items A, D, НЕТ, so a choice index compares directly with
// these values.
enum Output { Analog, Discrete, NoOutput };

// Field names of one row, joined to the row as "Conditions[r].name" by key(). fieldIndex searches
// this table, and layoutRow walks it to reset the whole row.
const char *const kFields[TConditionsPage::kFieldsPerRow] = {"Kind",         "AdrInput1",       "NumInput1",       "AdrInput2",   "NumInput2",
                               "Notch",        "Flags.bit5",      "Output",          "AdrOutput",   "NumOutput",
                               "IfValueOutput", "ElseValueOutput", "Priority.If",     "Priority.Else", "Flags.bit7",
                               "Depend"};

// The delay and timer kinds 8..12 keep a packed time in AdrInput2/NumInput2.
bool isTimeKind(int k)
{
    return k >= 8 && k <= 12;
}

// Kinds that drive only a discrete output.
bool discreteOnly(int k)
{
    return k >= 8 && k <= 14;
}

// Kinds 15 and 16 reuse the four bytes of the Notch float as two little-endian 16-bit set-points.
// Word 0 is bytes 0 and 1, word 1 is bytes 2 and 3; for bytes 0xD2, 0x04 word 0 is 1234.
quint16 notchWord(const ConditionEntry &e, int i)
{
    quint8 b[4];
    std::memcpy(b, &e.Notch, 4);
    return quint16(b[2 * i] | (b[2 * i + 1] << 8));
}

// Inverse of notchWord: first goes into bytes 0 and 1 and second into bytes 2 and 3, low byte
// first, overwriting the float's bytes.
void setNotchWords(ConditionEntry &e, quint16 first, quint16 second)
{
    const quint8 b[4] = {quint8(first), quint8(first >> 8), quint8(second), quint8(second >> 8)};
    std::memcpy(&e.Notch, b, 4);
}

// A byte or word holding tenths, shown with one decimal; for example 255 shows as 25.5.
QString tenths(int stored, int precision)
{
    return fixedSingle(float(stored) / 10.0f, precision, 1);
}

// A value of tenths typed on the page: checked as a single, then truncated
// from its decimal text, so that a shown value stores its own tenths again.
int storeTenths(StrTo &check, PageField &f, double max, int input)
{
    // The range check runs on the typed text; a refusal leaves the stored value unchanged.
    check.single(f, 0.0, max, float(input) / 10.0f);
    if (check.failed())
        return input;
    // The 1e-6 keeps a value whose double times ten falls just under a whole number from losing a
    // tenth: 12.3 * 10 gives 122.999…, which would floor to 122 without it and floors to 123 with
    // it.
    return int(std::floor(*strToFloat(f.text) * 10.0 + 1e-6));
}

// "HH:MM:SS" split at its fixed places, each part checked, then packed.
// The limits are what the packed word holds (5 bits of hours, 6 of
// minutes, 5 of seconds halved), so a delay the device holds can be applied
// again and nothing typed is cut to fit.
void storeTime(StrTo &check, PageField &f, quint8 &high, quint8 &low)
{
    // After an earlier refusal in the same apply nothing is checked or changed here.
    if (check.failed())
        return;
    // Word layout: bits 15..11 are hours, bits 10..5 minutes, bits 4..0 seconds halved. The old
    // parts are the defaults that check.integer receives.
    const int word = (high << 8) | low;
    const int old[3] = {word >> 11, (word >> 5) & 63, (word & 31) * 2};
    const int limits[3] = {31, 63, 63};
    int parts[3];
    const QString kept = TConditionsPage::timeText(high, low);
    for (int i = 0; i < 3; ++i) {
        PageField part;
        part.key = f.key;
        // The text is read at fixed places 0, 3 and 6, two characters each, so it must keep the
        // "HH:MM:SS" shape.
        part.text = f.text.mid(3 * i, 2);
        parts[i] = check.integer(part, 0, limits[i], old[i]);
        if (check.failed()) {
            // On a refused part the edit falls back to the stored time, and none of the three
            // parts is written.
            f.text = kept;
            return;
        }
    }
    // Odd seconds lose their last bit. For "01:30:21": (1 << 11) | (30 << 5) | 10 = 3018, so high
    // = 11 and low = 202, and the edit shows 01:30:20 afterwards.
    const int packed = (parts[0] << 11) | (parts[1] << 5) | (parts[2] / 2);
    high = quint8(packed >> 8);
    low = quint8(packed & 0xFF);
}

// Address 0 means the device's own input or output, so the caller's `self` text replaces "address
// / ".
QString operand(int address, int number, const char *self)
{
    return (address != 0 ? QString::number(address) + QStringLiteral(" / ") : QLatin1String(self)) + QString::number(number);
}

// The constant's whole part for the grid.
QString truncated(float v)
{
    // Infinity and NaN have no whole part, so fixedText prints them as they are.
    if (!std::isfinite(v))
        return fixedText(v, 4, 1);
    // std::trunc cuts towards zero: -3.7 shows as -3, not -4.
    return QString::number(std::trunc(double(v)), 'f', 0);
}

} // namespace

// Linear search by name. A name missing from kFields is a precondition breach and reaches
// Q_UNREACHABLE.
int TConditionsPage::fieldIndex(const char *name)
{
    for (int i = 0; i < kFieldsPerRow; ++i)
        if (std::strcmp(kFields[i], name) == 0)
            return i;
    Q_UNREACHABLE();
    return 0;
}

// For example row 2, field "Kind" gives "Conditions[2].Kind"; setText, setChoice and the other
// key-based calls use this form.
QString TConditionsPage::key(int row, const char *field)
{
    return QStringLiteral("Conditions[%1].%2").arg(row).arg(QLatin1String(field));
}

// The choice items by kind number: index i is the text for stored kind byte i, and the last item
// is the "no condition" choice.
const QStringList &TConditionsPage::kindItems()
{
    static const QStringList items = {
        QStringLiteral("если О1 Больше"),        QStringLiteral("если О1 Меньше"),        QStringLiteral("если Разность Больше"),
        QStringLiteral("если Разность Меньше"),  QStringLiteral("если Сумма Больше"),     QStringLiteral("если Сумма Меньше"),
        QStringLiteral("если О1 Равен О2"),      QStringLiteral("если О1 Не Равен О2"),   QStringLiteral("задержка от Д-вх/вых"),
        QStringLiteral("задержка по Включению"), QStringLiteral("задержка от условия"),   QStringLiteral("Импульсы короткие"),
        QStringLiteral("Вкл/Выкл по таймеру"),   QStringLiteral("Счётный триггер"),       QStringLiteral("Импульсы длинные"),
        QStringLiteral("если O1больше, 2 уст."), QStringLiteral("если О1 меньше, 2 уст."), QStringLiteral("НЕТ условия")};
    return items;
}

// Decodes the same packed word as storeTime; high 11 and low 202 give "01:30:20".
QString TConditionsPage::timeText(quint8 high, quint8 low)
{
    const int w = (high << 8) | low;
    return QStringLiteral("%1:%2:%3").arg(w >> 11, 2, 10, QLatin1Char('0')).arg((w >> 5) & 63, 2, 10, QLatin1Char('0'))
        .arg((w & 31) * 2, 2, 10, QLatin1Char('0'));
}

TConditionsPage::TConditionsPage() : TCfgPage(QStringLiteral("conditions"), QStringLiteral("БУ и Ф"))
{
    // Each row's fields go into group r, so apply(check, r) and showGroup(r) deal with row r only.
    for (int r = 0; r < kRows; ++r) {
        setGroup(r);
        for (const char *name : kFields) {
            PageField pf;
            pf.key = key(r, name);
            const QString n = QLatin1String(name);
            if (n == QLatin1String("Kind")) {
                pf.kind = FieldKind::Choice;
                pf.items = kindItems();
                pf.label = QStringLiteral("Вид  условия или функции");
            } else if (n == QLatin1String("Output")) {
                pf.kind = FieldKind::Choice;
                pf.items = {QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("НЕТ")};
                pf.label = QStringLiteral("Тип  выхода");
            } else if (n.startsWith(QLatin1String("Flags."))) {
                pf.kind = FieldKind::Check;
            }
            // Empty show and store functions: these fields are read and written only by showRow
            // and apply below, never by the base page's generic loop.
            addField(pf, {}, {}); // shown and stored by the entry's own rules
        }
    }
    // The row-number edit is not in fields(), so it is not part of any row. A number typed into it
    // makes apply copy the row into that entry.
    m_rowNumber.key = QStringLiteral("LabeledEdit1");
    m_rowNumber.label = QStringLiteral("Номер строки");
}

// An unset choice (negative) counts as no condition.
int TConditionsPage::kindOf(int r) const
{
    const int k = f(r, "Kind").choice;
    return k < 0 ? kNone : k;
}

void TConditionsPage::show()
{
    // No record attached: the fields keep their texts.
    if (!record())
        return;
    for (int r = 0; r < kRows; ++r)
        showRow(r);
}

void TConditionsPage::showRow(int r)
{
    if (!record() || r < 0 || r >= kRows)
        return;
    const ConditionEntry &e = rec().Conditions[size_t(r)];
    const auto &b = e.b;
    // Kind bytes above 16 are out of the list and show as the no-condition choice.
    const int k = b[Kind] > 16 ? kNone : b[Kind];
    f(r, "Kind").choice = k;
    // Kinds 9, 11 and 12 keep a second packed time in AdrInput1/NumInput1. NumInput1 still gets
    // its plain number, but layoutRow leaves it hidden for these kinds.
    if (k == 9 || k == 11 || k == 12) {
        f(r, "AdrInput1").text = timeText(b[AdrInput1], b[NumInput1]);
        f(r, "NumInput1").text = QString::number(b[NumInput1]);
    } else {
        f(r, "AdrInput1").text = QString::number(b[AdrInput1]);
        f(r, "NumInput1").text = QString::number(b[NumInput1]);
    }
    if (isTimeKind(k)) {
        f(r, "AdrInput2").text = timeText(b[AdrInput2], b[NumInput2]);
        f(r, "NumInput2").text = QString::number(b[NumInput2]);
    } else if (k == 15 || k == 16) {
        f(r, "AdrInput2").text = tenths(notchWord(e, 0), 4);
        f(r, "NumInput2").text = tenths(notchWord(e, 1), 4);
    } else {
        f(r, "AdrInput2").text = QString::number(b[AdrInput2]);
        f(r, "NumInput2").text = QString::number(b[NumInput2]);
    }
    // The shown Notch text is kept per row, so apply can tell an untouched constant from an edited
    // one.
    m_shownNotch[size_t(r)] = fixedSingle(e.Notch, 6, 2);
    f(r, "Notch").text = m_shownNotch[size_t(r)];
    // The constant tick (Flags bit 5) shows only for kinds 0, 1, 6 and 7. It reads as unticked for
    // other kinds even when the bit is set.
    f(r, "Flags.bit5").checked = (b[Flags] & 0x20) && k <= 7 && !(k >= 2 && k <= 5);
    const bool output = b[Flags] & 0x40;
    // Flags bit 6 says the entry drives an output at all. Bit 7 of NumOutput, or a discrete-only
    // kind, makes that output discrete.
    const bool discrete = (b[NumOutput] & 0x80) || discreteOnly(k);
    f(r, "Output").choice = !output ? NoOutput : discrete ? Discrete : Analog;
    // The counting trigger (kind 13) always shows output address 0.
    f(r, "AdrOutput").text = QString::number(k == 13 ? 0 : b[AdrOutput]);
    f(r, "NumOutput").text = QString::number(b[NumOutput] & 127);
    f(r, "IfValueOutput").text = discrete ? QString::number(b[IfValue]) : tenths(b[IfValue], 5);
    f(r, "ElseValueOutput").text = discrete ? QString::number(b[ElseValue]) : tenths(b[ElseValue], 5);
    // Priority packs IF into the high nibble and ELSE into the low one: byte 0x35 shows IF 3 and
    // ELSE 5.
    f(r, "Priority.If").text = QString::number(b[Priority] >> 4);
    f(r, "Priority.Else").text = QString::number(b[Priority] & 15);
    f(r, "Flags.bit7").checked = b[Flags] & 0x80;
    // The dependency number lives in Flags bits 4..0 counted from 0 and is shown from 1, so bits
    // 00010 show as 3.
    f(r, "Depend").text = (b[Flags] & 0x80) ? QString::number((b[Flags] & 31) + 1) : QString();
    // A fresh show drops any pending copy target.
    m_rowNumber.text.clear();
    layoutRow(r);
    emit changed();
}

void TConditionsPage::setRowNumberText(const QString &text)
{
    m_rowNumber.text = text;
}

// Titles of the two operand sections, chosen by the kind now chosen on the page rather than the
// stored one.
QString TConditionsPage::operandTitle(int r, int which) const
{
    switch (kindOf(r)) {
    case 8:
        return which == 1 ? QStringLiteral("Операнд") : QStringLiteral("Задержка");
    case 9:
        return which == 1 ? QStringLiteral("Задержка") : QStringLiteral("Длительность");
    case 10:
        return which == 1 ? QStringLiteral("Номер условия") : QStringLiteral("Задержка");
    case 11:
    case 12:
        return which == 1 ? QStringLiteral("Состояние  Вкл") : QStringLiteral("Состояние  Выкл");
    case 13:
        return which == 1 ? QStringLiteral("Операнд 1") : QStringLiteral("Фронт    ");
    case 14:
        return which == 1 ? QStringLiteral("Включено") : QStringLiteral("вЫключено");
    case 15:
    case 16:
        return which == 1 ? QStringLiteral("Операнд 1") : QStringLiteral("Операнд 2");
    default:
        return which == 1 ? QStringLiteral("Операнд 1 ") : QStringLiteral("Операнд 2     ");
    }
}

// The analog "A" output is on offer only for the comparison kinds 0..7 and the two-set-point kinds
// 15 and 16.
bool TConditionsPage::analogOutputOffered(int r) const
{
    const int k = kindOf(r);
    return k <= 7 || k == 15 || k == 16;
}

// The output type choice is hidden for kinds 13 and 14, which always store a discrete output.
bool TConditionsPage::outputTypeShown(int r) const
{
    const int k = kindOf(r);
    return k <= 12 || k == 15 || k == 16;
}

void TConditionsPage::layoutRow(int r)
{
    const int k = kindOf(r);
    for (const char *name : kFields) {
        PageField &pf = f(r, name);
        // Every field of the row starts hidden, editable and without a section, so fields of a
        // previously chosen kind do not stay on screen.
        pf.visible = false;
        pf.readOnly = false;
        pf.section.clear();
    }
    const QString op1 = operandTitle(r, 1), op2 = operandTitle(r, 2);
    auto showAs = [&](const char *name, const QString &section, const QString &label) {
        PageField &pf = f(r, name);
        pf.visible = true;
        pf.section = section;
        pf.label = label;
    };
    const QString address = QStringLiteral("Адрес"), number = QStringLiteral("N вх/вых"), time = QStringLiteral("ЧЧ : MМ : CC");
    f(r, "Kind").visible = true;
    switch (k) {
    case 0: case 1: case 6: case 7:
    case 2: case 3: case 4: case 5: {
        showAs("AdrInput1", op1, address);
        showAs("NumInput1", op1, number);
        // Kinds 0, 1, 6 and 7 may compare with a constant. The difference and sum kinds 2..5
        // always take two operands, and their Notch is a third value, so their constant tick is
        // cleared.
        const bool constant = k <= 1 || k >= 6;
        if (constant)
            showAs("Flags.bit5", op2, QStringLiteral("-  число"));
        else
            f(r, "Flags.bit5").checked = false;
        // With the tick set, the Notch constant replaces the second operand's address and number.
        const bool notch = constant && f(r, "Flags.bit5").checked;
        if (!notch) {
            showAs("AdrInput2", op2, address);
            showAs("NumInput2", op2, number);
        }
        // Notch shows either as the constant of a ticked comparison or as the threshold of kinds
        // 2..5.
        if (notch || !constant)
            showAs("Notch", QStringLiteral("Число"), {});
        break;
    }
    case 8:
        showAs("AdrInput1", op1, address);
        showAs("NumInput1", op1, number);
        showAs("AdrInput2", op2, time);
        break;
    case 9: case 11: case 12:
        showAs("AdrInput1", op1, time);
        showAs("AdrInput2", op2, time);
        break;
    case 10:
        showAs("NumInput1", op1, QStringLiteral("№"));
        showAs("AdrInput2", op2, time);
        break;
    case 13:
        showAs("NumInput1", op1, QStringLiteral("N входа"));
        showAs("AdrInput2", op2, {});
        break;
    case 14:
        showAs("NumInput1", op1, QStringLiteral("[часы]"));
        showAs("NumInput2", op2, QStringLiteral("[часы]"));
        break;
    case 15: case 16:
        showAs("AdrInput1", op1, address);
        showAs("NumInput1", op1, number);
        showAs("AdrInput2", op2, QStringLiteral("уст. 1"));
        showAs("NumInput2", op2, QStringLiteral("уст. 2"));
        break;
    default:
        break;
    }
    // No condition: only the kind and the dependency stay visible.
    if (k != kNone) {
        const QString out = QStringLiteral(" Выбор выхода  ");
        const bool delay = k >= 8 && k <= 10;
        if (outputTypeShown(r))
            showAs("Output", out, QStringLiteral("Тип  выхода"));
        if (k != 13)
            showAs("AdrOutput", out, address);
        showAs("NumOutput", out, QStringLiteral("N выхода"));
        if (k != 13) {
            showAs("IfValueOutput", out, delay ? QStringLiteral("После Тзад") : QStringLiteral("Значение IF"));
            showAs("ElseValueOutput", out, delay ? QStringLiteral("До Тзад") : QStringLiteral("Значение ELSE"));
        }
        showAs("Priority.If", out, QStringLiteral("Приоритет IF"));
        showAs("Priority.Else", out, QStringLiteral("Приоритет ELSE"));
        // A kind that drives a discrete output only takes "D" for "A".
        if (!analogOutputOffered(r) && f(r, "Output").choice == Analog)
            f(r, "Output").choice = Discrete;
        // With "НЕТ" chosen, the output values stay visible but read-only; apply then writes only
        // the cleared output flag.
        if (outputTypeShown(r) && f(r, "Output").choice == NoOutput)
            for (const char *name : {"AdrOutput", "NumOutput", "IfValueOutput", "ElseValueOutput"})
                f(r, name).readOnly = true; // shown, not stored without an output
    }
    showAs("Flags.bit7", QStringLiteral("Зависимость"), QStringLiteral("ДА"));
    showAs("Depend", QStringLiteral("Зависимость"), QStringLiteral("Номер у/ф"));
    // The dependency number is editable only while its tick is set.
    f(r, "Depend").readOnly = !f(r, "Flags.bit7").checked;
}

// A kind chosen anew: its operand edits start from zero.
void TConditionsPage::defaultOperandTexts(int r)
{
    // Needs a record: the constant tick of kinds 0, 1, 6 and 7 comes back from the entry's Flags
    // bit 5 instead of being reset.
    const int k = kindOf(r);
    const ConditionEntry &e = rec().Conditions[size_t(r)];
    for (const char *name : {"AdrInput1", "NumInput1", "AdrInput2", "NumInput2"})
        f(r, name).text = QStringLiteral("0");
    if (k == 9 || k == 11 || k == 12)
        f(r, "AdrInput1").text = QStringLiteral("00:00:00");
    if (isTimeKind(k))
        f(r, "AdrInput2").text = QStringLiteral("00:00:00");
    if (k == 15 || k == 16)
        f(r, "AdrInput2").text = f(r, "NumInput2").text = QStringLiteral("0,0");
    if (k <= 1 || k == 6 || k == 7)
        f(r, "Flags.bit5").checked = e.b[Flags] & 0x20;
}

// Each row's key is compared, so only the row whose Kind or Output choice changed is laid out
// again.
void TConditionsPage::choiceMade(const QString &changed)
{
    for (int r = 0; r < kRows; ++r) {
        if (changed == key(r, "Kind")) {
            if (record())
                defaultOperandTexts(r);
            layoutRow(r);
            showOutputValues(r);
        } else if (changed == key(r, "Output")) {
            // No output: both priorities are reset to 0 on the page.
            if (f(r, "Output").choice == NoOutput)
                f(r, "Priority.If").text = f(r, "Priority.Else").text = QStringLiteral("0");
            layoutRow(r);
            showOutputValues(r);
        }
    }
}

// The entry's IF and ELSE values as the output type now chosen reads them:
// whole numbers for "D", tenths for "A".
void TConditionsPage::showOutputValues(int r)
{
    if (!record())
        return;
    const auto &b = rec().Conditions[size_t(r)].b;
    // A discrete-only kind reads its values as whole numbers whatever the Output choice says. For
    // example byte 125 shows as "125" for D and "12.5" for A.
    const bool discrete = f(r, "Output").choice == Discrete || discreteOnly(kindOf(r));
    f(r, "IfValueOutput").text = discrete ? QString::number(b[IfValue]) : tenths(b[IfValue], 5);
    f(r, "ElseValueOutput").text = discrete ? QString::number(b[ElseValue]) : tenths(b[ElseValue], 5);
}

// Both ticks change which fields are shown or editable, so the row is laid out again.
void TConditionsPage::checkMade(const QString &changed)
{
    for (int r = 0; r < kRows; ++r)
        if (changed == key(r, "Flags.bit5") || changed == key(r, "Flags.bit7"))
            layoutRow(r);
}

void TConditionsPage::apply(StrTo &check, int r)
{
    // Reset first, so a refused or skipped apply reports no stored entry.
    m_lastStored = -1;
    if (!record() || r < 0 || r >= kRows)
        return;
    int target = r;
    if (!m_rowNumber.text.isEmpty()) {
        // The typed number counts from 1: "3" copies row r into entry 2, and an empty edit stores
        // into the row's own entry.
        target = check.integer(m_rowNumber, 1, kRows, r + 1) - 1;
        if (check.failed()) {
            emit changed();
            return; // no entry changes
        }
    }
    const int k = kindOf(r);
    // A comparison with two set-points needs the entry it depends on: all or nothing.
    if ((k == 15 || k == 16) && (!f(r, "Flags.bit7").checked || f(r, "Depend").text.trimmed().isEmpty())) {
        // Nothing is written when a two-set-point kind lacks its dependency.
        check.refuse(f(r, "Depend"), QStringLiteral("Должна быть зависимость!"), f(r, "Depend").text);
        emit changed();
        return;
    }
    // Read from the source row before `e` is bound to the target, so an untouched constant copies
    // the source's exact bytes into the target.
    const float sourceNotch = rec().Conditions[size_t(r)].Notch;
    ConditionEntry &e = rec().Conditions[size_t(target)];
    auto &b = e.b;
    // The target's current byte is what check.integer receives as the default. Every range here is
    // 0..255.
    auto integer = [&](const char *name, int max, quint8 &into) { into = quint8(check.integer(f(r, name), 0, max, into)); };
    auto constant = [&] {
        if (f(r, "Notch").text == m_shownNotch[size_t(r)])
            e.Notch = sourceNotch; // as shown: the bytes stay, plausible or not
        else
            e.Notch = check.single(f(r, "Notch"), -100000.0, 100000.0, e.Notch);
    };
    auto output = [&](bool onlyDiscrete) {
        const int out = f(r, "Output").choice;
        // Without an output only Flags bit 6 is cleared; the output bytes keep their old values.
        if (out == NoOutput || out < 0) {
            b[Flags] &= quint8(~0x40);
            return;
        }
        b[Flags] |= 0x40;
        integer("AdrOutput", 255, b[AdrOutput]);
        const bool discrete = onlyDiscrete || out == Discrete;
        const int n = check.integer(f(r, "NumOutput"), 0, 127, b[NumOutput] & 127);
        // Bit 7 of NumOutput marks a discrete output; the number itself is 0..127.
        b[NumOutput] = quint8(n | (discrete ? 0x80 : 0));
        // Discrete values are whole bytes 0..255. Analog ones are tenths 0.0..25.5, stored ×10
        // into the same byte.
        for (auto [name, at] : {std::pair{"IfValueOutput", int(IfValue)}, std::pair{"ElseValueOutput", int(ElseValue)}}) {
            if (discrete)
                integer(name, 255, b[size_t(at)]);
            else
                b[size_t(at)] = quint8(storeTenths(check, f(r, name), 25.5, b[size_t(at)]));
        }
    };

    // No condition clears only the kind and the two input addresses; the other bytes and the
    // priority stay.
    if (k == kNone) {
        b[Kind] = kNone;
        b[AdrInput1] = 0;
        b[AdrInput2] = 0;
    } else {
        b[Kind] = quint8(k);
        // Priorities are checked for every kind except none and packed as high * 16 + low.
        const int high = check.integer(f(r, "Priority.If"), 0, 15, b[Priority] >> 4);
        const int low = check.integer(f(r, "Priority.Else"), 0, 15, b[Priority] & 15);
        b[Priority] = quint8(high * 16 + low);
        switch (k) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            integer("AdrInput1", 255, b[AdrInput1]);
            integer("NumInput1", 255, b[NumInput1]);
            // The constant tick stores the Notch float in place of operand 2's address and number.
            if (f(r, "Flags.bit5").checked) {
                b[Flags] |= 0x20;
                constant();
            } else {
                b[Flags] &= quint8(~0x20);
                integer("AdrInput2", 255, b[AdrInput2]);
                integer("NumInput2", 255, b[NumInput2]);
                // The difference and sum kinds also store their Notch threshold.
                if (k >= 2 && k <= 5)
                    constant();
            }
            output(false);
            break;
        case 8:
            // storeTime does nothing once an earlier value is refused, so the order of these calls
            // decides which fields are still checked.
            storeTime(check, f(r, "AdrInput2"), b[AdrInput2], b[NumInput2]);
            integer("AdrInput1", 255, b[AdrInput1]);
            integer("NumInput1", 255, b[NumInput1]);
            output(true);
            break;
        case 9: case 11: case 12:
            storeTime(check, f(r, "AdrInput1"), b[AdrInput1], b[NumInput1]);
            storeTime(check, f(r, "AdrInput2"), b[AdrInput2], b[NumInput2]);
            output(true);
            break;
        case 10:
            storeTime(check, f(r, "AdrInput2"), b[AdrInput2], b[NumInput2]);
            // The input address is fixed to 0: the operand is a condition number, with no device
            // address.
            b[AdrInput1] = 0;
            integer("NumInput1", 255, b[NumInput1]);
            output(true);
            break;
        case 13:
            b[AdrInput1] = 0;
            integer("NumInput1", 255, b[NumInput1]);
            integer("AdrInput2", 255, b[AdrInput2]);
            b[NumInput2] = 0;
            // The counting trigger always has an output, with address 0, and always discrete (bit
            // 7); the IF and ELSE bytes stay untouched.
            b[Flags] |= 0x40;
            b[AdrOutput] = 0;
            b[NumOutput] = quint8(check.integer(f(r, "NumOutput"), 0, 127, b[NumOutput] & 127) | 0x80);
            break;
        case 14:
            b[AdrInput1] = 0;
            integer("NumInput1", 255, b[NumInput1]);
            b[AdrInput2] = 0;
            integer("NumInput2", 255, b[NumInput2]);
            b[Flags] |= 0x40;
            integer("AdrOutput", 255, b[AdrOutput]);
            b[NumOutput] = quint8(check.integer(f(r, "NumOutput"), 0, 127, b[NumOutput] & 127) | 0x80);
            integer("IfValueOutput", 255, b[IfValue]);
            integer("ElseValueOutput", 255, b[ElseValue]);
            break;
        case 15: case 16: {
            // Operand 2's address and number bytes are set to 255, and the set-points go into the
            // Notch bytes.
            b[AdrInput2] = 255;
            b[NumInput2] = 255;
            integer("AdrInput1", 255, b[AdrInput1]);
            integer("NumInput1", 255, b[NumInput1]);
            // Set-points go up to 6553.5, which fits a 16-bit word of tenths (65535).
            const int first = storeTenths(check, f(r, "AdrInput2"), 6553.5, notchWord(e, 0));
            const int second = storeTenths(check, f(r, "NumInput2"), 6553.5, notchWord(e, 1));
            setNotchWords(e, quint16(first), quint16(second));
            output(false);
            break;
        }
        default:
            break;
        }
    }
    // Typed 1..kRows, stored minus one in bits 4..0 with bit 7 set; bits 5 and 6 are kept. Typed 3
    // gives (Flags & 0xE0) | 2 | 0x80.
    if (f(r, "Flags.bit7").checked) {
        const int d = check.integer(f(r, "Depend"), 1, kRows, (b[Flags] & 31) + 1) - 1;
        b[Flags] = quint8((b[Flags] & 0xE0) | d | 0x80);
    } else {
        b[Flags] &= quint8(~0x80);
    }
    m_lastStored = target;
    // A copy refreshes the target row's fields from its entry, which also clears the row-number
    // edit.
    if (target != r)
        showRow(target); // the copy shows in its own row's fields
    emit changed();
}

// Every entry is reset, whatever group was asked for.
bool TConditionsPage::clear(int)
{
    if (!record())
        return false;
    for (ConditionEntry &e : rec().Conditions) {
        e.b[Kind] = kNone;
        // The input and output addresses become 255; the other bytes stay as they were.
        e.b[AdrInput1] = 255;
        e.b[AdrInput2] = 255;
        e.b[AdrOutput] = 255;
    }
    show();
    return true;
}

QList<Normalisation> TConditionsPage::normalisations() const
{
    QList<Normalisation> out;
    for (int r = 0; r < kRows; ++r) {
        // Each entry takes 16 bytes from offset 620, so row 2 starts at 652; the entries are
        // listed by byte index within that block.
        const int a = 620 + 16 * r;
        out.append({a + Kind, 1, QStringLiteral("Conditions[%1].Kind 17 past the list").arg(r)});
        out.append({a + AdrInput1, 1, QStringLiteral("Conditions[%1].AdrInput1 0 (kinds 10, 13, 14, none)").arg(r)});
        out.append({a + AdrInput2, 2, QStringLiteral("Conditions[%1].AdrInput2, NumInput2 (kinds 13..16, none)").arg(r)});
        out.append({a + AdrOutput, 2, QStringLiteral("Conditions[%1].AdrOutput 0 (kind 13), NumOutput bit 7 (kinds 8..14)").arg(r)});
        out.append({a + Flags, 1, QStringLiteral("Conditions[%1].Flags bit 5 (kinds 2..5), bit 6 (kinds 13, 14)").arg(r)});
    }
    return out;
}

QString TConditionsPage::gridText(int row, int column) const
{
    static const char *const heads[kColumns] = {"№",      "Вид",        "",           "Операнд 1", "Операнд 2",
                                                "Выход",  "Знач. IF",   "Знач. ELSE", "Зависит от", "Твкл / Оп3",
                                                "Твыкл", "Задержка",   "Длит-ть"};
    // Row 0 is the header and rows 1..kRows map to entries 0..kRows-1, so kRows itself is a valid
    // row.
    if (column < 0 || column >= kColumns || row < 0 || row > kRows)
        return {};
    if (row == 0)
        return QString::fromUtf8(heads[column]);
    if (column == 0)
        return QString::number(row);
    if (!record())
        return {};
    const ConditionEntry &e = rec().Conditions[size_t(row - 1)];
    const auto &b = e.b;
    // Only the low five bits of the kind byte are read.
    const int k = b[Kind] & 0x1F;
    if (k == kNone)
        return column == 1 ? QStringLiteral("Нет") : QStringLiteral("-");
    QString cells[kColumns];
    for (int c = 2; c < kColumns; ++c)
        cells[c] = QStringLiteral("-");
    // Kind values above the no-condition kind leave the kind cell empty.
    cells[1] = k < kNone ? kindItems()[k] : QString();
    // Output cell: "address / " or "self / ", then D or A, then the output number; for example
    // "self / D12".
    if (b[Flags] & 0x40) {
        const bool d = b[NumOutput] & 0x80;
        cells[5] = (b[AdrOutput] != 0 ? QString::number(b[AdrOutput]) + QStringLiteral(" / ") : QStringLiteral("self / "))
                   + (d ? QStringLiteral("D") : QStringLiteral("A")) + QString::number(b[NumOutput] & 127);
        // Analog values are tenths with one decimal; each value is followed by its priority, "
        // p3".
        auto value = [&](quint8 v) { return d ? QString::number(v) : fixedText(v / 10.0, 5, 1); };
        cells[6] = value(b[IfValue]) + QStringLiteral(" p") + QString::number(b[Priority] >> 4);
        cells[7] = value(b[ElseValue]) + QStringLiteral(" p") + QString::number(b[Priority] & 15);
    } else {
        cells[5] = QStringLiteral("нет");
    }
    // The dependency shows counted from 1, as on the edit row.
    cells[8] = (b[Flags] & 0x80) ? QStringLiteral("У/Ф N") + QString::number((b[Flags] & 31) + 1) : QStringLiteral("нет");
    const QString op1 = operand(b[AdrInput1], b[NumInput1], "Self / ");
    switch (k) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        cells[3] = op1;
        // Kinds 0 and 1 show the constant with one decimal; kinds 6 and 7 (equality) show only its
        // whole part.
        if (b[Flags] & 0x20)
            cells[4] = k <= 1 ? fixedText(e.Notch, 4, 1) : truncated(e.Notch);
        else
            cells[4] = operand(b[AdrInput2], b[NumInput2], "Self / ");
        if (k >= 2 && k <= 5)
            cells[9] = fixedText(e.Notch, 4, 1);
        break;
    case 8:
        cells[11] = timeText(b[AdrInput2], b[NumInput2]);
        cells[3] = op1;
        break;
    case 9:
        cells[11] = timeText(b[AdrInput1], b[NumInput1]);
        cells[12] = timeText(b[AdrInput2], b[NumInput2]);
        break;
    case 10:
        cells[11] = timeText(b[AdrInput2], b[NumInput2]);
        cells[3] = QStringLiteral("№ усл = ") + QString::number(b[NumInput1]);
        break;
    case 11: case 12:
        cells[9] = timeText(b[AdrInput1], b[NumInput1]);
        cells[10] = timeText(b[AdrInput2], b[NumInput2]);
        break;
    case 13:
        cells[3] = QStringLiteral("Self / ") + QString::number(b[NumInput1]);
        // The counting trigger's second operand shows as Pop when its byte is nonzero, otherwise
        // Push.
        cells[4] = b[AdrInput2] != 0 ? QStringLiteral("Pop") : QStringLiteral("Push");
        break;
    case 14:
        cells[9] = QString::number(b[NumInput1]) + QStringLiteral(" час");
        cells[10] = QString::number(b[NumInput2]) + QStringLiteral(" час");
        break;
    case 15: case 16:
        cells[3] = op1;
        // Both set-points are shown in tenths: words 1234 and 50 show as 123.4 / 5.0.
        cells[4] = fixedText(notchWord(e, 0) / 10.0, 4, 1) + QStringLiteral(" / ") + fixedText(notchWord(e, 1) / 10.0, 4, 1);
        break;
    default:
        break;
    }
    return cells[column];
}

} // namespace kelvo::cfgpages
