/*
 * Turns a list of event records into what the events view shows and exports. FillSG computes each
 * record's time once. With kWholeFile it widens the interval to the file's span. It then keeps up
 * to kMaxShownRecords passing records and sorts them newest first. rowTexts gives a row's column
 * texts, used both by the table and by eventsCsv. The small helpers format two-digit fields
 * without QString::arg.
 */
#include "EventView.h"

#include "EventCodes.h"

#include <algorithm>

namespace kelvo::events {
namespace {

// Two digits (more for a year byte above 99); called for every cell, so no arg().
QString two(int v)
{
    if (v > 99)
        return QString::number(v);
    // Example: v = 7 gives '0' + 0 and '0' + 7, that is "07". Every caller passes a byte or a year
    // modulo 100, so v is never negative.
    const QChar digits[2] = {QChar(u'0' + v / 10), QChar(u'0' + v % 10)};
    return QString(digits, 2);
}

// "aa" + sep + "bb" + sep + "cc" without temporaries.
QString triple(int a, QChar sep1, int b, QChar sep2, int c)
{
    QString s;
    s.reserve(8);
    s += two(a);
    s += sep1;
    s += two(b);
    s += sep2;
    s += two(c);
    return s;
}

// DD.MM.YY - HH:MM:SS, as the summary names the interval's ends: the
// year's last two digits also for a year byte above 99.
QString summaryStamp(const TEventRecord &r)
{
    // Example: day 5, month 3, year byte 124, 14:03:09 reads "05.03.24 - 14:03:09".
    return triple(r.day(), u'.', r.month(), u'.', r.year() % 100) + QStringLiteral(" - ")
           + triple(r.hour(), u':', r.minute(), u':', r.second());
}

QByteArray csvField(const QString &text)
{
    QByteArray f = text.toUtf8();
    // CSV quoting: a field with a comma, a quote or a line break is wrapped in quotes and its
    // quotes are doubled, so a"b becomes "a""b".
    if (f.contains(',') || f.contains('"') || f.contains('\n') || f.contains('\r')) {
        f.replace("\"", "\"\"");
        f = '"' + f + '"';
    }
    return f;
}

} // namespace

EventViewData FillSG(const QList<TEventRecord> &records, const EventFilter &setFilter)
{
    const EventFilter filter = setFilter.withValidInterval();
    const quint8 flags = filter.EventFilterFlags;
    EventViewData v;
    v.filterLine = (flags & ~kWholeFile) ? viewtexts::kFilterOn : QString();
    v.fileRecords = int(records.size());
    v.intervalMin = stampOf(filter.from);
    v.intervalMax = stampOf(filter.to);
    // Each record's time once: the span, the filter and the sort all need it.
    QList<std::optional<qint64>> stamps;
    stamps.reserve(records.size());
    for (const TEventRecord &r : records)
        stamps.append(r.stamp());
    // With kWholeFile the interval becomes the earliest and latest valid stamp. Records with no
    // valid stamp are skipped, and a file with none at all keeps the filter's own interval.
    if (flags & kWholeFile) {
        bool any = false;
        for (const auto &s : stamps) {
            if (s) {
                v.intervalMin = any ? std::min(v.intervalMin, *s) : *s;
                v.intervalMax = any ? std::max(v.intervalMax, *s) : *s;
                any = true;
            }
        }
    }
    QList<std::pair<qint64, qsizetype>> kept; // time, index in the file
    // The cap is checked while scanning, so the first 1000 passing records in file order are kept,
    // not the newest 1000.
    for (qsizetype i = 0; i < records.size() && kept.size() < kMaxShownRecords; ++i)
        if (passes(records[i], stamps[i], v.intervalMax, v.intervalMin, flags))
            kept.append({*stamps[i], i});
    // Newest first; records of the same time keep their file order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    v.rows.reserve(kept.size());
    for (const auto &k : kept)
        v.rows.append(records[k.second]);
    // An empty file is Empty whatever the filter. A non-empty file where nothing passes is
    // NoneKept.
    if (records.isEmpty()) {
        v.state = EventViewData::State::Empty;
        v.summary = viewtexts::kEmpty;
        return v;
    }
    if (v.rows.isEmpty()) {
        v.state = EventViewData::State::NoneKept;
        v.summary = viewtexts::kNoneKept;
        return v;
    }
    v.state = EventViewData::State::Shown;
    // Rows are newest first, so the last row gives the interval's start and the first row its end.
    v.summary = QStringLiteral("Таблица содержит ") + QString::number(v.rows.size()) + QStringLiteral(" записей из ")
                + QString::number(v.fileRecords) + QStringLiteral(" в интервале времени от ( ")
                + summaryStamp(v.rows.last()) + QStringLiteral(" ) до ( ") + summaryStamp(v.rows.first())
                + QStringLiteral(" )");
    return v;
}

RowTexts rowTexts(const TEventRecord &r)
{
    // The year is checked before the source, so a record with both faults reads as a date error.
    if (r.year() > 99)
        return {{}, {}, {}, viewtexts::kDateError};
    if (r.source() & 0x80)
        return {{}, {}, {}, viewtexts::kSourceError};
    return {r.source() == 0 ? QStringLiteral("Собственное") : QStringLiteral("Ведомого адр=") + QString::number(r.source()),
            triple(r.day(), u'/', r.month(), u'/', r.year()), triple(r.hour(), u':', r.minute(), u':', r.second()),
            eventText(r.code(), r.param())};
}

QByteArray eventsCsv(const EventViewData &view)
{
    // Each row ends in CRLF. The last three columns are plain numbers and never need quoting.
    QByteArray csv = "N п/п,Источник,Дата,Время,Событие,Код,Параметр,Байт источника\r\n";
    for (qsizetype i = 0; i < view.rows.size(); ++i) {
        const TEventRecord &r = view.rows[i];
        const RowTexts t = rowTexts(r);
        for (const QString &f : {QString::number(i + 1), t.source, t.date, t.time, t.event})
            csv += csvField(f) + ',';
        csv += QByteArray::number(r.code()) + ',' + QByteArray::number(r.param()) + ',' + QByteArray::number(r.source())
               + "\r\n";
    }
    return csv;
}

} // namespace kelvo::events
