/*
 * Converts between local date-times and wall-clock milliseconds, and turns those milliseconds into
 * the program's fixed texts and back. Days are counted from the Julian day of 1970-01-01, and a
 * floored division splits whole days from milliseconds, so times before 1970 land on the right
 * day. The texts are built field by field with two-digit padding, not through a locale. Parsing
 * also accepts the shorter forms that hand-written files use.
 */
#include "GraphTime.h"

namespace kelvo::graphs {
namespace {

constexpr qint64 kUnixJulianDay = 2440588;

// Rounds toward minus infinity, not toward zero: floorDiv(-1, 86400000) is 0 minus 1 = -1, the day
// before 1970-01-01.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void two(QString &out, int v)
{
    // Only the last two digits of v are written, so 2024 gives "24"; a four-digit year needs two
    // calls.
    out += QLatin1Char(char('0' + v / 10 % 10));
    out += QLatin1Char(char('0' + v % 10));
}

// Digits from `i` on, at most `most` of them; false when there is none.
bool digits(const QString &s, qsizetype &i, int most, int &value)
{
    value = 0;
    int n = 0;
    while (i < s.size() && n < most && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
        value = value * 10 + (s[i].unicode() - '0');
        ++i;
        ++n;
    }
    return n > 0;
}

bool expect(const QString &s, qsizetype &i, char c)
{
    if (i >= s.size() || s[i] != QLatin1Char(c))
        return false;
    ++i;
    return true;
}

} // namespace

qint64 wallMs(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    // Example: 1970-01-02 00:00:01 gives (2440589 - 2440588) x 86400000 + 1000 = 86401000.
    return (d.toJulianDay() - kUnixJulianDay) * kMsPerDay + t.msecsSinceStartOfDay();
}

QDate wallDate(qint64 ms)
{
    return QDate::fromJulianDay(floorDiv(ms, kMsPerDay) + kUnixJulianDay);
}

QTime wallTime(qint64 ms)
{
    // The remainder after the floored day is always 0..86399999, so ms = -1 gives 86399999, which
    // is 23:59:59.999 of the previous day.
    return QTime::fromMSecsSinceStartOfDay(int(ms - floorDiv(ms, kMsPerDay) * kMsPerDay));
}

QDateTime wallDateTime(qint64 ms)
{
    return QDateTime(wallDate(ms), wallTime(ms));
}

namespace {

// Day, month, year, then hours, minutes, seconds, two digits each (four for a full year).
QString fieldsText(qint64 ms, char dateSeparator, bool fullYear, char timeSeparator)
{
    const QDate d = wallDate(ms);
    const QTime t = wallTime(ms);
    QString out;
    // 19 characters is the full "dd.mm.yyyy hh:mm:ss"; the short-year form needs 17.
    out.reserve(19);
    two(out, d.day());
    out += QLatin1Char(dateSeparator);
    two(out, d.month());
    out += QLatin1Char(dateSeparator);
    if (fullYear)
        two(out, d.year() / 100);
    two(out, d.year() % 100);
    out += QLatin1Char(' ');
    two(out, t.hour());
    out += QLatin1Char(timeSeparator);
    two(out, t.minute());
    out += QLatin1Char(timeSeparator);
    two(out, t.second());
    return out;
}

} // namespace

QString dateTimeText(qint64 ms)
{
    return fieldsText(ms, '.', true, ':');
}

QString fileDateTimeText(qint64 ms)
{
    const QString text = dateTimeText(ms);
    // Only an exact midnight, milliseconds included, drops the time; left(10) keeps "dd.mm.yyyy".
    return wallTime(ms).msecsSinceStartOfDay() == 0 ? text.left(10) : text;
}

QString fileNameTimeText(qint64 ms)
{
    return fieldsText(ms, '_', false, '_');
}

std::optional<qint64> parseFileDateTime(const QString &text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!digits(s, i, 2, day) || !expect(s, i, '.') || !digits(s, i, 2, month) || !expect(s, i, '.'))
        return std::nullopt;
    const qsizetype yearStart = i;
    // The year must have exactly four digits; a fifth digit is left for the next check, which
    // fails because it is not a space.
    if (!digits(s, i, 4, year) || i - yearStart != 4)
        return std::nullopt;
    if (i < s.size()) {
        if (!expect(s, i, ' ') || !digits(s, i, 2, hour) || !expect(s, i, ':'))
            return std::nullopt;
        const qsizetype minuteStart = i;
        if (!digits(s, i, 2, minute) || i - minuteStart != 2)
            return std::nullopt;
        if (i < s.size()) {
            const qsizetype secondStart = i;
            // When seconds are present they must be a colon and two digits that end the text.
            if (!expect(s, i, ':') || !digits(s, i, 2, second) || i - secondStart != 3 || i != s.size())
                return std::nullopt;
        }
    }
    const QDate d(year, month, day);
    // The digit checks let 31.02 or hour 25 through, so the calendar and clock limits are checked
    // here.
    if (!d.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The result is always whole seconds. Example: "2.1.1970 0:00:01" gives 86400000 + 1000 =
    // 86401000.
    return (d.toJulianDay() - kUnixJulianDay) * kMsPerDay + ((hour * 60 + minute) * 60 + second) * kMsPerSecond;
}

} // namespace kelvo::graphs
