/*
 * Shows one graph of the graph table: a toolbar of six buttons with the archive label, the plot
 * beneath it, and the track grid beside them in a splitter. The page finds its graph by its own
 * position among the tabs. graph() is therefore null while the page is outside a QTabWidget or the
 * graph list has no item there, and the handlers check it first. Plot mouse and wheel input goes
 * to the graphs functions, and button clicks go through graphs::pressButton. refresh then re-reads
 * the toolbar state and repaints. The plot draws into a cached QImage that paintEvent copies,
 * redrawing only when the size changed.
 */
#include "GraphPage.h"

#include "GraphGlyphs.h"
#include "Operator.h"
#include "shell/GuiOperator.h"
#include "graphs/CsvExport.h"
#include "graphs/GraphWindow.h"
#include "graphs/draw/GraphDraw.h"
#include "variables/Tabless.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

using graphs::GraphButton;

namespace {

// A 36-pixel button with a 2-pixel margin above and below fills the 40-pixel toolbar.
constexpr int kButton = 36;
constexpr int kToolbarHeight = 40;
// Object names in button order, the same order as the glyphs and the GraphButton kinds used by
// clicked.
const char *const kButtonNames[] = {"BtNameVis", "BtNameWrite", "BtNameRead", "BtNameSlice", "BtNameScale", "BtNameClear"};

} // namespace

// --- the plot ---

TGraphPlot::TGraphPlot(TGraphPage &page) : m_page(page)
{
    setObjectName(QStringLiteral("GraphImage"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    // The cached image covers the whole widget, so Qt need not clear it before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphPlot::redraw()
{
    // expandedTo keeps the image at least 1×1, so a plot not yet sized still has a valid image.
    const QSize s = size().expandedTo(QSize(1, 1));
    if (m_image.size() != s)
        m_image = QImage(s, QImage::Format_RGB32);
    // With no graph the plot shows plain white.
    if (vars::TImageAndParams *g = m_page.graph())
        graphs::DrawImage(*g, m_image);
    else
        m_image.fill(Qt::white);
    update();
}

void TGraphPlot::paintEvent(QPaintEvent *)
{
    // A first paint, or one after a size change, redraws before copying.
    if (m_image.size() != size())
        redraw();
    QPainter(this).drawImage(0, 0, m_image);
}

void TGraphPlot::resizeEvent(QResizeEvent *)
{
    redraw();
}

void TGraphPlot::mousePressEvent(QMouseEvent *e)
{
    vars::TImageAndParams *g = m_page.graph();
    // Only a plain left press starts a drag; any other press, such as a right button, an extra
    // button held or a modifier, ends a drag in progress through mouseUp.
    if (!g || e->button() != Qt::LeftButton || e->buttons() != Qt::LeftButton || e->modifiers() != Qt::NoModifier) {
        if (g)
            graphs::mouseUp(*g);
        return;
    }
    const QPoint at = e->position().toPoint();
    // The cursor changes only when mouseDown reports a hit: a split cursor when LRSlice is set, a
    // horizontal-size cursor otherwise.
    if (graphs::mouseDown(*g, at.x(), at.y()))
        setCursor(g->LRSlice ? Qt::SplitHCursor : Qt::SizeHorCursor);
}

void TGraphPlot::mouseMoveEvent(QMouseEvent *e)
{
    vars::TImageAndParams *g = m_page.graph();
    // Moves count only while the left button alone is held, and the page refreshes only when
    // mouseMove reports a change.
    if (g && e->buttons() == Qt::LeftButton && graphs::mouseMove(*g, e->position().toPoint().x()))
        m_page.refresh();
}

void TGraphPlot::mouseReleaseEvent(QMouseEvent *)
{
    if (vars::TImageAndParams *g = m_page.graph())
        graphs::mouseUp(*g);
    unsetCursor();
}

void TGraphPlot::wheelEvent(QWheelEvent *e)
{
    // The wheel event is always accepted, so it never scrolls a parent widget.
    e->accept();
    vars::TImageAndParams *g = m_page.graph();
    const int delta = e->angleDelta().y();
    if (g && delta != 0 && graphs::wheel(*g, delta > 0))
        m_page.refresh();
}

void TGraphPlot::enterEvent(QEnterEvent *)
{
    // Taking focus on entry sends keys to the plot; leaving hands focus back to the page only if
    // the plot still holds it.
    setFocus();
}

void TGraphPlot::leaveEvent(QEvent *)
{
    if (hasFocus())
        m_page.setFocus();
}

void TGraphPlot::fillMenu(QMenu &menu)
{
    vars::TImageAndParams *g = m_page.graph();
    if (!g)
        return;
    QAction *archive = menu.addAction(graphs::texts::kArchiveFile, this, [this] {
        graphs::archiveMenu(m_page.context(), m_page.index(), m_page.op());
        m_page.refresh();
    });
    // The archive entry is enabled by the graph's state and by whether visualisation is running.
    archive->setEnabled(graphs::archiveMenuEnabled(*g, m_page.context().visualisationRunning));
    menu.addSeparator();
    // The CSV entries need at least one track; the picture can always be saved.
    const bool samples = g->Tracks.count() > 0;
    menu.addAction(graphs::texts::kCsvAll, this, [this] { exportTo(0); })->setEnabled(samples);
    menu.addAction(graphs::texts::kCsvWindow, this, [this] { exportTo(1); })->setEnabled(samples);
    menu.addAction(graphs::texts::kPng, this, [this] { exportTo(2); });
}

void TGraphPlot::exportTo(int kind)
{
    const bool png = kind == 2;
    // The kind picks the title: 0 all samples, 1 the window, 2 the picture. An empty result means
    // the dialog was cancelled.
    const auto path = chooseSaveTarget(m_page.op(), png ? graphs::texts::kPng : kind == 0 ? graphs::texts::kCsvAll : graphs::texts::kCsvWindow,
                                       png ? graphs::texts::kPngFilter : graphs::texts::kCsvFilter, QString());
    vars::TImageAndParams *g = m_page.graph();
    if (!path || !g)
        return;
    QString error;
    bool ok = false;
    if (png) {
        // The picture as it is on show.
        ok = graphs::savePng(m_image, *path, &error);
    } else {
        ok = graphs::exportCsv(*g, kind == 1, *path, &error);
    }
    if (!ok)
        m_page.op().inform(graphs::texts::kNotWritten + QDir::toNativeSeparators(*path) + QStringLiteral("\r\n") + error);
}

void TGraphPlot::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu;
    fillMenu(menu);
    // With no graph the menu stays empty and is not shown.
    if (!menu.isEmpty())
        menu.exec(e->globalPos());
}

// --- the page ---

TGraphPage::TGraphPage(Operator &op, vars::TTabless &tracks, QTableView *grid, QWidget *tabs)
    : m_op(op), m_tracks(&tracks), m_tabs(tabs), m_toolbar(new QWidget), m_label(new QLabel), m_plot(new TGraphPlot(*this))
{
    setObjectName(QStringLiteral("TSGraph"));
    setFocusPolicy(Qt::ClickFocus);
    m_toolbar->setObjectName(QStringLiteral("GraphToolbar"));
    m_toolbar->setFixedHeight(kToolbarHeight);
    m_toolbar->installEventFilter(this);
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(m_toolbar);
        b->setObjectName(QString::fromLatin1(kButtonNames[i]));
        b->setToolTip(graphs::texts::kHints[i]);
        b->setAutoRaise(true);
        b->setIcon(gui::graphGlyph(i));
        b->setIconSize(QSize(24, 24));
        // The first five buttons toggle; clear, the sixth, is a plain push button.
        b->setCheckable(i < 5);
        // Buttons sit 38 pixels apart: button 3 starts at x = 2 + 3·38 = 116.
        b->setGeometry(2 + i * (kButton + 2), 2, kButton, kButton);
        connect(b, &QToolButton::clicked, this, [this, i] { clicked(i); });
        m_buttons[size_t(i)] = b;
    }
    m_label->setParent(m_toolbar);
    m_label->setObjectName(QStringLiteral("LBNameFileArch"));
    // The label starts 4 pixels after the sixth button, at x = 2 + 6·38 + 4 = 234, and is centred
    // vertically.
    m_label->move(2 + 6 * (kButton + 2) + 4, (kToolbarHeight - m_label->sizeHint().height()) / 2);

    auto *left = new QWidget;
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    column->addWidget(m_plot, 1);
    // The grid fits beside the plot: a narrow colour bar, the name, the value
    // (the name column gives way so that the values stay in sight).
    m_grid = grid;
    // These are starting widths; fitGrid resizes the name column whenever the viewport resizes.
    grid->setColumnWidth(vars::col::Colour, 48);
    grid->setColumnWidth(vars::col::TrackName, 190);
    grid->viewport()->installEventFilter(this);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(left);
    split->addWidget(grid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The split starts at 660 and 360 pixels, and extra width goes to the plot side three to one.
    split->setSizes({660, 360});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // The selected row names the active track: the automatic scale follows it.
    if (grid->selectionModel())
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            if (!current.isValid() || !m_tracks)
                return;
            // The active track is named by the TrackName cell of the newly current row.
            graphs::setActiveTrack(context(), index(), m_tracks->cell(index(), current.row(), vars::col::TrackName));
            m_plot->redraw();
        });
}

int TGraphPage::index() const
{
    auto *tabs = qobject_cast<QTabWidget *>(m_tabs);
    // -1 when m_tabs is not a QTabWidget or the page is not among its tabs.
    return tabs ? tabs->indexOf(const_cast<TGraphPage *>(this)) : -1;
}

vars::TImageAndParams *TGraphPage::graph() const
{
    if (!m_tracks)
        return nullptr;
    vars::TGraphList *list = m_tracks->context().graphs;
    const int i = index();
    // Any position outside the graph list gives no graph.
    return list && i >= 0 && i < list->FCount() ? &list->Items(i) : nullptr;
}

vars::TableContext &TGraphPage::context() const
{
    // Unlike graph(), this assumes m_tracks is set; the callers check graph() first.
    return m_tracks->context();
}

QToolButton *TGraphPage::button(GraphButton b) const
{
    // Any kind other than the first five maps to the clear button.
    return m_buttons[size_t(b == GraphButton::Vis     ? 0
                            : b == GraphButton::Write ? 1
                            : b == GraphButton::Read  ? 2
                            : b == GraphButton::Slice ? 3
                            : b == GraphButton::Scale ? 4
                                                      : 5)];
}

void TGraphPage::clicked(int i)
{
    static const GraphButton kinds[] = {GraphButton::Vis, GraphButton::Write, GraphButton::Read,
                                        GraphButton::Slice, GraphButton::Scale, GraphButton::Clear};
    if (!graph())
        return;
    // The clear button always passes true; a toggle passes the checked state its click has just
    // given it.
    graphs::pressButton(context(), index(), kinds[i], i == 5 || m_buttons[size_t(i)]->isChecked(), m_op);
    refresh();
}

void TGraphPage::updateToolbar()
{
    vars::TImageAndParams *g = graph();
    if (!g)
        return;
    const graphs::ToolbarState s = graphs::toolbarState(*g);
    for (int i = 0; i < 5; ++i) {
        // The button's signals are blocked while its checked state is set from the graph.
        const QSignalBlocker block(m_buttons[size_t(i)]);
        m_buttons[size_t(i)]->setChecked(s.pressed[i]);
    }
    // Only the archive view and clear buttons are ever disabled here.
    m_buttons[2]->setEnabled(s.readEnabled);
    m_buttons[5]->setEnabled(s.clearEnabled);
    // Example: a toolbar 600 wide leaves 600 − 234 − 10 = 356 pixels, and the label is elided in
    // the middle to fit.
    const int width = std::max(0, m_toolbar->width() - m_label->x() - 10);
    m_label->resize(width, m_label->sizeHint().height());
    m_label->setText(m_label->fontMetrics().elidedText(s.label, Qt::ElideMiddle, width));
    // A failing archive write marks the label until a write succeeds again.
    m_label->setStyleSheet(s.labelError.isEmpty() ? QString() : QStringLiteral("color: red;"));
    m_label->setToolTip(s.labelError.isEmpty() ? s.label : s.labelError);
}

void TGraphPage::fitGrid()
{
    // The three columns share the grid's width exactly, so that it never
    // scrolls sideways and the colour stays in sight; the values keep the
    // room of a long number and take whatever is left over.
    const QString header = m_grid->model() ? m_grid->model()->headerData(vars::col::TrackValue, Qt::Horizontal).toString() : QString();
    // The values column gets the wider of a long sample number and the header with 16 pixels, plus
    // 12 pixels.
    const int values = std::max(m_grid->fontMetrics().horizontalAdvance(QStringLiteral("-00000,000000")),
                                m_grid->horizontalHeader()->fontMetrics().horizontalAdvance(header) + 16) + 12;
    // Example: viewport 360, colour 48 and values 100 leave 212 for names, kept between 40 and
    // 260; the stretched last column takes the rest.
    const int room = m_grid->viewport()->width() - m_grid->columnWidth(vars::col::Colour) - values;
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(vars::col::TrackName, std::clamp(room, 40, 260));
}

void TGraphPage::refresh()
{
    updateToolbar();
    m_plot->redraw();
}

bool TGraphPage::eventFilter(QObject *watched, QEvent *e)
{
    // The label takes the toolbar's width left after the buttons.
    if (watched == m_toolbar && e->type() == QEvent::Resize)
        updateToolbar();
    if (m_grid && watched == m_grid->viewport() && e->type() == QEvent::Resize)
        fitGrid();
    // Returning false lets the toolbar and the viewport still handle their own events.
    return false;
}

} // namespace kelvo
