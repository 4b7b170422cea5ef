#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kelvo::graphs {

// Sample times are wall-clock milliseconds: the local date and time counted
// as if they were UTC. They compare, subtract and print without time zones;
// a local clock that goes back (the end of summer time) shows as a time that
// repeats, which the sampling raises (see TTracks::append).
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kMsPerSecond = 1000;

qint64 wallMs(const QDateTime &local);
QDate wallDate(qint64 ms);
QTime wallTime(qint64 ms);
// A local date-time with the same fields (for the date-time editors of the windows).
QDateTime wallDateTime(qint64 ms);
// Whole seconds: what the files keep.
inline qint64 wholeSeconds(qint64 ms)
{
    return ms - ((ms % kMsPerSecond) + kMsPerSecond) % kMsPerSecond;
}

// "dd.mm.yyyy hh:nn:ss" (the labels and the CSV files).
QString dateTimeText(qint64 ms);
// As the program's files hold a date-time: the time is left out at midnight.
QString fileDateTimeText(qint64 ms);
// "dd_mm_yy hh_mm_ss", for the names of archive files.
QString fileNameTimeText(qint64 ms);
// "d.m.yyyy" with an optional " h:mm:ss" (one or two digits for day, month
// and hour, as files written by hand have them).
std::optional<qint64> parseFileDateTime(const QString &text);

} // namespace kelvo::graphs
