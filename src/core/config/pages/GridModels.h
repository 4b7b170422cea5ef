#pragma once

#include <QAbstractTableModel>

#include <functional>

namespace kelvo::cfgpages {

class TAssignPage;
class TCfgPage;
class TConditionsPage;
class TSensorsPage;

// The grids of the configuration pages as table models over their page
// models: views show them, edits go to the page's fields, and the page's
// changes come back as dataChanged.

// A grid that only shows texts of its page: row 0 of `text` is the header,
// rows 1.. the grid's rows; the page's changes come back as dataChanged.
class TPageGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TPageGridModel(TCfgPage &page, int rows, int columns, std::function<QString(int, int)> text, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int m_rows;
    int m_columns;
    std::function<QString(int, int)> m_text;
};

// "SGSens": sensors 1..6, columns "Номер", "Тип", "Исполнение"; read-only.
class TSensorGridModel : public TPageGridModel
{
    Q_OBJECT
public:
    explicit TSensorGridModel(TSensorsPage &page, QObject *parent = nullptr);
};

// An assignment grid of "A In/Out" or "D In/Out": the row number, the
// parameter's name, "Адрес" and the input or output number. Only the last
// two columns of the rows the device holds can be selected and edited; an
// edit is text on the page until "Применить".
class TAssignGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, AddressColumn, InputColumn, Columns };

    TAssignGridModel(TAssignPage &page, int group, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The cell of a field key of this grid; invalid when the key is not one of its.
    QModelIndex indexOfKey(const QString &key) const;

private:
    QString keyAt(const QModelIndex &index) const; // empty for cells that are not fields

    TAssignPage &m_page;
    int m_group;
};

// "StGrCond": the 32 conditions in 13 columns, from the record; read-only.
class TConditionGridModel : public TPageGridModel
{
    Q_OBJECT
public:
    explicit TConditionGridModel(TConditionsPage &page, QObject *parent = nullptr);
};

} // namespace kelvo::cfgpages
