/*
 * Table models that put the grids of the configuration pages in front of Qt views. TPageGridModel
 * is read-only and takes every cell and header from a text callback whose row 0 is the header row.
 * It repaints the whole grid whenever its page emits changed. The sensor and condition grids are
 * thin subclasses that bind that callback to their page's gridText. TAssignGridModel reads its row
 * counts live from the page's grid for its group and maps the address and number cells to field
 * keys through keyAt. Edits go to those fields' text through setText.
 */
#include "GridModels.h"

#include "AssignPage.h"
#include "ConditionsPage.h"
#include "SensorsPage.h"

namespace kelvo::cfgpages {

TPageGridModel::TPageGridModel(TCfgPage &page, int rows, int columns, std::function<QString(int, int)> text, QObject *parent)
    : QAbstractTableModel(parent), m_rows(rows), m_columns(columns), m_text(std::move(text))
{
    // The page does not say which texts moved, so every cell from (0,0) to (m_rows-1, m_columns-1)
    // is reported.
    connect(&page, &TCfgPage::changed, this, [this] { emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1)); });
}

int TPageGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TPageGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TPageGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // The callback's row 0 is the header, so body rows are shifted by one: view row 0, column 2
    // asks for text(1, 2).
    return m_text(index.row() + 1, index.column());
}

QVariant TPageGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns)
        return {};
    return m_text(0, section);
}

Qt::ItemFlags TPageGridModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but are never editable, so views of these grids cannot start an edit.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TSensorGridModel::TSensorGridModel(TSensorsPage &page, QObject *parent)
    : TPageGridModel(page, 6, 3, [&page](int row, int column) { return page.gridText(row, column); }, parent)
{
}

TAssignGridModel::TAssignGridModel(TAssignPage &page, int group, QObject *parent)
    : QAbstractTableModel(parent), m_page(page), m_group(group)
{
    // rowCount() is read when the signal arrives, so the refreshed range follows the grid's
    // current size.
    connect(&page, &TCfgPage::changed, this, [this] { emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1)); });
}

int TAssignGridModel::rowCount(const QModelIndex &parent) const
{
    // Rows come from the grid's `rows`; only the first `used` of them hold device entries.
    return parent.isValid() ? 0 : m_page.grid(m_group).rows;
}

int TAssignGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Columns);
}

QString TAssignGridModel::keyAt(const QModelIndex &index) const
{
    // Only the address and number cells of used rows are fields. Every other cell gives an empty
    // key, which callers read as "not a field".
    if (!index.isValid() || index.row() >= m_page.grid(m_group).used
        || (index.column() != AddressColumn && index.column() != InputColumn))
        return {};
    // The last argument picks the input or output number key instead of the address key.
    return TAssignPage::key(m_page.grid(m_group), index.row(), index.column() == InputColumn);
}

QVariant TAssignGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == NumberColumn)
        return QString::number(index.row() + 1);
    if (index.row() >= m_page.grid(m_group).used) // rows past the device's entries carry only their numbers
        return QString();
    if (index.column() == NameColumn)
        return m_page.parameterName(m_group, index.row());
    // A key the page does not know gives a null field, and the cell shows empty.
    const PageField *f = m_page.field(keyAt(index));
    return f ? f->text : QString();
}

bool TAssignGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString key = keyAt(index);
    // An empty key rejects edits to the number and name columns and to unused rows, even if a
    // delegate calls setData.
    if (key.isEmpty() || role != Qt::EditRole)
        return false;
    m_page.setText(key, value.toString());
    emit dataChanged(index, index);
    return true;
}

QVariant TAssignGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NumberColumn:
        return QStringLiteral("№");
    case NameColumn:
        return QStringLiteral("Наименование");
    case AddressColumn:
        return QStringLiteral("Адрес");
    case InputColumn:
        // The fourth header comes from the grid, so the analog and discrete grids can label their
        // number column differently.
        return m_page.grid(m_group).numberHead;
    default:
        return {};
    }
}

Qt::ItemFlags TAssignGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells that are not fields stay enabled for display but cannot be selected or edited.
    if (keyAt(index).isEmpty())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QModelIndex TAssignGridModel::indexOfKey(const QString &key) const
{
    // The scan checks the address cell and then the number cell of each used row, and the first
    // match wins. No match gives an invalid index.
    for (int r = 0; r < m_page.grid(m_group).used; ++r)
        for (int c : {int(AddressColumn), int(InputColumn)})
            if (keyAt(index(r, c)) == key)
                return index(r, c);
    return {};
}

TConditionGridModel::TConditionGridModel(TConditionsPage &page, QObject *parent)
    : TPageGridModel(page, TConditionsPage::kRows, TConditionsPage::kColumns,
                     [&page](int row, int column) { return page.gridText(row, column); }, parent)
{
}

} // namespace kelvo::cfgpages
