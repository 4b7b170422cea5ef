#include "FormVisualisation.h"

#include "slavetools/CalibrationDialogs.h"

#include "Operator.h"
#include "VariableTableView.h"
#include "devices/SpaceVar.h"
#include "project/ParamsProject.h"
#include "project/Pribor.h"
#include "variables/DeviceTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

TFormVisualisation::TFormVisualisation(Operator &op, QObject *parent) : QObject(parent), m_op(op)
{
    static const char *const names[] = {"FormVisualVariables", "FormVisualWatch", "FormVisualGraphs"};
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(names[i]));
        m_views[size_t(i)] = new TVariableTableView(op);
        m_views[size_t(i)]->setObjectName(QStringLiteral("TableView%1").arg(i));
        auto *layout = new QHBoxLayout(w);
        layout->setContentsMargins(2, 2, 2, 2);
        if (i == Graphs) {
            // The drawing surface of the graph on the left, its tracks on the right.
            m_graphNote = new QLabel(QStringLiteral("График"));
            m_graphNote->setObjectName(QStringLiteral("GraphArea"));
            m_graphNote->setAlignment(Qt::AlignCenter);
            m_graphNote->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            layout->addWidget(m_graphNote, 3);
            layout->addWidget(m_views[size_t(i)], 2);
        } else {
            layout->addWidget(m_views[size_t(i)]);
        }
        m_pages[size_t(i)] = w;
    }
}

TFormVisualisation::~TFormVisualisation()
{
    for (QWidget *w : m_pages)
        if (w && !w->parent())
            delete w;
}

void TFormVisualisation::setDevice(TPribor *device)
{
    vars::DeviceTables *tables = device && !device->FVirtuals ? &device->tables() : nullptr;
    if (tables == m_tables)
        return;
    m_tables = tables;
    m_views[Variables]->setTable(tables ? tables->visual().tableVar.get() : nullptr);
    m_views[Watch]->setTable(tables ? tables->visual().tableVis.get() : nullptr);
    m_views[Graphs]->setTable(tables ? tables->visual().tableGraph.get() : nullptr);
}

TFormConfig::TFormConfig(Operator &op, QObject *parent)
    : QObject(parent), m_op(op), m_page(new QWidget), m_view(new TVariableTableView(op)), m_title(new QLabel)
{
    m_page->setObjectName(QStringLiteral("FormConfig"));
    m_view->setObjectName(QStringLiteral("TableViewConfig"));
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_title);
    layout->addWidget(m_view, 1);
    // "Калибровка" of a Dorvik and "Емкость" of a Ferrel: their dialogs leave
    // the command pending in the device type for the next exchange cycle.
    connect(m_view, &TVariableTableView::controlRequested, this, [this](int index, int kind) {
        if (!m_device || !m_device->FSpaceVar)
            return;
        TSpaceVar *type = devicetypes::byName(m_device->FSpaceVar->FSVName);
        if (!type)
            return;
        if (kind == vars::RowControl::Calibration)
            gui::openCalibrationDialog(m_page, m_op, *type, index);
        else if (kind == vars::RowControl::Capacity)
            gui::openCapacityDialog(m_page, m_op, *type, index);
    });
}

TFormConfig::~TFormConfig()
{
    if (!m_page->parent())
        delete m_page;
}

void TFormConfig::setDevice(TPribor *device)
{
    m_device = device;
    const bool table = device && !device->FVirtuals && device->FSpaceVar && !device->FSpaceVar->isZelvar();
    m_view->setTable(table ? device->tables().config().tableVis.get() : nullptr);
    m_title->setText(table && device->FParamsPrib ? device->FParamsPrib->NamePrib + QStringLiteral(" (") + device->FSpaceVar->FSVName
                                                        + QStringLiteral(")")
                                                  : QString());
}

} // namespace kelvo
