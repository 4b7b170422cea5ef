#include "FormMainIDE.h"

#include "GuiOperator.h"
#include "Operator.h"
#include "SmallWindows.h"
#include "WorkFileTabs.h"
#include "devices/SpaceVar.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/FormCommunicationExtra.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "link/SerialPortControl.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/TreeTags.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QUrl>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Toolbar pictures drawn here: the program carries no image files.
QIcon glyph(const QString &text, QColor colour)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(QRectF(1, 1, 20, 20), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, text);
    return QIcon(pm);
}

} // namespace

TFormMainIDE::TFormMainIDE(const QString &appDir, Operator *op, QWidget *parent) : QMainWindow(parent), m_appDir(appDir)
{
    setObjectName(QStringLiteral("FormMainIDE"));
    if (!op) {
        m_ownOperator = std::make_unique<GuiOperator>(this);
        op = m_ownOperator.get();
    }
    m_op = op;
    m_project = std::make_unique<Project>(*m_op);
    m_monitor = std::make_unique<Monitor>();
    m_monitor->setStopExchangeHandler([this] { StopExchange(); });
    QApplication::setApplicationName(QStringLiteral("Kelvo"));

    m_service.VarToCommunication = [this](int tag) { showCommunication(tag); };
    m_service.OpenWorkFile = [this](int tag) { OpenWorkFile(tag); };
    m_service.command = [this](const PopupItem &item) { onTreeCommand(item); };
    m_service.markChanged = [this] {
        if (m_project->params().LocationMark == 0)
            StopExchange(); // a mark taken off cancels the device's tasks
        refresh();
    };
    m_service.projectEdited = [this] { refresh(); };

    buildMenus();
    buildToolbars();
    buildLayout();
    buildStatusBar();
    loadSettings();

    m_communication = new TFormCommunication(m_connect, m_ports, *m_op, this);
    m_communicationExtra = new TFormCommunicationExtra(this);
    m_monitorWindow = new TFormCOMMonitor(*m_monitor, this);
    m_about = new TFormAbout(m_ide.showAbout, this);
    m_info = new TFormInfo(this);
    m_paramVisual = new TFormParamVisual(m_ide.imageVariable, this);
    connect(m_communication, &TFormCommunication::extraRequested, m_communicationExtra, &QWidget::show);
    connect(m_communicationExtra, &TFormCommunicationExtra::monitorRequested, this, &TFormMainIDE::showMonitor);
    connect(m_communication, &TFormCommunication::portChanged, this, &TFormMainIDE::refresh);
    connect(m_communication, &TFormCommunication::projectEdited, this, &TFormMainIDE::refresh);
    setupExchange();

    m_sysTimer = new QTimer(this);
    m_sysTimer->setInterval(1000);
    connect(m_sysTimer, &QTimer::timeout, this, &TFormMainIDE::refresh);
    m_sysTimer->start();
    m_runningTimer = new QTimer(this);
    m_runningTimer->setInterval(100);
    connect(m_runningTimer, &QTimer::timeout, this, &TFormMainIDE::runningTextTick);
    m_runningTimer->start();
    // The first refresh runs as soon as the message loop does.
    QTimer::singleShot(0, this, &TFormMainIDE::refresh);
}

TFormMainIDE::~TFormMainIDE() = default;

void TFormMainIDE::buildMenus()
{
    m_projectMenu = menuBar()->addMenu(QStringLiteral("Проект"));
    m_projectMenu->addAction(QStringLiteral("Создать"), this, &TFormMainIDE::CreateFileProjectClick);
    m_projectMenu->addAction(QStringLiteral("Открыть"), this, &TFormMainIDE::OpenProjectClick);
    m_projectMenu->addAction(QStringLiteral("Сохранить"), this, &TFormMainIDE::SaveProjectClick);
    m_projectMenu->addAction(QStringLiteral("Сохранить как..."), this, &TFormMainIDE::SaveProjectAsClick);
    m_projectMenu->addSeparator();
    m_projectMenu->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    QMenu *settings = menuBar()->addMenu(QStringLiteral("Настройки"));
    m_filterEvents = settings->addAction(QStringLiteral("Фильтр событий"));
    m_filterEvents->setToolTip(QStringLiteral("Фильтр событий открывается вместе с окном событий."));
    m_paramsVisual = settings->addAction(QStringLiteral("Параметры визуализации"), this, [this] { m_paramVisual->exec(); });
    m_helpMenu = menuBar()->addMenu(QStringLiteral("Помощь"));
    m_helpMenu->addAction(QStringLiteral("Руководство пользователя"), this, [this] {
        const QStringList pdfs = QDir(m_appDir).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        if (pdfs.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(m_appDir).filePath(pdfs.first()))))
            m_op->inform(QStringLiteral("Руководство пользователя (*.pdf) не найдено в каталоге программы ") + m_appDir);
    });
    m_helpMenu->addAction(QStringLiteral("О программе"), this, [this] { m_about->exec(); });
}

void TFormMainIDE::buildToolbars()
{
    m_fileBar = addToolBar(QStringLiteral("Файл"));
    m_fileBar->setObjectName(QStringLiteral("ToolBarFile"));
    m_fileBar->addAction(glyph(QStringLiteral("+"), QColor(40, 110, 180)), QStringLiteral("Создать проект"), this,
                         &TFormMainIDE::CreateFileProjectClick);
    m_fileBar->addAction(glyph(QStringLiteral("O"), QColor(40, 110, 180)), QStringLiteral("Открыть проект"), this,
                         &TFormMainIDE::OpenProjectClick);
    m_fileBar->addAction(glyph(QStringLiteral("S"), QColor(40, 110, 180)), QStringLiteral("Сохранить проект"), this,
                         &TFormMainIDE::SaveProjectClick);
    m_fileBar->addAction(glyph(QStringLiteral("SS"), QColor(40, 110, 180)), QStringLiteral("Сохранить все"), this,
                         [this] { saveAll(); });
    QToolBar *device = addToolBar(QStringLiteral("Прибор"));
    m_reset = device->addAction(glyph(QStringLiteral("R"), QColor(170, 60, 40)), QStringLiteral("Сброс прибора"), this,
                                &TFormMainIDE::ResetBT2Click);
    m_transferBar = addToolBar(QStringLiteral("Обмен"));
    m_read = m_transferBar->addAction(glyph(QStringLiteral("<"), QColor(40, 140, 70)), QStringLiteral("Считать из прибора"), this,
                                      [this] { ReadConfFromPrib(0); });
    m_write = m_transferBar->addAction(glyph(QStringLiteral(">"), QColor(40, 140, 70)), QStringLiteral("Записать в прибор"), this,
                                       [this] { WriteConfMasterToPribor(0); });
    QToolBar *visual = addToolBar(QStringLiteral("Визуализация"));
    m_visualToggle = visual->addAction(glyph(QStringLiteral("V"), QColor(120, 70, 160)),
                                       QStringLiteral("Просмотр значений переменных и графиков"));
    m_visualToggle->setObjectName(QStringLiteral("RunStopVisual"));
    m_visualToggle->setCheckable(true);
    connect(m_visualToggle, &QAction::toggled, this, [this](bool on) {
        // Polling needs the variable tables, which this version does not have yet.
        m_cycle->VisualisationRunning = false;
        if (on) {
            m_op->inform(QStringLiteral("Просмотр значений переменных станет доступен вместе с таблицами переменных."));
            m_visualToggle->setChecked(false);
        }
    });
    m_setValue = visual->addAction(glyph(QStringLiteral("="), QColor(120, 70, 160)), QStringLiteral("Установить значение переменной"));
    m_setValue->setObjectName(QStringLiteral("SetValue"));
}

void TFormMainIDE::buildLayout()
{
    m_sidePanel = new QWidget;
    auto *side = new QVBoxLayout(m_sidePanel);
    const char *captions[] = {"Конфигурация", "События", "Переменные", "Визуализация", "Графики", "Коммуникации"};
    const char *names[] = {"SBConfig", "SBEvents", "SBVariables", "SBVisual", "SBGraphics", "SBCommunication"};
    for (int i = 0; i < int(SideButton::Count); ++i) {
        auto *b = new QPushButton(QString::fromUtf8(captions[i]));
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setCheckable(i < int(SideButton::Communication));
        b->setMinimumHeight(36);
        m_side[size_t(i)] = b;
        side->addWidget(b);
    }
    connect(m_side[0], &QPushButton::clicked, this, [this] { setMode(0); });
    connect(m_side[1], &QPushButton::clicked, this, [this] { setMode(1); });
    connect(m_side[2], &QPushButton::clicked, this, [this] { setMode(2, 0); });
    connect(m_side[3], &QPushButton::clicked, this, [this] { setMode(2, 1); });
    connect(m_side[4], &QPushButton::clicked, this, [this] { setMode(2, 2); });
    connect(m_side[5], &QPushButton::clicked, this, [this] { showCommunication(1); });
    side->addSpacing(12);
    auto *monitorButton = new QPushButton(QStringLiteral("МОНИТОР"));
    monitorButton->setObjectName(QStringLiteral("BtnMonitor"));
    connect(monitorButton, &QPushButton::clicked, this, &TFormMainIDE::showMonitor);
    side->addWidget(monitorButton);
    side->addStretch();

    m_tree = new TPrjTree(*m_project, *m_op, m_service);

    m_modes = new QStackedWidget;
    m_modes->setObjectName(QStringLiteral("ModeWindows"));
    const char *pages[] = {"Конфигурация контроллера", "Конфигурационная таблица", "События", "Переменные", "Визуализация",
                           "Графики", "Сервисное окно"};
    for (int i = 0; i < 7; ++i) {
        auto *page = new QLabel;
        page->setObjectName(QStringLiteral("ModePage%1").arg(i));
        page->setAlignment(Qt::AlignCenter);
        page->setWordWrap(true);
        page->setProperty("mode", QString::fromUtf8(pages[i]));
        m_modePages[size_t(i)] = page;
        if (i == 0) {
            // The configuration window's frame: its file menu and what the record holds.
            m_configPage = new QWidget;
            m_configPage->setObjectName(QStringLiteral("FCfg"));
            auto *frame = new QVBoxLayout(m_configPage);
            auto *menu = new QHBoxLayout;
            auto *write = new QPushButton(QStringLiteral(" Записать в файл "));
            write->setObjectName(QStringLiteral("menuWtiteToFile"));
            auto *read = new QPushButton(QStringLiteral(" Прочитать из файла "));
            read->setObjectName(QStringLiteral("menuReadFromFile"));
            menu->addWidget(write);
            menu->addWidget(read);
            menu->addStretch();
            frame->addLayout(menu);
            frame->addWidget(page, 1);
            connect(write, &QPushButton::clicked, this, [this] {
                if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib)
                    saveConfigFileAs(cur->FParamsPrib->BrenchConfig);
            });
            connect(read, &QPushButton::clicked, this, [this] {
                if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib)
                    chooseAndOpenConfigFile(cur->FParamsPrib->BrenchConfig);
            });
            m_modes->addWidget(m_configPage);
        } else {
            m_modes->addWidget(page);
        }
    }

    m_tabs = new TWorkFileTabs;
    connect(m_tabs, &TWorkFileTabs::closeClicked, this, [this](int i) { closeTab(i); });
    connect(m_tabs, &TWorkFileTabs::activated, this, &TFormMainIDE::onTabActivated);
    connect(m_tabs, &TWorkFileTabs::saveClicked, this, [this] {
        m_op->inform(QStringLiteral("Рабочие файлы этого вида сохраняются из своих окон."));
    });
    auto *work = new QWidget;
    auto *workLayout = new QVBoxLayout(work);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->addWidget(m_tabs);
    workLayout->addWidget(m_modes, 1);

    m_horizontal = new QSplitter(Qt::Horizontal);
    m_horizontal->addWidget(m_sidePanel);
    m_horizontal->addWidget(m_tree);
    m_horizontal->addWidget(work);
    m_horizontal->setStretchFactor(2, 1);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("MemoLog"));
    m_log->setReadOnly(true);

    m_vertical = new QSplitter(Qt::Vertical);
    m_vertical->addWidget(m_horizontal);
    m_vertical->addWidget(m_log);
    m_vertical->setStretchFactor(0, 1);
    setCentralWidget(m_vertical);
}

void TFormMainIDE::buildStatusBar()
{
    for (int i = 0; i < 8; ++i) {
        auto *l = new QLabel;
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_panels[size_t(i)] = l;
        statusBar()->addWidget(l, i == 7 ? 1 : 0);
    }
}

QString TFormMainIDE::statusPanel(int i) const
{
    return m_panels.at(size_t(i))->text();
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
    m_horizontal->setSizes({m_geometry.sidePanelWidth, std::max(100, m_geometry.treePanelWidth), rest});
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

void TFormMainIDE::arrangeForPicture()
{
    showNormal();
    resize(1280, 800);
    m_horizontal->setSizes({130, 300, 850});
    m_vertical->setSizes({620, 130});
}

void TFormMainIDE::storeSettings()
{
    if (m_settingsStored)
        return;
    m_settingsStored = true;
    m_ide.lastProject = m_project->params().ProjectName;
    m_ide.workFileTags = m_tabs->tags();
    m_ide.activeWorkFileTag = m_tabs->activeTag();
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

void TFormMainIDE::redrawTree(bool collapse)
{
    m_tree->DrawTreeView();
    if (collapse)
        m_tree->ShowAllZelvar();
    else
        m_tree->ExpandAll();
}

void TFormMainIDE::runStartup()
{
    m_startupPending = false;
    if (m_ide.showAbout) {
        m_about->open();
        QTimer::singleShot(3000, m_about, &QDialog::accept);
    }
    const StartupResult r = openLastOrTestProject(*m_project, m_ide.lastProject, m_appDir);
    if (r.opened) {
        logAction(r.logAction, m_project->params().ProjectName);
        StopExchange();
        redrawTree(true);
        m_tree->CheckRathWorkFiles();
        // The work files open at the last close come back.
        for (int tag : std::as_const(m_ide.workFileTags))
            OpenWorkFile(tag);
        if (const int i = m_tabs->indexOfTag(m_ide.activeWorkFileTag); i >= 0 && m_ide.activeWorkFileTag > 0) {
            m_tabs->setActive(i);
            ViewWorkFile(m_ide.activeWorkFileTag);
        }
    } else {
        logAction(r.logAction);
        m_ide.regim = 0;
        redrawTree(false);
    }
}

void TFormMainIDE::setMode(int regim, int subRegimVis)
{
    m_ide.regim = regim;
    if (subRegimVis >= 0)
        m_ide.subRegimVis = subRegimVis;
    applyView();
}

void TFormMainIDE::refresh()
{
    // A refresh never lets a failure escape; the next tick tries again.
    m_sysTimer->stop();
    try {
        if (m_startupPending)
            runStartup();
        applyView();
    } catch (...) {
    }
    m_sysTimer->start();
}

void TFormMainIDE::applyView()
{
    TParamsProject &p = m_project->params();
    setWindowTitle(QStringLiteral("Kelvo: ") + p.ProjectName);
    if (m_tabs->count() == 0)
        m_currentConfigFile = m_currentVisualFile = kNoFile;

    // A new mark: the marked device's addresses go to its configuration record.
    if (p.LocationMark != p.LocationMark_Old) {
        p.LocationMark_Old = p.LocationMark;
        adoptMark(*m_project);
    }
    if (p.LocationMark == 0)
        m_cycle->LinkConnected = false;

    const TPribor *cur = m_project->CurrentPribor();
    const TSpaceVar *type = cur ? cur->FSpaceVar : nullptr;
    ViewInputs in;
    in.regim = m_ide.regim;
    in.subRegimVis = m_ide.subRegimVis;
    in.marked = p.LocationMark != 0;
    in.linkConnected = m_cycle->LinkConnected;
    in.accessPoint = m_connect.accessPoint;
    in.driverAvailable = m_cycle->DriverAvailable;
    in.visualisationRunning = m_cycle->VisualisationRunning;
    in.currentIsVirtual = !cur || cur->FVirtuals;
    if (type) {
        in.typeName = type->FSVName;
        in.typeHasConfig = type->FRegims.Config;
        in.typeHasEvents = type->FRegims.Event;
        in.typeHasVisual = type->FRegims.Visual;
    }
    if (cur) {
        in.addressArdax = cur->VarConfig.AddressArdax;
        in.mbAddress = cur->VarConfig.MB_Address;
    }
    in.protocolAndFormat = p.ProtocolAndFormatCurrent;
    in.baudRate = p.BaudRateCurrent;
    in.portNumber = m_connect.portNumber;
    in.driverAddress = m_connect.driverAddress();
    in.hostPort = m_connect.hostPort;
    in.driverPortNumber = m_connect.driverPortNumber;
    in.versionTexts = m_cycle->versionTexts();
    in.zelvarWarning = m_cycle->ZelvarWarning;
    in.tabCount = m_tabs->count();
    in.activeTabTag = m_tabs->activeTag();
    const int activeDevice = tags::ssPriborFromBranch(in.activeTabTag);
    in.activeTabOfCurrentDevice = cur && cur->FParamsPrib && activeDevice
                                  && tags::recordOf(p, activeDevice) == cur->FParamsPrib;
    if (in.activeTabOfCurrentDevice) {
        const TParamsPrib &rec = *cur->FParamsPrib;
        in.activeTabPath = tags::decode(in.activeTabTag).node == tags::Node::Visual ? rec.NameVisual
                           : tags::decode(in.activeTabTag).node == tags::Node::Event ? rec.NameEvent
                                                                                   : rec.NameConfig;
    }
    in.currentHasConfigTab = cur && cur->FParamsPrib && cur->FParamsPrib->BrenchConfigTab != 0;
    in.now = QDateTime::currentDateTime();
    in.previousAddressPanel = m_addressPanel;
    m_view = computeViewState(in);
    const ViewState &v = m_view;
    m_cycle->LinkConnected = v.linkConnected;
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
    const QString file = v.window == ModeWindow::Configuration || v.window == ModeWindow::ConfigurationTable ? m_currentConfigFile
                         : v.window >= ModeWindow::Variables && v.window <= ModeWindow::Graphs         ? m_currentVisualFile
                                                                                                      : kNoFile;
    QLabel *page = m_modePages[size_t(v.window)];
    const bool zelvarConfig = v.window == ModeWindow::Configuration && cur && cur->FSpaceVar && cur->FSpaceVar->isZelvar()
                              && cur->FParamsPrib && cur->FParamsPrib->NameConfig != kNoFile;
    if (zelvarConfig)
        page->setText(QStringLiteral("%1\n\nРабочий файл: %2\n\n%3\n\nСтраницы конфигурации появятся в следующих версиях программы.")
                          .arg(page->property("mode").toString(), cur->FParamsPrib->NameConfig, describe(cur->VarConfig)));
    else
        page->setText(QStringLiteral("%1\n\nРабочий файл: %2\n\nОкно этого режима ещё не построено в этой версии программы.")
                          .arg(page->property("mode").toString(), file));
    m_configPage->setEnabled(zelvarConfig);
    m_modes->setCurrentIndex(int(v.window));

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
    if (v.stopVisualisation) {
        m_cycle->VisualisationRunning = false;
        m_visualToggle->setChecked(false);
    }
    m_visualToggle->setEnabled(v.visualToggle);
    m_setValue->setEnabled(v.setValue);
    m_reset->setEnabled(v.reset);
    m_transferBar->setEnabled(v.transferToolbar);
    m_write->setEnabled(v.writeButton);
    m_communication->setLinkControlsEnabled(v.linkControls);
    m_tabs->setLabel(v.workFileLabel, v.saveButtonVisible);

    m_service.Connect = v.linkConnected;
    m_service.VisualisationEnabled = m_cycle->VisualisationRunning;
    m_service.currentTypeName = in.typeName;
    m_service.currentHasConfigTab = in.currentHasConfigTab;
    if (QTreeWidgetItem *root = m_tree->itemWithTag(tags::kRoot))
        root->setText(0, fileNamePart(p.ProjectName));
    keepTabAllowed();

    p.Alarm_WorkFileChange = workFilesChanged();

    // Whether the project differs from its file, for the tree's red root.
    const quint8 before = p.Alarm_NameProject;
    m_project->FilePrjChange();
    if (before != p.Alarm_NameProject)
        m_tree->DrawTreeView();
}

void TFormMainIDE::runningTextTick()
{
    if (!m_cycle->LinkConnected)
        return;
    // Sixteen frames, then one tick that keeps the last.
    if (m_runningFrame < 16)
        m_runningText = runningFrame(m_runningFrame);
    m_runningFrame = (m_runningFrame + 1) % kRunningFrames;
    m_panels[4]->setText(m_runningText);
}

void TFormMainIDE::StopExchange()
{
    m_project->params().LocationMark = 0;
    m_cycle->LinkConnected = false;
    m_cycle->cancel(QStringLiteral("All"));
    m_tree->DrawTreeView();
}

void TFormMainIDE::showCommunication(int treeTag)
{
    m_communication->VarToCommunication(treeTag, m_project->params());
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
    if (m_cycle->running()) {
        // The exchange ends first; the window closes after it.
        m_closeAfterCycle = true;
        event->ignore();
        return;
    }
    if (!m_closing) {
        if (m_cycle->VisualisationRunning) {
            if (m_op->ask(QStringLiteral("Запущен процесс визуализации!. \r\nДля закрытия программы необходимо остановить процесс.\r\n"
                                         "Остановить и закрыть?"))
                == Answer::Yes) {
                m_visualToggle->setChecked(false);
                m_cycle->VisualisationRunning = false;
            } else {
                event->ignore();
                return;
            }
        }
        if (m_project->FilePrjChange() || m_project->params().Alarm_WorkFileChange) {
            const Answer a = m_op->ask(QStringLiteral("Имеются несохраненные данные! \r\nСохранить данные?"), true);
            // A failed save keeps the window open: nothing is lost by closing.
            if (a == Answer::Cancel || (a == Answer::Yes && !saveAll())) {
                event->ignore();
                return;
            }
        }
    }
    m_closing = true;
    m_taskTimer->stop();
    m_port->close();
    storeSettings();
    event->accept();
}

} // namespace kelvo
