/*
 * Formats floating values the way the configuration pages show them: decimal comma, "NAN"/"INF"
 * literals, and exponent form once the integer part needs more digits than the precision.
 * fixedText rounds to significant digits first and to decimals second. fixedSingle accepts that
 * text only if strToFloat reads it back to the identical bits; otherwise it uses singleToStr. The
 * tenths helpers convert between a byte of tenths and a single.
 */
#include "PageNumbers.h"

#include "text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo::cfgpages {
namespace {

QString withComma(QString s)
{
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// "1.235e+04" -> "1,235E+4": the exponent as the program writes it.
QString exponentForm(QString s)
{
    // Traced: "1.235e+04" splits into "1.235" and "+04". The plus sign is dropped and the leading
    // zero stripped, giving "1,235E4". "-05" gives "E-5".
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return withComma(s);
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))) {
        sign = exponent.left(1);
        exponent.remove(0, 1);
    }
    // At least one exponent digit stays, so "e+00" becomes "E0".
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return withComma(mantissa) + QLatin1Char('E') + (sign == QLatin1String("-") ? sign : QString()) + exponent;
}

} // namespace

QString fixedText(double v, int precision, int decimals)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN") : v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Zero skips the exponent probe, which has no meaningful exponent for it. With decimals 2 it
    // gives "0,00".
    if (v == 0)
        return withComma(QString::number(v, 'f', decimals));
    // Rounded to the precision first; too many integer digits: exponent form.
    const QString rounded = QString::number(v, 'e', precision - 1);
    const int exponent = rounded.mid(rounded.indexOf(QLatin1Char('e')) + 1).toInt();
    if (exponent >= precision)
        return exponentForm(QString::number(v, 'e', precision - 1));
    // Example: 21.456 at precision 3 rounds to "2.15e+01", which is 21.5, and with decimals 2
    // shows as "21,50".
    return withComma(QString::number(rounded.toDouble(), 'f', decimals));
}

namespace {

bool sameSingle(float a, float b)
{
    // The comparison is bitwise, so 0.0 and -0.0 count as different and a NaN matches only the
    // same bit pattern.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

QString fixedSingle(float value, int precision, int decimals)
{
    const QString text = fixedText(value, precision, decimals);
    // The text is kept only if it parses and gives the same bits back; applying an unchanged page
    // then stores the value unchanged.
    if (const auto back = strToFloat(text); back && sameSingle(float(*back), value))
        return text;
    return singleToStr(value);
}

QString generalText(double value)
{
    // Uses 15 significant digits and then the exponent rewrite: 25.6 gives "25,6", and 1e20 gives
    // "1E20".
    return exponentForm(QString::number(value, 'g', 15));
}

float tenthsToSingle(quint8 stored)
{
    return float(stored) / 10.0f;
}

quint8 singleToTenths(float value)
{
    // The 1e-4 allowance absorbs float error. 21.7f times 10 is just under 217, and after the
    // allowance it floors to 217. Results outside the byte range are clamped to 0..255.
    const double tenths = std::floor(double(value) * 10.0 + 1e-4);
    return quint8(std::clamp(tenths, 0.0, 255.0));
}

} // namespace kelvo::cfgpages
