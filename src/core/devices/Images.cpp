// Conversions between a variable's raw device bytes and the text the engineer
// sees and types, by device type and conversion name.
#include "SpaceVar.h"

#include "text/Cp1251.h"
#include "text/Numbers.h"

#include <cmath>

namespace kelvo {
namespace {

// Placeholder text that ValueToImage returns when a conversion cannot produce a value, such as a
// missing word, an unlisted code or a non-finite number.
const QString kUnknown = QStringLiteral("???");

// The first two bytes as an unsigned 16-bit number, low byte first.
std::optional<quint16> word(const RawValue &raw)
{
    // Fewer than two bytes give no word. Any bytes after the first two are ignored.
    if (raw.size() < 2)
        return std::nullopt;
    // For example, bytes 0x34 0x12 give 0x1234.
    return quint16(quint8(raw[0]) | (quint8(raw[1]) << 8));
}

// Only the low 16 bits of v are kept. The result is always two bytes, low byte first, which is the
// layout word() reads back.
RawValue rawWord(quint32 v)
{
    RawValue r(2, '\0');
    r[0] = char(v & 0xFF);
    r[1] = char((v >> 8) & 0xFF);
    return r;
}

// A value typed in tenths (0..6553,5) as the device's word, nearest integer,
// ties to even; anything else is refused.
RawValue tenthsToRaw(const QString &text)
{
    // For example, "2.5" becomes 25. The upper bound 6553.5 maps to 65535, the largest word, so
    // the cast never overflows.
    const auto v = strToFloat(text);
    if (!v || *v < 0 || *v > 6553.5)
        return {};
    return rawWord(quint32(std::nearbyint(*v * 10)));
}

QString numberOrUnknown(double v)
{
    return std::isfinite(v) ? floatToStr(v) : kUnknown;
}

QString zelvarToImage(const RawValue &raw, const QString &image)
{
    // A notch word shows as tenths with one decimal, so a raw 7 shows seven tenths. Raw data that
    // is not exactly two bytes shows nothing.
    if (image == QLatin1String("Notch1") || image == QLatin1String("Notch2"))
        return raw.size() == 2 ? floatToStrF(*word(raw) / 10.0, 1) : QString();
    return cp1251::decode(raw);
}

} // namespace

QString TSpaceVar::ValueToImage(const RawValue &value, const QString &image, int params) const
{
    if (isZelvar())
        return zelvarToImage(value, image);
    // Device types that are not Dorvik or Ferrel, including the empty type built from an unknown
    // name, show every value as text.
    if (!isDorvik() && !isFerrel())
        return cp1251::decode(value);

    static const QStringList numeric = {
        QStringLiteral("BaudRate"),    QStringLiteral("ProtocolAndFormat"), QStringLiteral("T_PWM_DOut"),
        QStringLiteral("K_PWM_DOut"),  QStringLiteral("DOutDelay"),         QStringLiteral("AInSample"),
        QStringLiteral("MAC"),         QStringLiteral("Bit"),               QStringLiteral("Mark_Time_Sample"),
        QStringLiteral("RelayTime"),   QStringLiteral("IntToFloat"),        QStringLiteral("Image_HourMinToFloat"),
        QStringLiteral("AIn1_DP"),     QStringLiteral("AIn2_DP"),           QStringLiteral("AIn3_DP"),
        QStringLiteral("AIn4_DP")};
    const std::optional<quint16> w = word(value);
    if (!w)
        return numeric.contains(image) ? kUnknown : cp1251::decode(value);
    const quint16 v = *w;

    if (image == QLatin1String("Bit"))
        return params >= 0 && params < 16 && (v >> params) & 1 ? QStringLiteral("1") : QStringLiteral("0");

    if (isDorvik()) {
        if (image == QLatin1String("BaudRate"))
            return v < FBaudRate.size() ? FBaudRate[v] : kUnknown;
        if (image == QLatin1String("ProtocolAndFormat"))
            return v >= 1 && v <= FProtocolAndFormat.size() ? FProtocolAndFormat[v - 1] : kUnknown;
        if (image == QLatin1String("T_PWM_DOut"))
            return numberOrUnknown(v * 0.1);
        if (image == QLatin1String("K_PWM_DOut") || image == QLatin1String("DOutDelay") || image == QLatin1String("AInSample"))
            return numberOrUnknown(v / 10.0);
        if (image == QLatin1String("MAC"))
            return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
        if (image == QLatin1String("Mark_Time_Sample"))
            return QString::number(int(v) * 10);
        for (int n = 1; n <= 4; ++n) {
            if (image == QStringLiteral("AIn%1_DP").arg(n)) {
                // The word is read as signed and scaled by the input's decimal point. For example,
                // 0xFFF6 (-10) with decimal point 3 gives -0.01.
                const float shown = float(qint16(v) / std::pow(10.0, decimalPoint(n)));
                return std::isfinite(shown) ? singleToStr(shown) : kUnknown;
            }
        }
    } else {
        if (image == QLatin1String("BaudRate")) {
            // Ferrel speed codes are single bits. They match ValueFromImage's 1 << index over
            // Ferrel's FBaudRate list.
            switch (v) {
            case 1: return QStringLiteral("9600");
            case 2: return QStringLiteral("19200");
            case 4: return QStringLiteral("38400");
            case 8: return QStringLiteral("57600");
            default: return kUnknown;
            }
        }
        if (image == QLatin1String("RelayTime"))
            return QString::number(int(v * 0.125));
        if (image == QLatin1String("IntToFloat"))
            return singleToStr(float(v / 256.0));
        if (image == QLatin1String("Image_HourMinToFloat"))
            return singleToStr(float(quint8(value[1]) + quint8(value[0]) / 60.0));
    }
    return cp1251::decode(value);
}

RawValue TSpaceVar::ValueFromImage(const QString &image, const QString &imageValue) const
{
    if (isZelvar()) {
        if (image == QLatin1String("Notch1") || image == QLatin1String("Notch2")) {
            const auto v = strToFloat(imageValue);
            if (!v || *v < 0 || *v > 6553.5)
                return {};
            // Tenths are kept, further digits dropped; the small margin keeps a
            // typed 0,7 from becoming 6 tenths through binary rounding.
            return rawWord(quint32(std::trunc(*v * 10 + 1e-9)));
        }
        return cp1251::encode(imageValue);
    }
    if (isDorvik()) {
        if (image == QLatin1String("BaudRate")) {
            const qsizetype i = FBaudRate.indexOf(imageValue);
            // The device code is the list position, the inverse of ValueToImage's direct index.
            return i < 0 ? RawValue() : rawWord(quint32(i));
        }
        if (image == QLatin1String("ProtocolAndFormat")) {
            const qsizetype i = FProtocolAndFormat.indexOf(imageValue);
            // Position plus one, so that ValueToImage's v - 1 reads it back.
            return i < 0 ? RawValue() : rawWord(quint32(i + 1));
        }
        if (image == QLatin1String("T_PWM_DOut") || image == QLatin1String("K_PWM_DOut")
            || image == QLatin1String("DOutDelay") || image == QLatin1String("AInSample"))
            return tenthsToRaw(imageValue);
    } else if (isFerrel()) {
        if (image == QLatin1String("BaudRate")) {
            const qsizetype i = FBaudRate.indexOf(imageValue);
            // Only the first four speeds have a bit code. "38400", at position 2, is sent as 4.
            return i < 0 || i > 3 ? RawValue() : rawWord(1u << i);
        }
        if (image == QLatin1String("ProtocolAndFormat")) {
            const qsizetype i = FProtocolAndFormat.indexOf(imageValue);
            return i < 0 ? RawValue() : rawWord(quint32(i));
        }
        if (image == QLatin1String("RelayTime")) {
            const auto v = strToFloat(imageValue);
            if (!v)
                return {};
            // Seconds become whole eighths, truncated: "2.5" becomes 20. Values outside one word
            // are refused.
            const double eighths = std::trunc(*v / 0.125);
            return eighths < 0 || eighths > 65535 ? RawValue() : rawWord(quint32(eighths));
        }
    }
    // Conversions not handled above are stored as CP1251 text.
    return cp1251::encode(imageValue);
}

} // namespace kelvo
