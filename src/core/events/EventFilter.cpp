/*
 * Holds the event view's filter flags and time interval, loaded from and saved to the settings
 * with an always-valid interval. It also applies the per-record test: stamp present, then
 * interval, then group bit.
 */
#include "EventFilter.h"

#include "EventCodes.h"
#include "settings/IdeSettings.h"

namespace kelvo::events {

QDateTime EventFilter::defaultFrom()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0));
}

QDateTime EventFilter::defaultTo()
{
    return QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59));
}

EventFilter EventFilter::fromSettings(const IdeSettings &s)
{
    // One byte is all the flags there are; a larger number in the file keeps its low bits.
    return EventFilter{quint8(s.filterEvents & 0xFF), s.dateTimeEventFrom, s.dateTimeEventTo}.withValidInterval();
}

void EventFilter::toSettings(IdeSettings &s) const
{
    s.filterEvents = EventFilterFlags;
    s.dateTimeEventFrom = from;
    s.dateTimeEventTo = to;
}

EventFilter EventFilter::withValidInterval() const
{
    EventFilter f = *this;
    // Both ends are replaced together, so a valid `from` is not kept alongside a default `to`.
    if (!from.isValid() || !to.isValid()) {
        f.from = defaultFrom();
        f.to = defaultTo();
    }
    return f;
}

qint64 stampOf(const QDateTime &t)
{
    // Milliseconds are truncated. For example, 2000-01-01 00:00:10 is Julian day 2451545, so the
    // stamp is 2451545 × 86400 + 10 = 211813488010.
    return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
}

bool FiltrationEvents(const TEventRecord &record, qint64 maximum, qint64 minimum, quint8 flags)
{
    // Note that the argument order is maximum before minimum, both here and in passes().
    return passes(record, record.stamp(), maximum, minimum, flags);
}

bool passes(const TEventRecord &record, std::optional<qint64> stamp, qint64 maximum, qint64 minimum, quint8 flags)
{
    if (!stamp)
        return false;
    if (flags == 0)
        return true;
    // Both bounds are inclusive. The kWholeFile bit is not read here. The default 207 sets all
    // four group bits plus kInInterval and kWholeFile, so only the interval can reject a record.
    if ((flags & kInInterval) && (*stamp < minimum || *stamp > maximum))
        return false;
    // A set of flags with no group bit, such as 8 alone, rejects every record that survives the
    // interval.
    switch (groupOf(record.code())) {
    case EventGroup::Config: return flags & kShowConfig;
    case EventGroup::Process: return flags & kShowProcess;
    case EventGroup::Service: return flags & kShowService;
    case EventGroup::Other: return flags & kShowOther;
    }
    return false;
}

} // namespace kelvo::events
