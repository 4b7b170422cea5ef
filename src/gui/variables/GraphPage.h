#pragma once

#include "graphs/GraphOps.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace kelvo {

class Operator;

namespace vars {
class TTabless;
}

class TGraphPage;

// The plot of a graph page: the graph drawn onto an image of the widget's
// size, the mouse on it (drag to scroll or move the slice, wheel to zoom)
// and its popup "Файл архива".
class TGraphPlot : public QWidget
{
    Q_OBJECT

public:
    explicit TGraphPlot(TGraphPage &page);
    const QImage &image() const { return m_image; }
    // Draws the graph again now.
    void redraw();
    // The popup's items: "Файл архива", CSV of the recording or the window, the picture.
    void fillMenu(QMenu &menu);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void exportTo(int kind);

    TGraphPage &m_page;
    QImage m_image;
};

// One page of the graph table: the toolbar with its six buttons and the
// archive label, the plot, and the page's track grid on the right. The page
// shows the graph of its place in the table; everything it changes goes
// through the graph operations of the core.
class TGraphPage : public QWidget
{
    Q_OBJECT

public:
    TGraphPage(Operator &op, vars::TTabless &tracks, QTableView *grid, QWidget *tabs);

    // The page's index in the table (pages can be dragged to other places).
    int index() const;
    vars::TImageAndParams *graph() const;
    vars::TableContext &context() const;
    Operator &op() const { return m_op; }
    TGraphPlot *plot() const { return m_plot; }
    QToolButton *button(graphs::GraphButton b) const;
    QLabel *archiveLabel() const { return m_label; }
    // The toolbar as the graph record says, and the graph drawn.
    void refresh();
    void updateToolbar();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void clicked(int button);
    void fitGrid();

    Operator &m_op;
    QPointer<vars::TTabless> m_tracks;
    QWidget *m_tabs;
    QWidget *m_toolbar;
    std::array<QToolButton *, 6> m_buttons{};
    QLabel *m_label;
    TGraphPlot *m_plot;
    QPointer<QTableView> m_grid;
};

} // namespace kelvo
