// The once-a-second refresh: the project, the mark and the link turned into
// what the window shows and enables.
#include "FormMainIDE.h"

#include "WorkFileTabs.h"
#include "config/FCfg.h"
#include "events/FormBlackBox.h"
#include "protocols/FormDeviceService.h"
#include "devices/SpaceVar.h"
#include "engine/Engine.h"
#include "link/FormCommunication.h"
#include "link/LineParams.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "project/DeviceTables.h"
#include "variables/FormVisualisation.h"
#include "variables/VariableTableView.h"

#include <QAction>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

namespace kelvo {

void TFormMainIDE::refresh()
{
    // A refresh never lets a failure escape; the next tick tries again.
    m_sysTimer->stop();
    try {
        if (m_startupPending)
            runStartup();
        // Once the window manager has framed the window: its title bar on the screen.
        if (!m_framePlaced && isVisible() && windowHandle() && windowHandle()->isExposed()) {
            m_framePlaced = true;
            keepFrameOnScreen();
        }
        applyView();
    } catch (...) {
    }
    m_sysTimer->start();
}

void TFormMainIDE::afterCommand()
{
    applyView();
}

void TFormMainIDE::applyView()
{
    TParamsProject &p = m_project->params();
    setWindowTitle(QStringLiteral("Kelvo: ") + p.ProjectName);
    if (m_workTabs.count() == 0)
        m_files->CurrentConfigFile = m_files->CurrentEventFile = m_files->CurrentVisualFile = kNoFile;

    // A mark set or taken off since the last refresh (the tree, a deleted
    // device) is adopted now, before the view is painted from the engine's state.
    m_engine->syncMark();
    const Engine::State es = m_engine->state();

    TPribor *cur = m_project->CurrentPribor();
    const TSpaceVar *type = cur ? cur->FSpaceVar : nullptr;
    ViewInputs in;
    in.mode = m_ide.regim;
    in.subRegimVis = m_ide.subRegimVis;
    in.marked = p.LocationMark != 0;
    in.linkConnected = es.linkConnected;
    in.accessPoint = m_connect.accessPoint;
    in.driverAvailable = es.driverAvailable;
    in.visualisationRunning = es.visualisation;
    in.currentIsVirtual = !cur || cur->FVirtuals;
    if (type) {
        in.typeName = type->FSVName;
        in.typeHasConfig = type->FRegims.Config;
        in.typeHasEvents = type->FRegims.Event;
        in.typeHasVisual = type->FRegims.Visual;
    }
    if (cur) {
        in.addressArdax = cur->address.ardax;
        in.mbAddress = cur->address.modbus;
    }
    in.protocolAndFormat = p.ProtocolAndFormatCurrent;
    in.baudRate = p.BaudRateCurrent;
    in.portNumber = m_connect.portNumber;
    in.driverAddress = m_connect.driverAddress();
    in.hostPort = m_connect.hostPort;
    in.driverPortNumber = m_connect.driverPortNumber;
    in.versionTexts = es.versions;
    in.zelvarWarning = es.zelvarWarning;
    in.tabCount = m_workTabs.count();
    in.activeTabTag = m_workTabs.activeTag();
    const int activeDevice = tags::ssPriborFromBranch(in.activeTabTag);
    in.activeTabOfCurrentDevice = cur && cur->FParamsPrib && activeDevice && tags::recordOf(p, activeDevice) == cur->FParamsPrib;
    if (in.activeTabOfCurrentDevice)
        if (const WorkFileKind *kind = workFileKind(in.activeTabTag))
            in.activeTabPath = cur->FParamsPrib->*kind->path;
    in.currentHasConfigTab = cur && cur->FParamsPrib && cur->FParamsPrib->BrenchConfigTab != 0;
    // The tables consult the visualisation flag and the display mode; only the current device visualises.
    for (int i = 1; i < m_project->pribors().count(); ++i) {
        TPribor *d = m_project->pribors().at(i);
        if (!d->hasTables())
            continue;
        d->tables().setVisualisationRunning(es.visualisation && d == cur);
        d->tables().setImageVariable(m_ide.imageVariable);
    }
    in.visualTableAllowsSetting = m_setValueAllowed = visualTableAllowsSetting();
    in.now = QDateTime::currentDateTime();
    in.previousAddressPanel = m_addressPanel;
    m_view = computeViewState(in);
    const ViewState &v = m_view;
    m_addressPanel = v.panels[1];

    for (int i = 0; i < 7; ++i)
        if (i != 4)
            m_panels[size_t(i)]->setText(v.panels[size_t(i)]);
    if (!v.linkConnected)
        m_runningText = v.runningText;
    const char *colour = v.runningColour == ViewState::Colour::Green ? "green" : v.runningColour == ViewState::Colour::Red ? "red" : "";
    m_panels[4]->setStyleSheet(*colour ? QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(colour)) : QString());
    m_panels[4]->setText(m_runningText);

    // Exactly one mode window shows; the ones later versions fill say so.
    const QString file = v.window == ModeWindow::Configuration || v.window == ModeWindow::ConfigurationTable ? m_files->CurrentConfigFile
                         : v.window >= ModeWindow::Variables && v.window <= ModeWindow::Graphs         ? m_files->CurrentVisualFile
                                                                                                      : kNoFile;
    // The controller's configuration shows on its window's pages; the
    // current device's tables on theirs; its configuration table sends one
    // value at a time while connected.
    // Without its work-file tab open the configuration is neither shown nor edited.
    TPribor *device = m_project->CurrentPribor();
    const bool zelvarConfig = in.currentHasConfigTab && v.window == ModeWindow::Configuration && device && device->FSpaceVar
                              && device->FSpaceVar->isZelvar() && device->FParamsPrib && device->FParamsPrib->NameConfig != kNoFile;
    TVarConf *record = zelvarConfig ? &device->VarConfig : nullptr;
    if (m_cfg->record() != record)
        m_cfg->setRecord(record);
    m_cfg->setLinkState(v.linkConnected, isArdaxFormat(p.ProtocolAndFormatCurrent), p.LocationMark != 0);
    m_visualForm->setDevice(cur);
    m_configForm->setDevice(cur);
    if (cur && cur->hasTables()) {
        vars::TTabless &table = *cur->tables().config().tableVis;
        table.FControlView = v.linkConnected && !es.visualisation;
        m_configForm->view().updateButtons();
    }
    // The log is read from the marked device only, with nothing else on the line.
    m_events->setReadEnabled(v.linkConnected && p.LocationMark != 0 && device && device->FParamsPrib
                             && tags::deviceTagOf(p, device->FParamsPrib) == p.LocationMark && device->FSpaceVar
                             && device->FSpaceVar->FRegims.Event && !es.visualisation);
    if (zelvarConfig) {
        m_modes->setCurrentWidget(m_cfg);
    } else if (v.window == ModeWindow::Events) {
        m_modes->setCurrentWidget(m_events);
    } else if (v.window == ModeWindow::ConfigurationTable) {
        m_modes->setCurrentWidget(m_configForm->page());
    } else if (v.window >= ModeWindow::Variables && v.window <= ModeWindow::Graphs) {
        m_modes->setCurrentWidget(m_visualForm->page(int(v.window) - int(ModeWindow::Variables)));
    } else if (v.window == ModeWindow::ServiceWindow) {
        m_modes->setCurrentWidget(m_serviceWindow);
    } else {
        QLabel *page = m_modePages[size_t(v.window)];
        page->setText(QStringLiteral("%1\n\nРабочий файл: %2\n\nОкно этого режима ещё не построено в этой версии программы.")
                          .arg(page->property("mode").toString(), file));
        if (v.window == ModeWindow::Configuration)
            page->setText(QStringLiteral("%1\n\nСоздайте или откройте рабочий файл конфигурации.").arg(page->property("mode").toString()));
        m_modes->setCurrentWidget(page);
    }

    for (int i = 0; i < int(SideButton::Count); ++i) {
        m_side[size_t(i)]->setEnabled(v.sideEnabled[size_t(i)]);
        if (i < int(SideButton::Communication))
            m_side[size_t(i)]->setChecked(i == int(v.sidePressed));
    }
    m_projectMenu->setEnabled(v.projectMenu);
    m_paramsVisual->setEnabled(v.visualParamsMenu);
    m_helpMenu->setEnabled(v.helpMenu);
    m_filterEvents->setEnabled(v.filterEventsMenu);
    m_fileBar->setEnabled(v.fileToolbar);
    {
        // The button shows the cycle's flag, whoever changed it (an event read stops visualisation too).
        const QSignalBlocker quiet(m_visualToggle);
        m_visualToggle->setChecked(m_engine->state().visualisation);
    }
    m_visualToggle->setEnabled(v.visualToggle);
    m_setValue->setEnabled(v.setValue);
    m_reset->setEnabled(v.reset);
    m_transferBar->setEnabled(v.transferToolbar);
    m_write->setEnabled(v.writeButton);
    m_communication->setLinkControlsEnabled(v.linkControls && !es.searching);
    m_tabs->setLabel(v.workFileLabel, v.saveButtonVisible);

    m_service.Connect = v.linkConnected;
    m_service.VisualisationEnabled = m_engine->state().visualisation;
    m_service.currentTypeName = in.typeName;
    m_service.currentHasConfigTab = in.currentHasConfigTab;
    if (QTreeWidgetItem *root = m_tree->itemWithTag(tags::kRoot))
        root->setText(0, fileNamePart(p.ProjectName));
    m_files->keepTabAllowed();
    for (int i = 0; i < m_workTabs.count(); ++i)
        m_tabs->setTabAllowed(i, m_files->tabAllowed(i));

    // Whether the project or an open work file is unsaved, decided in memory;
    // the tree's root turns red with the project.
    const quint8 before = p.Alarm_NameProject;
    m_files->unsaved();
    if (before != p.Alarm_NameProject)
        m_tree->DrawTreeView();
}

bool TFormMainIDE::visualTableAllowsSetting() const
{
    TPribor *cur = m_project->CurrentPribor();
    return cur && cur->hasTables() && cur->tables().visual().tableVis->FEnableSetValue;
}

void TFormMainIDE::runningTextTick()
{
    if (!m_engine->state().linkConnected)
        return;
    // Sixteen frames, then one tick that keeps the last.
    if (m_runningFrame < 16)
        m_runningText = runningFrame(m_runningFrame);
    m_runningFrame = (m_runningFrame + 1) % kRunningFrames;
    m_panels[4]->setText(m_runningText);
}

} // namespace kelvo
