#pragma once

#include "DeviceList.h"
#include "DeviceTaskCommands.h"
#include "PopupCommands.h"
#include "ProjectDocument.h"
#include "WorkFileContext.h"
#include "WorkFileKinds.h"
#include "WorkFileSet.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "WorkTabsController.h"

namespace kelvo {

// The project's commands as the main window calls them. Each job lives in
// its own class: the project file (ProjectDocument), the devices
// (DeviceList), the tabs (WorkTabsController), the work files of each kind
// (WorkFileSet and its handlers), the transfers that raise device tasks
// (DeviceTaskCommands) and the tree's popup commands (PopupCommands); this
// only builds them over one shared context and passes the window's calls on.
class WorkFiles
{
public:
    using Hooks = WorkFileHooks;

    WorkFiles(Project &project, Operator &op, WorkTabs &tabs, DeviceTasks &tasks, ViewMode &mode);
    WorkFiles(const WorkFiles &) = delete;
    WorkFiles &operator=(const WorkFiles &) = delete;

private:
    WorkFileContext m_ctx;

public:
    // The visualisation sub-mode the table files switch to (0 variables); none: not switched.
    int *&subRegimVis = m_ctx.subRegimVis;
    Hooks &hooks = m_ctx.hooks;
    // What was last opened or shown; "Нет файла" when nothing.
    QString &CurrentConfigFile = m_ctx.CurrentConfigFile;
    QString &CurrentEventFile = m_ctx.CurrentEventFile;
    QString &CurrentVisualFile = m_ctx.CurrentVisualFile;

    WorkTabsController &tabs() { return m_tabs; }
    WorkFileSet &kinds() { return m_files; }
    const PopupCommands &popup() const { return m_popup; }

    // --- the project ---
    bool createProject() { return m_document.createProject(); }
    bool openProject() { return m_document.openProject(); }
    bool saveProject() { return m_document.saveProject(); }
    bool saveProjectAs() { return m_document.saveProjectAs(); }
    bool saveAll() { return m_document.saveAll(); }
    bool unsaved() { return m_document.unsaved(); }
    bool askToSaveAtClose() { return m_document.askToSaveAtClose(); }

    // --- devices ---
    // The tree's popup commands, by their command word.
    void command(const PopupItem &item) { m_popup.run(item); }
    TParamsPrib *addSingleDevice(int typeIndex) { return m_devices.addSingleDevice(typeIndex); }
    bool deleteDevice(int deviceTag) { return m_devices.deleteDevice(deviceTag); }

    // --- work files and their tabs ---
    bool openWorkFile(int tag) { return m_files.openWorkFile(tag); }
    void viewWorkFile(int tag) { m_tabs.viewWorkFile(tag); }
    bool closeTab(int index) { return m_tabs.closeTab(index); }
    bool activateTab(int index) { return m_tabs.activateTab(index); }
    bool tabAllowed(int index) const { return m_tabs.tabAllowed(index); }
    void keepTabAllowed() { m_tabs.keepTabAllowed(); }
    void restoreTabs(const QList<int> &tags, int activeTag) { m_files.restoreTabs(tags, activeTag); }
    bool saveActiveWorkFile() { return m_files.saveActiveWorkFile(); }
    // The controller's toolbar: " Прочитать из файла " and " Записать в файл ".
    bool chooseAndOpenConfigFile(int tag) { return m_files.configImages().chooseAndOpen(tag); }
    bool saveConfigFileAs(int tag) { return m_files.configImages().saveAs(tag); }
    bool chooseAndOpenEventFile(int tag) { return m_files.events().chooseAndOpen(tag); }
    // The marked device's event log was read into `path`: its tab shows it.
    void eventFileRead(const QString &path) { m_files.events().fileRead(path); }
    bool startVisualisation() { return m_files.visual().startVisualisation(); }

    // --- commands that raise device tasks ---
    void readConfigFromDevice(int configTag) { m_transfers.readConfigFromDevice(configTag); }
    void writeConfigToDevice(int configTag) { m_transfers.writeConfigToDevice(configTag); }
    void resetDevice() { m_transfers.resetDevice(); }

private:
    WorkTabsController m_tabs{m_ctx};
    WorkFileSet m_files{m_ctx, m_tabs};
    ProjectDocument m_document{m_ctx, m_tabs, m_files};
    DeviceList m_devices{m_ctx, m_tabs, m_files};
    DeviceTaskCommands m_transfers{m_ctx, m_files};
    PopupCommands m_popup{m_ctx, m_devices, m_files, m_transfers};
};

} // namespace kelvo
