/*
 * Carries out the system page's device routines over Ardax commands. Each routine takes its value
 * from the page or the controller, checks it, and talks to the device through the Target's
 * ArdaxCommands. It then puts what it found back on the page and reports through the Operator
 * whenever shown() gets a non-empty message. A value out of range ends as Refused with nothing
 * sent, and a failed exchange ends as Failed with the page's read or write error text. After a
 * successful write, the delay, address, Modbus and sound routines queue ResetArdax, and the
 * address and Modbus writes also update the project, image and address records so later exchanges
 * find the device where it now answers.
 */
#include "SystemTasks.h"

#include "Operator.h"
#include "config/VarConf.h"
#include "config/pages/SystemPage.h"
#include "devices/DeviceAddress.h"
#include "tasks/DeviceTasks.h"
#include "project/MarkParams.h"
#include "link/LinkContext.h"
#include "project/ParamsProject.h"
#include "protocols/ArdaxCommands.h"
#include "text/Numbers.h"

#include <QDateTime>

namespace kelvo::systemtasks {
namespace {

using cfgpages::TSystemPage;

const QString kWritten = QStringLiteral("     Запись произведена!     ");
const QString kRead = QStringLiteral("     Чтение произведено!     ");

// The result of a routine, its message shown to the person.
TaskResult shown(Target &t, TaskKind kind, TaskStatus status, const QString &message, const QVariant &value = {})
{
    // Only non-empty text reaches the operator, but the result carries the message either way, so
    // a silent Done has an empty message.
    if (!message.isEmpty())
        t.op.inform(message);
    return TaskResult{kind, status, value, message};
}

TaskResult fail(Target &t, TaskKind kind, const QString &message)
{
    // Failures go through shown(), so their error text is put before the operator like any other
    // message.
    return shown(t, kind, TaskStatus::Failed, message);
}

// One byte of the controller's configuration memory.
std::optional<quint8> readByte(Target &t, quint32 address)
{
    const auto b = t.ardax.ReadDeviceMemory(address, 1);
    // No reply, or a reply of any length but one, counts as no byte, and callers treat it as a
    // read error.
    return b && b->size() == 1 ? std::optional<quint8>(quint8((*b)[0])) : std::nullopt;
}

bool writeByte(Target &t, quint32 address, quint8 value)
{
    return t.ardax.WriteDeviceMemory(address, QByteArray(1, char(value)));
}

std::optional<int> panelNumber(const Target &t, const char *key)
{
    // Blanks around the field are trimmed before parsing, so " 12 " reads as 12; text parseInt
    // rejects gives nothing, which the write routines refuse.
    return parseInt(t.page.text(key).trimmed());
}

} // namespace

TaskResult ReadDataTimeArdax(Target &t)
{
    const auto c = t.ardax.ReadDeviceClock();
    if (!c)
        return fail(t, TaskKind::ReadDateTime, TSystemPage::kReadError);
    // Read without the system's date format: the year is 2000 + the byte.
    const QDate date(2000 + (*c)[5], (*c)[4], (*c)[3]);
    // Bytes 0..2 are hour, minute and second, and bytes 3..5 are day, month and two-digit year,
    // the same order WriteDateTimeArdax sends.
    const QTime time((*c)[0], (*c)[1], (*c)[2]);
    if (!date.isValid() || !time.isValid())
        return fail(t, TaskKind::ReadDateTime, TSystemPage::kReadError); // the device's clock holds no date: the pickers keep theirs
    t.page.setFieldText("Date", date.toString(QStringLiteral("dd.MM.yyyy")));
    t.page.setFieldText("Time", time.toString(QStringLiteral("HH:mm:ss")));
    // A read that succeeded fills Date and Time but shows no message box; its value is the
    // device's date-time.
    return TaskResult{TaskKind::ReadDateTime, TaskStatus::Done, QDateTime(date, time), {}};
}

TaskResult WriteDateTimeArdax(Target &t)
{
    const QDate date = QDate::fromString(t.page.text("Date").trimmed(), QStringLiteral("dd.MM.yyyy"));
    QTime time = QTime::fromString(t.page.text("Time").trimmed(), QStringLiteral("HH:mm:ss"));
    // Zero-padded HH:mm:ss is tried first, then H:m:s, so a time typed as 9:5:0 still parses.
    if (!time.isValid())
        time = QTime::fromString(t.page.text("Time").trimmed(), QStringLiteral("H:m:s"));
    // The device keeps the year as two digits: a year it cannot hold is refused, not cut.
    if (!date.isValid() || !time.isValid() || date.year() < 2000 || date.year() > 2099)
        return shown(t, TaskKind::WriteDateTime, TaskStatus::Refused, TSystemPage::kBadValue); // nothing sent
    // Example: 31.12.2024 23:59:58 goes out as 23, 59, 58, 31, 12, 24.
    const std::array<quint8, 6> v = {quint8(time.hour()), quint8(time.minute()), quint8(time.second()),
                                     quint8(date.day()),  quint8(date.month()),  quint8(date.year() % 100)};
    if (!t.ardax.WriteDeviceClock(v))
        return fail(t, TaskKind::WriteDateTime, TSystemPage::kWriteError);
    return shown(t, TaskKind::WriteDateTime, TaskStatus::Done, kWritten, QDateTime(date, time));
}

TaskResult ReadDelayArdax(Target &t)
{
    const auto d = t.ardax.ReadReplyDelay();
    if (!d)
        return fail(t, TaskKind::ReadDelay, TSystemPage::kReadError);
    // The page shows the delay as a plain number and the result carries it as an int, again
    // without a message box.
    t.page.setFieldText("ReplyDelay", QString::number(*d));
    return TaskResult{TaskKind::ReadDelay, TaskStatus::Done, int(*d), {}};
}

TaskResult WriteDelayArdax(Target &t)
{
    const auto d = panelNumber(t, "ReplyDelay");
    // Only 0..255 passes before being sent as a 16-bit value; 300 or an empty field is refused.
    if (!d || *d < 0 || *d > 255)
        return shown(t, TaskKind::WriteDelay, TaskStatus::Refused, TSystemPage::kBadValue); // nothing sent
    if (!t.ardax.WriteReplyDelay(quint16(*d)))
        return fail(t, TaskKind::WriteDelay, TSystemPage::kWriteError);
    const TaskResult result = shown(t, TaskKind::WriteDelay, TaskStatus::Done, kWritten, *d);
    // The restart is only queued, after the success message has already been shown.
    t.tasks.ask(TaskKind::ResetArdax);
    return result;
}

TaskResult ReadAddressArdax(Target &t)
{
    const auto a = readByte(t, 0);
    if (!a)
        return fail(t, TaskKind::ReadAddress, TSystemPage::kReadError);
    t.page.setFieldText("AddressArdax", QString::number(*a));
    // Unlike the clock and delay reads, this read reports itself with the "read done" message.
    return shown(t, TaskKind::ReadAddress, TaskStatus::Done, kRead, int(*a));
}

TaskResult WriteAddressArdax(Target &t)
{
    const auto a = panelNumber(t, "AddressArdax");
    // Only 1..127 is accepted; 0 or 128 is refused with nothing sent.
    if (!a || *a < 1 || *a > 127)
        return shown(t, TaskKind::WriteAddress, TaskStatus::Refused, TSystemPage::kBadValue); // nothing sent
    if (!t.ardax.ChangeArdaxAddress(quint8(*a)))
        return fail(t, TaskKind::WriteAddress, TSystemPage::kWriteError);
    const TaskResult result = shown(t, TaskKind::WriteAddress, TaskStatus::Done, kWritten, *a);
    // The field is rewritten with the parsed number, so " 007" shows as 7.
    t.page.setFieldText("AddressArdax", QString::number(*a));
    // The controller answers at its new address from now on: this cycle's
    // later tasks, the restart and every later identification go there.
    t.ardax.address = quint8(*a);
    // Each record is updated only when the Target carries it; a null pointer is skipped.
    if (t.marked)
        t.marked->AddressArdax = quint8(*a);
    if (t.image)
        t.image->AddressArdax = quint8(*a);
    if (t.address)
        t.address->ardax = quint8(*a);
    t.tasks.ask(TaskKind::ResetArdax);
    return result;
}

TaskResult ReadMBParamsArdax(Target &t)
{
    const auto params = readByte(t, 3);
    // The address byte is asked for only when the parameter byte came, so a first failure costs a
    // single exchange.
    const auto address = params ? readByte(t, 5) : std::nullopt;
    if (!params || !address)
        return fail(t, TaskKind::ReadMBParams, TSystemPage::kReadError);
    // The page turns both raw bytes into its own fields.
    t.page.modbusRead(*params, *address);
    // The parameter byte and the Modbus address, as read.
    const QVariant read = QVariantList{int(*params), int(*address)};
    if (t.tasks.has(TaskKind::ToModbus)) // the switch reports for itself
        return TaskResult{TaskKind::ReadMBParams, TaskStatus::Done, read, {}};
    return shown(t, TaskKind::ReadMBParams, TaskStatus::Done, kRead, read);
}

TaskResult WriteMBParamsArdax(Target &t)
{
    QString why;
    // modbusSettings puts the reason the page's values are unusable into `why`, which becomes the
    // refusal's message.
    const auto s = t.page.modbusSettings(&why);
    if (!s)
        return shown(t, TaskKind::WriteMBParams, TaskStatus::Refused, why); // nothing sent
    // The || stops at the first failed write, so the address byte is sent only after the parameter
    // byte succeeded.
    if (!writeByte(t, 3, s->params) || !writeByte(t, 5, s->address))
        return fail(t, TaskKind::WriteMBParams, TSystemPage::kWriteError);
    const TaskResult result = shown(t, TaskKind::WriteMBParams, TaskStatus::Done, QStringLiteral("     Запись произведена     "),
                                    QVariantList{int(s->params), int(s->address)});
    // The device's Modbus settings as the project knows them; the line the
    // program reaches it on stays until the switch.
    MB_ParamsToProject(t.project, t.marked, s->params, s->address, false);
    if (t.image) {
        t.image->MB_Params = s->params;
        t.image->MB_Address = s->address;
    }
    if (t.address) {
        t.address->modbus = s->address;
        t.address->params = t.marked ? t.marked->MBParams : s->params; // as marking it again would give
    }
    t.tasks.ask(TaskKind::ResetArdax);
    return result;
}

TaskResult SoundArdax(Target &t)
{
    // The index picked in the SoundOn field; negative when nothing is picked.
    const int choice = t.page.choice("SoundOn");
    if (choice < 0)
        return TaskResult{TaskKind::Sound, TaskStatus::Refused, {}, {}}; // nothing chosen, nothing sent
    // Choice 0 writes 1 and any other choice writes 0, so picking index 1 sends 0 and reports the
    // sound off.
    if (!writeByte(t, 443, choice == 0 ? 1 : 0)) {
        // A failed write clears the picker, so it does not show a setting the device never took.
        t.page.setFieldChoice("SoundOn", -1);
        return fail(t, TaskKind::Sound, TSystemPage::kWriteError);
    }
    const TaskResult result = shown(t, TaskKind::Sound, TaskStatus::Done,
                                    choice == 0 ? QStringLiteral("     Звук включен!     ") : QStringLiteral("     Звук выключен!     "),
                                    choice == 0);
    t.tasks.ask(TaskKind::ResetArdax);
    return result;
}

const QList<Routine> &routines()
{
    // Built once on the first call; every later call returns the same list.
    static const QList<Routine> list = {
        {TaskKind::ReadDateTime, &ReadDataTimeArdax}, {TaskKind::WriteDateTime, &WriteDateTimeArdax},
        {TaskKind::ReadDelay, &ReadDelayArdax},       {TaskKind::WriteDelay, &WriteDelayArdax},
        {TaskKind::ReadAddress, &ReadAddressArdax},   {TaskKind::WriteAddress, &WriteAddressArdax},
        {TaskKind::ReadMBParams, &ReadMBParamsArdax}, {TaskKind::WriteMBParams, &WriteMBParamsArdax},
        {TaskKind::Sound, &SoundArdax},
    };
    return list;
}

} // namespace kelvo::systemtasks
