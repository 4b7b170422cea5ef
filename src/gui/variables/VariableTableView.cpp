/*
 * Presents a variable table as a tab widget: one grid per page, each over its own page model, and
 * each rebuilt from the table whenever the table's structure changes. Signals pass both ways. A
 * tab change sets the table's active page, and the table's activePageChanged moves the tab. A
 * dragged tab reorders the grids, the models and the table's groups together. Cell clicks go
 * through a small state machine, m_justMoved and m_moveClick, which tells a click that moves the
 * selection apart from a second click on the same cell. The guards m_rebuilding and m_moving stop
 * the view's own tab changes from being echoed back into the table.
 */
#include "VariableTableView.h"

#include "CellEditors.h"
#include "Operator.h"
#include "TableDelegate.h"
#include "graphs/Tracks.h"
#include "variables/TablePageModel.h"
#include "variables/Tabless.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

namespace kelvo {

using namespace vars;

namespace {

// Windows colour values (0x00BBGGRR) and back.
QColor fromWindowsColour(const QString &text)
{
    return QColor::fromRgba(graphs::trackRgb(text));
}

QString toWindowsColour(const QColor &c)
{
    // Red goes in the low byte, green in the next, blue in the third, and alpha is dropped.
    // Example: red 1, green 2, blue 3 gives 1 + 512 + 196608 = "197121".
    return QString::number(uint(c.red()) | (uint(c.green()) << 8) | (uint(c.blue()) << 16));
}

} // namespace

TVariableTableView::TVariableTableView(Operator &op, QWidget *parent) : QTabWidget(parent), m_op(op), m_buttonTimer(new QTimer(this))
{
    setTabPosition(QTabWidget::South);
    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar(), &QWidget::customContextMenuRequested, this, &TVariableTableView::pageMenu);
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // Removing and adding tabs during rebuild, or moving a tab, also fires currentChanged;
        // these guards keep those changes from reaching the table. The index is -1 when no tab is
        // left.
        if (m_table && !m_rebuilding && !m_moving && i >= 0) {
            TFloatPanelFormat::closeCurrent();
            m_table->setActivePage(i);
            placeButtons(i);
        }
    });
    // Whether a page can be dragged is decided when its tab is pressed:
    // visualisation may have started or stopped since the view was built.
    tabBar()->installEventFilter(this);
    connect(tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) {
        if (!m_table || m_moving)
            return;
        // moveTab emits tabMoved again, and moveGroup makes the table report a structure change.
        // m_moving makes both handlers return early, so there is no recursion and no rebuild.
        m_moving = true;
        if (running()) {
            // The table keeps its order while values are shown: so does the tab strip.
            tabBar()->moveTab(to, from);
            m_moving = false;
            return;
        }
        m_views.move(from, to);
        m_models.move(from, to);
        m_table->moveGroup(from, to);
        // Each model's page number follows its new position, so its reads and writes reach the
        // group now at that index.
        for (int i = 0; i < m_models.size(); ++i)
            m_models[i]->setPage(i);
        m_moving = false;
    });
    // The buttons of the configuration table follow the link once a second.
    m_buttonTimer->setInterval(1000);
    connect(m_buttonTimer, &QTimer::timeout, this, &TVariableTableView::updateButtons);
}

TVariableTableView::~TVariableTableView() = default;

bool TVariableTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress)
        tabBar()->setMovable(m_table && m_table->side() == Side::Visualisation && !running());
    // A grid is refitted when it is first shown and when its size changes. The check on m_views
    // limits this to this view's own grids.
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        if (auto *view = qobject_cast<QTableView *>(watched); view && m_views.contains(view))
            fitRows(view);
    return QTabWidget::eventFilter(watched, event);
}

void TVariableTableView::fitRows(QTableView *view)
{
    // Each row as tall as its cells need at the columns' present widths (a
    // wrapped comment grows its row). Called when the grid is built and when
    // its width or a column's width changes, never for an edit of a value.
    for (int r = 0; r < view->model()->rowCount(); ++r)
        fitRow(view, r);
}

void TVariableTableView::fitRow(QTableView *view, int row)
{
    // A row reported by cellChanged may be out of range; it is ignored.
    if (row < 0 || row >= view->model()->rowCount())
        return;
    const QAbstractItemView *cells = view;
    QHeaderView *rows = view->verticalHeader();
    // The call goes through the QAbstractItemView pointer because QTableView declares its override
    // protected; the virtual call still runs the table's version. The header's minimum size is a
    // floor for empty rows.
    const int h = std::max(cells->sizeHintForRow(row), rows->minimumSectionSize());
    // A section already at the right height is not resized, which avoids a needless relayout.
    if (rows->sectionSize(row) != h)
        rows->resizeSection(row, h);
}

bool TVariableTableView::running() const
{
    return m_table && m_table->context().visualisationRunning;
}

void TVariableTableView::setTable(TTabless *table)
{
    if (m_table == table)
        return;
    // All connections from the old table to this view are dropped, so its lambdas can no longer
    // rebuild or refit these grids.
    if (m_table)
        m_table->disconnect(this);
    m_table = table;
    if (table) {
        connect(table, &TTabless::structureChanged, this, [this] {
            // While a tab is being dragged, the lists have already been reordered by hand, so a
            // rebuild would be redundant.
            if (!m_moving)
                rebuild();
        });
        connect(table, &TTabless::activePageChanged, this, [this](int page) {
            // The index check stops a loop with the currentChanged handler, which sets the active
            // page in turn.
            if (!m_moving && page != currentIndex())
                setCurrentIndex(page);
        });
        connect(table, &TTabless::controlRequested, this, [this](int index, RowControl::Kind kind) { emit controlRequested(index, int(kind)); });
        // A comment that changes (a variable chosen brings its own) refits its row; no other cell does.
        connect(table, &TTabless::cellChanged, this, [this](int page, int row, int column) {
            if (m_table && column == m_table->commentColumn() && page >= 0 && page < m_views.size())
                fitRow(m_views[page], row);
        });
    }
    // The view is rebuilt even for nullptr, so the old table's tabs are cleared.
    rebuild();
    if (table && table->isConfigTable())
        m_buttonTimer->start();
    else
        m_buttonTimer->stop();
}

QTableView *TVariableTableView::pageView(int page) const
{
    // QList::value returns nullptr for a page out of range; callers check for that.
    return m_views.value(page);
}

TablePageModel *TVariableTableView::pageModel(int page) const
{
    return m_models.value(page);
}

void TVariableTableView::rebuild()
{
    // The flag stays set until every tab has been replaced and the current index restored, so the
    // intermediate tab changes never reach setActivePage.
    m_rebuilding = true;
    TFloatPanelFormat::closeCurrent();
    while (count() > 0) {
        QWidget *w = widget(0);
        removeTab(0);
        delete w;
    }
    m_views.clear(); // the models went with their grids
    m_models.clear();
    if (m_table) {
        const bool visual = m_table->side() == Side::Visualisation;
        tabBar()->setMovable(visual && !running());
        for (int p = 0; p < m_table->pageCount(); ++p) {
            auto *view = new QTableView;
            // The model's parent is the grid, so deleting the tab's widget frees it as well.
            auto *model = new TablePageModel(*m_table, p, view);
            view->setObjectName(QStringLiteral("SGTable%1").arg(p));
            view->setModel(model);
            view->setItemDelegate(new TableDelegate(view));
            // No click opens an editor by itself: editing starts only from secondClick, through
            // the InPlace case.
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setWordWrap(true);
            if (m_table->kind() == TableKind::Graph)
                view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->horizontalHeader()->setStretchLastSection(true);
            view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
            // Rows are fitted to their comments by fitRows(), not at every
            // change of a cell: a row must not move under the pointer.
            view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view->installEventFilter(this);
            connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this, view] { fitRows(view); });
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            // The first matching kind decides the widths. Columns beyond the list keep their
            // default width, and the last column stretches.
            const QList<int> widths = m_table->kind() == TableKind::Var   ? QList<int>{300, 150}
                                      : m_table->kind() == TableKind::Graph ? QList<int>{60, 260}
                                      : m_table->isConfigTable()            ? QList<int>{260, 140, 100}
                                                                            : QList<int>{320, 80, 110, 110};
            for (int c = 0; c < widths.size(); ++c)
                view->setColumnWidth(c, widths[c]);
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this, p](const QModelIndex &current) {
                        if (current.isValid())
                            moved(p, current.row(), current.column());
                    });
            connect(view, &QAbstractItemView::clicked, this, [this, p](const QModelIndex &index) {
                // The selection changes on the press, so moved() has set m_justMoved before the
                // release emits clicked. A click that moved the selection is therefore consumed
                // here, and only a click on the cell that was already current counts as a second
                // click.
                if (m_justMoved) {
                    m_justMoved = false;
                    m_moveClick = index; // a double click goes on with a second click
                    return;
                }
                m_moveClick = QPersistentModelIndex();
                secondClick(p, index.row(), index.column());
            });
            // A double click is the two clicks it is made of: the first selects,
            // the second opens. On a cell already selected the first click has
            // opened its editor, and the double click adds nothing.
            connect(view, &QAbstractItemView::doubleClicked, this, [this, p](const QModelIndex &index) {
                // A double click counts only on the cell its own first click moved to, so a second
                // click is never run twice.
                const bool afterMove = m_moveClick.isValid() && QModelIndex(m_moveClick) == index;
                m_moveClick = QPersistentModelIndex();
                if (afterMove)
                    secondClick(p, index.row(), index.column());
            });
            connect(view, &QWidget::customContextMenuRequested, this, [this, p, view](const QPoint &at) {
                rowMenu(p, view->viewport()->mapToGlobal(at));
            });
            m_models << model;
            m_views << view;
            // pageWrapper, when set, decides the widget the tab holds; the grid is still the one
            // kept in m_views.
            addTab(pageWrapper ? pageWrapper(p, view) : view, m_table->page(p).caption);
        }
        // The current index is set while m_rebuilding is still true, so the table's active page is
        // not written back to it.
        setCurrentIndex(m_table->activePage());
        for (QTableView *view : std::as_const(m_views))
            fitRows(view);
    }
    m_rebuilding = false;
    // The buttons are placed only after the flag is cleared, once every grid exists.
    if (m_table)
        placeButtons(m_table->activePage());
}

void TVariableTableView::click(int page, int row, int column)
{
    QTableView *view = pageView(page);
    if (!view)
        return;
    setCurrentIndex(page);
    const QModelIndex index = view->model()->index(row, column);
    // Clicking the cell that is already current acts as a second click, just as a real click does.
    if (view->currentIndex() == index) {
        secondClick(page, row, column);
        return;
    }
    view->setCurrentIndex(index);
    // setCurrentIndex has just set m_justMoved through moved(). Clearing it here lets the next
    // real click on this cell count as a second click.
    m_justMoved = false;
}

void TVariableTableView::moved(int page, int row, int column)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    m_justMoved = true;
    // A move writes an open box into its cell, then the table checks itself.
    TFloatPanelFormat::closeCurrent();
    // Only a move on the active page runs the table's check.
    if (!m_table || page != m_table->activePage())
        return;
    if (m_table->kind() == TableKind::Var)
        m_table->CheckTableVar();
    else if (m_table->isWatchTable())
        m_table->CheckTableVis();
}

void TVariableTableView::secondClick(int page, int row, int column)
{
    if (!m_table)
        return;
    QTableView *view = pageView(page);
    if (!view)
        return;
    const QModelIndex index = view->model()->index(row, column);
    const QRect cell = view->visualRect(index);
    const CellEditor e = m_table->secondClick(page, row, column);
    // The commit callbacks outlive this call, so they hold a guarded pointer and do nothing if the
    // table is destroyed first.
    QPointer<TTabless> table = m_table;
    switch (e.kind) {
    case CellEditor::None:
        break;
    case CellEditor::Message:
        m_op.inform(e.message);
        break;
    case CellEditor::InPlace:
        view->edit(index);
        break;
    case CellEditor::NameBox:
        TFloatPanelFormat::open(view->viewport(), cell, e.items, m_table->cell(page, row, column), 60,
                                [table, page, row](const QString &text, int) {
                                    if (table)
                                        table->commitNameBox(page, row, text);
                                });
        break;
    case CellEditor::IdentPanel:
        TFloatPanelIdent::open(view->viewport(), cell, e.items, m_table->cell(page, row, column),
                               [table, page, row](const QString &types, const QString &device, const QString &address) {
                                   if (table)
                                       table->commitIdentifier(page, row, types, device, address);
                               });
        break;
    case CellEditor::VariableChoice:
    case CellEditor::FormatChoice:
    case CellEditor::TrackChoice:
        TFloatPanelFormat::open(view->viewport(), cell, e.items, m_table->cell(page, row, column), 30,
                                [table, page, row, column](const QString &text, int chosen) {
                                    if (table)
                                        table->commitChoice(page, row, column, text, chosen);
                                });
        break;
    case CellEditor::ValueList:
        TFloatPanelFormat::open(
            view->viewport(), cell, e.items, m_table->cell(page, row, column), 30,
            [table, page, row](const QString &text, int) {
                if (table)
                    table->commitValueList(page, row, text);
            },
            false);
        break;
    case CellEditor::Colour: {
        // The dialog is modal, so the table may be gone when it returns, and a cancelled dialog
        // gives an invalid colour. Both cases write nothing.
        const QColor c = QColorDialog::getColor(fromWindowsColour(m_table->cell(page, row, column)), this);
        if (c.isValid() && table)
            table->setCell(page, row, column, toWindowsColour(c));
        break;
    }
    }
}

void TVariableTableView::rowMenu(int page, const QPoint &at)
{
    if (!m_table || m_table->side() != Side::Visualisation)
        return;
    QTableView *view = pageView(page);
    // With no current cell the row is -1, and every action is disabled.
    const int row = view ? view->currentIndex().row() : -1;
    QMenu menu;
    const bool on = !running() && row >= 0;
    QPointer<TTabless> table = m_table;
    menu.addAction(QStringLiteral("Очистить строку"), this, [table, page, row] { if (table) table->clearRow(page, row); })->setEnabled(on);
    menu.addAction(QStringLiteral("Добавить строку вверх"), this, [table, page, row] { if (table) table->insertRow(page, row, false); })->setEnabled(on);
    menu.addAction(QStringLiteral("Добавить строку вниз"), this, [table, page, row] { if (table) table->insertRow(page, row, true); })->setEnabled(on);
    // The last remaining row of a page can't be deleted.
    menu.addAction(QStringLiteral("Удалить строку"), this, [table, page, row] { if (table) table->deleteRow(page, row); })
        ->setEnabled(on && m_table->rowCount(page) > 1);
    menu.exec(at);
}

void TVariableTableView::pageMenu(const QPoint &at)
{
    // The menu acts on the current tab, not on the tab under the pointer.
    const int page = currentIndex();
    if (!m_table || m_table->side() != Side::Visualisation || page < 0 || page >= m_table->pageCount())
        return;
    const QString caption = m_table->page(page).caption;
    QMenu menu;
    const bool on = !running();
    QPointer<TTabless> table = m_table;
    menu.addAction(QStringLiteral("Добавить Группу"), this, [table] { if (table) table->addGroup(); })->setEnabled(on);
    menu.addAction(QStringLiteral("Удалить ") + caption, this, [this, table, page] {
            QString message;
            // A failed delete is reported only when the table supplies a reason.
            if (table && !table->deleteGroup(page, &message) && !message.isEmpty())
                m_op.inform(message);
        })->setEnabled(on);
    menu.addAction(QStringLiteral("Переименовать ") + caption, this, [this, table, page, caption] {
            // Nothing is renamed when the prompt returns no text. The new name is trimmed.
            if (const auto text = m_op.askText(QStringLiteral("Kelvo"), QStringLiteral("Имя закладки"), caption); text && table)
                table->renameGroup(page, text->trimmed());
        })->setEnabled(on);
    menu.exec(tabBar()->mapToGlobal(at));
}

void TVariableTableView::placeButtons(int page)
{
    if (!m_table || !m_table->isConfigTable() || page < 0 || page >= m_views.size())
        return;
    QTableView *view = m_views[page];
    const TablePage &p = m_table->page(page);
    QPointer<TTabless> table = m_table;
    // The keys of controls are row numbers; the button goes in that row's Control column.
    for (auto it = p.controls.constBegin(); it != p.controls.constEnd(); ++it) {
        const QModelIndex index = view->model()->index(it.key(), col::Control);
        // This runs on each page activation, so rows that already have a button are skipped
        // instead of getting a second one.
        if (view->indexWidget(index))
            continue;
        auto *button = new QPushButton(it->caption());
        button->setToolTip(it->hint());
        button->setObjectName(QStringLiteral("Control%1").arg(it->tag));
        const int row = it.key();
        connect(button, &QPushButton::clicked, this, [table, page, row] {
            if (table)
                table->pressControl(page, row);
        });
        // The grid takes ownership of the button, and it is deleted together with the grid on
        // rebuild.
        view->setIndexWidget(index, button);
    }
    updateButtons();
}

void TVariableTableView::updateButtons()
{
    if (!m_table || !m_table->isConfigTable())
        return;
    // Every button on every page follows FControlView, including pages not shown; the timer calls
    // this once a second.
    for (QTableView *view : std::as_const(m_views))
        for (QPushButton *b : view->findChildren<QPushButton *>())
            b->setEnabled(m_table->FControlView);
}

} // namespace kelvo
