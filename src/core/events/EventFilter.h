#pragma once

#include "EventRecord.h"

#include <QDateTime>
#include <QMetaType>

namespace kelvo {
struct IdeSettings;
}

namespace kelvo::events {

// The bits of EventFilterFlags.
enum FilterBit : quint8 {
    kShowConfig = 1,    // "события записи конфигурации"
    kShowProcess = 2,   // "события тех. процесса"
    kShowService = 4,   // "служебные события"
    kInInterval = 8,    // "события в интервале времени"
    kWholeFile = 64,    // "полный  интервал файла"
    kShowOther = 128,   // "прочие события"
};
constexpr quint8 kDefaultFlags = 207;

// What the events view shows: the flags and the interval the person set,
// kept in the settings section "FILTER_EVENTS".
struct EventFilter
{
    quint8 EventFilterFlags = kDefaultFlags;
    QDateTime from = defaultFrom();
    QDateTime to = defaultTo();

    static QDateTime defaultFrom(); // 01.01.2000 00:00:00
    static QDateTime defaultTo();   // 31.12.2099 23:59:59

    static EventFilter fromSettings(const IdeSettings &s);
    void toSettings(IdeSettings &s) const;
    // Either end that is no time makes both the defaults.
    EventFilter withValidInterval() const;
};

// A date and time as a record's stamp (seconds since the Julian day 0).
qint64 stampOf(const QDateTime &t);

// The rule for one record: a record without a calendar date and time never
// passes; with bit 3 it must lie within [minimum, maximum]; then its group's
// bit decides. Flags 0 accept every record with a valid date and time.
bool FiltrationEvents(const TEventRecord &record, qint64 maximum, qint64 minimum, quint8 flags);
// The same with the record's stamp already at hand.
bool passes(const TEventRecord &record, std::optional<qint64> stamp, qint64 maximum, qint64 minimum, quint8 flags);

} // namespace kelvo::events

Q_DECLARE_METATYPE(kelvo::events::EventFilter)
