// The main window's construction: menus, toolbars, layout, status bar, the
// settings it restores and stores, start-up and closing.
#include "FormMainIDE.h"

#include "GuiOperator.h"
#include "PdfViewer.h"
#include "Operator.h"
#include "SmallWindows.h"
#include "WorkFileTabs.h"
#include "config/FCfg.h"
#include "events/FormBlackBox.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/FormCommunicationExtra.h"
#include "link/FormFindPribors.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/Clock.h"
#include "link/PortControl.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/TableWorkFiles.h"
#include "project/WorkFiles.h"
#include "project/DeviceTables.h"
#include "variables/FormVisualisation.h"
#include "service/ServiceAccess.h"
#include "search/AddFound.h"
#include "search/DeviceSearch.h"
#include "settings/LogFile.h"
#include "settings/PathResolver.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The desktop's icon when its theme has one, otherwise the style's own.
QIcon toolIcon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

} // namespace

// Construction order matters: buildLayout() must run before loadSettings(), which uses m_events
// and both splitters. The dialogs are created after loadSettings(), so they get the settings
// already loaded.
TFormMainIDE::TFormMainIDE(const QString &appDir, Operator *op, QWidget *parent) : QMainWindow(parent), m_appDir(appDir)
{
    setObjectName(QStringLiteral("FormMainIDE"));
    // With no operator given, the window creates a GuiOperator, owns it through m_ownOperator and
    // uses it like a supplied one.
    if (!op) {
        m_ownOperator = std::make_unique<GuiOperator>(this);
        op = m_ownOperator.get();
    }
    m_op = op;
    m_project = std::make_unique<Project>(*m_op);
    m_monitor = std::make_unique<Monitor>();
    // A stop request from the monitor ends up in this window's StopExchange().
    m_monitor->setStopExchangeHandler([this] { StopExchange(); });
    // m_connect and m_ports are still unloaded here. loadSettings() later assigns the loaded
    // values into these same members.
    m_engine = std::make_unique<Engine>(*m_project, *m_op, *m_monitor, systemClock(), m_connect, m_ports);
    m_files = std::make_unique<WorkFiles>(*m_project, *m_op, m_workTabs, m_engine->tasks(), m_ide.regim);
    // The pointer into m_ide stays valid because loadSettings() assigns m_ide in place and does
    // not replace the member.
    m_files->subRegimVis = &m_ide.subRegimVis;
    QApplication::setApplicationName(QStringLiteral("Kelvo"));

    buildMenus();
    buildToolbars();
    buildLayout();
    buildStatusBar();
    loadSettings();

    // m_communication gets the connection settings and port map that loadSettings() has just
    // filled in.
    m_communication = new TFormCommunication(m_connect, m_ports, *m_op, this);
    m_communicationExtra = new TFormCommunicationExtra(this);
    m_monitorWindow = new TFormCOMMonitor(*m_monitor, this);
    m_about = new TFormAbout(m_ide.showAbout, this);
    m_info = new TFormInfo(this);
    m_paramVisual = new TFormParamVisual(m_ide.imageVariable, m_ide.mergeReads, m_ide.mergeGap, this);
    // The extra communication window is shown over its owner and raised each time the main dialog
    // asks for it.
    connect(m_communication, &TFormCommunication::extraRequested, m_communicationExtra, [this] {
        showOverOwner(*m_communicationExtra);
        m_communicationExtra->raise();
    });
    connect(m_communicationExtra, &TFormCommunicationExtra::monitorRequested, this, &TFormMainIDE::showMonitor);
    connect(m_communication, &TFormCommunication::portChanged, this, &TFormMainIDE::refresh);
    connect(m_communication, &TFormCommunication::projectEdited, this, &TFormMainIDE::refresh);
    setupExchange();
    // Copies the merge settings from m_ide into the exchange cycle: once now, then again on each
    // mergeChanged from the visualisation parameters dialog, which edits those same m_ide fields.
    const auto applyMerge = [this] {
        m_engine->cycle().mergeReads.on = m_ide.mergeReads;
        m_engine->cycle().mergeReads.gap = m_ide.mergeGap;
    };
    applyMerge();
    connect(m_paramVisual, &TFormParamVisual::mergeChanged, this, applyMerge);
    connectWorkFiles();
    setupServiceWindows();
    m_findPribors = new TFormFindPribors(m_engine->search(), m_connect, *m_op, m_appDir, this);
    connect(m_communication, &TFormCommunication::searchRequested, this, &TFormMainIDE::showFindPribors);
    // A device found by the search is added to the project, and the window then refreshes as after
    // any command.
    connect(m_findPribors, &TFormFindPribors::addRequested, this, [this](const FoundDevice &d) {
        search::addFoundToProject(*m_files, *m_op, d);
        afterCommand();
    });

    m_sysTimer = new QTimer(this);
    m_sysTimer->setObjectName(QStringLiteral("SysTimer"));
    // The system timer refreshes the window once a second, for as long as the window exists.
    m_sysTimer->setInterval(1000);
    connect(m_sysTimer, &QTimer::timeout, this, &TFormMainIDE::refresh);
    m_sysTimer->start();
    m_runningTimer = new QTimer(this);
    // The running-text tick has its own timer at 100 ms, ten times per refresh.
    m_runningTimer->setInterval(100);
    connect(m_runningTimer, &QTimer::timeout, this, &TFormMainIDE::runningTextTick);
    m_runningTimer->start();
    // Sets the size policies of the mode pages once, before the first page change.
    sizeModesByCurrent();
    // The first refresh runs as soon as the message loop does.
    QTimer::singleShot(0, this, &TFormMainIDE::refresh);
}

TFormMainIDE::~TFormMainIDE() = default;

void TFormMainIDE::buildMenus()
{
    m_projectMenu = menuBar()->addMenu(QStringLiteral("Проект"));
    // Each project command is followed by afterCommand(), so the tree and enable states follow the
    // command's result.
    m_projectMenu->addAction(QStringLiteral("Создать"), this, [this] { m_files->createProject(); afterCommand(); });
    m_projectMenu->addAction(QStringLiteral("Открыть"), this, [this] { m_files->openProject(); afterCommand(); });
    m_projectMenu->addAction(QStringLiteral("Сохранить"), this, [this] { m_files->saveProject(); afterCommand(); });
    m_projectMenu->addAction(QStringLiteral("Сохранить как..."), this, [this] { m_files->saveProjectAs(); afterCommand(); });
    m_projectMenu->addSeparator();
    // Exit goes through close(), so closeEvent() can still ask about saving, visualisation and a
    // running exchange.
    m_projectMenu->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    QMenu *settings = menuBar()->addMenu(QStringLiteral("Настройки"));
    // m_events and m_paramVisual do not exist yet; the lambdas use them only when triggered, after
    // construction has finished.
    m_filterEvents = settings->addAction(QStringLiteral("Фильтр событий"), this, [this] { m_events->showFilterDialog(); });
    m_paramsVisual = settings->addAction(QStringLiteral("Параметры визуализации"), this, [this] { m_paramVisual->exec(); });
    m_helpMenu = menuBar()->addMenu(QStringLiteral("Помощь"));
    m_helpMenu->addAction(QStringLiteral("Руководство пользователя"), this, [this] {
        // The application's directory first, then beside the program, then where it is installed.
        const QString manual = findManual(m_appDir, QCoreApplication::applicationDirPath());
        // There are three failure outcomes: no manual found, no PDF viewer on this system, or the
        // desktop failing to open the file. Each one is reported through the operator; nothing is
        // reported when the file opens.
        if (manual.isEmpty())
            m_op->inform(QStringLiteral("Руководство пользователя (*.pdf) не найдено в каталоге программы ") + m_appDir);
        else if (!pdfViewerKnown())
            m_op->inform(QStringLiteral("Здесь нет программы, которая открывает файлы PDF.\r\n"
                                        "Откройте руководство пользователя на другом компьютере или установите "
                                        "программу просмотра PDF. Файл руководства:\r\n")
                         + QDir::toNativeSeparators(manual));
        else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
            m_op->inform(QStringLiteral("Руководство пользователя не удалось открыть: ") + manual);
    });
    m_helpMenu->addAction(QStringLiteral("О программе"), this, [this] { m_about->exec(); });
}

void TFormMainIDE::buildToolbars()
{
    m_fileBar = addToolBar(QStringLiteral("Файл"));
    m_fileBar->setObjectName(QStringLiteral("ToolBarFile"));
    // The file toolbar repeats the project menu's commands and adds "save all".
    m_fileBar->addAction(toolIcon("document-new", QStyle::SP_FileIcon), QStringLiteral("Создать проект"), this,
                         [this] { m_files->createProject(); afterCommand(); });
    m_fileBar->addAction(toolIcon("document-open", QStyle::SP_DialogOpenButton), QStringLiteral("Открыть проект"), this,
                         [this] { m_files->openProject(); afterCommand(); });
    m_fileBar->addAction(toolIcon("document-save", QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить проект"), this,
                         [this] { m_files->saveProject(); afterCommand(); });
    m_fileBar->addAction(toolIcon("document-save-all", QStyle::SP_DriveHDIcon), QStringLiteral("Сохранить все"), this,
                         [this] { m_files->saveAll(); afterCommand(); });
    QToolBar *device = addToolBar(QStringLiteral("Прибор"));
    device->setObjectName(QStringLiteral("ToolBarDevice"));
    // Unlike the transfer and project commands, the reset command is not followed by
    // afterCommand().
    m_reset = device->addAction(toolIcon("system-reboot", QStyle::SP_BrowserReload), QStringLiteral("Сброс прибора"), this,
                                [this] { m_files->resetDevice(); });
    m_transferBar = addToolBar(QStringLiteral("Обмен"));
    m_transferBar->setObjectName(QStringLiteral("ToolBarTransfer"));
    m_read = m_transferBar->addAction(toolIcon("go-down", QStyle::SP_ArrowDown), QStringLiteral("Считать из прибора"), this,
                                      [this] { m_files->readConfigFromDevice(0); afterCommand(); });
    m_write = m_transferBar->addAction(toolIcon("go-up", QStyle::SP_ArrowUp), QStringLiteral("Записать в прибор"), this,
                                       [this] { m_files->writeConfigToDevice(0); afterCommand(); });
    QToolBar *visual = addToolBar(QStringLiteral("Визуализация"));
    visual->setObjectName(QStringLiteral("ToolBarVisual"));
    m_visualToggle = visual->addAction(toolIcon("media-playback-start", QStyle::SP_MediaPlay),
                                       QStringLiteral("Просмотр значений переменных и графиков"));
    m_visualToggle->setObjectName(QStringLiteral("RunStopVisual"));
    m_visualToggle->setCheckable(true);
    // When the start check fails, setChecked(false) emits toggled(false) again. That nested call
    // runs the rest of this handler with on false, which turns visualisation off and calls
    // afterCommand(), before this call returns.
    connect(m_visualToggle, &QAction::toggled, this, [this](bool on) {
        // Starting checks the tables first; a wrong table keeps it off.
        if (on && !m_engine->state().visualisation && !m_files->startVisualisation()) {
            m_visualToggle->setChecked(false);
            return;
        }
        // The toggle is also reached when the button is unchecked, and then visualisation is
        // switched off.
        m_engine->setVisualisation(on);
        afterCommand();
    });
    m_setValue = visual->addAction(toolIcon("document-edit", QStyle::SP_DialogApplyButton), QStringLiteral("Установить значение переменной"));
    m_setValue->setObjectName(QStringLiteral("SetValue"));
    connect(m_setValue, &QAction::triggered, this, [this] {
        // The button only raises the poll's FSetValue flag; with no current device, or a device
        // without tables, it does nothing.
        if (TPribor *cur = m_project->CurrentPribor(); cur && cur->hasTables())
            cur->tables().visual().poll.FSetValue = true;
    });
}

void TFormMainIDE::setVisualisation(bool on)
{
    // setChecked() emits toggled only when the state actually changes, so asking for the state
    // already shown does not run the toggle handler.
    m_visualToggle->setChecked(on);
}

void TFormMainIDE::buildLayout()
{
    m_sidePanel = new QWidget;
    m_sidePanel->setObjectName(QStringLiteral("SidePanel"));
    auto *side = new QVBoxLayout(m_sidePanel);
    // The captions and object names are indexed by SideButton, in the same order as the click
    // connections below.
    const char *captions[] = {"Конфигурация", "События", "Переменные", "Визуализация", "Графики", "Коммуникации"};
    const char *names[] = {"SBConfig", "SBEvents", "SBVariables", "SBVisual", "SBGraphics", "SBCommunication"};
    for (int i = 0; i < int(SideButton::Count); ++i) {
        auto *b = new QPushButton(QString::fromUtf8(captions[i]));
        b->setObjectName(QString::fromLatin1(names[i]));
        // Buttons before Communication are checkable; Communication and any button after it are
        // plain push buttons.
        b->setCheckable(i < int(SideButton::Communication));
        b->setMinimumHeight(36);
        m_side[size_t(i)] = b;
        side->addWidget(b);
    }
    connect(m_side[0], &QPushButton::clicked, this, [this] { setMode(ViewMode::Configuration); });
    connect(m_side[1], &QPushButton::clicked, this, [this] { setMode(ViewMode::Events); });
    // The variables, visualisation and graphs buttons all choose Visualisation mode, with sub-mode
    // 0, 1 or 2.
    connect(m_side[2], &QPushButton::clicked, this, [this] { setMode(ViewMode::Visualisation, 0); });
    connect(m_side[3], &QPushButton::clicked, this, [this] { setMode(ViewMode::Visualisation, 1); });
    connect(m_side[4], &QPushButton::clicked, this, [this] { setMode(ViewMode::Visualisation, 2); });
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
    // Each pass adds exactly one widget, so stack index i is ModeWindow i. Pages with a real form
    // get that form's page instead, and their placeholder label is deleted and its slot set to
    // null.
    for (int i = 0; i < 7; ++i) {
        auto *page = new QLabel;
        page->setObjectName(QStringLiteral("ModePage%1").arg(i));
        page->setAlignment(Qt::AlignCenter);
        page->setWordWrap(true);
        page->setProperty("mode", QString::fromUtf8(pages[i]));
        m_modePages[size_t(i)] = page;
        if (i == int(ModeWindow::ConfigurationTable)) {
            m_configForm = new TFormConfig(*m_op, m_engine->tasks(), this);
            m_modes->addWidget(m_configForm->page());
            delete page;
            m_modePages[size_t(i)] = nullptr;
        } else if (i >= int(ModeWindow::Variables) && i <= int(ModeWindow::Graphs)) {
            // The three visualisation pages come from one TFormVisualisation, created for the
            // first of them and asked for page 0, 1 or 2.
            if (!m_visualForm) {
                m_visualForm = new TFormVisualisation(*m_op, this);
                // m_log is created further down in this function; the callback writes to it only
                // when a line arrives later.
                m_visualForm->setLogLine([this](const QString &line) { m_log->appendPlainText(line); });
            }
            m_modes->addWidget(m_visualForm->page(i - int(ModeWindow::Variables)));
            delete page;
            m_modePages[size_t(i)] = nullptr;
        } else {
            m_modes->addWidget(page);
        }
    }
    // The controller's configuration window; its record is the current device's.
    m_cfg = new gui::TFCfg(*m_op);
    // After the seven mode pages, the configuration form goes at stack index 7 and the event log
    // at index 8.
    m_modes->addWidget(m_cfg);
    connect(m_cfg, &gui::TFCfg::writeToFileRequested, this, [this] {
        // A device without FParamsPrib writes nothing, but afterCommand() still runs.
        if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib)
            m_files->saveConfigFileAs(cur->FParamsPrib->BrenchConfig);
        afterCommand();
    });
    connect(m_cfg, &gui::TFCfg::readFromFileRequested, this, [this] {
        if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib)
            m_files->chooseAndOpenConfigFile(cur->FParamsPrib->BrenchConfig);
        afterCommand();
    });
    connect(m_cfg, &gui::TFCfg::recordEdited, this, [this] {
        // An applied page may move an I/O point; the variables named by it follow.
        if (TPribor *cur = m_project->CurrentPribor(); cur && m_cfg->record() == &cur->VarConfig)
            followConfigRecord(*cur);
        afterCommand();
    });
    // The controller's event log, " Zelvar   Черный ящик".
    m_events = new TFormBlackBox(m_op);
    m_modes->addWidget(m_events);
    // A new event filter is written into m_ide, so storeSettings() keeps it and loadSettings()
    // applies it at the next start.
    connect(m_events, &TFormBlackBox::filterChanged, this, [this](const events::EventFilter &f) { f.toSettings(m_ide); });
    connect(m_events, &TFormBlackBox::readRequested, this, [this] {
        // The event log is read using the current device's BrenchEvent; nothing happens without a
        // current device that has FParamsPrib.
        if (const TPribor *cur = m_project->CurrentPribor(); cur && cur->FParamsPrib)
            readEvents(cur->FParamsPrib->BrenchEvent);
    });

    m_tabs = new TWorkFileTabs(m_workTabs);
    auto *work = new QWidget;
    auto *workLayout = new QVBoxLayout(work);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->addWidget(m_tabs);
    // The mode windows scroll rather than widen the main window or squeeze the tree.
    auto *modesArea = new QScrollArea;
    modesArea->setObjectName(QStringLiteral("ModeWindowsArea"));
    // A resizable scroll widget lets the pages fill the width and scroll only when the current
    // page needs more than it has.
    modesArea->setWidgetResizable(true);
    modesArea->setFrameShape(QFrame::NoFrame);
    modesArea->setWidget(m_modes);
    // Every page change sets the size policies again, so only the page now shown asks for room.
    connect(m_modes, &QStackedWidget::currentChanged, this, &TFormMainIDE::sizeModesByCurrent);
    workLayout->addWidget(modesArea, 1);

    // The tree keeps its width when the work area changes; only the work area stretches.
    m_horizontal = new QSplitter(Qt::Horizontal);
    m_horizontal->setObjectName(QStringLiteral("SplitterHorizontal"));
    m_horizontal->addWidget(m_sidePanel);
    m_horizontal->addWidget(m_tree);
    m_horizontal->addWidget(work);
    // When the window is resized, only the work area changes width.
    m_horizontal->setStretchFactor(0, 0);
    m_horizontal->setStretchFactor(1, 0);
    m_horizontal->setStretchFactor(2, 1);
    // The side panel and the tree cannot be dragged shut; the work area can.
    m_horizontal->setCollapsible(0, false);
    m_horizontal->setCollapsible(1, false);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("MemoLog"));
    m_log->setReadOnly(true);

    m_vertical = new QSplitter(Qt::Vertical);
    m_vertical->setObjectName(QStringLiteral("SplitterVertical"));
    m_vertical->addWidget(m_horizontal);
    m_vertical->addWidget(m_log);
    // When the window is resized, the log keeps its height and the upper part takes the change.
    m_vertical->setStretchFactor(0, 1);
    m_vertical->setStretchFactor(1, 0);
    setCentralWidget(m_vertical);
}

// Only the mode window on show asks for room: a tall one hidden behind it
// would make the area scroll around a window that scrolls by itself.
void TFormMainIDE::sizeModesByCurrent()
{
    for (int i = 0; i < m_modes->count(); ++i) {
        QWidget *w = m_modes->widget(i);
        // Pages that are not shown get Ignored, so their size hints no longer count toward the
        // stack's size.
        const QSizePolicy::Policy p = w == m_modes->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        w->setSizePolicy(p, p);
    }
    m_modes->updateGeometry();
}

void TFormMainIDE::buildStatusBar()
{
    // Creates eight panels; the last gets stretch 1 and takes the rest of the bar's width.
    // statusPanel() reads them by the same index.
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
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1280x800 area is assumed.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    if (const auto stored = FormGeometry::load(m_appDir + FormGeometry::fileName())) {
        // Stored geometry is fitted to the available area before use, so it can come from a larger
        // screen.
        m_geometry = stored->fittedTo(available);
    } else {
        // First start: most of the screen, centred, with room for the tree's names.
        m_geometry = FormGeometry();
        // For example, an available area of 1920x1040 at the origin gives a 1728x936 window at
        // (96, 52), a tree 345 wide and a log 156 high.
        m_geometry.width = std::max(640, available.width() * 9 / 10);
        m_geometry.height = std::max(480, available.height() * 9 / 10);
        m_geometry.left = available.left() + (available.width() - m_geometry.width) / 2;
        m_geometry.top = available.top() + (available.height() - m_geometry.height) / 2;
        m_geometry.sidePanelWidth = 130;
        m_geometry.treePanelWidth = std::max(200, m_geometry.width / 5);
        m_geometry.bottomPanelHeight = std::max(100, m_geometry.height / 6);
        m_geometry.state = FormGeometry::Normal;
    }
    // Only the name of the last project is set here; runStartup() opens it.
    m_project->params().ProjectName = m_ide.lastProject;
    // m_events must already exist here, which is why buildLayout() runs first.
    m_events->setFilter(events::EventFilter::fromSettings(m_ide));

    setGeometry(m_geometry.left, m_geometry.top, m_geometry.width, m_geometry.height);
    // With the first-start numbers, the work area gets 1728 - 130 - 345 = 1253, and never less
    // than 100.
    const int rest = std::max(100, m_geometry.width - m_geometry.sidePanelWidth - m_geometry.treePanelWidth);
    m_horizontal->setSizes({m_geometry.sidePanelWidth, std::max(100, m_geometry.treePanelWidth), rest});
    // The log's height is taken from the window height, with at least 100 left above it; for
    // example, 936 - 156 = 780.
    m_vertical->setSizes({std::max(100, m_geometry.height - m_geometry.bottomPanelHeight), m_geometry.bottomPanelHeight});
}

void TFormMainIDE::showAsStored()
{
    m_framePlaced = false;
    // The show call is chosen by the state stored at the last close; Normal, and any other value,
    // uses show().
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

void TFormMainIDE::keepFrameOnScreen()
{
    // Maximised, minimised and full-screen windows are placed by the system and left alone.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    const QScreen *shown = screen();
    if (!shown)
        return;
    // The geometry restored is the window's inside; a window as large as the
    // screen put at its corner has its title bar above the top edge. The
    // whole window, frame and title bar, goes on the screen.
    const QRect room = shown->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    // When the whole frame is already inside the available area, nothing changes.
    if (room.contains(frame))
        return;
    const QSize border = frame.size() - inside.size();
    // For example, a 1920x1040 inside with a 16x39 border in a 1920x1040 area is cut to 1904x1001,
    // but never below the minimum size.
    const QSize size = inside.size().boundedTo(room.size() - border).expandedTo(minimumSize());
    QPoint at = frame.topLeft();
    // The max() keeps the upper bound at least the lower one, so a frame wider or taller than the
    // area is pinned to its left or top edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width() - border.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height() - border.height())));
    resize(size);
    move(at); // a window's position is its frame's
}

void TFormMainIDE::arrangeForPicture()
{
    // showNormal() comes first, so the fixed size also applies to a window that was maximised.
    showNormal();
    resize(1280, 800);
    // The fixed widths add up to the 1280 window width; the heights leave room for the bars within
    // 800.
    m_horizontal->setSizes({130, 300, 850});
    m_vertical->setSizes({620, 130});
}

void TFormMainIDE::storeSettings()
{
    // Settings are stored at most once per run, even when closeEvent() runs twice because the
    // window waited for an exchange to end.
    if (m_settingsStored)
        return;
    m_settingsStored = true;
    m_ide.lastProject = m_project->params().ProjectName;
    m_ide.workFileTags = m_workTabs.tags();
    m_ide.activeWorkFileTag = m_workTabs.activeTag();
    m_ide.save(m_appDir);
    m_connect.save(m_appDir);
    m_findPribors->storeSettings();
    m_ports.save(m_appDir);

    FormGeometry g = m_geometry;
    // For a maximised or minimised window, the normal geometry is stored, so the next start can
    // restore from it.
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // When the geometry is invalid, the stored position and size are kept.
    if (r.isValid()) {
        g.left = r.left();
        g.top = r.top();
        g.width = r.width();
        g.height = r.height();
    }
    const QList<int> h = m_horizontal->sizes();
    // value() with a default keeps the stored width if the splitter has fewer parts than expected.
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

void TFormMainIDE::redrawTree(bool collapse)
{
    m_tree->DrawTreeView();
    // When a project was opened, the tree is shown collapsed to its devices; otherwise it is fully
    // expanded.
    if (collapse)
        m_tree->ShowAllZelvar();
    else
        m_tree->ExpandAll();
}

void TFormMainIDE::runStartup()
{
    m_startupPending = false;
    // The about box opens without blocking and closes itself after three seconds.
    if (m_ide.showAbout) {
        m_about->open();
        QTimer::singleShot(3000, m_about, &QDialog::accept);
    }
    const StartupResult r = openLastOrTestProject(*m_project, m_ide.lastProject, m_appDir);
    if (r.opened) {
        m_log->appendPlainText(actionLogLine(QDateTime::currentDateTime(), r.logAction, m_project->params().ProjectName));
        // The exchange is stopped before the tree is redrawn for the newly opened project.
        StopExchange();
        redrawTree(true);
        m_tree->CheckRathWorkFiles();
        // The work files open at the last close come back.
        m_files->restoreTabs(m_ide.workFileTags, m_ide.activeWorkFileTag);
    } else {
        m_log->appendPlainText(actionLogLine(QDateTime::currentDateTime(), r.logAction));
        // When no project opens, the window starts in configuration mode.
        m_ide.regim = ViewMode::Configuration;
        redrawTree(false);
    }
    // A startup note, if any, is logged after the line about the project.
    if (!m_startupNote.isEmpty())
        m_log->appendPlainText(actionLogLine(QDateTime::currentDateTime(), m_startupNote));
}

void TFormMainIDE::setMode(ViewMode mode, int subRegimVis)
{
    m_ide.regim = mode;
    // A negative sub-mode keeps the one chosen before.
    if (subRegimVis >= 0)
        m_ide.subRegimVis = subRegimVis;
    applyView();
}

void TFormMainIDE::showCommunication(int treeTag)
{
    m_communication->VarToCommunication(treeTag, m_project->params());
    showOverOwner(*m_communication);
    m_communication->raise();
}

void TFormMainIDE::showFindPribors()
{
    m_findPribors->open();
}

void TFormMainIDE::showMonitor()
{
    showOverOwner(*m_monitorWindow);
    m_monitorWindow->raise();
}

void TFormMainIDE::closeEvent(QCloseEvent *event)
{
    m_engine->search().StopSearch(); // a search ends at its next probe and puts the line back
    // While an exchange is busy, the close is refused and marked; the window closes after the
    // exchange ends.
    if (m_engine->state().busy) {
        // The exchange ends first; the window closes after it.
        m_closeAfterCycle = true;
        event->ignore();
        return;
    }
    // On the second close, after the exchange has ended, m_closing is already set, so the
    // questions are not asked again.
    if (!m_closing) {
        if (m_engine->state().visualisation) {
            if (m_op->ask(QStringLiteral("Запущен процесс визуализации!. \r\nДля закрытия программы необходимо остановить процесс.\r\n"
                                         "Остановить и закрыть?"))
                == Answer::Yes) {
                // Answering anything other than Yes keeps the window open with visualisation still
                // running.
                m_visualToggle->setChecked(false);
                m_engine->setVisualisation(false);
            } else {
                event->ignore();
                return;
            }
        }
        // When saving is cancelled, the window stays open and is refreshed at once.
        if (!m_files->askToSaveAtClose()) {
            event->ignore();
            refresh();
            return;
        }
    }
    m_closing = true;
    // The shutdown order is: stop the task timer, close the port, then store settings. No more
    // tasks run on the port after it closes.
    m_taskTimer->stop();
    m_engine->port().close();
    storeSettings();
    event->accept();
}

} // namespace kelvo
