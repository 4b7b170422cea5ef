/*
 * Checks variable names and identifiers such as "VD0.346", and maps the type letters to byte
 * widths and kinds. CheckVarIdent splits the text into IdentParts, which hold the split even when
 * the answer is false, checks that both numbers are digits, and then applies the range limit for
 * the kind of type.
 */
#include "Identifiers.h"

namespace kelvo::vars {
namespace {

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isLatin(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// A digit string as a number, capped so that long runs of digits cannot overflow.
qint64 bounded(const QString &digits)
{
    qint64 v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - '0');
        if (v > 1'000'000)
            return v;
    }
    return v;
}

} // namespace

bool CheckVarName(const QString &name)
{
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || isLatin(c) || u == '_' || (u >= 0x0410 && u <= 0x044F) || u == 0x0401
                        || u == 0x0451;
        if (!ok)
            return false;
    }
    return true;
}

int typeWidth(const QString &t)
{
    if (t == QLatin1String("VD") || t == QLatin1String("AIn") || t == QLatin1String("AOut"))
        return 4;
    if (t == QLatin1String("VW"))
        return 2;
    if (t == QLatin1String("VB") || t == QLatin1String("DIn") || t == QLatin1String("DOut"))
        return 1;
    return 0;
}

bool isPointType(const QString &t)
{
    return t == QLatin1String("DIn") || t == QLatin1String("DOut") || t == QLatin1String("AIn") || t == QLatin1String("AOut");
}

bool isMemoryType(const QString &t)
{
    return t == QLatin1String("VD") || t == QLatin1String("VW") || t == QLatin1String("VB");
}

bool CheckVarIdent(const QString &identIn, const QStringList &typeIDs, IdentParts &parts)
{
    const QString first = typeIDs.value(0);
    // An empty identifier is read as the first type at device 255, address 0.
    const QString ident = identIn.isEmpty() ? first + QStringLiteral("255.0") : identIn;
    parts = IdentParts{};
    const qsizetype dot = ident.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        parts.Types = first;
        return false;
    }
    parts.AdrVarInPrb = ident.mid(dot + 1);
    qsizetype i = 0;
    // Everything before the first ASCII digit is the type: Latin letters are collected and other
    // characters dropped, so "VW12.40" gives "VW", "12" and "40", and "V-D3.1" gives type "VD".
    for (; i < dot; ++i) {
        const QChar c = ident[i];
        if (c.isDigit() && c.unicode() < 128)
            break;
        if (isLatin(c))
            parts.Types += c;
    }
    // With no digits before the dot the device is 255: "VD.5" gives device "255".
    parts.AdrPrib = i < dot ? ident.mid(i, dot - i) : QStringLiteral("255");
    bool valid = true;
    if (!typeIDs.contains(parts.Types)) {
        parts.Types = first;
        valid = false;
    }
    // Both returns give false; the digit check comes first only so that parts still hold the
    // split, with an unknown type replaced by the first known one.
    if (!allDigits(parts.AdrPrib) || !allDigits(parts.AdrVarInPrb))
        return false;
    if (!valid)
        return false;
    const qint64 device = bounded(parts.AdrPrib);
    const qint64 address = bounded(parts.AdrVarInPrb);
    if (device > 255)
        return false;
    if (isPointType(parts.Types))
        return address <= 255;
    const int width = std::max(1, typeWidth(parts.Types));
    // The width keeps the whole variable inside the bank: a VD at 65532 ends at 65535 and passes,
    // while one at 65533 fails.
    if (address + width > 65536)
        return false;
    // The transit frame carries twelve bits of a slave's memory address.
    if (device >= 1 && device <= 127 && isMemoryType(parts.Types) && address >= 4096)
        return false;
    return true;
}

} // namespace kelvo::vars
