#pragma once

#include "exchange/DeviceTasks.h"
#include "exchange/ExchangeCycle.h"
#include "link/PortMap.h"
#include "project/PrjTree.h"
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

class GuiOperator;
class LinkContext;
class Monitor;
class SerialLink;
class SerialPortControl;
class Operator;
class Project;
class TFormAbout;
class TFormCOMMonitor;
class TFormCommunication;
class TFormCommunicationExtra;
class TFormInfo;
class TFormParamVisual;
class TWorkFileTabs;
class TPribor;
struct TParamsPrib;

// The main window: the frame of the whole program. It restores the settings
// at creation, runs the start-up actions on its first refresh, brings every
// part of the screen in line with the project, the mark and the link once a
// second, and stores the settings when it closes.
class TFormMainIDE : public QMainWindow
{
    Q_OBJECT

public:
    // `op` replaces the message boxes and dialogs (tests); the window owns neither.
    explicit TFormMainIDE(const QString &appDir, Operator *op = nullptr, QWidget *parent = nullptr);
    ~TFormMainIDE() override;

    Project &project() { return *m_project; }
    Monitor &monitor() { return *m_monitor; }
    ConnectSettings &connectSettings() { return m_connect; }
    IdeSettings &ideSettings() { return m_ide; }
    DeviceTasks &tasks() { return m_tasks; }
    TPrjTree &projectTree() { return *m_tree; }
    TWorkFileTabs &workFileTabs() { return *m_tabs; }
    TFormCommunication &communicationWindow() { return *m_communication; }
    TFormCOMMonitor &monitorWindow() { return *m_monitorWindow; }
    TFormInfo &infoWindow() { return *m_info; }
    QString logText() const;
    const ViewState &viewState() const { return m_view; }
    QString statusPanel(int i) const;
    bool linkConnected() const { return m_cycle->LinkConnected; }
    void setLinkConnected(bool on) { m_cycle->LinkConnected = on; }
    bool visualisationRunning() const { return m_cycle->VisualisationRunning; }
    ExchangeCycle &exchange() { return *m_cycle; }
    QTimer &taskTimer() { return *m_taskTimer; }
    QString configurationPageText() const;

    void logAction(const QString &action, const QString &path = QString());
    bool startupPending() const { return m_startupPending; }
    // The refresh of SysTimer; the first one runs the start-up actions.
    void refresh();
    void showAsStored();
    // A roomy layout for a picture of the window (the screenshot of ./run.sh).
    void arrangeForPicture();
    // Puts the mark on a device without asking (the demonstration does it for the user).
    void markWithoutAsking(int deviceTag);

    // Commands of the menus, toolbars and the tree.
    void CreateFileProjectClick();
    void OpenProjectClick();
    void SaveProjectClick();
    void SaveProjectAsClick();
    bool saveAll(); // false when some save failed
    void addSingleDevice(int typeIndex);
    void deleteDevice(int deviceTag);
    void ReadConfFromPrib(int configTag);
    void WriteConfMasterToPribor(int configTag);
    void ResetBT2Click();
    void Delete_File(int tag);
    void OpenWorkFile(int tag);
    void ViewWorkFile(int tag);
    void closeTab(int index, bool bulk = false);
    void closeAllTabs();
    void StopExchange();
    void showCommunication(int treeTag = 1);
    void showMonitor();
    void setMode(int regim, int subRegimVis = -1);
    // Zelvar configuration files of the device with configuration tag `tag`.
    bool openConfigFile(int tag, const QString &path);
    void chooseAndOpenConfigFile(int tag); // " Прочитать из файла "
    bool saveConfigFile(int tag, const QString &path);
    void saveConfigFileAs(int tag);
    void Create_File_Config(int tag);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildLayout();
    void buildStatusBar();
    void loadSettings();
    void storeSettings();
    void runStartup();
    void applyView();
    void onTreeCommand(const PopupItem &item);
    void onTabActivated(int index);
    void keepTabAllowed();
    void attachWorkFile(TParamsPrib &rec, int fileTag, const QString &kind, const QString &path);
    void runningTextTick();
    void redrawTree(bool collapse);
    void setupExchange();
    void onTaskTimer();
    bool refuseWhileExchanging();
    bool isZelvarConfigTag(int tag) const;
    TPribor *deviceOfTag(int tag) const;
    bool workFilesChanged() const;

    QString m_appDir;
    std::unique_ptr<GuiOperator> m_ownOperator;
    Operator *m_op;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<Monitor> m_monitor;
    PortMap m_ports;
    IdeSettings m_ide;
    ConnectSettings m_connect;
    FormGeometry m_geometry;
    DeviceTasks m_tasks;
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<SerialPortControl> m_port;
    std::unique_ptr<LinkContext> m_link;
    std::unique_ptr<ExchangeCycle> m_cycle;
    QTimer *m_taskTimer = nullptr;
    bool m_closeAfterCycle = false;
    TServiceParams m_service;
    ViewState m_view;
    bool m_startupPending = true;
    bool m_settingsStored = false;
    bool m_closing = false;
    QString m_addressPanel;
    QString m_currentConfigFile;
    QString m_currentVisualFile;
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
    QWidget *m_configPage = nullptr;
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
    TFormCOMMonitor *m_monitorWindow = nullptr;
    TFormAbout *m_about = nullptr;
    TFormInfo *m_info = nullptr;
    TFormParamVisual *m_paramVisual = nullptr;
};

} // namespace kelvo
