#include "FormMainIDE.h"

#include "GuiOperator.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/FormCommunicationExtra.h"
#include "link/Monitor.h"
#include "project/Project.h"
#include "project/Startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {

TFormMainIDE::TFormMainIDE(const QString &appDir, Operator *op, QWidget *parent)
    : QMainWindow(parent), m_appDir(appDir)
{
    if (!op) {
        m_ownOperator = std::make_unique<GuiOperator>(this);
        op = m_ownOperator.get();
    }
    m_op = op;
    m_project = std::make_unique<Project>(*m_op);
    m_monitor = std::make_unique<Monitor>();
    // Switching the exchange off takes the mark off the device.
    m_monitor->setStopExchangeHandler([this] { m_project->params().LocationMark = 0; });

    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    buildLayout();
    loadSettings();

    m_communication = new TFormCommunication(m_connect, m_ports, *m_op, this);
    m_communicationExtra = new TFormCommunicationExtra(this);
    m_monitorWindow = new TFormCOMMonitor(*m_monitor, this);
    connect(m_communication, &TFormCommunication::extraRequested, m_communicationExtra, &QWidget::show);
    connect(m_communicationExtra, &TFormCommunicationExtra::monitorRequested, this, &TFormMainIDE::showMonitor);
    connect(m_communication, &TFormCommunication::portChanged, this, &TFormMainIDE::showLinkPanel);
    showLinkPanel();

    m_sysTimer = new QTimer(this);
    m_sysTimer->setInterval(1000);
    connect(m_sysTimer, &QTimer::timeout, this, &TFormMainIDE::refresh);
    m_sysTimer->start();
    // The first refresh runs as soon as the message loop does.
    QTimer::singleShot(0, this, &TFormMainIDE::refresh);
}

TFormMainIDE::~TFormMainIDE() = default;

void TFormMainIDE::buildLayout()
{
    auto *projectMenu = menuBar()->addMenu(QStringLiteral("Проект"));
    projectMenu->addAction(QStringLiteral("Выход"), this, &QWidget::close);

    m_sidePanel = new QWidget;
    auto *side = new QVBoxLayout(m_sidePanel);
    for (const char *caption : {"Конфигурация", "События", "Переменные", "Визуализация", "Графики"}) {
        auto *b = new QPushButton(QString::fromUtf8(caption));
        b->setEnabled(false); // the work modes arrive with their windows
        side->addWidget(b);
    }
    auto *communication = new QPushButton(QStringLiteral("Коммуникации"));
    communication->setObjectName(QStringLiteral("SBCommunication"));
    connect(communication, &QPushButton::clicked, this, &TFormMainIDE::showCommunication);
    side->addWidget(communication);
    auto *monitorButton = new QPushButton(QStringLiteral("МОНИТОР"));
    monitorButton->setObjectName(QStringLiteral("BtnMonitor"));
    connect(monitorButton, &QPushButton::clicked, this, &TFormMainIDE::showMonitor);
    side->addWidget(monitorButton);
    side->addStretch();

    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(100);

    m_modePage = new QLabel(QStringLiteral("Конфигурация"));
    m_modePage->setAlignment(Qt::AlignCenter);

    m_horizontal = new QSplitter(Qt::Horizontal);
    m_horizontal->addWidget(m_sidePanel);
    m_horizontal->addWidget(m_tree);
    m_horizontal->addWidget(m_modePage);
    m_horizontal->setStretchFactor(2, 1);

    m_log = new QPlainTextEdit;
    m_log->setReadOnly(true);

    m_vertical = new QSplitter(Qt::Vertical);
    m_vertical->addWidget(m_horizontal);
    m_vertical->addWidget(m_log);
    m_vertical->setStretchFactor(0, 1);
    setCentralWidget(m_vertical);
    m_linkPanel = new QLabel;
    m_linkPanel->setObjectName(QStringLiteral("LinkPanel"));
    statusBar()->addWidget(m_linkPanel);
}

void TFormMainIDE::loadSettings()
{
    m_ide = IdeSettings::load(m_appDir);
    m_connect = ConnectSettings::load(m_appDir);
    m_ports = PortMap::load(m_appDir);
    m_geometry = FormGeometry::load(m_appDir + FormGeometry::fileName()).value_or(FormGeometry());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_geometry = m_geometry.fittedTo(screen->availableGeometry());
    m_project->params().ProjectName = m_ide.lastProject;

    setGeometry(m_geometry.left, m_geometry.top, m_geometry.width, m_geometry.height);
    const int rest = std::max(100, m_geometry.width - m_geometry.sidePanelWidth - m_geometry.treePanelWidth);
    m_horizontal->setSizes({m_geometry.sidePanelWidth, m_geometry.treePanelWidth, rest});
    m_vertical->setSizes({std::max(100, m_geometry.height - m_geometry.bottomPanelHeight), m_geometry.bottomPanelHeight});
}

void TFormMainIDE::showAsStored()
{
    switch (m_geometry.state) {
    case FormGeometry::Minimised:
        showMinimized();
        break;
    case FormGeometry::Maximised:
        showMaximized();
        break;
    default:
        show();
    }
}

void TFormMainIDE::storeSettings()
{
    if (m_settingsStored)
        return;
    m_settingsStored = true;
    m_ide.lastProject = m_project->params().ProjectName;
    m_ide.save(m_appDir);
    m_connect.save(m_appDir);
    m_ports.save(m_appDir);

    FormGeometry g = m_geometry;
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (r.isValid()) {
        g.left = r.left();
        g.top = r.top();
        g.width = r.width();
        g.height = r.height();
    }
    const QList<int> h = m_horizontal->sizes();
    g.sidePanelWidth = h.value(0, g.sidePanelWidth);
    g.treePanelWidth = h.value(1, g.treePanelWidth);
    g.bottomPanelHeight = m_vertical->sizes().value(1, g.bottomPanelHeight);
    g.state = isMaximized() ? FormGeometry::Maximised : isMinimized() ? FormGeometry::Minimised : FormGeometry::Normal;
    g.save(m_appDir + FormGeometry::fileName());
}

QString TFormMainIDE::logText() const
{
    return m_log->toPlainText();
}

void TFormMainIDE::logAction(const QString &action, const QString &path)
{
    m_log->appendPlainText(actionLogLine(QDateTime::currentDateTime(), action, path));
}

void TFormMainIDE::runStartup()
{
    m_startupPending = false;
    const StartupResult r = openLastOrTestProject(*m_project, m_ide.lastProject, m_appDir);
    if (r.opened)
        logAction(r.logAction, m_project->params().ProjectName);
    else
        logAction(r.logAction);
    drawTree();
}

void TFormMainIDE::drawTree()
{
    m_tree->clear();
    const TParamsProject &p = m_project->params();
    auto *root = new QTreeWidgetItem(m_tree, {fileNamePart(p.ProjectName)});
    for (const PribRecords *list : {&p.FMaster, &p.FSlave, &p.FSingle})
        for (const auto &rec : *list)
            new QTreeWidgetItem(root, {rec->NamePrib + QStringLiteral(" (") + rec->TypePribStr + QLatin1Char(')')});
    m_tree->expandAll();
}

void TFormMainIDE::refresh()
{
    // A refresh never lets a failure escape; the next tick tries again.
    m_sysTimer->stop();
    try {
        if (m_startupPending)
            runStartup();
        setWindowTitle(QStringLiteral("Kelvo: ") + m_project->params().ProjectName);
    } catch (...) {
    }
    m_sysTimer->start();
}

void TFormMainIDE::showLinkPanel()
{
    if (m_connect.accessPoint == QLatin1String("DRIVER")) {
        m_linkPanel->setText(QStringLiteral("ДРАЙВЕР %1:%2 (COM%3)")
                                 .arg(m_connect.driverAddress())
                                 .arg(m_connect.hostPort)
                                 .arg(m_connect.driverPortNumber));
        m_linkPanel->setToolTip(QString());
    } else {
        m_linkPanel->setText(QStringLiteral("COM%1").arg(m_connect.portNumber));
        m_linkPanel->setToolTip(m_ports.pathFor(m_connect.portNumber));
    }
}

void TFormMainIDE::showCommunication()
{
    m_communication->VarToCommunication(1, m_project->params());
    m_communication->show();
    m_communication->raise();
}

void TFormMainIDE::showMonitor()
{
    m_monitorWindow->show();
    m_monitorWindow->raise();
}

void TFormMainIDE::closeEvent(QCloseEvent *event)
{
    storeSettings();
    event->accept();
}

} // namespace kelvo
