/*
 * Copies nine raw log bytes into a record and turns its date and time bytes into one sortable
 * count of seconds.
 */
#include "EventRecord.h"

#include <QDate>
#include <QTime>

#include <cstring>

namespace kelvo::events {

TEventRecord TEventRecord::fromBytes(const char *nineBytes)
{
    TEventRecord r;
    std::memcpy(r.b.data(), nineBytes, kRecordSize);
    return r;
}

std::optional<qint64> TEventRecord::stamp() const
{
    const QDate date(2000 + year(), month(), day());
    // QDate rejects impossible dates such as 31 April or 30 February, so only the time bytes need
    // checking by hand.
    if (!date.isValid() || hour() > 23 || minute() > 59 || second() > 59)
        return std::nullopt;
    return date.toJulianDay() * 86400 + hour() * 3600 + minute() * 60 + second();
}

} // namespace kelvo::events
