/*
 * A Qt table model over one EventViewData. setView swaps the whole view inside a model reset,
 * rowCount reports m_rows, and data formats each cell on demand through rowTexts. Rows past the
 * view's records, and every row when the view is not Shown, are numbered but otherwise blank.
 */
#include "EventTableModel.h"

namespace kelvo::events {

void EventTableModel::setView(const EventViewData &view)
{
    beginResetModel();
    m_view = view;
    // Only a Shown view changes the row count. An Empty or NoneKept view keeps the previous count,
    // so the table keeps its numbered empty rows.
    if (view.state == EventViewData::State::Shown)
        m_rows = int(view.rows.size());
    endResetModel();
}

int EventTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int EventTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    // A record exists only for a Shown view and a row inside its list; otherwise the row shows
    // just its number.
    const TEventRecord *record =
        m_view.state == EventViewData::State::Shown && index.row() < m_view.rows.size() ? &m_view.rows[index.row()] : nullptr;
    if (role == RawRole || role == Qt::ToolTipRole) {
        if (!record)
            return {};
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(record->b.data()), kRecordSize).toHex(' '));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == Number)
        return QString::number(index.row() + 1);
    if (!record)
        return QString();
    const RowTexts t = rowTexts(*record);
    switch (index.column()) {
    case Source: return t.source;
    case Date: return t.date;
    case Time: return t.time;
    case Event: return t.event;
    default: return {};
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString headers[ColumnCount] = {QStringLiteral("N п/п"), QStringLiteral("Источник"), QStringLiteral("Дата"),
                                                 QStringLiteral("Время"), QStringLiteral("Событие")};
    return headers[section];
}

} // namespace kelvo::events
