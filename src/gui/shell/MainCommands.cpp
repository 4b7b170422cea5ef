// Where the window meets the project's commands: the tree's callbacks, the
// tab strip's clicks, and what the commands ask of the window.
#include "FormMainIDE.h"

#include "WorkFileTabs.h"
#include "config/FCfg.h"
#include "project/EventCommands.h"
#include "events/FormBlackBox.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "link/FormCommunication.h"
#include "project/Project.h"
#include "project/WorkFiles.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace kelvo {

// Wires the core to the window in three ways: WorkFiles hooks that let the commands reach the log,
// tree and event window; the tree's service callbacks; and the tab strip's signals. Each handler
// that runs a command ends with afterCommand.
void TFormMainIDE::connectWorkFiles()
{
    WorkFiles::Hooks &h = m_files->hooks;
    h.logLine = [this](const QString &line) { m_log->appendPlainText(line); };
    h.treeChanged = [this] { m_tree->DrawTreeView(); };
    h.collapseTree = [this] { redrawTree(true); };
    h.expandTree = [this] { redrawTree(false); };
    h.expandNode = [this](int tag) { m_tree->ExpandNode(tag); };
    // A device search counts as busy here, so commands that check this hook also hold off during a
    // search.
    h.busy = [this] { return m_engine->state().busy || m_engine->state().searching; };
    h.searching = [this] { return m_engine->state().searching; };
    // The exchange is stopped first, so the mark is off and its tasks are cancelled before the
    // windows take the new project's parameters.
    h.projectReplaced = [this] {
        StopExchange();
        m_communication->projectReplaced(m_project->params());
        m_events->clear();
        m_cfg->forgetDevice();
    };
    h.projectCreated = [this] {
        m_engine->projectCreated();
    };
    // Unlike a replaced project, a changed device list leaves the mark and the link as they are.
    h.devicesChanged = [this] {
        m_communication->projectReplaced(m_project->params());
        m_cfg->forgetDevice();
    };
    h.recordShown = [this](TPribor &device) {
        // A file read or a new configuration: its pages from the first.
        applyView();
        // The pages are reloaded only when the configuration window holds this device's record;
        // another device's record is left as it is.
        if (m_cfg->record() == &device.VarConfig) {
            m_cfg->VarConfigToIDE();
            m_cfg->showFirstTab();
        }
    };
    h.checkPaths = [this] { return m_tree->CheckRathWorkFiles(); };
    h.eventsOpened = [this](const QString &path, const QList<events::TEventRecord> &records) {
        m_events->showRecords(path, records);
    };
    h.eventsShown = [this](const QString &path) {
        // A path already shown is not loaded again.
        if (m_events->fileName() != path)
            m_events->loadFile(path);
    };
    // The events window is cleared only if it showed the removed file.
    h.workFileRemoved = [this](const QString &path) {
        if (m_events->fileName() == path)
            m_events->clear();
    };
    h.readEvents = [this](int tag) { readEvents(tag); };

    m_service.VarToCommunication = [this](int tag) { showCommunication(tag); };
    m_service.OpenWorkFile = [this](int tag) {
        m_files->openWorkFile(tag);
        afterCommand();
    };
    m_service.command = [this](const PopupItem &item) {
        // "Edit" starts renaming in the tree itself; every other item goes to WorkFiles.
        if (item.command == QLatin1String("Edit"))
            m_tree->startEditing(item.tag);
        else
            m_files->command(item);
        afterCommand();
    };
    m_service.markChanged = [this] {
        // The tree set the mark; the engine adopts it, and a mark taken off cancels the device's tasks.
        if (const int mark = m_project->params().LocationMark; mark == 0)
            StopExchange();
        else
            m_engine->mark(mark);
        refresh();
    };
    m_service.projectEdited = [this] { refresh(); };
    m_service.busy = [this] { return m_engine->state().busy || m_engine->state().searching; };
    // True only for the exchange cycle: when busy and searching are both true, this gives false.
    m_service.cycleRunning = [this] { return m_engine->state().busy && !m_engine->state().searching; };

    connect(m_tabs, &TWorkFileTabs::closeClicked, this, [this](int i) {
        m_files->closeTab(i);
        afterCommand();
    });
    connect(m_tabs, &TWorkFileTabs::activated, this, [this](int i) {
        // activateTab returns false when it refuses the switch.
        if (!m_files->activateTab(i))
            m_tabs->sync(); // refused: the strip shows the tab that stays active
        afterCommand();
    });
    connect(m_tabs, &TWorkFileTabs::saveClicked, this, [this] {
        m_files->saveActiveWorkFile();
        afterCommand();
    });
}

void TFormMainIDE::readEvents(int eventTag)
{
    // When the read does not start, the tree and the view stay as they are. Otherwise the event
    // node is redrawn and expanded, and the Events mode is shown.
    if (!eventcommands::StartEventRead(*m_project, *m_op, m_engine->tasks(), eventTag, m_engine->cycle().VisualisationRunning, m_events->readBlock()))
        return;
    m_tree->DrawTreeView();
    m_tree->ExpandNode(eventTag);
    setMode(ViewMode::Events);
}

} // namespace kelvo
