#pragma once

#include "events/EventRead.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kelvo {
class ArdaxCommands;
class Operator;
class TransferProgress;
} // namespace kelvo

namespace kelvo::service {

class ServiceAccess;

namespace servicetexts {
inline const QString kCaption = QStringLiteral("Zelvar (v2.00 и выше)     Порт  COM");
inline const QString kNoAnswer = QStringLiteral("     Нет ответа!     ");
inline const QString kKeyFailed = QStringLiteral("     Ошибка отсылки ключа     ");
inline const QString kAnyError = QStringLiteral("Any error...");
inline const QString kOkSend = QStringLiteral(" Ok Send ! ");
inline const QString kOk = QStringLiteral("Ok!");
inline const QString kError = QStringLiteral("Ошибка ... ");
inline const QString kMbAddressNotRead = QStringLiteral("Error read MB_Address...");
inline const QString kCalibrating = QStringLiteral("Идёт калибровка....");
inline const QString kResetDone = QStringLiteral("Ok reset!");
} // namespace servicetexts

// The device service window's commands: single Ardax commands to the marked
// controller, each run at once through the link the service windows share
// (ServiceAccess), each checking what was typed before anything is sent and
// reporting its own result. The window shows the state kept here.
class DeviceService
{
public:
    DeviceService(ServiceAccess &access, Operator &op);

    // The serial port's number ("Порт"): read and set by the program; a
    // setter answers false when it refused (after saying why).
    std::function<int()> portNumber;
    std::function<bool(int)> setPortNumber;
    // The events view shows a file the direct read wrote.
    std::function<void(const QString &)> eventsRead;

    QString caption() const;
    // A command of the window that goes to the line: now, or right after the
    // exchange on the line returns (ServiceAccess::submit).
    void submit(std::function<void()> command);

    // What the window shows and enables.
    bool portEnabled = true;    // "Порт", until the first link check
    bool linked = false;        // "Конфигурация", "Данные", " События ": after a link check succeeded
    bool resetEnabled = false;  // " Сброс ": after a click on the device title
    bool modbusEnabled = false; // "Modbus": once a Modbus address was entered
    QString deviceLabel;        // the device title; empty while hidden
    QString displayLabel;       // the display board's version; empty while hidden
    int modbusAddress = 1;      // the address entered under "Modbus Address"

    void choosePort();                  // "Порт"
    bool ServiceLinkCheck(int address); // "Адрес 127" and, after its prompt, "Адрес ..."
    bool linkCheckAsked();              // "Адрес ..."
    void askModbusAddress();            // "Modbus Address"
    void changeArdaxAddress();          // "Смена адреса Ардакс"
    void toModbus();                    // "Перейти на Modbus"
    void changeModbusAddress();         // "Смена адреса Modbus"
    void status();                      // "Get"
    void restart();                     // " Сброс "
    void displayVersion();              // a click on the device title or the display label

    // The reply-delay group: the value read, as text (nullopt after its
    // message); a write answers true when " Ok Send ! " shows.
    std::optional<QString> readReplyDelay();
    bool writeReplyDelay(const QString &text);

    // The date-and-time group: "Дата" DD-MM-YY, "Время" HH:MM:SS.
    struct ClockTexts
    {
        QString date;
        QString time;
    };
    std::optional<ClockTexts> readClock();
    static ClockTexts pcClock(const QDateTime &now);
    bool writeClock(const QString &date, const QString &time); // true: " Ok Send ! "
    // Hours, minutes, seconds, day, month, year - 2000 of the two fields;
    // nullopt with the message when they are no real date and time.
    static std::optional<std::array<quint8, 6>> parseClock(const QString &date, const QString &time, QString *message);

    // "Modbus": the event log straight into a file the person chooses
    // (`initialDir` proposed), through a temporary file.
    events::EventReadResult readEventsDirect(TransferProgress *progress, const QString &initialDir = {});

private:
    // A typed number within [lo, hi]; nullopt when cancelled, empty or refused (after its message).
    std::optional<int> askNumber(const QString &caption, const QString &prompt, const QString &initial, int lo, int hi);

    ServiceAccess &m_access;
    Operator &m_op;
    quint16 m_version = 0;
    quint8 m_extra = 0;
};

} // namespace kelvo::service
