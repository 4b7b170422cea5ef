#include "EventView.h"

#include "EventCodes.h"

#include <algorithm>

namespace kelvo::events {
namespace {

QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// DD.MM.YY - HH:MM:SS, as the summary names the interval's ends.
QString summaryStamp(const TEventRecord &r)
{
    return two(r.day()) + QLatin1Char('.') + two(r.month()) + QLatin1Char('.') + two(r.year()) + QStringLiteral(" - ")
           + two(r.hour()) + QLatin1Char(':') + two(r.minute()) + QLatin1Char(':') + two(r.second());
}

QByteArray csvField(const QString &text)
{
    QByteArray f = text.toUtf8();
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
    if (flags & kWholeFile) {
        bool any = false;
        for (const TEventRecord &r : records) {
            if (const auto s = r.stamp()) {
                v.intervalMin = any ? std::min(v.intervalMin, *s) : *s;
                v.intervalMax = any ? std::max(v.intervalMax, *s) : *s;
                any = true;
            }
        }
    }
    for (const TEventRecord &r : records) {
        if (v.rows.size() == kMaxShownRecords)
            break;
        if (FiltrationEvents(r, v.intervalMax, v.intervalMin, flags))
            v.rows.append(r);
    }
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
    // Every kept record has a valid time: the filter refuses the others.
    std::stable_sort(v.rows.begin(), v.rows.end(),
                     [](const TEventRecord &a, const TEventRecord &b) { return *a.stamp() > *b.stamp(); });
    v.state = EventViewData::State::Shown;
    v.summary = QStringLiteral("Таблица содержит ") + QString::number(v.rows.size()) + QStringLiteral(" записей из ")
                + QString::number(v.fileRecords) + QStringLiteral(" в интервале времени от ( ")
                + summaryStamp(v.rows.last()) + QStringLiteral(" ) до ( ") + summaryStamp(v.rows.first())
                + QStringLiteral(" )");
    return v;
}

RowTexts rowTexts(const TEventRecord &r)
{
    if (r.year() > 99)
        return {{}, {}, {}, viewtexts::kDateError};
    if (r.source() & 0x80)
        return {{}, {}, {}, viewtexts::kSourceError};
    return {r.source() == 0 ? QStringLiteral("Собственное") : QStringLiteral("Ведомого адр=") + QString::number(r.source()),
            two(r.day()) + QLatin1Char('/') + two(r.month()) + QLatin1Char('/') + two(r.year()),
            two(r.hour()) + QLatin1Char(':') + two(r.minute()) + QLatin1Char(':') + two(r.second()),
            eventText(r.code(), r.param())};
}

QByteArray eventsCsv(const EventViewData &view)
{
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
