#pragma once

#include "graphs/GraphList.h"
#include "variables/Tabless.h"
#include "variables/VarLists.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace kelvo::vars {

// One side of a device's variables: its lists and tables, sharing one context.
struct VariablesSide
{
    explicit VariablesSide(Side side, const TSpaceVar *type);

    TableContext ctx;
    TVarList varList;
    TVisList poll;
    TVisList distrib;
    TGraphList graphs;
    std::unique_ptr<TTabless> tableVar;
    std::unique_ptr<TTabless> tableVis;
    std::unique_ptr<TTabless> tableGraph; // visualisation side only
};

// What a device object owns of the variables: the configuration side (the
// configuration table of a Dorvik or Ferrel) and the visualisation side
// (variable, watch and graph tables), with the table timer that shows the
// last values and follows the display mode, and what their work files last
// held, for the unsaved-data check.
class DeviceTables : public QObject
{
    Q_OBJECT

public:
    DeviceTables(const TSpaceVar *type, const TVarConf *image, QObject *parent = nullptr);

    const TSpaceVar *type() const { return m_type; }
    VariablesSide &visual() { return *m_visual; }
    VariablesSide &config() { return *m_config; }
    const VariablesSide &visual() const { return *m_visual; }
    const VariablesSide &config() const { return *m_config; }

    // The copy of the visualisation flag that the tables consult.
    void setVisualisationRunning(bool on);
    bool visualisationRunning() const { return m_visual->ctx.visualisationRunning; }
    void setImageVariable(int mode);

    // The tables as a new file has them: the variable, watch and graph tables
    // on demand with default graphs; the configuration table from the type.
    void buildVisualEmpty(const QString &workFile);
    void buildConfigEmpty();

    // The file text as last read from or written to the work file, or as the
    // tables were built when never saved; the tables are unsaved while their
    // text differs. `fromFile` false: nothing is on disk yet.
    struct Snapshot
    {
        std::optional<QString> text;
        bool fromFile = false;
    };
    Snapshot visualSaved;
    Snapshot configSaved;

    // One tick of the table timer (100 ms): the display mode when it
    // changed, and while visualisation runs the last values into the watch
    // table. Only changed cells are announced.
    void tableTick();
    QTimer &tableTimer() { return m_timer; }

private:
    const TSpaceVar *m_type;
    std::unique_ptr<VariablesSide> m_visual;
    std::unique_ptr<VariablesSide> m_config;
    QTimer m_timer;
};

} // namespace kelvo::vars
