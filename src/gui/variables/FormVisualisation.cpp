/*
 * Builds the visualisation window's three pages and the configuration window's page. Each page is
 * a TVariableTableView inside a thin layout, and the configuration page also has a title above its
 * view. setDevice switches the views to the given device's tables, or to none. TFormVisualisation
 * also moves the graph list's tick and log callbacks from the previous device to the new one. A
 * graph page is refreshed when its tab is chosen and on each tick while the graph page is visible.
 * Each owner's destructor deletes the pages that are still without a parent.
 */
#include "FormVisualisation.h"

#include "slavetools/CalibrationDialogs.h"

#include "GraphPage.h"
#include "Operator.h"
#include "VariableTableView.h"
#include "devices/SpaceVar.h"
#include "project/ParamsProject.h"
#include "project/Pribor.h"
#include "project/DeviceTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

TFormVisualisation::TFormVisualisation(Operator &op, QObject *parent) : QObject(parent), m_op(op)
{
    // The names follow the Page order: 0 variables, 1 watch, 2 graphs.
    static const char *const names[] = {"FormVisualVariables", "FormVisualWatch", "FormVisualGraphs"};
    for (int i = 0; i < 3; ++i) {
        // The pages start without a parent; the destructor deletes any page the main window has
        // not placed.
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(names[i]));
        m_views[size_t(i)] = new TVariableTableView(op);
        m_views[size_t(i)]->setObjectName(QStringLiteral("TableView%1").arg(i));
        auto *layout = new QHBoxLayout(w);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(m_views[size_t(i)]);
        m_pages[size_t(i)] = w;
    }
    // A graph page: the toolbar and the plot of the graph, its track grid beside them.
    TVariableTableView *tracks = m_views[Graphs];
    tracks->setTabPosition(QTabWidget::North);
    // Each tab of the graph view is wrapped in a TGraphPage holding that tab's grid; the tab
    // position argument is not used.
    tracks->pageWrapper = [this, tracks](int, QTableView *grid) -> QWidget * {
        return new TGraphPage(m_op, *tracks->table(), grid, tracks);
    };
    // A graph skipped by graphTicked while hidden is drawn as soon as its tab is chosen.
    connect(tracks, &QTabWidget::currentChanged, this, [this](int i) {
        if (TGraphPage *page = graphPage(i))
            page->refresh();
    });
}

TGraphPage *TFormVisualisation::graphPage(int i) const
{
    // qobject_cast yields nullptr for a missing tab or for a widget that is not a TGraphPage.
    return qobject_cast<TGraphPage *>(m_views[Graphs]->widget(i));
}

void TFormVisualisation::graphTicked()
{
    // Only the graph on show is drawn; the others draw when they are shown.
    if (m_pages[Graphs]->isVisible())
        if (TGraphPage *page = graphPage(m_views[Graphs]->currentIndex()))
            page->refresh();
}

TFormVisualisation::~TFormVisualisation()
{
    // Detaching first matters: the shown device's graph callbacks capture this object and would
    // otherwise call into it after destruction.
    setDevice(nullptr);
    for (QWidget *w : m_pages)
        if (w && !w->parent())
            delete w;
}

void TFormVisualisation::setDevice(TPribor *device)
{
    // A null or virtual device shows no tables.
    vars::DeviceTables *tables = device && !device->FVirtuals ? &device->tables() : nullptr;
    // The same tables again keep their callbacks and views as they are.
    if (tables == m_tables)
        return;
    // Only the device on show has its graphs drawn and their troubles listed.
    if (m_tables) {
        m_tables->visual().graphs.onTicked = nullptr;
        m_tables->visual().graphs.logLine = nullptr;
    }
    m_tables = tables;
    if (tables) {
        tables->visual().graphs.onTicked = [this] { graphTicked(); };
        // m_logLine is read at call time, so a setLogLine made after setDevice still takes effect.
        tables->visual().graphs.logLine = [this](const QString &line) {
            if (m_logLine)
                m_logLine(line);
        };
    }
    m_views[Variables]->setTable(tables ? tables->visual().tableVar.get() : nullptr);
    m_views[Watch]->setTable(tables ? tables->visual().tableVis.get() : nullptr);
    m_views[Graphs]->setTable(tables ? tables->visual().tableGraph.get() : nullptr);
}

TFormConfig::TFormConfig(Operator &op, DeviceTasks &tasks, QObject *parent)
    : QObject(parent), m_op(op), m_tasks(tasks), m_page(new QWidget), m_view(new TVariableTableView(op)), m_title(new QLabel)
{
    m_page->setObjectName(QStringLiteral("FormConfig"));
    m_view->setObjectName(QStringLiteral("TableViewConfig"));
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_title);
    layout->addWidget(m_view, 1);
    // "Калибровка" of a Dorvik and "Емкость" of a Ferrel: their dialogs ask
    // for the command as a task of the next exchange cycle.
    connect(m_view, &TVariableTableView::controlRequested, this, [this](int index, int kind) {
        if (!m_device || !m_device->FSpaceVar)
            return;
        // An unknown type name, or a device without FSpaceVar, makes the button do nothing; other
        // kinds are ignored as well.
        TSpaceVar *type = devicetypes::byName(m_device->FSpaceVar->FSVName);
        if (!type)
            return;
        if (kind == vars::RowControl::Calibration)
            gui::openCalibrationDialog(m_page, m_op, m_tasks, *type, index);
        else if (kind == vars::RowControl::Capacity)
            gui::openCapacityDialog(m_page, m_op, m_tasks, *type, index);
    });
}

TFormConfig::~TFormConfig()
{
    // A page the main window has taken is deleted by its parent instead.
    if (!m_page->parent())
        delete m_page;
}

void TFormConfig::setDevice(TPribor *device)
{
    m_device = device;
    // Null, virtual and Zelvar devices, and devices without FSpaceVar, show no table.
    const bool table = device && !device->FVirtuals && device->FSpaceVar && !device->FSpaceVar->isZelvar();
    m_view->setTable(table ? device->tables().config().tableVis.get() : nullptr);
    // The title reads "NamePrib (FSVName)" only when a table is shown and the device has
    // FParamsPrib; otherwise it is blank.
    m_title->setText(table && device->FParamsPrib ? device->FParamsPrib->NamePrib + QStringLiteral(" (") + device->FSpaceVar->FSVName
                                                        + QStringLiteral(")")
                                                  : QString());
}

} // namespace kelvo
