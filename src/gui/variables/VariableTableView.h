#pragma once

#include "variables/Tabless.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTabWidget>

#include <functional>

class QTableView;
class QTimer;

namespace kelvo {

class Operator;

namespace vars {
class TablePageModel;
} // namespace vars

// A variable table on screen: one tab per page, one grid per tab over the
// table's page model. A click on the selected cell is a second click and
// opens what the table says (an in-place editor, the name box, the
// identifier panel, a choice box, a message); a move to another cell runs the
// table's check. The visualisation side has the row and page menus and
// pages that can be dragged; the configuration table has its row buttons.
class TVariableTableView : public QTabWidget
{
    Q_OBJECT

public:
    TVariableTableView(Operator &op, QWidget *parent = nullptr);
    ~TVariableTableView() override;

    void setTable(vars::TTabless *table); // nullptr: nothing shown
    vars::TTabless *table() const { return m_table; }
    QTableView *pageView(int page) const;
    vars::TablePageModel *pageModel(int page) const;

    // What a click on the selected cell does; public for tests.
    void secondClick(int page, int row, int column);
    // Selects a cell as a click would (a move, or a second click when it is selected).
    void click(int page, int row, int column);
    // The row buttons of the configuration table follow its FControlView.
    void updateButtons();
    // Puts each page's grid into a page of the caller's (the graph pages:
    // toolbar, plot and grid); unset, a page is its grid alone.
    std::function<QWidget *(int page, QTableView *grid)> pageWrapper;

signals:
    // A calibration or capacity button (the service tools answer it).
    void controlRequested(int index, int kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void fitRows(QTableView *view);
    void fitRow(QTableView *view, int row);
    void moved(int page, int row, int column);
    void rowMenu(int page, const QPoint &at);
    void pageMenu(const QPoint &at);
    void placeButtons(int page);
    bool running() const;

    Operator &m_op;
    QPointer<vars::TTabless> m_table;
    QList<QTableView *> m_views;
    QList<vars::TablePageModel *> m_models;
    QTimer *m_buttonTimer;
    bool m_justMoved = false;
    QPersistentModelIndex m_moveClick; // the cell the last click moved to
    bool m_rebuilding = false;
    bool m_moving = false;
};

} // namespace kelvo
