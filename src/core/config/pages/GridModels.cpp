#include "GridModels.h"

#include "AssignPage.h"
#include "ConditionsPage.h"
#include "SensorsPage.h"

namespace kelvo::cfgpages {

TSensorGridModel::TSensorGridModel(TSensorsPage &page, QObject *parent) : QAbstractTableModel(parent), m_page(page)
{
    connect(&page, &TCfgPage::changed, this, [this] { emit dataChanged(index(0, 0), index(5, 2)); });
}

int TSensorGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

int TSensorGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TSensorGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_page.gridText(index.row() + 1, index.column());
}

QVariant TSensorGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
        return {};
    return m_page.gridText(0, section);
}

Qt::ItemFlags TSensorGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TAssignGridModel::TAssignGridModel(TAssignPage &page, int group, QObject *parent)
    : QAbstractTableModel(parent), m_page(page), m_group(group)
{
    connect(&page, &TCfgPage::changed, this, [this] { emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1)); });
}

int TAssignGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_page.grid(m_group).rows;
}

int TAssignGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Columns);
}

QString TAssignGridModel::keyAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_page.grid(m_group).used
        || (index.column() != AddressColumn && index.column() != InputColumn))
        return {};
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
    const PageField *f = m_page.field(keyAt(index));
    return f ? f->text : QString();
}

bool TAssignGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString key = keyAt(index);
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
        return m_page.grid(m_group).numberHead;
    default:
        return {};
    }
}

Qt::ItemFlags TAssignGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (keyAt(index).isEmpty())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QModelIndex TAssignGridModel::indexOfKey(const QString &key) const
{
    for (int r = 0; r < m_page.grid(m_group).used; ++r)
        for (int c : {int(AddressColumn), int(InputColumn)})
            if (keyAt(index(r, c)) == key)
                return index(r, c);
    return {};
}

TConditionGridModel::TConditionGridModel(TConditionsPage &page, QObject *parent) : QAbstractTableModel(parent), m_page(page)
{
    connect(&page, &TCfgPage::changed, this,
            [this] { emit dataChanged(index(0, 0), index(TConditionsPage::kRows - 1, TConditionsPage::kColumns - 1)); });
}

int TConditionGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TConditionsPage::kRows;
}

int TConditionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TConditionsPage::kColumns;
}

QVariant TConditionGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_page.gridText(index.row() + 1, index.column());
}

QVariant TConditionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= TConditionsPage::kColumns)
        return {};
    return m_page.gridText(0, section);
}

Qt::ItemFlags TConditionGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace kelvo::cfgpages
