#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kelvo {

// The program's fixed number and date texts, independent of the system locale:
// decimal comma, dates "dd.mm.yyyy", times "hh:nn:ss".

// A decimal integer with an optional sign, no blanks, within 32 bits.
std::optional<int> parseInt(const QString &text);
// Booleans of our files: "-1"/"0", any other integer is true, "True"/"False" in any case.
std::optional<bool> parseBool(const QString &text);
inline QString boolText(bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); }

// A number as the program shows it: up to 15 significant digits, decimal comma.
QString floatToStr(double v);
// A single-precision value: the shortest text that reads back as the same single.
QString singleToStr(float v);
// Fixed number of decimals, decimal comma.
QString floatToStrF(double v, int decimals);
// Accepts a decimal comma (the program's separator) and an optional exponent.
std::optional<double> strToFloat(const QString &text);

// A 16-bit version number shown as hundredths: 201 -> "2,01".
QString versionText(unsigned version);

QString dateText(const QDate &d);          // dd.mm.yyyy
QString timeText(const QTime &t);          // hh:nn:ss
QString dateTimeText(const QDateTime &dt); // date, a blank, time
std::optional<QDateTime> parseDateTime(const QString &text); // "dd.mm.yyyy hh:nn:ss"

} // namespace kelvo
