/*
 * Backs the service window's device commands. Each command prompts the operator through Operator,
 * takes a session on the line from ServiceAccess, sends one device command and reports the outcome
 * with inform. When ready() gives no session, the methods return without a message of their own.
 * Address changes are written back into the shared TPribor, so later exchanges reach the device at
 * its new address. Fields such as deviceLabel, displayLabel, linked and portEnabled are left for
 * the window to read after a call. The clock helpers convert between the device's six-value time
 * and "dd-mm-yy" and "hh:mm:ss" texts.
 */
#include "DeviceService.h"

#include "Operator.h"
#include "ServiceAccess.h"
#include "project/EventCommands.h"
#include "link/Clock.h"
#include "project/LinkSettings.h"
#include "project/ParamsProject.h"
#include "project/Pribor.h"
#include "protocols/ArdaxCommands.h"
#include "text/Numbers.h"

#include <QDir>

namespace kelvo::service {

using namespace servicetexts;

namespace {

QString two(int v)
{
    // Zero-padded to two digits: 7 becomes "07".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

DeviceService::DeviceService(ServiceAccess &access, Operator &op) : m_access(access), m_op(op) {}

QString DeviceService::caption() const
{
    // Uses port 1 when no portNumber callback is set. choosePort uses the same default.
    return kCaption + QString::number(portNumber ? portNumber() : 1);
}

void DeviceService::submit(std::function<void()> command)
{
    m_access.submit(m_op, std::move(command));
}

std::optional<int> DeviceService::askNumber(const QString &caption, const QString &prompt, const QString &initial, int lo, int hi)
{
    // A cancelled or blank prompt returns nullopt without a message. Only text that checkPrompt
    // rejects is reported, with checkPrompt's own message.
    const auto text = m_op.askText(caption, prompt, initial);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const linksettings::FieldCheck check = linksettings::checkPrompt(*text, lo, hi);
    if (!check.value) {
        m_op.inform(check.message);
        return std::nullopt;
    }
    return check.value;
}

void DeviceService::choosePort()
{
    const int current = portNumber ? portNumber() : 1;
    if (const auto n = askNumber(QStringLiteral("Порт для связи с Зельвар"), QStringLiteral("1...99"), QString::number(current), 1, 99))
        if (setPortNumber)
            setPortNumber(*n);
}

bool DeviceService::ServiceLinkCheck(int address)
{
    // These are cleared first, so every failed check leaves them empty.
    portEnabled = false;
    deviceLabel.clear();
    displayLabel.clear();
    TPribor *dev = m_access.device();
    const ServiceAccess::State s = m_access.state();
    if (!dev || s == ServiceAccess::State::NoLine) {
        // Nothing is sent without the line open for this window.
        m_op.inform(kNoAnswer);
        return false;
    }
    if (s == ServiceAccess::State::Busy) {
        m_op.inform(ServiceAccess::refusal(s));
        return false;
    }
    // A failed check leaves the program talking to the address it had: an
    // address nothing answers at would cut the controller off.
    const quint8 before = dev->address.ardax;
    // The check goes to the asked address by setting it on the device. Each failure path below
    // restores the previous address before returning.
    dev->address.ardax = quint8(address);
    // Over the driver the line is reached for the check; a driver that does
    // not answer is no answer either.
    const ServiceAccess::Session c = m_access.open();
    if (!c) {
        dev->address.ardax = before;
        m_op.inform(kNoAnswer);
        return false;
    }
    // Reads the identity of board 0. displayVersion reads board 1 the same way.
    const auto id = c->ReadDeviceIdentity(0);
    if (!id) {
        dev->address.ardax = before;
        m_op.inform(kNoAnswer);
        return false;
    }
    m_access.context().clock().wait(10);
    if (!c->SendLinkKey(c->newLinkKey())) {
        dev->address.ardax = before;
        m_op.inform(kKeyFailed);
        return false;
    }
    // On success the asked address stays on the device and the identity is kept.
    // changeArdaxAddress reuses m_version for its label.
    m_version = id->version;
    m_extra = id->extra;
    deviceLabel = QStringLiteral("Zelvar  v") + versionText(id->version) + QLatin1Char(':') + QString::number(id->extra)
                  + QStringLiteral("    Адрес - ") + QString::number(address);
    linked = true;
    return true;
}

bool DeviceService::linkCheckAsked()
{
    const TPribor *dev = m_access.device();
    // Offers 127 when there is no device.
    const QString current = QString::number(dev ? dev->address.ardax : 127);
    const auto address = askNumber(QStringLiteral("Ардакс"), QStringLiteral("Адрес"), current, 1, 127);
    return address && ServiceLinkCheck(*address);
}

void DeviceService::askModbusAddress()
{
    if (const auto a = askNumber(QStringLiteral("Открытие порта для Modbus"), QStringLiteral("Адрес"), QString::number(modbusAddress), 1, 247)) {
        modbusAddress = *a;
        // modbusEnabled is set only once a valid address is entered. A cancel leaves both fields
        // unchanged.
        modbusEnabled = true;
    }
}

void DeviceService::changeArdaxAddress()
{
    const auto address = askNumber(QStringLiteral("Ардакс"), QStringLiteral("Новый адрес 1...126"), QStringLiteral("1"), 1, 126);
    if (!address)
        return;
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return;
    if (!c->ChangeArdaxAddress(quint8(*address))) {
        m_op.inform(kError);
        return;
    }
    // The device answers at its new address only: the program and the
    // project follow it.
    TPribor *dev = m_access.device();
    // Three copies of the address are updated: the live one, VarConfig and, when present,
    // FParamsPrib.
    dev->address.ardax = quint8(*address);
    dev->VarConfig.AddressArdax = quint8(*address);
    if (dev->FParamsPrib)
        dev->FParamsPrib->AddressArdax = quint8(*address);
    // Unlike the link-check label, this one shows no extra number after the version.
    deviceLabel = QStringLiteral("Zelvar  v") + versionText(m_version) + QStringLiteral("  Адрес - ") + QString::number(*address);
}

void DeviceService::toModbus()
{
    if (const ServiceAccess::Session c = m_access.ready(m_op))
        m_op.inform(c->WriteDeviceMemory(4, QByteArray(1, char(0x55))) ? kOk : kError);
}

void DeviceService::changeModbusAddress()
{
    std::optional<QByteArray> current;
    {
        // Not held over the prompt: the exchange goes on meanwhile.
        const ServiceAccess::Session c = m_access.ready(m_op);
        if (!c)
            return;
        // Reads the same memory cell, 5, that the new address is written to below.
        current = c->ReadDeviceMemory(5, 1);
    }
    if (!current) {
        m_op.inform(kMbAddressNotRead);
        return;
    }
    if (TPribor *dev = m_access.device())
        dev->address.modbus = dev->VarConfig.MB_Address = quint8(current->at(0));
    const auto address = askNumber(QStringLiteral("Modbus"), QStringLiteral("Новый адрес 1...247"), QString::number(quint8(current->at(0))), 1, 247);
    if (!address)
        return;
    // The prompt let time pass: the line is asked again.
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return;
    // The address is written as a single byte; the range 1..247 fits.
    if (c->WriteDeviceMemory(5, QByteArray(1, char(*address)))) {
        if (TPribor *dev = m_access.device())
            dev->address.modbus = dev->VarConfig.MB_Address = quint8(*address);
        m_op.inform(kOk);
    } else {
        m_op.inform(kError);
    }
}

void DeviceService::status()
{
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return;
    // A set 0x80 bit is reported as calibration. Any other value is shown as two upper-case hex
    // digits, so 10 gives "$0A".
    const auto s = c->ReadDeviceStatus();
    if (!s)
        m_op.inform(kNoAnswer);
    else if (*s & 0x80)
        m_op.inform(kCalibrating);
    else
        m_op.inform(QStringLiteral("Статус прибора: $%1").arg(QStringLiteral("%1").arg(*s, 2, 16, QLatin1Char('0')).toUpper()));
}

void DeviceService::restart()
{
    if (const ServiceAccess::Session c = m_access.ready(m_op))
        m_op.inform(c->RestartDevice() ? kResetDone : kError);
}

void DeviceService::displayVersion()
{
    // resetEnabled is set even when the read that follows fails.
    resetEnabled = true;
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return;
    if (const auto id = c->ReadDeviceIdentity(1))
        displayLabel = QStringLiteral("Версия платы дисплея ") + versionText(id->version);
    else
        m_op.inform(kNoAnswer);
}

std::optional<QString> DeviceService::readReplyDelay()
{
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return std::nullopt;
    const auto v = c->ReadReplyDelay();
    if (!v) {
        m_op.inform(kAnyError);
        return std::nullopt;
    }
    return QString::number(*v);
}

bool DeviceService::writeReplyDelay(const QString &text)
{
    // The range the system settings page allows.
    const linksettings::FieldCheck check = linksettings::checkPrompt(text, 0, 255);
    if (!check.value) {
        m_op.inform(check.message);
        return false;
    }
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return false;
    if (!c->WriteReplyDelay(quint16(*check.value))) {
        m_op.inform(kAnyError);
        return false;
    }
    return true;
}

std::optional<DeviceService::ClockTexts> DeviceService::readClock()
{
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return std::nullopt;
    const auto t = c->ReadDeviceClock();
    if (!t) {
        m_op.inform(kAnyError);
        return std::nullopt;
    }
    // The device's values 0..2 are the time and 3..5 the date (day, month, year). For example {14,
    // 5, 9, …} gives "14:05:09".
    return ClockTexts{two((*t)[3]) + QLatin1Char('-') + two((*t)[4]) + QLatin1Char('-') + two((*t)[5]),
                      two((*t)[0]) + QLatin1Char(':') + two((*t)[1]) + QLatin1Char(':') + two((*t)[2])};
}

DeviceService::ClockTexts DeviceService::pcClock(const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // The year is written as two digits by subtracting 2000, matching the two-digit year that
    // parseClock adds 2000 back to.
    return {two(d.day()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.year() - 2000),
            two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second())};
}

std::optional<std::array<quint8, 6>> DeviceService::parseClock(const QString &date, const QString &time, QString *message)
{
    // Two digits at characters 1-2, 4-5 and 7-8 of each field.
    auto numbers = [](const QString &text) -> std::optional<std::array<int, 3>> {
        const QString t = text.trimmed();
        // Exactly eight characters are required, and only the three digit pairs are checked. The
        // separators are not checked, so "01/02/03" passes just as "01-02-03" does.
        if (t.size() != 8)
            return std::nullopt;
        std::array<int, 3> out{};
        for (int i = 0; i < 3; ++i) {
            const QString part = t.mid(3 * i, 2);
            if (!part[0].isDigit() || !part[1].isDigit())
                return std::nullopt;
            out[size_t(i)] = part.toInt();
        }
        return out;
    };
    const auto d = numbers(date), t = numbers(time);
    if (!d || !t) {
        if (message)
            *message = QStringLiteral("     Ошибка ввода     ");
        return std::nullopt;
    }
    // QDate rejects an impossible day such as 31 in a 30-day month, and QTime rejects an hour of
    // 24 or more.
    const QDate day(2000 + (*d)[2], (*d)[1], (*d)[0]);
    if (!day.isValid() || !QTime::isValid((*t)[0], (*t)[1], (*t)[2])) {
        if (message)
            *message = QStringLiteral("     Значение вне диапазона     ");
        return std::nullopt;
    }
    // Values are returned in the order readClock reads them: hours, minutes, seconds, day, month,
    // year.
    return std::array<quint8, 6>{quint8((*t)[0]), quint8((*t)[1]), quint8((*t)[2]), quint8((*d)[0]), quint8((*d)[1]), quint8((*d)[2])};
}

bool DeviceService::writeClock(const QString &date, const QString &time)
{
    QString message;
    const auto values = parseClock(date, time, &message);
    if (!values) {
        m_op.inform(message);
        return false;
    }
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return false;
    if (!c->WriteDeviceClock(*values)) {
        m_op.inform(kAnyError);
        return false;
    }
    return true;
}

events::EventReadResult DeviceService::readEventsDirect(TransferProgress *progress, const QString &initialDir)
{
    // A busy line is said before a file is asked for; an existing file is replaced only after a Yes.
    if (const ServiceAccess::State st = m_access.state(); st != ServiceAccess::State::Ready) {
        m_op.inform(ServiceAccess::refusal(st));
        return {};
    }
    const auto file = eventcommands::chooseTarget(m_op, QStringLiteral("Сохранить файл событий"), initialDir);
    if (!file)
        return {};
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return {};
    const events::EventReadResult r = events::ReadEventLog(*c, m_access.context(), progress, *file,
                                                           events::EventReadOptions::serviceWindow());
    // eventsRead is called only when the read replaced the chosen file.
    if (r.replaced && eventsRead)
        eventsRead(*file);
    if (!r.message.isEmpty())
        m_op.inform(r.message);
    return r;
}

} // namespace kelvo::service
