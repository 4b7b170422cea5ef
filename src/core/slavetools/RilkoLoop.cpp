/*
 * Runs service exchanges with a device chosen by a Rilko address through ServiceAccess sessions.
 * It reads loop-address types in batches of eight, repeats a single-address parameter read in
 * tick, queries command status and writes a counter. The reads and the counter write share one
 * order: TransitSend a request, wait on the context clock, TransitStatus (which must equal 0x55),
 * then TransitFetch and decode ArrKod. Operator receives the messages, and progressShown and
 * roundShown are optional callbacks. CircleRun, m_ended and m_mark link start, tick and stop.
 */
#include "RilkoLoop.h"

#include "Operator.h"
#include "TransitAnswer.h"
#include "config/VarConf.h"
#include "link/Clock.h"
#include "service/ServiceAccess.h"
#include "text/Numbers.h"

#include <algorithm>

namespace kelvo::slavetools {

using namespace rilkotexts;
using service::ServiceAccess;

RilkoLoop::RilkoLoop(ServiceAccess &access, Operator &op) : m_access(access), m_op(op)
{
    // -1 marks an address whose type has not been read; readTypes resets to it.
    types.fill(-1);
}


std::optional<quint8> RilkoLoop::rilkoAddress(const QString &text)
{
    // Accepts 1 to 127; on failure the typed-integer message goes to the operator and nullopt is
    // returned.
    const Typed t = typedInteger(text, 1, 127, QStringLiteral("Адрес Рилко"));
    if (!t.value) {
        m_op.inform(t.message);
        return std::nullopt;
    }
    return quint8(*t.value);
}

void RilkoLoop::showProgress(const QString &text)
{
    progressText = text;
    // progressText is kept even when no callback is set.
    if (progressShown)
        progressShown(text);
}

QList<int> RilkoLoop::answerTypes(const ArdaxCommands::ArrKodBuffer &a)
{
    QList<int> out;
    // For an item at pos, the lambda gives 3 when its second byte is 254 or more and 4 otherwise,
    // or 0 when that byte lies past the buffer.
    const QList<int> items = answerItems(a, [&a](int pos) {
        if (pos + 1 >= ArdaxCommands::kArrKodSize)
            return 0;
        return a[size_t(pos + 1)] >= 254 ? 3 : 4;
    });
    for (int pos : items)
        out << (a[size_t(pos + 1)] >= 254 ? 0 : a[size_t(pos + 3)]);
    return out;
}

bool RilkoLoop::readTypes(const QString &rilkoText)
{
    const auto rilko = rilkoAddress(rilkoText);
    if (!rilko)
        return false;
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return false;
    // Clearing first means a failure midway leaves only completed rounds filled and typesRead
    // false.
    typesRead = false;
    types.fill(-1);
    Clock &clock = m_access.context().clock();
    // kLoopAddresses / 8 rounds of eight consecutive addresses starting at 1, 9, 17 and so on,
    // each preceded by a wait of 100.
    for (int round = 0; round < kLoopAddresses / 8; ++round) {
        const int first = 8 * round + 1;
        showProgress(QStringLiteral("Читаются типы ШС %1...").arg(first));
        clock.wait(100);
        QByteArray numbers;
        for (int n = first; n < first + 8; ++n)
            numbers.append(char(n));
        if (!c->TransitSend(ArdaxCommands::innerReadVariables(*rilko, 1, 0, numbers))) {
            m_op.inform(QStringLiteral("нет Ok 1"));
            return false;
        }
        clock.wait(600);
        const auto status = c->TransitStatus();
        if (!status) {
            m_op.inform(QStringLiteral("нет Ok 2"));
            return false;
        }
        if (*status != 0x55) {
            m_op.inform(QStringLiteral("Данные ещё не готовы"));
            return false;
        }
        if (!c->TransitFetch()) {
            m_op.inform(QStringLiteral("нет Ok 3"));
            return false;
        }
        // Item k of a round belongs to the round's k-th address: a short
        // answer leaves the later rounds where they are.
        const QList<int> got = answerTypes(c->ArrKod());
        // Example: with first = 9, an answer of five items fills addresses 9 to 13 and leaves 14
        // to 16 at -1; the bound also stops writes past kLoopAddresses.
        const int count = std::min(int(got.size()), kLoopAddresses + 1 - first);
        for (int k = 0; k < count; ++k)
            types[size_t(first + k)] = got[k];
        if (roundShown)
            roundShown(first, count);
    }
    showProgress(kTypesRead);
    typesRead = true;
    return true;
}

bool RilkoLoop::start()
{
    // Only NoLine refuses; a Busy line still starts, and tick then skips.
    if (const ServiceAccess::State s = m_access.state(); s == ServiceAccess::State::NoLine) {
        m_op.inform(ServiceAccess::refusal(s));
        return false;
    }
    CircleRun = true;
    m_ended = false;
    // The mark is recorded so that tick ends the loop once the marked device changes.
    m_mark = m_access.mark();
    return true;
}

void RilkoLoop::stop()
{
    CircleRun = false;
    // After stop, tick returns Ended through CircleRun alone.
    m_ended = false;
}

QString RilkoLoop::parameterText(const ArdaxCommands::ArrKodBuffer &a)
{
    // The type is at a[5] and the value bytes start at index 7. Example: type 1 with bytes 10 27
    // 00 gives "10000", and type 6 or 7 with 80 01 gives 384/256, shown as "1.50". Too few bytes
    // or an unknown type gives "error".
    const quint8 *v = a.data() + 7;
    switch (a[5]) {
    case 1:
        if (answerBytesAt(a, 7, 3) < 3)
            break;
        return QString::number(v[0] | (v[1] << 8) | (v[2] << 16));
    case 3:
        if (answerBytesAt(a, 7, 4) < 4)
            break;
        return floatToStrF(BytesToSingle(true, v), 2);
    case 6:
    case 7:
        if (answerBytesAt(a, 7, 2) < 2)
            break;
        return floatToStrF((v[0] | (v[1] << 8)) / 256.0, 2);
    default:
        break;
    }
    return QStringLiteral("error");
}

RilkoLoop::Tick RilkoLoop::tick(const QString &rilkoText, const QString &loopAddressText, int family)
{
    if (!CircleRun || m_ended)
        return Tick::Ended;
    // The lamp flips on every tick past the run check, including ticks that skip or end.
    lampOn = !lampOn;
    const ServiceAccess::State state = m_access.state();
    if (state == ServiceAccess::State::NoLine || m_access.mark() != m_mark) {
        m_ended = true;
        return Tick::Ended;
    }
    // Busy does not end the loop, so the next tick tries again.
    if (state == ServiceAccess::State::Busy)
        return Tick::Skipped;
    const auto rilko = rilkoAddress(rilkoText);
    // The loop address is parsed only after a valid Rilko address, so one bad field gives one
    // message; rilkoAddress reports its own.
    const Typed loop = rilko ? typedInteger(loopAddressText, 1, kLoopAddresses, QStringLiteral("Адрес ШС")) : Typed{};
    if (rilko && !loop.value)
        m_op.inform(loop.message);
    if (!rilko || !loop.value) {
        m_ended = true;
        return Tick::Ended;
    }
    const ServiceAccess::Session session = m_access.open();
    if (!session) {
        m_ended = true; // over the driver: the driver did not answer
        return Tick::Ended;
    }
    ArdaxCommands &c = *session;
    const QByteArray numbers(1, char(*loop.value));
    // Any failure ends the loop without a word, as the device may simply be busy.
    bool ok = c.TransitSend(ArdaxCommands::innerReadVariables(*rilko, kindOfFamily(family), 0, numbers));
    // The wait runs only after a successful send.
    if (ok)
        m_access.context().clock().wait(600);
    std::optional<quint8> status;
    if (ok)
        status = c.TransitStatus();
    // Fetch runs only when the status is 0x55, because of the short-circuit.
    ok = ok && status && *status == 0x55 && c.TransitFetch();
    if (!ok) {
        m_ended = true;
        return Tick::Ended;
    }
    parameter = parameterText(c.ArrKod());
    return Tick::Shown;
}

// Status values 0, 1, 64 and 128 have their own text; any other value gives the fallback text.
QString RilkoLoop::stateText(quint8 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Нет !");
    case 1:
        return QStringLiteral("Да !!");
    case 64:
        return QStringLiteral("Не выполнено !");
    case 128:
        return QStringLiteral("Там-аут...");
    default:
        return QStringLiteral("Что-то не то");
    }
}

std::optional<QString> RilkoLoop::commandState()
{
    // Only reads the status, with no request sent or wait first.
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return std::nullopt;
    const auto status = c->TransitStatus();
    if (!status)
        return std::nullopt;
    const QString text = stateText(*status);
    m_op.inform(text);
    return text;
}

QByteArray RilkoLoop::counterRequest(quint8 rilko, quint8 counter, quint32 value)
{
    QByteArray r;
    // Layout: Rilko address, 0x59, 7, counter, 1, 6, four value bytes low first, then two zeros,
    // 12 bytes in all. Example: value 0x01020304 adds 04 03 02 01.
    for (int b : {int(rilko), 0x59, 7, int(counter), 1, 6})
        r.append(char(b));
    for (int i = 0; i < 4; ++i)
        r.append(char((value >> (8 * i)) & 0xFF));
    r.append(char(0));
    r.append(char(0));
    return r;
}

bool RilkoLoop::setCounter(const QString &rilkoText, const QString &counterText, const QString &valueText)
{
    // Blank counter or value fields return false with no message.
    if (counterText.trimmed().isEmpty() || valueText.trimmed().isEmpty())
        return false;
    const auto rilko = rilkoAddress(rilkoText);
    if (!rilko)
        return false;
    const Typed counter = typedInteger(counterText, 1, kLoopAddresses, QStringLiteral("Адрес Пелта"));
    if (!counter.value) {
        m_op.inform(counter.message);
        return false;
    }
    bool ok = false;
    // Trimmed decimal text only; "4294967296" or "-1" fails the conversion.
    const quint32 value = valueText.trimmed().toUInt(&ok, 10);
    if (!ok) {
        m_op.inform(QStringLiteral("'%1' - недопустимое значение счетчика: целое от 0 до 4294967295").arg(valueText));
        return false;
    }
    const ServiceAccess::Session c = m_access.ready(m_op);
    if (!c)
        return false;
    if (!c->TransitSend(counterRequest(*rilko, quint8(*counter.value), value))) {
        m_op.inform(QStringLiteral("Error read (10)"));
        return false;
    }
    // This wait is 300, shorter than the 600 of the reads.
    m_access.context().clock().wait(300);
    const auto status = c->TransitStatus();
    if (!status) {
        m_op.inform(QStringLiteral("Error read (11)"));
        return false;
    }
    if (*status != 0x55) {
        m_op.inform(QStringLiteral("Данные не получены..."));
        return false;
    }
    if (!c->TransitFetch()) {
        m_op.inform(QStringLiteral("Error read (11)"));
        return false;
    }
    const auto &a = c->ArrKod();
    // Success needs the answer to echo the Rilko address at byte 0, 7 at byte 3 and the counter at
    // byte 4.
    const bool done = a[0] == *rilko && a[3] == 7 && a[4] == *counter.value;
    m_op.inform(done ? kDone : kNotDone);
    return done;
}

} // namespace kelvo::slavetools
