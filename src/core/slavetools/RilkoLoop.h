#pragma once

#include "protocols/ArdaxCommands.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kelvo {
class Operator;
namespace service {
class ServiceAccess;
}
} // namespace kelvo

namespace kelvo::slavetools {

namespace rilkotexts {
inline const QString kTypesRead = QStringLiteral("Типы ШС считаны!");
inline const QString kReload = QStringLiteral("(ReLoad)");
inline const QString kDone = QStringLiteral("Команда выполнена!");
inline const QString kNotDone = QStringLiteral("Команда НЕ выполнена!!!");
} // namespace rilkotexts

// The loop-controller window's core: a Rilko on the marked Zelvar's slave
// line, reached through the Zelvar's transit step by step. It reads the
// device types of the 128 loop addresses, polls one parameter of one loop
// device, asks for the state of the last command and sets a Пелта meter's
// counter. Typed numbers are checked before anything is sent; messages go
// through the operator.
class RilkoLoop
{
public:
    static constexpr int kLoopAddresses = 128;

    RilkoLoop(service::ServiceAccess &access, Operator &op);

    // The device types read, by loop address 1..128 (index 0 unused); -1
    // where no type has been read since the read began.
    std::array<int, kLoopAddresses + 1> types;
    bool typesRead = false; // all 16 rounds came back: "Start" may be used
    // The progress label; it is shown (and repainted) by the callback.
    QString progressText = rilkotexts::kReload;
    std::function<void(const QString &)> progressShown;
    // Called after each round with the loop addresses it filled (first, count),
    // so the grid shows every round as it arrives.
    std::function<void(int, int)> roundShown;
    // Reads the types, 8 loop addresses a round, 16 rounds; false after the
    // failure's message (the rows read so far stay).
    bool readTypes(const QString &rilkoText);
    // The types of one answer, in order: an item whose value-type byte is
    // 254 or 255 is 3 bytes and has type 0, any other 4 bytes with the type
    // as its value.
    static QList<int> answerTypes(const ArdaxCommands::ArrKodBuffer &arrKod);

    // The parameter loop. `family`: 0 and 1 two families of loop devices, 2 "Пелта".
    static constexpr quint8 kindOfFamily(int family) { return family == 2 ? 7 : family == 1 ? 2 : 4; }
    bool CircleRun = false;
    bool lampOn = false;
    QString parameter;
    // False (after saying why) when the line is not open for the window.
    bool start();
    void stop();
    enum class Tick { Shown, Skipped, Ended };
    // One tick: hands over the read, waits 600 ms, asks, fetches. Ended: the
    // loop stops (a failure, the link closed, the mark moved, a bad number).
    Tick tick(const QString &rilkoText, const QString &loopAddressText, int family);
    // The parameter of a fetched answer, by its value type.
    static QString parameterText(const ArdaxCommands::ArrKodBuffer &arrKod);

    // "Выполнено ?": the transit status in words; nullopt when it was not answered.
    std::optional<QString> commandState();
    static QString stateText(quint8 status);

    // "Установка счетчика": false after the failure's message; nothing is
    // done (false, no message) while a box is empty.
    bool setCounter(const QString &rilkoText, const QString &counterText, const QString &valueText);
    static QByteArray counterRequest(quint8 rilko, quint8 counter, quint32 value);

private:
    std::optional<quint8> rilkoAddress(const QString &text);
    void showProgress(const QString &text);

    service::ServiceAccess &m_access;
    Operator &m_op;
    int m_mark = 0;
    bool m_ended = false;
};

} // namespace kelvo::slavetools
