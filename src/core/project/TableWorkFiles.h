#pragma once

#include "WorkFileKinds.h"

namespace kelvo {

class TPribor;
class WorkTabsController;
struct WorkFileContext;
namespace vars {
struct VariablesSide;
}

// The check before visualisation starts: the variable, watch and track tables
// in turn, up to the first that has errors. True when none has.
bool visualTablesPass(vars::VariablesSide &side);

// A controller's variables named by its I/O points take their identifiers
// from its configuration record: once the record is replaced (a file opened,
// a configuration read) or its assignments applied, they are resolved again.
// Tables that were as their file holds them stay saved; nothing happens while
// visualisation runs.
void followConfigRecord(TPribor &device);

// The work files made of tables: a Dorvik's or Ferrel's configuration table
// (node Config) or any device's visualisation file (node Visual). Their
// tables live in the device object.
class TableWorkFiles : public WorkFileHandler
{
public:
    TableWorkFiles(WorkFileContext &ctx, WorkTabsController &tabs, tags::Node node) : m_ctx(ctx), m_tabs(tabs), m_node(node) {}

    bool handles(int tag) const override;
    bool openAttached(int tag, const QString &path) override;
    bool chooseAndOpen(int tag) override;                    // "Открыть файл"
    bool save(int tag, const QString &path) override;
    bool saveAs(int tag) override;                           // "Сохранить файл как..."
    bool create(int tag) override;                           // "Создать файл"
    bool unsaved(int tag) override;

    // As a work file, with its questions and messages.
    bool open(int tag, const QString &path);
    // Reads the file into the device's tables and shows it; false after the
    // reader's messages when it is refused.
    bool read(int tag, const QString &path);
    // Attaches a file to the device without writing it: the tables are built
    // empty, its tab opens and shows.
    void attach(int tag, const QString &path);
    // The tables differ from what their file last held (or, never saved,
    // from what was built).
    static bool unsaved(TPribor &device, tags::Node node);

protected:
    WorkFileContext &m_ctx;
    WorkTabsController &m_tabs;

private:
    void shown(int tag, const QString &path);

    tags::Node m_node;
};

// The visualisation files, and the start of visualisation that needs one.
class VisualWorkFiles final : public TableWorkFiles
{
public:
    VisualWorkFiles(WorkFileContext &ctx, WorkTabsController &tabs) : TableWorkFiles(ctx, tabs, tags::Node::Visual) {}

    // The visualisation toggle pressed: the current device's visualisation
    // file opened or attached, then the three table checks; false (after the
    // message) when a table has errors.
    bool startVisualisation();
};

} // namespace kelvo
