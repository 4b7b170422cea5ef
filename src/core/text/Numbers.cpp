/*
 * Formats and parses numbers, booleans, versions and date-times in the program's fixed notation.
 * That notation uses a decimal comma and fixed date and time patterns, and does not follow the
 * system locale. The integer and boolean parsers are strict and return an empty optional rather
 * than a partial result. The float writers all go through withComma(), and strToFloat() reverses
 * that notation.
 */
#include "Numbers.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kelvo {

std::optional<int> parseInt(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool neg = false;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        neg = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    // The digits accumulate in 64 bits, so the bound check below runs before any 32-bit overflow
    // can occur.
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        // INT32_MAX + 1 is allowed so that "-2147483648" survives until the sign is applied.
        // "2147483648" without a sign is then rejected by the range check.
        if (v > qint64(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (neg)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return int(v);
}

std::optional<bool> parseBool(const QString &text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // After the words, any integer text counts, so "-1" and "7" give true and "0" gives false.
    if (const auto i = parseInt(text))
        return *i != 0;
    return std::nullopt;
}

namespace {

QString withComma(QString s)
{
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

QString floatToStr(double v)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 is written as "0,3". Large values
    // may come out in exponent form, such as "1e+20".
    return withComma(QString::number(v, 'g', 15));
}

QString singleToStr(float v)
{
    char buf[64];
    // std::to_chars without a precision gives the shortest text that reads back as the same float.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return withComma(QString::fromLatin1(buf, r.ptr - buf));
}

QString floatToStrF(double v, int decimals)
{
    return withComma(QString::number(v, 'f', decimals));
}

std::optional<double> strToFloat(const QString &text)
{
    const QString t = text.trimmed();
    // Text with a period is refused, so only the comma notation is accepted.
    if (t.isEmpty() || t.contains(QLatin1Char('.')))
        return std::nullopt;
    bool ok = false;
    // The comma is changed to a period for the C locale, so "1,5e3" parses as 1500. Results that
    // are not finite are rejected.
    const double v = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString versionText(unsigned version)
{
    // The version is divided by 100 and shown with two decimals, so 201 gives "2,01".
    return floatToStrF(version / 100.0, 2);
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString timeText(const QTime &t)
{
    return t.toString(QStringLiteral("hh:mm:ss"));
}

QString dateTimeText(const QDateTime &dt)
{
    return dateText(dt.date()) + QLatin1Char(' ') + timeText(dt.time());
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QDateTime dt = QDateTime::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace kelvo
