#pragma once

#include "Tabless.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace kelvo::vars {

// One page of a variable table as an item model: its grid's cells, the
// error marks as a role (with the reason as the tooltip), the comment column
// as a role. A view shows it; edits go back through the table, which checks
// itself. Only changed cells are announced.
class TablePageModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        ErrorMarkRole = Qt::UserRole + 1, // bool: the cell is marked
        CommentRole,                      // bool: the comment column
        ColourRole,                       // uint 0xAARRGGBB: a track's colour cell
    };

    TablePageModel(TTabless &table, int page, QObject *parent = nullptr);

    TTabless &table() const { return *m_table; }
    int page() const { return m_page; }
    void setPage(int page);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QPointer<TTabless> m_table;
    int m_page;
    int m_rows = 0;
};

} // namespace kelvo::vars
