/*
 * Checks the slave number, address, count and values typed into the slave window, then does one of
 * two jobs through the master's transit. The first is a live-value loop: start remembers the mark,
 * and each tick either sends the request chosen by KindAsk or asks the transit status of the
 * request already sent. When the status is 0x55 the answer is fetched into rows and KindAsk moves
 * on to the next of four requests. The second is the memory commands: target checks the slave and
 * then the address window, and read or write goes through m_access.ready and reports the outcome
 * through the operator.
 */
#include "SlaveLine.h"

#include "Operator.h"
#include "TransitAnswer.h"
#include "config/VarConf.h"
#include "service/ServiceAccess.h"
#include "text/Numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kelvo::slavetools {

using namespace slavetexts;
using service::ServiceAccess;

const std::array<QString, 10> SlaveLine::kRowNames = {
    QStringLiteral(" T1"),  QStringLiteral(" T2"),  QStringLiteral(" T3"), QStringLiteral(" T4"),
    QStringLiteral(" T5"),  QStringLiteral(" T6"),  QStringLiteral("DAC1"), QStringLiteral("DAC2"),
    QStringLiteral("D In"), QStringLiteral("D Out")};

namespace {

// The loop's four requests: kind, value type, how many numbers (from 1).
struct LoopRequest
{
    quint8 kind;
    quint8 valueType;
    int numbers;
};
// Each request fills its own rows in showAnswer: kind 4 (six numbers) gives T1..T6, kind 5 (two)
// gives DAC1 and DAC2, kind 2 gives "D In" and kind 12 gives "D Out".
constexpr LoopRequest kLoop[4] = {{4, 3, 6}, {5, 3, 2}, {2, 1, 6}, {12, 1, 6}};

// The single starting at `offset` in ArrKod, converted by BytesToSingle and formatted by
// floatToStrF with 2.
QString checkedSingle(const ArdaxCommands::ArrKodBuffer &a, int offset)
{
    return floatToStrF(BytesToSingle(true, a.data() + offset), 2);
}

} // namespace

SlaveLine::SlaveLine(ServiceAccess &access, Operator &op) : m_access(access), m_op(op) {}

bool SlaveLine::start()
{
    // Only NoLine refuses; a busy line still starts, because tick skips busy ticks.
    if (const ServiceAccess::State s = m_access.state(); s == ServiceAccess::State::NoLine) {
        m_op.inform(ServiceAccess::refusal(s));
        return false;
    }
    // Reset so that every start begins with request 0 and a send rather than a status ask left
    // over from an earlier run.
    KindAsk = 0;
    DoAskSlave = false;
    CircleRun = true;
    // tick ends the loop once the marked device differs from this one.
    m_mark = m_access.mark();
    return true;
}

void SlaveLine::stop()
{
    CircleRun = false;
}

QByteArray SlaveLine::request(quint8 slave, int kindAsk)
{
    // The clamp keeps any KindAsk inside the table: 7 picks request 3 and -1 picks request 0.
    const LoopRequest &r = kLoop[std::clamp(kindAsk, 0, 3)];
    QByteArray numbers;
    // The numbers are the bytes 1..r.numbers; kind 5, for example, asks for 1 and 2.
    for (int n = 1; n <= r.numbers; ++n)
        numbers.append(char(n));
    return ArdaxCommands::innerReadVariables(slave, r.kind, r.valueType, numbers);
}

bool SlaveLine::showAnswer(const ArdaxCommands::ArrKodBuffer &a, std::array<QString, 10> &rows)
{
    // Byte 3 of ArrKod is the kind, as in the answer layout.
    const int kind = a[3];
    if (kind == 4 || kind == 5) {
        // Items of kinds 4 and 5 are taken as 7 bytes each, with the single at item offset + 3;
        // rows are filled only for items that lie wholly in the answer.
        const QList<int> items = answerItems(a, [](int) { return 7; });
        const int first = kind == 4 ? 0 : 6, count = kind == 4 ? 6 : 2;
        for (int k = 0; k < std::min<int>(count, items.size()); ++k)
            rows[size_t(first + k)] = checkedSingle(a, items[k] + 3);
        return true;
    }
    if (kind == 2 || kind == 12) {
        quint8 mask = 0;
        // Items are 4 bytes; bit k is set when byte 3 of item k is 1. There are at most 8 items,
        // so the mask fits a quint8: items 1 and 3 set give "$0A".
        const QList<int> items = answerItems(a, [](int) { return 4; });
        for (int k = 0; k < items.size(); ++k)
            if (a[size_t(items[k] + 3)] == 1)
                mask |= quint8(1u << k);
        rows[kind == 2 ? 8 : 9] = QStringLiteral("$%1").arg(mask, 2, 16, QLatin1Char('0')).toUpper();
        return true;
    }
    // Any other kind leaves rows untouched.
    return false;
}

std::optional<quint8> SlaveLine::slave(const QString &text)
{
    const Typed t = typedInteger(text, 1, 127, QStringLiteral("Адрес ведомого"));
    if (!t.value) {
        m_op.inform(t.message);
        return std::nullopt;
    }
    return quint8(*t.value);
}

SlaveLine::Tick SlaveLine::tick(const QString &slaveText)
{
    // After stop(), the next tick reports Stopped without touching the line.
    if (!CircleRun)
        return Tick::Stopped;
    const ServiceAccess::State state = m_access.state();
    if (state == ServiceAccess::State::NoLine || m_access.mark() != m_mark) {
        // The link closed or another device was marked: the loop ends.
        CircleRun = false;
        return Tick::Stopped;
    }
    // Nothing changes on a busy tick, so the same step (send or ask) is tried on the next one.
    if (state == ServiceAccess::State::Busy)
        return Tick::Skipped;
    // The box is read again on every tick, so an edited address is used from the next request on.
    const auto address = slave(slaveText);
    if (!address) {
        CircleRun = false; // a box without a number stops the loop
        return Tick::Stopped;
    }
    const ServiceAccess::Session session = m_access.open();
    if (!session) {
        // Over the driver: the driver did not answer (the monitor says why).
        CircleRun = false;
        return Tick::Stopped;
    }
    ArdaxCommands &c = *session;
    // DoAskSlave set means a request is outstanding, so this tick asks its status instead of
    // sending.
    if (DoAskSlave) {
        const auto status = c.TransitStatus();
        if (!status) {
            DoAskSlave = false; // the same request goes again
        } else if (*status == 0x55) {
            if (c.TransitFetch())
                showAnswer(c.ArrKod(), rows);
            // KindAsk advances even when the fetch fails, so that request is not repeated: 3 wraps
            // to 0.
            KindAsk = (KindAsk + 1) % 4;
            DoAskSlave = false;
        }
        // Grey on every ask tick; Lime is set only when request 3 (D Out) is sent.
        lamp = Lamp::Grey;
        return Tick::Asked;
    }
    if (KindAsk == 3)
        lamp = Lamp::Lime;
    // A refused send leaves DoAskSlave false, so the same request goes again on the next tick.
    DoAskSlave = c.TransitSend(request(*address, KindAsk));
    return Tick::Sent;
}


std::optional<quint32> SlaveLine::address(const QString &text, int count)
{
    // First the value range (24 bits), then whether `count` bytes from it fit the transit window.
    const Typed t = typedInteger(text, 0, 0xFFFFFF, QStringLiteral("Адрес"));
    if (!t.value) {
        m_op.inform(t.message);
        return std::nullopt;
    }
    if (const QString problem = transitAddressProblem(quint32(*t.value), count); !problem.isEmpty()) {
        m_op.inform(problem);
        return std::nullopt;
    }
    return quint32(*t.value);
}

// The count must be 1..kMaxCount (32); text that is no integer gets the conversion error instead
// of the range message.
std::optional<int> SlaveLine::count(const QString &text)
{
    const auto n = parseInt(text.trimmed());
    if (!n)
        m_op.inform(conversionError(text));
    else if (*n < 1 || *n > kMaxCount)
        m_op.inform(kCountRange);
    else
        return n;
    return std::nullopt;
}

std::optional<std::pair<quint8, quint32>> SlaveLine::target(const QString &slaveText, const QString &addressText, int count)
{
    const auto s = slave(slaveText);
    // The address is checked only when the slave passed, so at most one message is shown.
    const auto a = s ? address(addressText, count) : std::nullopt;
    if (!a)
        return std::nullopt;
    return std::pair{*s, *a};
}

std::optional<QByteArray> SlaveLine::read(quint8 slave, quint32 address, int count)
{
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return std::nullopt;
    QString why;
    const auto data = c->ReadSlaveMemory(slave, address, quint8(count), &why);
    if (!data)
        m_op.inform(why.isEmpty() ? kNoAnswer : kNoAnswer + QStringLiteral(" (") + why + QLatin1Char(')'));
    return data;
}

bool SlaveLine::write(quint8 slave, quint32 address, const QByteArray &data)
{
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return false;
    QString why;
    if (!c->WriteSlaveMemory(slave, address, data, &why)) {
        m_op.inform(why.isEmpty() ? kNoAnswer : kNoAnswer + QStringLiteral(" (") + why + QLatin1Char(')'));
        return false;
    }
    m_op.inform(kSent);
    return true;
}

std::optional<QList<SlaveLine::Cell>> SlaveLine::readBytes(const QString &slaveText, const QString &fromText, const QString &countText)
{
    // The slave is checked before the count, so a bad slave is the one reported; target checks it
    // again, and then it passes.
    if (!slave(slaveText))
        return std::nullopt;
    const auto n = count(countText);
    const auto t = n ? target(slaveText, fromText, *n) : std::nullopt;
    const auto data = t ? read(t->first, t->second, *n) : std::nullopt;
    if (!data)
        return std::nullopt;
    QList<Cell> cells;
    for (int i = 0; i < data->size(); ++i)
        cells << Cell{QStringLiteral("%1").arg(t->second + quint32(i), 3, 10, QLatin1Char('0')), QString::number(quint8(data->at(i)))};
    return cells;
}

bool SlaveLine::writeBytes(const QString &slaveText, const QString &fromText, const QString &countText, const QStringList &values)
{
    if (!slave(slaveText))
        return false;
    const auto n = count(countText);
    const auto t = n ? target(slaveText, fromText, *n) : std::nullopt;
    if (!t)
        return false;
    // Every value is checked before a byte is sent; a value no byte holds is
    // refused rather than cut to its low byte.
    QByteArray data;
    for (int i = 0; i < *n; ++i) {
        // QStringList::value gives an empty string past the list's end, so a missing value is
        // refused with the conversion error.
        const Typed byte = typedInteger(values.value(i), -128, 255, QStringLiteral("Байт %1").arg(t->second + quint32(i)));
        if (!byte.value) {
            m_op.inform(byte.message);
            return false;
        }
        // Negative values keep their low byte: -1 is sent as 0xFF.
        data.append(char(quint8(*byte.value & 0xFF)));
    }
    return write(t->first, t->second, data);
}

std::optional<QString> SlaveLine::readSingle(const QString &slaveText, const QString &addressText)
{
    const auto t = target(slaveText, addressText, 4);
    const auto data = t ? read(t->first, t->second, 4) : std::nullopt;
    if (!data)
        return std::nullopt;
    return floatToStrF(BytesToSingle(true, reinterpret_cast<const quint8 *>(data->constData())), 2);
}

bool SlaveLine::writeSingle(const QString &slaveText, const QString &addressText, const QString &valueText)
{
    const auto t = target(slaveText, addressText, 4);
    if (!t)
        return false;
    const auto v = strToFloat(valueText);
    // Values beyond float's range are refused, so the narrowing below cannot overflow.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) {
        m_op.inform(QStringLiteral("'%1' - недопустимое вещественное значение").arg(valueText));
        return false;
    }
    const float f = float(*v);
    QByteArray data(4, '\0');
    std::memcpy(data.data(), &f, 4); // low byte first, as the device keeps it
    return write(t->first, t->second, data);
}

std::optional<QString> SlaveLine::readWord(const QString &slaveText, const QString &addressText)
{
    const auto t = target(slaveText, addressText, 2);
    const auto data = t ? read(t->first, t->second, 2) : std::nullopt;
    if (!data)
        return std::nullopt;
    // Low byte first: the bytes 0x34 and 0x12 give 4660.
    return QString::number(quint8(data->at(0)) | (quint8(data->at(1)) << 8));
}

bool SlaveLine::writeWord(const QString &slaveText, const QString &addressText, const QString &valueText)
{
    const auto w = target(slaveText, addressText, 2);
    if (!w)
        return false;
    const Typed t = typedInteger(valueText, 0, 65535, QStringLiteral("Целое число"));
    if (!t.value) {
        m_op.inform(t.message);
        return false;
    }
    QByteArray data;
    data.append(char(*t.value & 0xFF));
    data.append(char(*t.value >> 8));
    return write(w->first, w->second, data);
}

} // namespace kelvo::slavetools
