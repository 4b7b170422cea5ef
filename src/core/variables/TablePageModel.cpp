/*
 * Presents one page of a TTabless as a flat Qt table model for a view. The row count is cached in
 * m_rows and reread only in the constructor, in setPage and on structureChanged, each time inside
 * a model reset, so a view never sees a count that changes outside beginResetModel/endResetModel.
 * The table's cellChanged and marksChanged signals become dataChanged for this page only. Edits
 * from the view go through setData into the table's commitInPlace.
 */
#include "TablePageModel.h"

#include "Tabless.h"
#include "text/TrackColour.h"

namespace kelvo::vars {

TablePageModel::TablePageModel(TTabless &table, int page, QObject *parent)
    : QAbstractTableModel(parent), m_table(&table), m_page(page), m_rows(table.rowCount(page))
{
    connect(&table, &TTabless::cellChanged, this, [this](int p, int row, int column) {
        // Signals for other pages are dropped, and a row outside the cached count is never turned
        // into an index.
        if (p == m_page && row < m_rows)
            emit dataChanged(index(row, column), index(row, column));
    });
    connect(&table, &TTabless::marksChanged, this, [this](int p) {
        // A mark change repaints the whole page for the three roles that depend on marks. An empty
        // page (m_rows 0) is skipped, because index(-1, ...) would be invalid.
        if (p == m_page && m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {ErrorMarkRole, Qt::DisplayRole, Qt::ToolTipRole});
    });
    connect(&table, &TTabless::structureChanged, this, [this] {
        // A structural change on any page resets the whole model, because rows may have been
        // inserted or removed where this view cannot track them one by one.
        beginResetModel();
        m_rows = m_table->rowCount(m_page);
        endResetModel();
    });
}

void TablePageModel::setPage(int page)
{
    beginResetModel();
    m_page = page;
    // m_table is a QPointer, so it reads null once the table is destroyed, and the page then shows
    // no rows.
    m_rows = m_table ? m_table->rowCount(page) : 0;
    endResetModel();
}

int TablePageModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invalid root index has children.
    return parent.isValid() || !m_table ? 0 : m_rows;
}

int TablePageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_table ? 0 : m_table->columnCount();
}

QVariant TablePageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_table || index.row() >= m_rows)
        return {};
    // Both lookups tolerate out-of-range positions, giving an empty text and false, so a column
    // past a row's list reads as an empty cell.
    const QString text = m_table->cell(m_page, index.row(), index.column());
    const bool marked = m_table->marked(m_page, index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A marked cell says "???" when it is empty.
        return marked && text.isEmpty() ? kUnknownValue : text;
    case Qt::EditRole:
        return text;
    case Qt::ToolTipRole:
        // The tooltip is the reason stored with the mark; an unmarked cell has none.
        return marked ? m_table->markReason(m_page, index.row(), index.column()) : QVariant();
    case ErrorMarkRole:
        return marked;
    case CommentRole:
        // Graph tables report -1 as their comment column, so this is false for every cell there.
        return index.column() == m_table->commentColumn();
    case ColourRole: {
        // A colour is given only for a non-empty colour cell of a graph table.
        if (m_table->kind() != TableKind::Graph || index.column() != col::Colour || text.isEmpty())
            return {};
        return graphs::trackRgb(text); // as the plot draws the track
    }
    default:
        return {};
    }
}

bool TablePageModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole writes are taken. True is returned once the text is handed to commitInPlace,
    // which decides what the text does.
    if (!index.isValid() || !m_table || role != Qt::EditRole || index.row() >= m_rows)
        return false;
    m_table->commitInPlace(m_page, index.row(), index.column(), value.toString());
    return true;
}

QVariant TablePageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // headers() begins with the unstored "№" column, so section 0 reads entry 1; value() yields an
    // empty string past the end.
    return m_table->headers().value(section + 1);
}

Qt::ItemFlags TablePageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Whether a cell is edited in place is the table's rule, asked at the second click.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace kelvo::vars
