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

bool fail(Target &t, const QString &message)
{
    t.op.inform(message);
    return false;
}

// One byte of the controller's configuration memory.
std::optional<quint8> readByte(Target &t, quint32 address)
{
    const auto b = t.ardax.ReadDeviceMemory(address, 1);
    return b && b->size() == 1 ? std::optional<quint8>(quint8((*b)[0])) : std::nullopt;
}

bool writeByte(Target &t, quint32 address, quint8 value)
{
    return t.ardax.WriteDeviceMemory(address, QByteArray(1, char(value)));
}

std::optional<int> panelNumber(const Target &t, const char *key)
{
    return parseInt(t.page.text(key).trimmed());
}

} // namespace

bool ReadDataTimeArdax(Target &t)
{
    const auto c = t.ardax.ReadDeviceClock();
    if (!c)
        return fail(t, TSystemPage::kReadError);
    // Read without the system's date format: the year is 2000 + the byte.
    const QDate date(2000 + (*c)[5], (*c)[4], (*c)[3]);
    const QTime time((*c)[0], (*c)[1], (*c)[2]);
    if (!date.isValid() || !time.isValid())
        return fail(t, TSystemPage::kReadError); // the device's clock holds no date: the pickers keep theirs
    t.page.setFieldText("Date", date.toString(QStringLiteral("dd.MM.yyyy")));
    t.page.setFieldText("Time", time.toString(QStringLiteral("HH:mm:ss")));
    return true;
}

bool WriteDateTimeArdax(Target &t)
{
    const QDate date = QDate::fromString(t.page.text("Date").trimmed(), QStringLiteral("dd.MM.yyyy"));
    QTime time = QTime::fromString(t.page.text("Time").trimmed(), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t.page.text("Time").trimmed(), QStringLiteral("H:m:s"));
    // The device keeps the year as two digits: a year it cannot hold is refused, not cut.
    if (!date.isValid() || !time.isValid() || date.year() < 2000 || date.year() > 2099)
        return fail(t, TSystemPage::kBadValue);
    const std::array<quint8, 6> v = {quint8(time.hour()), quint8(time.minute()), quint8(time.second()),
                                     quint8(date.day()),  quint8(date.month()),  quint8(date.year() % 100)};
    if (!t.ardax.WriteDeviceClock(v))
        return fail(t, TSystemPage::kWriteError);
    t.op.inform(kWritten);
    return true;
}

bool ReadDelayArdax(Target &t)
{
    const auto d = t.ardax.ReadReplyDelay();
    if (!d)
        return fail(t, TSystemPage::kReadError);
    t.page.setFieldText("ReplyDelay", QString::number(*d));
    return true;
}

bool WriteDelayArdax(Target &t)
{
    const auto d = panelNumber(t, "ReplyDelay");
    if (!d || *d < 0 || *d > 255)
        return fail(t, TSystemPage::kBadValue);
    if (!t.ardax.WriteReplyDelay(quint16(*d)))
        return fail(t, TSystemPage::kWriteError);
    t.op.inform(kWritten);
    t.tasks.ResetArdax = true;
    return true;
}

bool ReadAddressArdax(Target &t)
{
    const auto a = readByte(t, 0);
    if (!a)
        return fail(t, TSystemPage::kReadError);
    t.page.setFieldText("AddressArdax", QString::number(*a));
    t.op.inform(kRead);
    return true;
}

bool WriteAddressArdax(Target &t)
{
    const auto a = panelNumber(t, "AddressArdax");
    if (!a || *a < 1 || *a > 127)
        return fail(t, TSystemPage::kBadValue);
    if (!t.ardax.ChangeArdaxAddress(quint8(*a)))
        return fail(t, TSystemPage::kWriteError);
    t.op.inform(kWritten);
    t.page.setFieldText("AddressArdax", QString::number(*a));
    // The controller answers at its new address from now on: this cycle's
    // later tasks, the restart and every later identification go there.
    t.ardax.address = quint8(*a);
    if (t.marked)
        t.marked->AddressArdax = quint8(*a);
    if (t.image)
        t.image->AddressArdax = quint8(*a);
    if (t.address)
        t.address->ardax = quint8(*a);
    t.tasks.ResetArdax = true;
    return true;
}

bool ReadMBParamsArdax(Target &t)
{
    const auto params = readByte(t, 3);
    const auto address = params ? readByte(t, 5) : std::nullopt;
    if (!params || !address)
        return fail(t, TSystemPage::kReadError);
    t.page.modbusRead(*params, *address);
    if (!t.tasks.ToModbus) // the switch reports for itself
        t.op.inform(kRead);
    return true;
}

bool WriteMBParamsArdax(Target &t)
{
    QString why;
    const auto s = t.page.modbusSettings(&why);
    if (!s)
        return fail(t, why);
    if (!writeByte(t, 3, s->params) || !writeByte(t, 5, s->address))
        return fail(t, TSystemPage::kWriteError);
    t.op.inform(QStringLiteral("     Запись произведена     "));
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
    t.tasks.ResetArdax = true;
    return true;
}

bool SoundArdax(Target &t)
{
    const int choice = t.page.choice("SoundOn");
    if (choice < 0)
        return false;
    if (!writeByte(t, 443, choice == 0 ? 1 : 0)) {
        t.page.setFieldChoice("SoundOn", -1);
        return fail(t, TSystemPage::kWriteError);
    }
    t.op.inform(choice == 0 ? QStringLiteral("     Звук включен!     ") : QStringLiteral("     Звук выключен!     "));
    t.tasks.ResetArdax = true;
    return true;
}

RunResult runSystemTasks(Target &t)
{
    DeviceTasks &k = t.tasks;
    RunResult result;
    const struct
    {
        bool DeviceTasks::*flag;
        bool (*routine)(Target &);
    } order[] = {
        {&DeviceTasks::ReadDateTime, &ReadDataTimeArdax}, {&DeviceTasks::WriteDateTime, &WriteDateTimeArdax},
        {&DeviceTasks::ReadDelay, &ReadDelayArdax},       {&DeviceTasks::WriteDelay, &WriteDelayArdax},
        {&DeviceTasks::ReadAddress, &ReadAddressArdax},   {&DeviceTasks::WriteAddress, &WriteAddressArdax},
        {&DeviceTasks::ReadMBParams, &ReadMBParamsArdax}, {&DeviceTasks::WriteMBParams, &WriteMBParamsArdax},
        {&DeviceTasks::Sound, &SoundArdax},
    };
    for (const auto &step : order) {
        if (!(k.*step.flag))
            continue;
        t.ctx.pause();
        const bool ok = step.routine(t);
        k.*step.flag = false;
        ++(ok ? result.done : result.failed);
        if (step.flag == &DeviceTasks::ReadMBParams)
            result.mbParamsRead = ok;
    }
    return result;
}

} // namespace kelvo::systemtasks
