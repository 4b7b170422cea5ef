#pragma once

#include "protocols/ArdaxCommands.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kelvo {
class Operator;
namespace service {
class ServiceAccess;
}
} // namespace kelvo

namespace kelvo::slavetools {

namespace slavetexts {
inline const QString kNoAnswer = QStringLiteral("Нет ответа!");
inline const QString kSent = QStringLiteral("Ok sending!");
inline const QString kCountRange = QStringLiteral("Количество байт от 1 до 32");
} // namespace slavetexts

// The slave line window's core: a Zelvar working as a slave on the marked
// (master) Zelvar's own line, reached through the master's transit. The loop
// polls the slave's live values one request a tick; the memory commands read
// and write bytes, singles and 2-byte integers of the slave's memory. Every
// command checks what was typed before anything is sent and reports through
// the operator.
class SlaveLine
{
public:
    SlaveLine(service::ServiceAccess &access, Operator &op);

    // The rows of the live values: " T1" ... " T6", "DAC1", "DAC2", "D In", "D Out".
    static const std::array<QString, 10> kRowNames;
    std::array<QString, 10> rows;

    enum class Lamp { Off, Grey, Lime };
    Lamp lamp = Lamp::Off;
    bool CircleRun = false;
    bool DoAskSlave = false;
    int KindAsk = 0;

    // "Start" and "Stop".
    // False (after saying why) when the line is not open for the window.
    bool start();
    void stop();
    enum class Tick {
        Sent,     // a request was handed over (or refused: it goes again next tick)
        Asked,    // the status was asked (and the answer shown when it was ready)
        Skipped,  // the line was busy: nothing sent this tick
        Stopped,  // the loop ended: stopped, the link closed, the mark moved, a bad address
    };
    // One timer tick with the address typed into the window.
    Tick tick(const QString &slaveText);

    // The request of a KindAsk: kind, value type and numbers.
    static QByteArray request(quint8 slave, int kindAsk);
    // Puts a fetched answer into `rows` by its kind byte; false when the
    // kind is none of the loop's.
    static bool showAnswer(const ArdaxCommands::ArrKodBuffer &arrKod, std::array<QString, 10> &rows);

    // "Прочитать!" of the configuration bytes: rows of address (three digits
    // at least) and value; nullopt after a message.
    struct Cell
    {
        QString address;
        QString value;
    };
    std::optional<QList<Cell>> readBytes(const QString &slaveText, const QString &fromText, const QString &countText);
    // "Записать": the first `count` values; true after "Ok sending!".
    bool writeBytes(const QString &slaveText, const QString &fromText, const QString &countText, const QStringList &values);
    // The configuration numbers: a single ("Вещественное число") and a 2-byte
    // integer ("Целое число (2 байта)"). Reads answer the text for the value
    // box (nullopt after "Нет ответа!"); writes answer true after "Ok sending!".
    std::optional<QString> readSingle(const QString &slaveText, const QString &addressText);
    bool writeSingle(const QString &slaveText, const QString &addressText, const QString &valueText);
    std::optional<QString> readWord(const QString &slaveText, const QString &addressText);
    bool writeWord(const QString &slaveText, const QString &addressText, const QString &valueText);

private:
    std::optional<quint8> slave(const QString &text);
    std::optional<quint32> address(const QString &text, int count);
    std::optional<int> count(const QString &text);
    // The slave and the address of `count` bytes, checked; nullopt after the message.
    std::optional<std::pair<quint8, quint32>> target(const QString &slaveText, const QString &addressText, int count);
    std::optional<QByteArray> read(quint8 slave, quint32 address, int count);
    bool write(quint8 slave, quint32 address, const QByteArray &data);

    service::ServiceAccess &m_access;
    Operator &m_op;
    int m_mark = 0;
};

} // namespace kelvo::slavetools
