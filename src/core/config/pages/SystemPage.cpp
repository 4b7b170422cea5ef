/*
 * Backs the controller's own settings page. The constructor lays out the ARDAX tab's fields with
 * their starting texts, and later a Modbus read, a script or the operator's answers change them
 * through field(), each change announced with changed(). Buttons go through press(), which only
 * prepares fields or asks the operator and then queues a DeviceTasks task; the exchange cycle does
 * the device work afterwards. The calls share the attached tasks, visualisation flag and operator,
 * the record last shown and the parameter-byte bits kept from the last Modbus read, and attach()
 * must come first for any button except the PC clock to act.
 */
#include "SystemPage.h"

#include "Operator.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "text/Numbers.h"

#include <QDateTime>

namespace kelvo::cfgpages {

const QString TSystemPage::kReadError = QStringLiteral("     Ошибка чтения!     ");
const QString TSystemPage::kWriteError = QStringLiteral("     Ошибка записи!     ");
const QString TSystemPage::kBadValue = QStringLiteral("     Введено некорректное значение!     ");

namespace {

const QString kVisualisationQuestion =
    QStringLiteral("Для выполнения данной операции необходимо остановить\rпроцесс визуализации. Остановить сейчас?");

// Looks up the type registered under TSpaceVar::kZelvar; when none is found the result is null and
// fillLists leaves both lists empty.
const TSpaceVar *zelvar()
{
    return devicetypes::byName(TSpaceVar::kZelvar);
}

} // namespace

TSystemPage::TSystemPage() : TCfgPage(QStringLiteral("system"), QStringLiteral("Системная конфигурация"))
{
    const QString ardax = QStringLiteral("ARDAX");
    // Every field goes on the ARDAX tab; the defaults give a field no items and no choice (-1), so
    // SoundOn starts with nothing chosen and press(Sound) refuses until one is picked.
    auto add = [&](const char *key, const QString &section, const QString &label, FieldKind kind, const QString &text,
                   const QStringList &items = {}, int choice = -1) {
        PageField f;
        f.key = QLatin1String(key);
        f.label = label;
        f.kind = kind;
        f.text = text;
        f.items = items;
        f.choice = choice;
        f.tab = ardax;
        f.section = section;
        addField(f, {}, {});
    };
    const QDateTime now = QDateTime::currentDateTime();
    add("Date", QStringLiteral(" Дата и время "), QStringLiteral("Дата"), FieldKind::Edit, now.date().toString(QStringLiteral("dd.MM.yyyy")));
    add("Time", QStringLiteral(" Дата и время "), QStringLiteral("Время"), FieldKind::Edit, now.time().toString(QStringLiteral("HH:mm:ss")));
    const QString modbus = QStringLiteral("Параметры Modbus ");
    add("MB_Address", modbus, QStringLiteral("Адрес"), FieldKind::Edit, QStringLiteral("2"));
    // Baud and Format start without items; only fillLists, called by modbusRead, gives them
    // entries.
    add("MB_Params.Baud", modbus, QStringLiteral("Скорость"), FieldKind::Choice, {});
    add("MB_Params.Format", modbus, QStringLiteral("Протокол"), FieldKind::Choice, {});
    // The items follow the enum's order because show() and modbusSettings() use the choice index
    // as int(FloatOrder); the default is OrdMant.
    add("MB_Params.bit7", modbus, QStringLiteral(" формат float"), FieldKind::Choice, {},
        {floatOrderName(FloatOrder::MantOrd), floatOrderName(FloatOrder::OrdMant)}, int(FloatOrder::OrdMant));
    add("ReplyDelay", QStringLiteral(" Задержка перед ответом "), QStringLiteral("Задержка перед ответом"), FieldKind::Edit, QStringLiteral("2"));
    add("AddressArdax", QStringLiteral("Адрес Ардакс"), QStringLiteral("Адрес Ардакс"), FieldKind::Edit, QStringLiteral("3"));
    add("SoundOn", QStringLiteral("Параметры Ардакс"), QStringLiteral("Звук"), FieldKind::Choice, {},
        {QStringLiteral("Включить"), QStringLiteral("Выключить")});
    // The panels only show what was read or typed into the prompts.
    field(QStringLiteral("ReplyDelay"))->readOnly = true;
    field(QStringLiteral("AddressArdax"))->readOnly = true;
}

void TSystemPage::attach(DeviceTasks *tasks, bool *visualisationRunning, Operator *op)
{
    m_tasks = tasks;
    m_visualisation = visualisationRunning;
    m_op = op;
}

void TSystemPage::setFieldText(const char *key, const QString &text)
{
    field(QLatin1String(key))->text = text;
    emit changed();
}

void TSystemPage::setFieldChoice(const char *key, int choice)
{
    PageField *f = field(QLatin1String(key));
    f->choice = choice >= 0 && choice < f->items.size() ? choice : -1;
    emit changed();
}

// The base class takes the record first. A null or unchanged record keeps what was read; the first
// record is only remembered, and a later, different one clears the page through forgetDevice
// before it is remembered.
void TSystemPage::setRecord(TVarConf *record)
{
    TCfgPage::setRecord(record);
    if (!record || record == m_lastRecord)
        return;
    // Another device: what the page read belongs to the one before.
    if (m_lastRecord)
        forgetDevice();
    m_lastRecord = record;
}

void TSystemPage::forgetDevice()
{
    // A freshly constructed page supplies the constructor's texts, items and choices field by
    // field, which relies on both pages adding their fields in the same order; Date and Time take
    // the current PC time again, and readOnly is not touched.
    TSystemPage fresh;
    for (qsizetype i = 0; i < fields().size(); ++i) {
        fields()[i].text = fresh.fields()[i].text;
        fields()[i].items = fresh.fields()[i].items;
        fields()[i].choice = fresh.fields()[i].choice;
    }
    // Clearing the kept bits stops a later write from carrying the previous device's bits;
    // clearing m_lastRecord makes the next setRecord treat any record as new, even one at the same
    // address.
    m_otherBits = 0;
    m_lastRecord = nullptr;
    emit changed();
}

void TSystemPage::show()
{
    if (!record())
        return;
    field(QStringLiteral("MB_Address"))->text = QString::number(rec().MB_Address);
    // The lists keep their entries: before a read they have none to choose.
    PageField *baud = field(QStringLiteral("MB_Params.Baud"));
    PageField *format = field(QStringLiteral("MB_Params.Format"));
    const ModbusLineParams line = ModbusLineParams::decode(rec().MB_Params);
    // Before a read the lists are empty, so their choices stay -1 and modbusSettings still refuses
    // to build a write.
    if (!baud->items.isEmpty())
        baud->choice = line.baudIndex;
    if (!format->items.isEmpty())
        format->choice = line.frameIndex;
    // The float-order list always has its two entries, so its choice is set without a check.
    field(QStringLiteral("MB_Params.bit7"))->choice = int(line.order);
    emit changed();
}

void TSystemPage::deviceUnmarked()
{
    // Only the texts change; the list choices keep their values.
    field(QStringLiteral("AddressArdax"))->text = QStringLiteral("-");
    field(QStringLiteral("MB_Address"))->text = QStringLiteral("-");
    emit changed();
}

void TSystemPage::fillLists()
{
    const TSpaceVar *t = zelvar();
    PageField *baud = field(QStringLiteral("MB_Params.Baud"));
    PageField *format = field(QStringLiteral("MB_Params.Format"));
    baud->items = t ? t->FBaudRate : QStringList();
    // Format choices are positions in the shortened list, so index 0 names the type's second
    // entry.
    format->items = t ? t->FProtocolAndFormat.mid(1) : QStringList(); // without "ARDAX 8N1"
}

void TSystemPage::modbusRead(quint8 params, quint8 address)
{
    // The lists are filled before the choices are set so that the indices land on real entries.
    fillLists();
    field(QStringLiteral("MB_Address"))->text = QString::number(address);
    const ModbusLineParams line = ModbusLineParams::decode(params);
    field(QStringLiteral("MB_Params.Baud"))->choice = line.baudIndex;
    field(QStringLiteral("MB_Params.Format"))->choice = line.frameIndex;
    field(QStringLiteral("MB_Params.bit7"))->choice = int(line.order);
    // The bits the page does not show are kept so that modbusSettings writes them back unchanged.
    m_otherBits = line.otherBits;
    emit changed();
}

// Checks run in order: both lists chosen, the address a number, then 1..247; for example "abc"
// gives kBadValue and "0" the range message. `message` may be null, and then only nullopt reports
// the failure.
std::optional<TSystemPage::ModbusSettings> TSystemPage::modbusSettings(QString *message) const
{
    auto fail = [&](const QString &why) -> std::optional<ModbusSettings> {
        if (message)
            *message = why;
        return std::nullopt;
    };
    const int baud = choice("MB_Params.Baud"), format = choice("MB_Params.Format");
    // A line the program does not know is never written to the device.
    if (baud < 0 || format < 0)
        return fail(QStringLiteral("     Параметры Modbus не прочитаны из прибора!\rПрочитайте их перед записью.     "));
    const auto address = parseInt(text("MB_Address").trimmed());
    if (!address)
        return fail(kBadValue);
    if (*address < 1 || *address > 247)
        return fail(QStringLiteral("     Значение вне диапазона     "));
    ModbusSettings s;
    ModbusLineParams line;
    line.baudIndex = baud;
    line.frameIndex = format;
    // Any other choice, -1 included, encodes MantOrd.
    line.order = choice("MB_Params.bit7") == int(FloatOrder::OrdMant) ? FloatOrder::OrdMant : FloatOrder::MantOrd;
    line.otherBits = m_otherBits;
    s.params = line.encode();
    s.address = quint8(*address);
    return s;
}

// An empty baud or format leaves that choice as it is. A baud must match an entry exactly; a
// format may also match an entry's last word, so "8e1" picks "MODBUS RTU 8E1". Before a read both
// lists are empty and every value is refused. `why` must be valid whenever a baud or format is
// given.
bool TSystemPage::chooseModbus(const std::optional<int> &address, const QString &baud, const QString &format, QString *why)
{
    if (!baud.isEmpty()) {
        const int i = int(field(QStringLiteral("MB_Params.Baud"))->items.indexOf(baud));
        if (i < 0) {
            *why = QStringLiteral("--baud takes one of: ") + field(QStringLiteral("MB_Params.Baud"))->items.join(QStringLiteral(", "));
            return false;
        }
        field(QStringLiteral("MB_Params.Baud"))->choice = i;
    }
    if (!format.isEmpty()) {
        const QStringList &items = field(QStringLiteral("MB_Params.Format"))->items;
        int i = int(items.indexOf(format));
        for (qsizetype k = 0; k < items.size() && i < 0; ++k)
            if (items[k].endsWith(QLatin1Char(' ') + format.trimmed().toUpper()))
                i = int(k); // "8E1" for "MODBUS RTU 8E1"
        if (i < 0) {
            *why = QStringLiteral("--format takes one of: ") + items.join(QStringLiteral(", "));
            return false;
        }
        field(QStringLiteral("MB_Params.Format"))->choice = i;
    }
    if (address)
        field(QStringLiteral("MB_Address"))->text = QString::number(*address);
    emit changed();
    return true;
}

// Returns true when there is no flag or nothing runs. When visualisation runs, the operator must
// answer Yes, and the flag is then cleared through the pointer; without an operator the action is
// refused.
bool TSystemPage::visualisationStopped()
{
    if (!m_visualisation || !*m_visualisation)
        return true;
    if (!m_op || m_op->ask(kVisualisationQuestion) != Answer::Yes)
        return false;
    *m_visualisation = false;
    return true;
}

// Asks the question first, then prompts with the panel's current text as the default. For example,
// a delay of "300" is reported as out of range and returns false with the panel unchanged. A valid
// number is written to the panel through setFieldText, where the queued task takes it from.
bool TSystemPage::askNumber(const char *panel, const QString &question, const QString &prompt, int min, int max)
{
    if (!m_op || m_op->ask(question) != Answer::Yes)
        return false;
    // A cancelled prompt ends the action as an empty answer does.
    const auto answer = m_op->askText(QStringLiteral("Kelvo"), prompt, text(panel));
    if (!answer || answer->trimmed().isEmpty())
        return false;
    const auto n = parseInt(answer->trimmed());
    if (!n) {
        m_op->inform(QStringLiteral("     Ошибка ввода     "));
        return false;
    }
    if (*n < min || *n > max) {
        m_op->inform(QStringLiteral("     Значение вне диапазона     "));
        return false;
    }
    setFieldText(panel, QString::number(*n));
    return true;
}

namespace {

// Always true, so each case in press() can queue its task and return in one line.
bool ask(DeviceTasks &tasks, TaskKind kind)
{
    tasks.ask(kind);
    return true;
}

} // namespace

bool TSystemPage::press(Button button)
{
    // Handled before the tasks check, so it works on an unattached page; it returns false because
    // it queues nothing.
    if (button == Button::PcDateTime) {
        // Only the pickers: the device's clock changes with "Записать в прибор".
        const QDateTime now = QDateTime::currentDateTime();
        field(QStringLiteral("Date"))->text = now.date().toString(QStringLiteral("dd.MM.yyyy"));
        field(QStringLiteral("Time"))->text = now.time().toString(QStringLiteral("HH:mm:ss"));
        emit changed();
        return false;
    }
    // Without attach() no other button queues anything.
    if (!m_tasks)
        return false;
    DeviceTasks &t = *m_tasks;
    switch (button) {
    case Button::GetDateTime:
        return ask(t, TaskKind::ReadDateTime);
    case Button::SendDateTime:
        return ask(t, TaskKind::WriteDateTime);
    case Button::ReadDelay:
        return ask(t, TaskKind::ReadDelay);
    case Button::ChangeDelay:
        if (!askNumber("ReplyDelay", QStringLiteral("Изменить данные в приборе?"),
                       QStringLiteral("Введите параметр \"Задержка перед ответом\" (0...255)"), 0, 255))
            return false;
        return ask(t, TaskKind::WriteDelay);
    case Button::ReadAddress:
        return ask(t, TaskKind::ReadAddress);
    case Button::ChangeAddress:
        if (!askNumber("AddressArdax", QStringLiteral("Изменить адрес Ардакс в приборе?"),
                       QStringLiteral("Введите адрес Ардакс (1...127)"), 1, 127))
            return false;
        return ask(t, TaskKind::WriteAddress);
    case Button::ReadMBParams:
        return ask(t, TaskKind::ReadMBParams);
    case Button::WriteMBParams:
        return ask(t, TaskKind::WriteMBParams);
    case Button::Sound:
        // Without a chosen item there is nothing to send.
        if (choice("SoundOn") < 0)
            return false;
        return ask(t, TaskKind::Sound);
    case Button::Reset:
        if (!visualisationStopped())
            return false;
        return ask(t, TaskKind::ResetArdax);
    case Button::ToModbus:
        if (!visualisationStopped())
            return false;
        // The switch goes only to a line read from the device in the same cycle.
        t.ask(TaskKind::ReadMBParams);
        return ask(t, TaskKind::ToModbus);
    case Button::ToArdax:
        return ask(t, TaskKind::ToArdax);
    // Listed only to cover the enum; it is handled at the top.
    case Button::PcDateTime:
        break;
    }
    return false;
}

} // namespace kelvo::cfgpages
