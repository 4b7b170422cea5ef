#pragma once

#include "link/PortMap.h"
#include "project/PrjTree.h"
#include "project/WorkTabs.h"
#include "settings/ConnectSettings.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "shell/ViewState.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace kelvo {

namespace gui {
class TFCfg;
class TFormDeviceService;
class TFrmCFGRilko;
class TFrmSlaveT;
class TFShowEEPROM;
} // namespace gui
namespace service {
class ServiceAccess;
}
class DeviceSearch;
class Engine;
class ExchangeCycle;
class DeviceTasks;
class GuiOperator;
class Monitor;
class Operator;
class Project;
class TLogFile;
class TFormAbout;
class TFormBlackBox;
class TFormCOMMonitor;
class TFormCommunication;
class TFormCommunicationExtra;
class TFormConfig;
class TFormFindPribors;
class TFormInfo;
class TFormParamVisual;
class TFormVisualisation;
class TWorkFileTabs;
class WorkFiles;

// The main window: the frame of the whole program. It restores the settings
// at creation, runs the start-up actions on its first refresh, brings every
// part of the screen in line with the project, the mark and the link once a
// second, and stores the settings when it closes. The commands themselves
// live in the core (WorkFiles, ExchangeCycle); this window calls them and
// shows what they did.
class TFormMainIDE : public QMainWindow
{
    Q_OBJECT

public:
    // `op` replaces the message boxes and dialogs (tests); the window owns neither.
    explicit TFormMainIDE(const QString &appDir, Operator *op = nullptr, QWidget *parent = nullptr);
    ~TFormMainIDE() override;

    // The core objects the window works on.
    Project &project() { return *m_project; }
    WorkFiles &workFiles() { return *m_files; }
    WorkTabs &workTabs() { return m_workTabs; }
    Engine &engine() { return *m_engine; }
    ExchangeCycle &exchange();
    DeviceTasks &tasks();
    Monitor &monitor() { return *m_monitor; }
    ConnectSettings &connectSettings() { return m_connect; }
    IdeSettings &ideSettings() { return m_ide; }

    // Its parts, for tests and the gallery.
    TPrjTree &projectTree() { return *m_tree; }
    TWorkFileTabs &workFileTabs() { return *m_tabs; }
    TFormCommunication &communicationWindow() { return *m_communication; }
    TFormCommunicationExtra &communicationExtraWindow() { return *m_communicationExtra; }
    TFormFindPribors &findPriborsWindow() { return *m_findPribors; }
    DeviceSearch &deviceSearch();
    TFormCOMMonitor &monitorWindow() { return *m_monitorWindow; }
    TFormInfo &infoWindow() { return *m_info; }
    TFormVisualisation &visualisationWindow() { return *m_visualForm; }
    TFormConfig &configTableWindow() { return *m_configForm; }
    // The visualisation toggle, as a click on it.
    void setVisualisation(bool on);
    QTimer &taskTimer() { return *m_taskTimer; }
    QString logText() const;
    QString statusPanel(int i) const;
    const ViewState &viewState() const { return m_view; }
    gui::TFCfg &configurationWindow() { return *m_cfg; }
    TFormBlackBox &eventsWindow() { return *m_events; }
    // The service tools: the "ВН" mode's window, the slave line and
    // loop-controller windows, the memory dump, and the link they share.
    gui::TFormDeviceService &serviceWindow() { return *m_serviceWindow; }
    gui::TFrmSlaveT &slaveLineWindow() { return *m_slaveLine; }
    gui::TFrmCFGRilko &loopControllerWindow() { return *m_loopController; }
    gui::TFShowEEPROM &memoryDumpWindow() { return *m_memoryDump; }
    service::ServiceAccess &serviceAccess() { return *m_serviceAccess; }
    bool startupPending() const { return m_startupPending; }

    // The refresh of SysTimer; the first one runs the start-up actions.
    void refresh();
    void showAsStored();
    // A roomy layout for a picture of the window (the gallery).
    void arrangeForPicture();
    // Puts the mark on a device without asking (the demonstration does it for the user).
    void markWithoutAsking(int deviceTag);
    // The driver link's XML-RPC logs ("xmlrpcdata.txt", "rpc_err.txt",
    // "rpc.log") go to `logDir`; they are off unless this is called.
    void enableRpcLog(const QString &logDir);
    // A line the message list gets once the start-up has opened the project.
    void setStartupNote(const QString &note) { m_startupNote = note; }
    // The mark off, the link disconnected, every task cancelled.
    void StopExchange();
    void showCommunication(int treeTag = 1);
    void showMonitor();
    void showFindPribors();
    void setMode(ViewMode mode, int subRegimVis = -1);
    void showConfiguration();
    void leaveServiceWindow();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildLayout();
    void buildStatusBar();
    void sizeModesByCurrent();
    void loadSettings();
    void storeSettings();
    void keepFrameOnScreen();
    void connectWorkFiles();
    void runStartup();
    void applyView();
    // The current watch table has a value waiting for the set button.
    bool visualTableAllowsSetting() const;
    void runningTextTick();
    void redrawTree(bool collapse);
    void setupExchange();
    void onTaskTimer();
    void afterCommand();
    void readEvents(int eventTag);
    void setupServiceWindows();

    QString m_appDir;
    std::unique_ptr<GuiOperator> m_ownOperator;
    Operator *m_op;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<Monitor> m_monitor;
    PortMap m_ports;
    IdeSettings m_ide;
    ConnectSettings m_connect;
    FormGeometry m_geometry;
    WorkTabs m_workTabs;
    std::unique_ptr<WorkFiles> m_files;
    std::unique_ptr<TLogFile> m_rpcLogFile; // outlives the engine, whose driver link writes to it
    std::unique_ptr<Engine> m_engine;
    QTimer *m_taskTimer = nullptr;
    bool m_closeAfterCycle = false;
    TServiceParams m_service;
    ViewState m_view;
    bool m_startupPending = true;
    bool m_framePlaced = true; // showAsStored leaves it to the first refresh to check
    bool m_setValueAllowed = false; // what the view was last painted from
    bool m_settingsStored = false;
    bool m_closing = false;
    QString m_addressPanel;
    QString m_startupNote;
    int m_runningFrame = 0;
    QString m_runningText;

    QSplitter *m_vertical = nullptr;
    QSplitter *m_horizontal = nullptr;
    QWidget *m_sidePanel = nullptr;
    std::array<QPushButton *, int(SideButton::Count)> m_side{};
    TPrjTree *m_tree = nullptr;
    TWorkFileTabs *m_tabs = nullptr;
    QStackedWidget *m_modes = nullptr;
    std::array<QLabel *, 7> m_modePages{};
    gui::TFCfg *m_cfg = nullptr;
    TFormBlackBox *m_events = nullptr;
    service::ServiceAccess *m_serviceAccess = nullptr; // the engine's
    gui::TFormDeviceService *m_serviceWindow = nullptr;
    gui::TFrmSlaveT *m_slaveLine = nullptr;
    gui::TFrmCFGRilko *m_loopController = nullptr;
    gui::TFShowEEPROM *m_memoryDump = nullptr;
    QPlainTextEdit *m_log = nullptr;
    std::array<QLabel *, 8> m_panels{};
    QMenu *m_projectMenu = nullptr;
    QAction *m_filterEvents = nullptr;
    QAction *m_paramsVisual = nullptr;
    QMenu *m_helpMenu = nullptr;
    QToolBar *m_fileBar = nullptr;
    QAction *m_reset = nullptr;
    QToolBar *m_transferBar = nullptr;
    QAction *m_read = nullptr;
    QAction *m_write = nullptr;
    QAction *m_visualToggle = nullptr;
    QAction *m_setValue = nullptr;
    QTimer *m_sysTimer = nullptr;
    QTimer *m_runningTimer = nullptr;
    TFormCommunication *m_communication = nullptr;
    TFormCommunicationExtra *m_communicationExtra = nullptr;
    TFormFindPribors *m_findPribors = nullptr;
    TFormCOMMonitor *m_monitorWindow = nullptr;
    TFormAbout *m_about = nullptr;
    TFormInfo *m_info = nullptr;
    TFormParamVisual *m_paramVisual = nullptr;
    TFormVisualisation *m_visualForm = nullptr;
    TFormConfig *m_configForm = nullptr;
};

} // namespace kelvo
