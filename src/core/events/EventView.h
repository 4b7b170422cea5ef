#pragma once

#include "EventFilter.h"
#include "EventRecord.h"

#include <QList>
#include <QString>

namespace kelvo::events {

constexpr int kMaxShownRecords = 1000;

namespace viewtexts {
inline const QString kNotLoaded = QStringLiteral("Загрузите события из прибора");
inline const QString kEmpty = QStringLiteral("Файл событий пуст");
inline const QString kNoneKept = QStringLiteral("Сообщений, удовлетворяющих условиям фильтра, нет");
inline const QString kFilterOn = QStringLiteral("Фильтрация сообщений включена");
inline const QString kDateError = QStringLiteral("Ошибка метки даты");
inline const QString kSourceError = QStringLiteral("Ошибка адреса");
} // namespace viewtexts

// What the events view shows of one file: its records through the filter,
// newest first, with the summary and filter lines above the table.
struct EventViewData
{
    enum class State { NotLoaded, Empty, NoneKept, Shown };
    State state = State::NotLoaded;
    QString summary = viewtexts::kNotLoaded;
    QString filterLine;
    int fileRecords = 0;
    qint64 intervalMin = 0; // the interval the filter applied (stamps)
    qint64 intervalMax = 0;
    QList<TEventRecord> rows; // at most kMaxShownRecords, newest first
};

// Load, filter and sort: the first 1000 records in file order that pass,
// ordered newest first by their time (the seconds' flag bit aside); records
// of the same time keep their file order. With bit 6 the interval is the
// earliest and latest valid time of the file.
EventViewData FillSG(const QList<TEventRecord> &records, const EventFilter &filter);

// The table's columns 1..4 of a record: source, DD/MM/YY, HH:MM:SS, event.
// A year above 99 leaves the first three empty and reads "Ошибка метки даты";
// an invalid source likewise with "Ошибка адреса".
struct RowTexts
{
    QString source, date, time, event;
};
RowTexts rowTexts(const TEventRecord &r);

// The table as CSV (UTF-8, a header row): the five columns, then the raw
// code, parameter and source byte.
QByteArray eventsCsv(const EventViewData &view);

} // namespace kelvo::events
