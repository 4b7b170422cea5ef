/*
 * Runs one request and answer exchange over the link context's line and checks received frames. It
 * reports each request, answer and error to the monitor, with the milliseconds since the request
 * went out. ArdaxExchange sends ArdaxRequest, then reads a two-byte head and as many further bytes
 * as the length byte announces into ArdaxAnswer. CheckArdaxAnswer then verifies the address and
 * CRC and unmasks the body in place. ArdaxAnswerLength is both input and output: 0 means no answer
 * is expected, and after a full read it holds the received length.
 */
#include "ArdaxLink.h"

#include "ArdaxCrc.h"
#include "link/Clock.h"
#include "link/Line.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"

namespace kelvo {

qint64 ArdaxLink::elapsed() const
{
    return m_ctx.clock().nowMs() - ArdaxStartTick;
}

void ArdaxLink::dumpRequest()
{
    Monitor &m = m_ctx.monitor();
    m.MonitorLine(QStringLiteral("Запрос:"));
    m.MonitorLine(QStringLiteral("<ТО = %1>").arg(ArdaxRequest[3]));
    m.hexLine(QByteArray(reinterpret_cast<const char *>(ArdaxRequest.data()), ArdaxRequestLength));
    m.MonitorLine(QStringLiteral("Ответ:"));
}

void ArdaxLink::dumpAnswer(int length, bool withTime)
{
    m_ctx.monitor().hexLine(QByteArray(reinterpret_cast<const char *>(ArdaxAnswer.data()), length));
    const qint64 ms = elapsed();
    if (withTime && ms != 0)
        m_ctx.monitor().MonitorLine(QStringLiteral("Время: %1").arg(ms));
}

bool ArdaxLink::fail(const QString &text)
{
    // Each failure adds the elapsed time to its text and raises FrameErrorCount.
    m_ctx.monitor().errorLine(text + QString::number(elapsed()));
    ++m_ctx.monitor().FrameErrorCount;
    return false;
}

bool ArdaxLink::ArdaxExchange()
{
    m_ctx.pause();
    if (!m_ctx.exchangeOn())
        return false;
    Line *line = m_ctx.line();
    if (!line || !line->isOpen()) {
        // No line to talk to (the configurator link kind, or a closed port).
        ArdaxStartTick = m_ctx.clock().nowMs();
        return fail(QStringLiteral("<!!!>Ответа нет. "));
    }
    // Both directions are emptied before sending, so bytes left from an earlier exchange are not
    // taken for this answer.
    line->purgeReceive();
    line->purgeTransmit();
    // With no request, nothing is sent and the start tick is not reset, so the exchange only
    // reads.
    if (ArdaxRequestLength > 0) {
        ArdaxStartTick = m_ctx.clock().nowMs();
        line->write(QByteArray(reinterpret_cast<const char *>(ArdaxRequest.data()), ArdaxRequestLength));
        dumpRequest();
    }
    if (ArdaxAnswerLength == 0) {
        m_ctx.monitor().MonitorLine(QStringLiteral("Ответа не ожидается."));
        return true;
    }
    // No second purge here: a device (or simulator) quick enough to answer
    // before we get to read would see its answer thrown away.
    const QByteArray head = line->read(2).data;
    std::copy(head.begin(), head.end(), ArdaxAnswer.begin());
    // No bytes at all means no answer. A single byte is a broken answer and is dumped first.
    if (head.size() < 2) {
        if (head.isEmpty())
            return fail(QStringLiteral("<!!!>Ответа нет. "));
        dumpAnswer(int(head.size()), false);
        return fail(QStringLiteral("<!!!>Ответ не верен. "));
    }
    // A length byte of 0 or 1 cannot frame an answer code and a check byte.
    if (ArdaxAnswer[1] < 2) {
        dumpAnswer(2, false);
        return fail(QStringLiteral("<!!!>Ответ не верен. "));
    }
    // Example: a length byte of 5 means 4 more bytes, giving a 6-byte answer of address, length,
    // code, two data bytes and check byte.
    const int rest = ArdaxAnswer[1] - 1; // at most 254: the frame always fits
    const QByteArray tail = line->read(rest).data;
    std::copy(tail.begin(), tail.end(), ArdaxAnswer.begin() + 2);
    if (tail.size() != rest) {
        dumpAnswer(2 + int(tail.size()), false);
        return fail(QStringLiteral("<!!!>Ответ не верен. "));
    }
    ArdaxAnswerLength = rest + 2;
    dumpAnswer(ArdaxAnswerLength, true);
    return true;
}

bool ArdaxLink::CheckArdaxAnswer(quint8 address)
{
    Monitor &m = m_ctx.monitor();
    // The top address bit is the mask flag, not part of the address.
    const quint8 from = ArdaxAnswer[0] & 0x7F;
    if (from != (address & 0x7F)) {
        m.errorLine(QStringLiteral("<!!!>Адрес %1 не мой. %2").arg(from).arg(elapsed()));
        ++m.AddressErrorCount;
        return false;
    }
    const quint8 mask = (ArdaxAnswer[0] & 0x80) ? quint8(ArdaxLinkKey ^ ArdaxMaskByte) : quint8(0);
    const int l = ArdaxAnswerLength;
    // The CRC is checked over the bytes as received, before unmasking. Frames under 3 bytes are
    // rejected as CRC errors.
    if (l < 3 || ArdaxCrc8(ArdaxAnswer.data(), l - 1) != ArdaxAnswer[size_t(l - 1)]) {
        m.errorLine(QStringLiteral("<!!!>CRC ошибочна. %1").arg(elapsed()));
        ++m.CrcErrorCount;
        return false;
    }
    // Only bytes 2 up to the one before the check byte are unmasked. The address, length and check
    // bytes stay as received.
    if (l >= 4)
        for (int i = 2; i <= l - 2; ++i)
            ArdaxAnswer[size_t(i)] ^= mask;
    return true;
}

} // namespace kelvo
