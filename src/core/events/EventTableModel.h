#pragma once

#include "EventView.h"

#include <QAbstractTableModel>

namespace kelvo::events {

// The events table: "N п/п", "Источник", "Дата", "Время", "Событие". Before
// the first file it has 50 numbered empty rows; a file with nothing to show
// leaves the rows it had, numbered and empty.
class EventTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Source, Date, Time, Event, ColumnCount };
    static constexpr int kInitialRows = 50;
    static constexpr int kWidths[ColumnCount] = {46, 128, 95, 91, 372};
    // The raw record of a row, as hex text (a tooltip).
    static constexpr int RawRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setView(const EventViewData &view);
    const EventViewData &view() const { return m_view; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    EventViewData m_view;
    int m_rows = kInitialRows;
};

} // namespace kelvo::events
