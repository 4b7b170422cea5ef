/*
 * Shared by the slave windows: bounded walks over the answer held in ArrKod, checks of typed
 * integers that return a value or a message, and the transit address window check.
 */
#include "TransitAnswer.h"

#include "text/Numbers.h"

namespace kelvo::slavetools {

int answerBytesAt(const ArdaxCommands::ArrKodBuffer &a, int offset, int count)
{
    // Clamped to the buffer, so a length byte larger than ArrKod never leads the walk past it.
    const int end = std::min<int>(a[1], ArdaxCommands::kArrKodSize);
    // With end 20, offset 18 and count 4 this gives 2; an offset at or past the end gives 0.
    return std::clamp(end - offset, 0, count);
}

QList<int> answerItems(const ArdaxCommands::ArrKodBuffer &a, const std::function<int(int offset)> &sizeAt)
{
    QList<int> out;
    const int end = std::min<int>(a[1], ArdaxCommands::kArrKodSize);
    // With 7-byte items and end 18 the offsets are 4 and 11; the next, 18, is not below the end.
    for (int pos = 4; out.size() < kMaxItemsPerAnswer && pos < end;) {
        const int size = sizeAt(pos);
        if (size <= 0 || pos + size > end)
            break;
        out << pos;
        pos += size;
    }
    return out;
}

QString conversionError(const QString &text)
{
    return QStringLiteral("'%1' - недопустимое целое значение").arg(text);
}

Typed typedInteger(const QString &text, int lo, int hi, const QString &what)
{
    const auto v = parseInt(text.trimmed());
    if (!v)
        return {std::nullopt, conversionError(text)};
    if (*v < lo || *v > hi)
        return {std::nullopt, QStringLiteral("%1: значение %2 вне диапазона %3...%4").arg(what).arg(*v).arg(lo).arg(hi)};
    return {v, {}};
}

QString transitAddressProblem(quint32 address, int count)
{
    // For example, 0x10FF0 with count 32 gives inBank 0xFF0, and 0xFF0 + 32 = 0x1010 is past
    // 0x1000, so it is refused.
    const quint32 inBank = address & 0xFFFF;
    if (address > 0xFFFFFF || inBank + quint32(count) > 0x1000)
        return QStringLiteral("Адрес %1 вне диапазона: через ведущий передаются адреса от 0 до 4095 от начала банка "
                              "(биты 12..15 адреса не передаются), %2 байт должны уместиться в них.")
            .arg(address)
            .arg(count);
    return {};
}

} // namespace kelvo::slavetools
