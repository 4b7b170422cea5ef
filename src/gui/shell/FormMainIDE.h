#pragma once

#include "link/PortMap.h"
#include "settings/ConnectSettings.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QTreeWidget;

namespace kelvo {

class GuiOperator;
class Monitor;
class Operator;
class Project;
class TFormCOMMonitor;
class TFormCommunication;
class TFormCommunicationExtra;

// The main window: the frame of the whole program. It restores the settings
// at creation, runs the start-up actions on its first refresh, refreshes
// once a second and stores the settings when it closes.
class TFormMainIDE : public QMainWindow
{
    Q_OBJECT

public:
    // `op` replaces the message boxes (tests); the window owns neither.
    explicit TFormMainIDE(const QString &appDir, Operator *op = nullptr, QWidget *parent = nullptr);
    ~TFormMainIDE() override;

    Project &project() { return *m_project; }
    Monitor &monitor() { return *m_monitor; }
    ConnectSettings &connectSettings() { return m_connect; }
    TFormCommunication &communicationWindow() { return *m_communication; }
    TFormCOMMonitor &monitorWindow() { return *m_monitorWindow; }
    // "Коммуникации": the link settings, kept on top.
    void showCommunication();
    void showMonitor();
    QString logText() const;
    void logAction(const QString &action, const QString &path = QString());

    bool startupPending() const { return m_startupPending; }
    // The refresh of SysTimer; the first one runs the start-up actions.
    void refresh();
    // Shows the window in the state stored in Form.ini.
    void showAsStored();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void loadSettings();
    void storeSettings();
    void runStartup();
    void drawTree();
    void showLinkPanel();

    QString m_appDir;
    std::unique_ptr<GuiOperator> m_ownOperator;
    Operator *m_op;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<Monitor> m_monitor;
    PortMap m_ports;
    IdeSettings m_ide;
    ConnectSettings m_connect;
    FormGeometry m_geometry;
    bool m_startupPending = true;
    bool m_settingsStored = false;

    QSplitter *m_vertical = nullptr;
    QSplitter *m_horizontal = nullptr;
    QWidget *m_sidePanel = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_modePage = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QTimer *m_sysTimer = nullptr;
    QLabel *m_linkPanel = nullptr;
    TFormCommunication *m_communication = nullptr;
    TFormCommunicationExtra *m_communicationExtra = nullptr;
    TFormCOMMonitor *m_monitorWindow = nullptr;
};

} // namespace kelvo
