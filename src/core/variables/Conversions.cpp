/*
 * Converts between typed text and the raw little-endian bytes of device variables, chosen by the
 * format name. StringToBytes checks the text against the format's range before encoding;
 * BytesToString reads integer formats through unsignedValue and answers kUnknownValue for any byte
 * count or content the format cannot show.
 */
#include "Conversions.h"

#include "Identifiers.h"
#include "text/Cp1251.h"
#include "text/Numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kelvo::vars {
namespace {

// A decimal integer with an optional sign, no blanks, within 64 bits.
std::optional<qint64> parseInteger(const QString &text)
{
    // Twenty characters is the longest form of a signed 64-bit decimal with its sign; toLongLong
    // still reports overflow for a run of twenty digits.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    qsizetype i = text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+') ? 1 : 0;
    if (i >= text.size())
        return std::nullopt;
    // The sign alone, as in "-", is refused by the size check above; here anything other than a
    // digit after the sign is refused.
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

RawValue littleEndian(quint64 v, int width)
{
    RawValue r(width, '\0');
    // Byte i holds bits 8i to 8i+7: 0x1234 in width 2 gives 0x34 then 0x12.
    for (int i = 0; i < width; ++i)
        r[i] = char((v >> (8 * i)) & 0xFF);
    return r;
}

} // namespace

bool StringToBytes(const QString &value, const QString &format, const QString &types, const QString &image,
                   const TSpaceVar *type, RawValue &data)
{
    data.clear();
    if (!image.isEmpty()) {
        if (!type)
            return false;
        data = type->ValueFromImage(image, value);
        return !data.isEmpty() && data != "???";
    }
    if (format == QLatin1String("float")) {
        const auto v = strToFloat(value);
        // A magnitude beyond the largest finite float is refused rather than cast to infinity.
        if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
            return false;
        const float f = float(*v);
        data = RawValue(4, '\0');
        std::memcpy(data.data(), &f, 4);
        return true;
    }
    if (format == QLatin1String("bool")) {
        const auto v = parseInteger(value);
        // A bool takes any integer that fits one byte, not only 0 or 1.
        if (!v || *v < 0 || *v > 255)
            return false;
        data = RawValue(1, char(*v));
        return true;
    }
    if (format == QLatin1String("unsigned") || format == QLatin1String("signed")) {
        if (!isMemoryType(types))
            return false;
        // isMemoryType above limits the width to 4, 2 or 1, so the shifts below never see width 0.
        const int width = typeWidth(types);
        const auto v = parseInteger(value);
        const qint64 low = -(qint64(1) << (8 * width - 1));
        // The range covers both readings of the width: width 2 accepts -32768 to 65535, and -1 is
        // stored as FF FF.
        const qint64 high = (qint64(1) << (8 * width)) - 1;
        if (!v || *v < low || *v > high)
            return false;
        data = littleEndian(quint64(*v), width);
        return true;
    }
    if (format == QLatin1String("string"))
        data = cp1251::encode(value);
    return false;
}

std::optional<quint32> unsignedValue(const RawValue &value)
{
    switch (value.size()) {
    case 1:
        return quint8(value[0]);
    case 2:
        return quint32(quint8(value[0]) | (quint8(value[1]) << 8));
    case 4:
        return quint32(quint8(value[0])) | (quint32(quint8(value[1])) << 8) | (quint32(quint8(value[2])) << 16)
               | (quint32(quint8(value[3])) << 24);
    default:
        return std::nullopt;
    }
}

QString BytesToString(const RawValue &value, const QString &format, Side side)
{
    const qsizetype n = value.size();
    if (n == 0 || format.isEmpty())
        return kUnknownValue;
    if (format == QLatin1String("string"))
        return cp1251::decode(value);
    const std::optional<quint32> u = unsignedValue(value);
    if (format == QLatin1String("unsigned"))
        return u ? QString::number(*u) : kUnknownValue;
    if (format == QLatin1String("signed")) {
        if (!u)
            return kUnknownValue;
        // The width picks the sign extension: one byte 0xFF shows -1, and two bytes FF FF also
        // show -1.
        const qint64 s = n == 1 ? qint8(*u) : n == 2 ? qint16(*u) : qint32(*u);
        return QString::number(s);
    }
    if (format == QLatin1String("float")) {
        if (n != 4)
            return kUnknownValue;
        float f;
        std::memcpy(&f, value.constData(), 4);
        return std::isfinite(f) ? singleToStr(f) : kUnknownValue;
    }
    if (format == QLatin1String("bool")) {
        if (side == Side::Configuration)
            return n == 1 && quint8(value[0]) <= 1 ? QString::number(quint8(value[0])) : kUnknownValue;
        if (n > 2)
            return kUnknownValue;
        // Here the size is 1 or 2, so unsignedValue has answered; any non-zero value shows "1".
        return *u != 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    return kUnknownValue;
}

} // namespace kelvo::vars
