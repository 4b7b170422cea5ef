/*
 * Builds a device's two variable sides and drives the visualisation side's table timer. Each
 * side's tables share one context that points at its lists. The context is therefore filled before
 * the tables are made, and the table pointers are stored after. Only the visualisation side gets a
 * graph table and attaches its graphs. Every 100 ms, tableTick refreshes the variable table when
 * the display mode has changed, and while visualisation runs it distributes values to the watch
 * table.
 */
#include "DeviceTables.h"

namespace kelvo::vars {

VariablesSide::VariablesSide(Side side, const TSpaceVar *type) : varList(type), poll(side), distrib(side)
{
    ctx.type = type;
    ctx.side = side;
    ctx.varList = &varList;
    ctx.poll = &poll;
    ctx.distrib = &distrib;
    ctx.graphs = &graphs;
    // graphs serves both as the graph list and as the graph pages.
    ctx.graphPages = &graphs;
    tableVar = std::make_unique<TTabless>(TableKind::Var, ctx);
    tableVis = std::make_unique<TTabless>(TableKind::Vis, ctx);
    if (side == Side::Visualisation)
        tableGraph = std::make_unique<TTabless>(TableKind::Graph, ctx);
    ctx.varTable = tableVar.get();
    ctx.visTable = tableVis.get();
    // This stays null on the configuration side, where no graph table is made.
    ctx.trackTable = tableGraph.get();
    if (side == Side::Visualisation)
        graphs.attach(&ctx);
}

DeviceTables::DeviceTables(const TSpaceVar *type, const TVarConf *image, QObject *parent)
    : QObject(parent), m_type(type), m_visual(std::make_unique<VariablesSide>(Side::Visualisation, type)),
      m_config(std::make_unique<VariablesSide>(Side::Configuration, type))
{
    m_visual->ctx.image = image;
    m_config->ctx.image = image;
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &DeviceTables::tableTick);
    m_timer.start();
}

void DeviceTables::setVisualisationRunning(bool on)
{
    m_visual->ctx.visualisationRunning = on;
}

void DeviceTables::setImageVariable(int mode)
{
    // Any mode other than 1 is stored as 2.
    m_visual->ctx.imageVariable = mode == 1 ? 1 : 2;
}

void DeviceTables::buildVisualEmpty(const QString &workFile)
{
    VariablesSide &v = *m_visual;
    v.ctx.workFile = workFile;
    v.varList.Clear();
    v.poll.Clear();
    v.distrib.Clear();
    v.tableVar->CreateTSTableDemand();
    v.tableVis->CreateTSTableDemand();
    // This works only on the visualisation side, the one side that has a graph table.
    v.tableGraph->CreateTSTableDemand();
    v.tableVar->CheckTableVar();
    v.tableVis->CheckTableVis();
    v.tableGraph->CheckTableTrack();
}

void DeviceTables::buildConfigEmpty()
{
    VariablesSide &c = *m_config;
    c.varList.Clear();
    c.tableVar->CreateTSTableDemand();
    c.tableVis->CreateTableFromSV();
}

void DeviceTables::tableTick()
{
    VariablesSide &v = *m_visual;
    if (v.tableVis->FImageVariable_Old != v.ctx.imageVariable)
        v.tableVar->ImageVarInTable();
    if (v.ctx.visualisationRunning)
        v.distrib.DistribDataToTablesVis(*v.tableVis);
}

} // namespace kelvo::vars
