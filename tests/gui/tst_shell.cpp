/*
 * Drives the IDE's main window offscreen through whole scenarios: first start and reopening,
 * projects and devices, marking, work-file tabs, closing with unsaved data, small windows and
 * dialogs, and the layout on small screens. Shell gives each test a temporary application
 * directory with default settings saved and the About window off unless asked for, then builds
 * TFormMainIDE on a ScriptedOperator. The operator's queued answers and file names are consumed by
 * the questions and file dialogs in the order they arise. Its recorded questions and messages are
 * what the tests compare, so answers must be queued before the call that asks. Tree nodes and tabs
 * are addressed by integer tags, and shownWindow and openThreeTabs are shared by the tab tests.
 */
#include "TestSupport.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/TreeTags.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "exchange/ExchangeCycle.h"
#include "project/WorkFiles.h"
#include "shell/FormMainIDE.h"
#include "tasks/DeviceTasks.h"
#include "shell/GuiOperator.h"
#include "shell/Translations.h"
#include "shell/SmallWindows.h"
#include "shell/WorkFileTabs.h"
#include "events/FormBlackBox.h"
#include "protocols/FormDeviceService.h"
#include "variables/FormVisualisation.h"
#include "config/CfgPageWidget.h"
#include "config/FCfg.h"
#include "config/ConfigImageFile.h"
#include "project/DeviceTables.h"
#include "variables/Tabless.h"
#include "config/pages/SlavesPage.h"
#include "config/pages/SystemPage.h"
#include "slavetools/FrmCFGRilko.h"
#include "slavetools/FrmSlaveT.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/FormFindPribors.h"
#include "text/Cp1251.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QFileDialog>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kelvo;

namespace {

// A main window on its own application directory, with scripted answers and
// the About window switched off.
struct Shell
{
    // The temporary directory, with everything the program writes into it, is removed when the
    // Shell is destroyed.
    QTemporaryDir dir;
    // Initialised from dir, which works only because dir is declared first. The trailing slash
    // lets file names be appended directly.
    QString appDir = dir.path() + QLatin1Char('/');
    // Declared before w, so it is destroyed after the window that holds a pointer to it.
    test::ScriptedOperator op;
    std::unique_ptr<TFormMainIDE> w;

    // Passing start = false lets a test prepare files or settings before the window opens; about =
    // true keeps the About window on.
    explicit Shell(bool start = true, bool about = false)
    {
        // The settings are saved before any window exists, so the window that opens later loads
        // them, with showAbout as chosen here.
        IdeSettings s = IdeSettings::defaults(appDir);
        s.showAbout = about;
        s.save(appDir);
        if (start)
            open();
    }
    // Builds, shows and waits for the startup to finish. On failure QTRY_VERIFY returns from open,
    // and the test sees the failure.
    void open()
    {
        // Replaces any previous window; the tests reset w themselves first when the old window's
        // close behaviour matters.
        w = std::make_unique<TFormMainIDE>(appDir, &op);
        w->show();
        QTRY_VERIFY(!w->startupPending());
    }
    // Lists column 0 of every tree item in the iterator's depth-first order, starting with the
    // project's root.
    QStringList treeTexts() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(w->projectTree().tree()); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
};

} // namespace

// Each slot starts from its own Shell, so every test sees a fresh application directory, settings
// and test project.
class TstShell : public QObject
{
    Q_OBJECT

private slots:
    void firstStartBuildsTestProjectAndStoresSettings();
    void reopensLastProjectWithStoredGeometry();
    void aboutShowsAtStartAndCloses();
    void openProjectWrittenByTheCli();
    void createProjectInItsOwnDirectory();
    void addRenameDeleteDevices();
    void markingAsksAndShows();
    void workFileTabs();
    void closingWithUnsavedChanges_data();
    void closingWithUnsavedChanges();
    void reopenedAndLeftAloneIsUnchanged();
    void smallWindows();
    void mergedReadsSettingReachesTheCycleAndIsKept();
    void firstStartFitsTheScreen();
    void toolbarsHaveIconsAndHints();
    void qtSpeaksRussian();
    void fileDialogFilters_data();
    void fileDialogFilters();
    void savesAskBeforeReplacing_data();
    void savesAskBeforeReplacing();
    void createProjectButtonSaysOpen();
    void windowsCentredOverTheMainWindow_data();
    void windowsCentredOverTheMainWindow();
    void configurationHiddenWithoutItsTab();
    void tabNamesStayWholeAndPathElided();
    void workAreaFollowsTheTabLeftAfterDeletingADevice();
    void configurationWindowForgetsTheDevice();
    void removingAFileShowsTheTabLeftInFront_data();
    void removingAFileShowsTheTabLeftInFront();
    void leavingTheServiceWindowKeepsTabAndWorkAreaTogether_data();
    void leavingTheServiceWindowKeepsTabAndWorkAreaTogether();
    void reopenedVariablesTakeTheirPointsFromTheOpenConfiguration_data();
    void reopenedVariablesTakeTheirPointsFromTheOpenConfiguration();
    void applyButtonsWithinOneScrollAtSmallScreens();
};

// A first start builds the test project with three devices and its event log node. Closing without
// saving still stores the settings: the last project, the window geometry and the connection
// settings.
void TstShell::firstStartBuildsTestProjectAndStoresSettings()
{
    Shell s;
    QCOMPARE(s.w->windowTitle(), QStringLiteral("Kelvo: ") + testProjectPath(s.appDir));
    QVERIFY(s.w->logText().endsWith(startuptexts::kTestProject));
    QCOMPARE(s.w->project().params().deviceCount(), 3);
    const QStringList tree = s.treeTexts();
    QCOMPARE(tree.first(), QStringLiteral("Имя_проекта_1.prj"));
    QVERIFY(tree.contains(QStringLiteral("Имя прибора 2 (Ferrelv1.00)")));
    QVERIFY(tree.contains(QStringLiteral("События"))); // the controller keeps an event log
    QCOMPARE(s.w->statusPanel(0), QStringLiteral("COM1"));
    QCOMPARE(s.w->statusPanel(4), QStringLiteral("Метка не установлена"));
    // The unsaved-data question is answered No, so the test project's file is never written.
    s.op.answers = {Answer::No}; // the test project is not saved
    s.w->close();
    QCOMPARE(s.op.questions, QStringList{"Имеются несохраненные данные! \r\nСохранить данные?"});
    // The settings files are read only after the window has been destroyed.
    s.w.reset();
    QCOMPARE(IdeSettings::load(s.appDir).lastProject, testProjectPath(s.appDir));
    // Only the size of Form.ini is compared, 29 bytes, not its contents.
    QCOMPARE(test::readAll(s.appDir + QStringLiteral("Form.ini")).size(), 29);
    QVERIFY(test::readAll(s.appDir + QStringLiteral("Connect.ini")).startsWith("[Low level]\r\nAccess Point=COM\r\n"));
}

// Writes a project of three devices with their configuration files, removes the second file, and
// stores the three configuration tabs with 1894 active, plus a 640 x 480 normal geometry. The
// reopened window must honour the geometry and bring back the tabs whose files exist. The missing
// file is reported.
void TstShell::reopensLastProjectWithStoredGeometry()
{
    Shell s(false);
    const QString path = s.appDir + QStringLiteral("Объект/Объект.prj");
    QStringList configs;
    {
        Project p(s.op);
        p.params().ProjectName = path;
        QVERIFY(QDir().mkpath(p.projectDir()));
        p.InitParPrj(devicetypes::first());
        for (int i = 0; i < 3; ++i) {
            configs << p.addSingleDevice(devicetypes::first())->NameConfig;
            QVERIFY(configfile::WriteConfToFile(TVarConf(), configs.last()));
        }
        QVERIFY(p.SaveFileProject(path));
    }
    // Tags 1892 + i belong to device i's configuration, so the removed file belongs to tab 1893.
    QFile::remove(configs[1]); // the second saved tab's file is gone
    IdeSettings ide = IdeSettings::load(s.appDir);
    ide.lastProject = path;
    ide.workFileTags = {1892, 1893, 1894};
    ide.activeWorkFileTag = 1894;
    QVERIFY(ide.save(s.appDir));
    FormGeometry g;
    g.left = 30;
    g.top = 40;
    g.width = 640;
    g.height = 480;
    g.state = FormGeometry::Normal;
    QVERIFY(g.save(s.appDir + FormGeometry::fileName()));
    // Cancel answers the offer to search the project directory for missing files.
    s.op.answers = {Answer::Cancel}; // the path check finds the file missing
    s.w = std::make_unique<TFormMainIDE>(s.appDir, &s.op);
    // showAsStored applies the stored geometry, so the window is not maximised.
    s.w->showAsStored();
    QTRY_VERIFY(!s.w->startupPending());
    QVERIFY(!s.w->isMaximized());
    QCOMPARE(s.w->geometry().size(), QSize(640, 480));
    QVERIFY(s.w->logText().contains(startuptexts::kOpened + path));
    QCOMPARE(s.w->windowTitle(), QStringLiteral("Kelvo: ") + path);
    QCOMPARE(s.op.questions.value(0), QStringLiteral("Один или несколько рабочих файлов проекта не найдены!\rПроизвести поиск файлов в директории проекта?"));
    // The tabs open at the last close come back, the saved one active; the missing file says so.
    QCOMPARE(s.w->workTabs().tags(), (QList<int>{1892, 1894}));
    QCOMPARE(s.w->workTabs().activeTag(), 1894);
    QCOMPARE(s.op.messages.value(0), QStringLiteral("Файла \"%1\" не существует!").arg(configs[1]));
}

// About shows at startup when asked for, closes itself within five seconds and shows the version.
// Clicking its ShowAtStart box turns showAbout off in the window's settings.
void TstShell::aboutShowsAtStartAndCloses()
{
    Shell s(false, true);
    s.open();
    auto *about = s.w->findChild<TFormAbout *>();
    QVERIFY(about && about->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!about->isVisible(), 5000); // it closes itself after three seconds
    QCOMPARE(about->findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("Версия:   1.105"));
    about->findChild<QCheckBox *>(QStringLiteral("ShowAtStart"))->click();
    QVERIFY(!s.w->ideSettings().showAbout);
}

// A project written by the command-line tool with a Ferrel and a Zelvar opens in the window. Then
// a name that does not exist is refused with a message, and the open project is kept.
void TstShell::openProjectWrittenByTheCli()
{
    Shell s;
    const QString path = s.appDir + QStringLiteral("cli/cli.prj");
    const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("project"), QStringLiteral("new"), path,
                                                              QStringLiteral("--device"), QStringLiteral("Ferrel"),
                                                              QStringLiteral("--device"), QStringLiteral("Zelvar")});
    QCOMPARE(r.exitCode, 0);
    // Three answers are queued: the first refuses to save the test project, the others leave the
    // missing paths alone.
    s.op.answers = {Answer::No, Answer::No, Answer::No}; // do not save the test project; leave missing paths
    s.op.files = {path};
    s.w->workFiles().openProject();
    QCOMPARE(s.w->project().params().ProjectName, path);
    QVERIFY(s.w->logText().contains(startuptexts::kOpened + path));
    // Type order in the device objects, list order in the tree.
    QCOMPARE(s.w->project().pribors().at(1)->FSpaceVar->FSVName, QStringLiteral("Zelvarv2.00"));
    QVERIFY(s.treeTexts().contains(QStringLiteral("Имя прибора 0 (Ferrelv1.00)")));

    s.op.files = {s.appDir + QStringLiteral("nothing.prj")};
    // No answers are queued for the missing file; only the message is expected.
    s.op.answers = {};
    s.w->workFiles().openProject();
    QCOMPARE(s.op.messages.last(), QStringLiteral("Указанного файла не существует."));
    QCOMPARE(s.w->project().params().ProjectName, path);
}

// The chosen name appDir/Котельная.prj becomes appDir/Котельная/Котельная.prj in a new directory
// of that name. The project file appears only when it is saved. A second create with the same name
// fails because the directory exists, and the current project is kept.
void TstShell::createProjectInItsOwnDirectory()
{
    Shell s;
    s.op.answers = {Answer::No};
    s.op.files = {s.appDir + QStringLiteral("Котельная.prj")};
    s.w->workFiles().createProject();
    const QString path = s.appDir + QStringLiteral("Котельная/Котельная.prj");
    QCOMPARE(s.w->project().params().ProjectName, path);
    QVERIFY(QFileInfo(s.appDir + QStringLiteral("Котельная")).isDir());
    QVERIFY(!QFileInfo::exists(path)); // written only by "Сохранить"
    QCOMPARE(s.w->project().params().deviceCount(), 0);
    s.w->workFiles().saveProject();
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(s.w->logText().contains(startuptexts::kSaved + path));

    s.op.files = {s.appDir + QStringLiteral("Котельная.prj")};
    s.w->workFiles().createProject();
    QCOMPARE(s.op.messages.last(), QStringLiteral("Ошибка в создании директории!"));
    QCOMPARE(s.w->project().params().ProjectName, path);
}

// Adding a controller opens its configuration tab. Deleting device 3, whose name was copied from
// device 1, removes device 3 itself. Renaming through the tree's own editor accepts a new name and
// refuses one already in use.
void TstShell::addRenameDeleteDevices()
{
    Shell s;
    s.op.answers = {Answer::Yes};
    s.w->workFiles().addSingleDevice(0); // a second controller
    TParamsProject &p = s.w->project().params();
    QCOMPARE(p.deviceCount(), 4);
    QCOMPARE(p.FSingle[3]->NamePrib, QStringLiteral("Имя прибора 3"));
    // The new device is index 3, so its configuration tab has tag 1892 + 3.
    QCOMPARE(s.w->workTabs().activeTag(), 1892 + 3); // its configuration tab opens
    // Two devices with one name: deleting the second deletes that one.
    p.FSingle[3]->NamePrib = p.FSingle[1]->NamePrib;
    TParamsPrib *second = p.FSingle[1].get();
    s.op.answers = {Answer::Yes};
    // Device nodes are tagged 1380 + index, so 1383 is the fourth device.
    s.w->workFiles().deleteDevice(1383);
    QCOMPARE(p.deviceCount(), 3);
    // Device 1 is still the same object, which shows that the equal name did not select it.
    QCOMPARE(p.FSingle[1].get(), second);
    QCOMPARE(s.op.questions.last(), QStringLiteral("Удалить ") + second->NamePrib + QStringLiteral(" ?"));
    QCOMPARE(s.w->workTabs().count(), 0); // its tab closed with it

    // Renaming through the tree's own editor, as the person types it.
    auto rename = [&](const QString &name) {
        s.w->projectTree().startEditing(1381);
        auto *editor = s.w->projectTree().tree()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(s.treeTexts().contains(p.FSingle[1]->NamePrib + QStringLiteral(" (Dorvik_v1.00)")));
    };
    rename(QStringLiteral("Котёл"));
    QCOMPARE(p.FSingle[1]->NamePrib, QStringLiteral("Котёл"));
    // A clash is refused with the message.
    rename(p.FSingle[0]->NamePrib);
    QCOMPARE(s.op.messages.last(), QStringLiteral("Заданное имя прибора уже существует!"));
    QVERIFY(p.FSingle[1]->NamePrib != p.FSingle[0]->NamePrib);
}

// Activating a device node asks before it sets or removes the mark. Marking makes the device
// current and shows its line in the status bar. A "Связь" node activated while a device is marked
// only asks for the mark to be removed. Removing the mark drops any pending tasks.
void TstShell::markingAsksAndShows()
{
    Shell s;
    s.op.answers = {Answer::No};
    s.w->projectTree().activate(1381);
    QCOMPARE(s.op.questions.last(), QStringLiteral("Установить метку на прибор  \"Имя прибора 1 (Dorvik_v1.00)\" ?    "));
    QCOMPARE(s.w->project().params().LocationMark, 0);
    s.op.answers = {Answer::Yes};
    s.w->projectTree().activate(1381);
    QCOMPARE(s.w->project().params().LocationMark, 1381);
    QCOMPARE(s.w->project().CurrentPribor()->FParamsPrib, s.w->project().params().FSingle[1].get());
    QCOMPARE(s.w->statusPanel(4), QStringLiteral("Связь Отсутствует"));
    QCOMPARE(s.w->statusPanel(1), QStringLiteral("Адрес 16 MODBUS RTU 8N1 9600")); // the marked device's line
    // A "Связь" node while marked only says so.
    s.w->projectTree().activate(1636);
    QCOMPARE(s.op.messages.last(), QStringLiteral("Cнимите метку с прибора!"));
    // A queued ReadConfig task lets the test show that removing the mark cancels it.
    s.w->tasks().ask(TaskKind::ReadConfig);
    s.op.answers = {Answer::Yes};
    s.w->projectTree().activate(1381);
    QCOMPARE(s.op.questions.last(), QStringLiteral("Снять метку с прибора  \"Имя прибора 1 (Dorvik_v1.00)\" ?    "));
    QCOMPARE(s.w->project().params().LocationMark, 0);
    QVERIFY(!s.w->tasks().has(TaskKind::ReadConfig)); // taking the mark off cancels the tasks
    QCOMPARE(s.w->statusPanel(4), QStringLiteral("Метка не установлена"));
}

// A configuration tab opens from the file's tree node without narrowing the tree. The strip's save
// button writes the shown record and clears the change flag. Closing the tab is refused while a
// device is marked and takes a Yes once it is not.
void TstShell::workFileTabs()
{
    Shell s;
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(files.kinds().configImages().save(1892, zelvar.NameConfig));
    // Index 1 of the horizontal splitter is the pane whose width must survive a tab with a long
    // path.
    const int treeWidth = s.w->findChild<QSplitter *>(QStringLiteral("SplitterHorizontal"))->sizes().value(1);
    s.w->projectTree().activate(1892); // a double click on the file node
    QTabBar *bar = s.w->workFileTabs().bar();
    QCOMPARE(bar->count(), 1);
    QCOMPARE(bar->tabText(0), fileNamePart(zelvar.NameConfig));
    QCOMPARE(bar->tabToolTip(0), zelvar.NameConfig);
    // The tree keeps its width when a tab with a long path opens.
    s.w->refresh();
    QCOMPARE(s.w->findChild<QSplitter *>(QStringLiteral("SplitterHorizontal"))->sizes().value(1), treeWidth);

    // The strip's save button saves the configuration it shows.
    s.w->project().CurrentPribor()->VarConfig.setpoints[1] = 42.5f;
    // A refresh is needed before the change flag reflects the edited setpoint.
    s.w->refresh();
    QVERIFY(s.w->project().params().Alarm_WorkFileChange);
    auto *save = s.w->findChild<QPushButton *>(QStringLiteral("BtnSaveWorkFile"));
    QVERIFY(save->isVisible());
    save->click();
    // The file must hold exactly configpacking's image of the current record.
    QCOMPARE(test::readAll(zelvar.NameConfig), configpacking::fileImage(s.w->project().CurrentPribor()->VarConfig));
    s.w->refresh();
    QVERIFY(!s.w->project().params().Alarm_WorkFileChange);

    // With a device marked the tab's close button only says so.
    s.w->project().params().LocationMark = 1380;
    s.w->refresh();
    qobject_cast<QAbstractButton *>(bar->tabButton(0, QTabBar::RightSide))->click();
    QCOMPARE(s.op.messages.last(), QStringLiteral("Для закрытия закладки рабочего файла снимите метку с прибора!"));
    QCOMPARE(bar->count(), 1);
    s.w->project().params().LocationMark = 0;
    s.op.answers = {Answer::Yes};
    qobject_cast<QAbstractButton *>(bar->tabButton(0, QTabBar::RightSide))->click();
    QCOMPARE(bar->count(), 0);
    QCOMPARE(s.w->workTabs().count(), 0);
}

// Each row gives the answer to the unsaved-data question at close, whether the window closes, and
// whether the test project's file is written.
void TstShell::closingWithUnsavedChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves and closes") << int(Answer::Yes) << true << true;
    QTest::newRow("no closes without saving") << int(Answer::No) << true << false;
    QTest::newRow("cancel keeps the window") << int(Answer::Cancel) << false << false;
}

// close() returns whether the window accepted being closed. The question must offer Cancel in
// every row.
void TstShell::closingWithUnsavedChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    Shell s;
    s.op.answers = {Answer(answer)};
    QCOMPARE(s.w->close(), closed);
    QCOMPARE(QFileInfo::exists(testProjectPath(s.appDir)), saved);
    QCOMPARE(s.op.questions.last(), QStringLiteral("Имеются несохраненные данные! \r\nСохранить данные?"));
    QVERIFY(s.op.questionHadCancel.last());
    // After Cancel the window is still open, so it is closed again with No so that the test ends
    // with the window closed.
    if (!closed) {
        s.op.answers = {Answer::No};
        s.w->close();
    }
}

// Work saved at the close, the program started again, nothing touched: no
// unsaved data is claimed, and the project file is written back as it was.
void TstShell::reopenedAndLeftAloneIsUnchanged()
{
    Shell s;
    const QString path = s.w->project().params().ProjectName;
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(s.w->workFiles().kinds().configImages().save(1892, zelvar.NameConfig));
    s.w->projectTree().activate(1892); // its tab
    s.op.answers = {Answer::Yes};
    s.w->projectTree().activate(1380); // the controller marked: its addresses 127 and 100
    QCOMPARE(s.w->project().params().LocationMark, 1380);
    QVERIFY(s.w->statusPanel(1).startsWith(QStringLiteral("Адрес 127 ")));
    s.op.answers = {Answer::Yes}; // "Имеются несохраненные данные!": everything saved
    QVERIFY(s.w->close());
    const QByteArray saved = test::readAll(path);
    QVERIFY(saved.contains("\"Ardax_Address_Current\": \"127\""));
    QVERIFY(saved.contains("\"MB_Address_Current\": \"100\""));
    s.w.reset();

    // Only the controller's configuration file was saved, so the path check finds the other
    // devices' files missing.
    s.op.answers = {Answer::Cancel}; // the path check: the other devices' files were never saved
    s.open();
    QCOMPARE(s.w->project().params().ProjectName, path);
    QCOMPARE(s.w->workTabs().tags(), QList<int>{1892});
    s.w->refresh();
    QVERIFY(s.w->statusPanel(1).startsWith(QStringLiteral("Адрес 127 ")));
    // Neither the work files nor the project name are flagged as changed just by reopening.
    QVERIFY(!s.w->workFiles().unsaved());
    QCOMPARE(s.w->project().params().Alarm_NameProject, quint8(0));
    const qsizetype asked = s.op.questions.size();
    QVERIFY(s.w->close()); // nothing to ask
    QCOMPARE(s.op.questions.size(), asked);
    // The close writes back a file identical to the one from the first close.
    QCOMPARE(test::readAll(path), saved);
}

// Checks TFormInfo's positions for 13 steps and for a total of 0. Then it checks that
// TFormParamVisual writes its choices straight into the variables passed by reference.
void TstShell::smallWindows()
{
    QCOMPARE(TFormInfo::positionFor(0, 13), 0);
    QCOMPARE(TFormInfo::positionFor(1, 13), 7);
    QCOMPARE(TFormInfo::positionFor(2, 13), 15);
    QCOMPARE(TFormInfo::positionFor(5, 0), 0);
    TFormInfo info;
    info.start(QStringLiteral("Чтение"), QStringLiteral("Чтение данных из прибора"), 13);
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        info.step();
        // The positions reported after three step() calls equal positionFor of 0, 1 and 2 for 13
        // steps.
        seen << info.position();
    }
    QCOMPARE(seen, (QList<int>{0, 7, 15}));

    int image = 2;
    bool merge = false;
    int gap = 0;
    // image 2 shows as NameAndIdent; choosing NameOnly sets it to 1.
    TFormParamVisual params(image, merge, gap);
    params.show();
    QVERIFY(params.findChild<QRadioButton *>(QStringLiteral("NameAndIdent"))->isChecked());
    params.findChild<QRadioButton *>(QStringLiteral("NameOnly"))->click();
    QCOMPARE(image, 1);
    auto *box = params.findChild<QCheckBox *>(QStringLiteral("MergeReads"));
    auto *spin = params.findChild<QSpinBox *>(QStringLiteral("MergeGap"));
    // The gap spin is disabled while merging is off and enabled once the box is checked.
    QVERIFY(!box->isChecked() && !spin->isEnabled());
    box->click();
    spin->setValue(3);
    QVERIFY(merge && spin->isEnabled());
    QCOMPARE(gap, 3);
}

// Turning merged reads on in the parameters window reaches the exchange cycle, is saved to
// VarIDE.ini as CRLF lines at close, and is back after reopening.
void TstShell::mergedReadsSettingReachesTheCycleAndIsKept()
{
    Shell s;
    QVERIFY(!s.w->exchange().mergeReads.on);
    auto *params = s.w->findChild<TFormParamVisual *>();
    params->show();
    params->findChild<QCheckBox *>(QStringLiteral("MergeReads"))->click();
    params->findChild<QSpinBox *>(QStringLiteral("MergeGap"))->setValue(2);
    params->hide();
    QVERIFY(s.w->exchange().mergeReads.on);
    QCOMPARE(s.w->exchange().mergeReads.gap, 2);
    s.op.answers = {Answer::No}; // the test project is not saved
    s.w->close();
    s.w.reset();
    QVERIFY(test::readAll(s.appDir + QStringLiteral("VarIDE.ini")).contains("MergeReads=1\r\nMergeGap=2\r\n"));
    s.open();
    QVERIFY(s.w->exchange().mergeReads.on);
    QCOMPARE(s.w->exchange().mergeReads.gap, 2);
}

// The first window must cover at least 80% of the available width, and 80% of the height or at
// least 480 pixels. Integer arithmetic gives, for a 1920 x 1040 area, 1920 * 8 / 10 = 1536 and
// 1040 * 8 / 10 = 832. The tree's splitter pane must be at least 160 pixels.
void TstShell::firstStartFitsTheScreen()
{
    Shell s;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(s.w->width() >= screen.width() * 8 / 10);
    QVERIFY(s.w->height() >= screen.height() * 8 / 10 || s.w->height() >= 480);
    const QList<int> sizes = s.w->findChild<QSplitter *>(QStringLiteral("SplitterHorizontal"))->sizes();
    QVERIFY2(sizes.value(1) >= 160, qPrintable(QString::number(sizes.value(1)))); // the tree's names stay readable
}

// Every non-separator action on every toolbar has an icon. The tooltips, in findChildren and
// action order, must equal the nine hints exactly, so neither a missing nor an extra action
// passes.
void TstShell::toolbarsHaveIconsAndHints()
{
    Shell s;
    const QStringList hints{"Создать проект", "Открыть проект", "Сохранить проект", "Сохранить все", "Сброс прибора",
                            "Считать из прибора", "Записать в прибор", "Просмотр значений переменных и графиков",
                            "Установить значение переменной"};
    QStringList seen;
    for (QToolBar *bar : s.w->findChildren<QToolBar *>()) {
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            seen << a->toolTip();
        }
    }
    QCOMPARE(seen, hints);
}

void TstShell::qtSpeaksRussian()
{
    // Installed by ./test.sh and ./run.sh; without them Qt's buttons speak English.
    QVERIFY(installQtTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}

// Filters are pipe-separated pairs of a description and a pattern. Only the descriptions become
// name filters, and the suffix comes from the first pattern; "*.*" gives an empty suffix.
void TstShell::fileDialogFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("project") << "Файл проекта (*.prj)|*.prj" << QStringList{"Файл проекта (*.prj)"} << "prj";
    QTest::newRow("configuration with all files") << "Файлы конфигурации (*.bin)|*.bin|Все файлы (*.*)|*.*"
                                                  << QStringList{"Файлы конфигурации (*.bin)", "Все файлы (*.*)"} << "bin";
    QTest::newRow("all files only") << "Все файлы (*.*)|*.*" << QStringList{"Все файлы (*.*)"} << "";
}

void TstShell::fileDialogFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    QFETCH(QString, suffix);
    QCOMPARE(GuiOperator::nameFilters(filter), names);
    QCOMPARE(GuiOperator::defaultSuffix(filter), suffix);
}

void TstShell::savesAskBeforeReplacing_data()
{
    // Each row gives a typed name and an existing file for the save dialog. The answer is given to
    // the overwrite question. The expected target and whether that question is asked are checked
    // after the choice.
    QTest::addColumn<QString>("typed");    // the name chosen in the dialog, empty: cancelled
    QTest::addColumn<QString>("existing"); // a file there before
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("target");   // empty: nothing written
    QTest::addColumn<bool>("asked");
    QTest::newRow("new file") << "список.csv" << "" << int(Answer::No) << "список.csv" << false;
    QTest::newRow("extension added") << "список" << "" << int(Answer::No) << "список.csv" << false;
    QTest::newRow("existing, No keeps it") << "список.csv" << "список.csv" << int(Answer::No) << "" << true;
    QTest::newRow("existing, Yes replaces it") << "список.csv" << "список.csv" << int(Answer::Yes) << "список.csv" << true;
    QTest::newRow("existing once the extension is added") << "список" << "список.csv" << int(Answer::No) << "" << true;
    QTest::newRow("cancelled") << "" << "список.csv" << int(Answer::Yes) << "" << false;
}

// The question is asked only when the final name exists, after .csv has been added. For example,
// typing "список" with "список.csv" present first becomes "список.csv", then asks, and a No yields
// no target.
void TstShell::savesAskBeforeReplacing()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(QString, target);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    if (!existing.isEmpty())
        QVERIFY(test::writeAll(dir.filePath(existing), "old"));
    test::ScriptedOperator op;
    // With no file queued, the dialog counts as cancelled and no question follows.
    if (!typed.isEmpty())
        op.files = {dir.filePath(typed)};
    op.answers = {Answer(answer)};
    const auto chosen = chooseSaveTarget(op, QStringLiteral("Сохранить список"), QStringLiteral("Файлы CSV (*.csv)|*.csv"), QString());
    // value_or turns "nothing chosen" into an empty string, which matches the rows whose target is
    // empty.
    QCOMPARE(chosen.value_or(QString()), target.isEmpty() ? QString() : dir.filePath(target));
    QCOMPARE(op.questions, asked ? QStringList{projecttexts::kOverwrite} : QStringList());
}

// acceptLabel returns "Открыть" for the title that asks to press "ОТКРЫТЬ" and an empty string for
// a title that names no button. The real save dialog's accept button must carry that label.
void TstShell::createProjectButtonSaysOpen()
{
    QCOMPARE(GuiOperator::acceptLabel(QStringLiteral("ВВЕДИТЕ ИМЯ ПРОЕКТА И НАЖМИТЕ \"ОТКРЫТЬ\"")), QStringLiteral("Открыть"));
    QCOMPARE(GuiOperator::acceptLabel(QStringLiteral("Создать файл")), QString());
    // The dialog the person sees: its accept button reads what its title asks for.
    Shell s;
    QString label;
    // The zero-delay timer runs inside the file dialog's modal loop. It reads the visible dialog's
    // accept label and rejects the dialog, so askFileName returns with nothing chosen.
    QTimer::singleShot(0, [&label] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
                label = d->labelText(QFileDialog::Accept);
                d->reject();
            }
    });
    GuiOperator op(s.w.get());
    QVERIFY(!op.askFileName(FileDialog::Save, QStringLiteral("ВВЕДИТЕ ИМЯ ПРОЕКТА И НАЖМИТЕ \"ОТКРЫТЬ\""),
                            QStringLiteral("Файл проекта (*.prj)|*.prj"), s.appDir));
    QCOMPARE(label, QStringLiteral("Открыть"));
}

// Each row selects one window: 0 is the progress window, and the others index the windows and show
// calls in the test.
void TstShell::windowsCentredOverTheMainWindow_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("progress") << 0;
    QTest::newRow("slave line") << 1;
    QTest::newRow("loop controller") << 2;
    QTest::newRow("monitor") << 3;
    QTest::newRow("communication") << 4;
    QTest::newRow("device search") << 5;
}

// Every selected window opens centred over the main window and belongs to it as its transient
// parent. Windows 1 to 5 are also closed, the main window is moved and they are opened again, and
// they must be centred over it again. The progress window must have a single fixed frame without
// window-manager buttons.
void TstShell::windowsCentredOverTheMainWindow()
{
    QFETCH(int, which);
    Shell s;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The main window is given the available area inset by 20 pixels on each side.
    s.w->setGeometry(screen.adjusted(20, 20, -20, -20));
    QWidget *window = nullptr;
    if (which == 0) {
        s.w->infoWindow().start(QStringLiteral("Чтение"), QStringLiteral("Чтение данных из прибора"), 13);
        window = &s.w->infoWindow();
        // Its own single border and caption: nothing a window manager could
        // add boxes to minimise, maximise or close it to, no border to pull.
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::FramelessWindowHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
        // Equal minimum and maximum sizes leave no border to resize.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(s.w->infoWindow().caption(), QStringLiteral("Чтение"));
    } else {
        QWidget *windows[] = {nullptr, &s.w->slaveLineWindow(), &s.w->loopControllerWindow(), &s.w->monitorWindow(),
                              &s.w->communicationWindow(), &s.w->findPriborsWindow()};
        window = windows[which];
        // The first two tool windows are shrunk to their minimum size hint.
        if (which <= 2)
            window->resize(window->minimumSizeHint()); // smaller than the main window on any screen
        const std::function<void()> shows[] = {nullptr,
                                               [&] { s.w->slaveLineWindow().showInFront(); },
                                               [&] { s.w->loopControllerWindow().showInFront(); },
                                               [&] { s.w->showMonitor(); },
                                               [&] { s.w->showCommunication(1); },
                                               [&] { s.w->showFindPribors(); }};
        shows[which]();
        const QPoint first = window->frameGeometry().center() - s.w->frameGeometry().center();
        // A Manhattan distance of up to 4 pixels between the centres is allowed; an offset of (2,
        // -1) has length 3 and passes.
        QVERIFY2(first.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(first.x()).arg(first.y())));
        // Closed, the main window moved, opened again: over it again.
        window->close();
        s.w->move(s.w->pos() + QPoint(3, 2)); // the controller window is as wide as a small screen
        // The window must be centred over the moved main window, not reopen where it last was.
        shows[which]();
    }
    QVERIFY(window->isVisible());
    // The main window's own: above it, message boxes or not.
    if (which <= 2)
        QCOMPARE(window->windowType(), Qt::Dialog);
    // A native window must exist for the transient parent to be compared.
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowHandle()->transientParent(), s.w->windowHandle());
    const QPoint offset = window->frameGeometry().center() - s.w->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    // The progress window is ended through finish; the others are closed.
    if (which == 0)
        s.w->infoWindow().finish();
    else
        window->close();
}

// With a work file open, the work area shows the configuration window. Once the tab is closed, the
// device keeps its file name, but the area shows a label asking to create or open a work file.
void TstShell::configurationHiddenWithoutItsTab()
{
    Shell s;
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(files.kinds().configImages().save(1892, zelvar.NameConfig));
    auto *modes = s.w->findChild<QStackedWidget *>(QStringLiteral("ModeWindows"));
    s.w->projectTree().activate(1892);
    s.w->refresh();
    QCOMPARE(modes->currentWidget(), &s.w->configurationWindow());
    // The tab closed: the file is still the device's, but nothing of it shows or can be applied.
    s.op.answers = {Answer::Yes};
    qobject_cast<QAbstractButton *>(s.w->workFileTabs().bar()->tabButton(0, QTabBar::RightSide))->click();
    s.w->refresh();
    QVERIFY(zelvar.NameConfig != kNoFile);
    QVERIFY(modes->currentWidget() != &s.w->configurationWindow());
    auto *page = qobject_cast<QLabel *>(modes->currentWidget());
    QVERIFY(page);
    QVERIFY(page->text().contains(QStringLiteral("Создайте или откройте рабочий файл")));
}

// In a 640-pixel window with four long tab names, every tab is wider than its text. Together the
// tabs span more than the bar, so the strip scrolls. The path label is elided with U+2026 in the
// middle: the part before the ellipsis is a prefix of the path, the part after it is a suffix, and
// the shown text fits the label's contents. The tooltip keeps the full path.
void TstShell::tabNamesStayWholeAndPathElided()
{
    Shell s;
    s.w->resize(640, 600);
    const QString dir = s.appDir + QStringLiteral("Объект_с_очень_длинным_именем_папки/Ещё_одна_длинная_папка/");
    for (int i = 0; i < 4; ++i)
        s.w->workTabs().open(1892 + i, dir + QStringLiteral("Конф_Котельная_номер_%1.bin").arg(i));
    TWorkFileTabs &strip = s.w->workFileTabs();
    QTabBar *bar = strip.bar();
    QCOMPARE(bar->count(), 4);
    QCoreApplication::processEvents();
    // The width of each tab is compared with the width of its full text, so no tab name may be
    // elided.
    for (int i = 0; i < bar->count(); ++i)
        QVERIFY2(bar->tabRect(i).width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
    // The strip holds more than it shows, so it scrolls.
    QVERIFY(bar->tabRect(3).right() - bar->tabRect(0).left() > bar->width());
    const QString path = dir + QStringLiteral("Конф_Котельная_номер_0.bin");
    strip.setLabel(path, true);
    QCoreApplication::processEvents();
    const QString shown = strip.label()->shownText();
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(path.startsWith(shown.section(QChar(0x2026), 0, 0)));
    QVERIFY(path.endsWith(shown.section(QChar(0x2026), 1)));
    QVERIFY(strip.label()->fontMetrics().horizontalAdvance(shown) <= strip.label()->contentsRect().width());
    QCOMPARE(strip.label()->toolTip(), path);
}

// With the controller's configuration and the module's new visualisation file open, deleting the
// module closes its tab. The configuration is the one tab left, and it appears in the work area
// with its path on the label.
void TstShell::workAreaFollowsTheTabLeftAfterDeletingADevice()
{
    Shell s;
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(files.kinds().configImages().save(1892, zelvar.NameConfig));
    s.w->projectTree().activate(1892);
    // The module's new visualisation file comes to the front.
    s.op.files = {s.appDir + QStringLiteral("Виз_Модуль.vsl")};
    // The tag comes from tagOf for device 1's visualisation node rather than a fixed number.
    QVERIFY(files.kinds().visual().create(tags::tagOf(tags::Kind::Single, 1, tags::Node::Visual)));
    s.w->refresh();
    auto *modes = s.w->findChild<QStackedWidget *>(QStringLiteral("ModeWindows"));
    QVERIFY(modes->currentWidget() != &s.w->configurationWindow());
    s.op.answers = {Answer::Yes};
    QVERIFY(files.deleteDevice(1381));
    s.w->refresh();
    QCOMPARE(s.w->workTabs().count(), 1);
    QCOMPARE(modes->currentWidget(), &s.w->configurationWindow());
    QCOMPARE(s.w->workFileTabs().label()->text(), zelvar.NameConfig);
}

// Values typed and read for one controller on the slaves and system pages are dropped when another
// project is created and a controller is added to it. The pages show the values of freshly built
// pages, and both tab widgets return to their first tab.
void TstShell::configurationWindowForgetsTheDevice()
{
    Shell s;
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(files.kinds().configImages().save(1892, zelvar.NameConfig));
    s.w->projectTree().activate(1892);
    s.w->refresh();
    gui::TFCfg &cfg = s.w->configurationWindow();
    auto *slaves = static_cast<cfgpages::TSlavesPage *>(cfg.page(QStringLiteral("slaves")));
    auto *system = static_cast<cfgpages::TSystemPage *>(cfg.page(QStringLiteral("system")));
    // Freshly constructed pages give the default texts for the comparisons.
    const cfgpages::TSlavesPage freshSlaves;
    const cfgpages::TSystemPage freshSystem;
    // What the engineer typed and read for this controller.
    slaves->field(QStringLiteral("EditAddressSlave"))->text = QStringLiteral("45");
    slaves->field(QStringLiteral("LblSlaveVersion"))->text = QStringLiteral("Тип 3    Версия 7");
    system->field(QStringLiteral("AddressArdax"))->text = QStringLiteral("12");
    QVERIFY(cfg.showPage(QStringLiteral("slaves")));
    auto *outer = cfg.findChild<QTabWidget *>(QStringLiteral("PageControlCfg"));
    auto *inner = cfg.findChild<QTabWidget *>(QStringLiteral("PageControlUser"));
    // The slaves page may sit directly in the outer tab widget or inside the inner one, so the
    // shown page is taken from whichever holds it.
    const QWidget *slavesShown = outer->currentWidget() == inner ? inner->currentWidget() : outer->currentWidget();
    QCOMPARE(slavesShown, cfg.pageWidget(QStringLiteral("slaves")));

    // A new project and a controller added to it.
    s.op.answers = {Answer::No};
    s.op.files = {s.appDir + QStringLiteral("Новый.prj")};
    QVERIFY(files.createProject());
    s.op.answers = {Answer::Yes};
    QVERIFY(files.addSingleDevice(0));
    s.w->refresh();
    QCOMPARE(s.w->findChild<QStackedWidget *>(QStringLiteral("ModeWindows"))->currentWidget(), &cfg);
    QCOMPARE(slaves->field(QStringLiteral("EditAddressSlave"))->text, freshSlaves.field(QStringLiteral("EditAddressSlave"))->text);
    QCOMPARE(slaves->field(QStringLiteral("LblSlaveVersion"))->text, freshSlaves.field(QStringLiteral("LblSlaveVersion"))->text);
    QCOMPARE(system->field(QStringLiteral("AddressArdax"))->text, freshSystem.field(QStringLiteral("AddressArdax"))->text);
    QCOMPARE(outer->currentIndex(), 0);
    QCOMPARE(inner->currentIndex(), 0);
}

namespace {

// What the work area shows: the window of a mode, named as the tests name it.
QString shownWindow(TFormMainIDE &w)
{
    const QWidget *shown = w.findChild<QStackedWidget *>(QStringLiteral("ModeWindows"))->currentWidget();
    if (shown == &w.configurationWindow())
        return QStringLiteral("configuration");
    if (shown == static_cast<const QWidget *>(&w.eventsWindow()))
        return QStringLiteral("events");
    if (shown == w.visualisationWindow().page(TFormVisualisation::Variables))
        return QStringLiteral("variables");
    if (shown == static_cast<const QWidget *>(&w.serviceWindow()))
        return QStringLiteral("service");
    if (const auto *label = qobject_cast<const QLabel *>(shown))
        return QStringLiteral("placeholder: ") + label->text();
    return QStringLiteral("other");
}

// A controller's configuration, its event log and a module's visualisation file, each on its tab.
void openThreeTabs(Shell &s)
{
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(files.kinds().configImages().save(1892, zelvar.NameConfig));
    s.w->projectTree().activate(1892);
    const QString events = s.appDir + QStringLiteral("События.blb");
    // The event file is created as 9 * 4 = 36 zero bytes before it is opened.
    QVERIFY(test::writeAll(events, QByteArray(9 * 4, '\0')));
    QVERIFY(files.kinds().events().open(2148, events));
    s.op.files = {s.appDir + QStringLiteral("Виз_Модуль.vsl")};
    QVERIFY(files.kinds().visual().create(2405));
    s.w->refresh();
    QCOMPARE(s.w->workTabs().tags(), (QList<int>{1892, 2148, 2405}));
}

} // namespace

// Each row gives the device marked, the tab removed from the project, the tab expected in front
// afterwards with its window, and the device that must be current then.
void TstShell::removingAFileShowsTheTabLeftInFront_data()
{
    QTest::addColumn<int>("marked");  // the device marked, 0: none
    QTest::addColumn<int>("active");  // the tab in front, whose file is removed from the project
    QTest::addColumn<int>("left");    // the tab in front after it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("current"); // the device current after it
    QTest::newRow("the module's visualisation") << 0 << 2405 << 2148 << "events" << 1380;
    QTest::newRow("the controller's event log") << 0 << 2148 << 1892 << "configuration" << 1380;
    QTest::newRow("the controller's configuration") << 0 << 1892 << 2148 << "events" << 1380;
    // The tab left belongs to another device than the marked one: it does not make that one current.
    QTest::newRow("the marked module's visualisation") << 1381 << 2405 << 2148 << "variables" << 1381;
}

// Removes the front tab's file through the same "DeleteFile" popup command the tree offers. Two
// tabs remain, the expected one in front, and the tab bar and work area agree with it. With a
// device marked, the tab left does not change the current device.
void TstShell::removingAFileShowsTheTabLeftInFront()
{
    QFETCH(int, marked);
    QFETCH(int, active);
    QFETCH(int, left);
    QFETCH(QString, shown);
    QFETCH(int, current);
    Shell s;
    openThreeTabs(s);
    QVERIFY(s.w->workFiles().activateTab(s.w->workTabs().indexOfTag(active)));
    s.w->project().params().LocationMark = marked;
    s.w->refresh();
    s.op.answers = {Answer::Yes}; // "Удалить файл из проекта?"
    const QList<PopupItem> popup = s.w->projectTree().popupFor(active);
    // The command is looked up in the popup for that tag, so the test goes through the tree's own
    // menu entry.
    const auto remove = std::find_if(popup.begin(), popup.end(), [](const PopupItem &i) { return i.command == QLatin1String("DeleteFile"); });
    QVERIFY(remove != popup.end());
    s.w->workFiles().command(*remove);
    s.w->refresh();
    QCOMPARE(s.w->workTabs().count(), 2);
    QCOMPARE(s.w->workTabs().activeTag(), left);
    QCOMPARE(s.w->workFileTabs().bar()->currentIndex(), s.w->workTabs().indexOfTag(left));
    QCOMPARE(shownWindow(*s.w), shown);
    QCOMPARE(tags::deviceTagOf(s.w->project().params(), s.w->project().CurrentPribor()->FParamsPrib), current);
    // The mark, set directly above, is removed again before the Shell is destroyed.
    s.w->project().params().LocationMark = 0;
}

// Each row either triggers the service menu item a second time or clicks the service window's free
// area, and gives the tab and window expected afterwards.
void TstShell::leavingTheServiceWindowKeepsTabAndWorkAreaTogether_data()
{
    QTest::addColumn<bool>("click");  // a click on the service window's free area, or the menu again
    QTest::addColumn<int>("inFront"); // the tab in front afterwards
    QTest::addColumn<QString>("shown");
    QTest::newRow("the menu item again: back to the tab in front") << false << 2148 << "events";
    QTest::newRow("the free area: the configuration, on its tab") << true << 1892 << "configuration";
}

// With the event log in front, the service window replaces it in the work area. Leaving through
// the menu item returns to the event log. Leaving through the free area shows the configuration
// with its tab brought to the front, so tab and work area never disagree.
void TstShell::leavingTheServiceWindowKeepsTabAndWorkAreaTogether()
{
    QFETCH(bool, click);
    QFETCH(int, inFront);
    QFETCH(QString, shown);
    Shell s;
    openThreeTabs(s);
    QVERIFY(s.w->workFiles().activateTab(s.w->workTabs().indexOfTag(2148))); // the event log in front
    s.w->refresh();
    QCOMPARE(shownWindow(*s.w), QStringLiteral("events"));
    QAction *service = nullptr;
    // The item is found by its text in the menu named MenuService.
    for (QAction *a : s.w->findChild<QMenu *>(QStringLiteral("MenuService"))->actions())
        if (a->text() == QStringLiteral("Сервисное окно (ВН)"))
            service = a;
    QVERIFY(service);
    service->trigger();
    s.w->refresh();
    QCOMPARE(shownWindow(*s.w), QStringLiteral("service"));
    if (click) {
        QWidget &window = s.w->serviceWindow();
        // The click lands four pixels inside the bottom-right corner, away from the window's
        // controls.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(window.width() - 4, window.height() - 4));
    } else {
        service->trigger();
    }
    s.w->refresh();
    QCOMPARE(s.w->workTabs().activeTag(), inFront);
    QCOMPARE(s.w->workFileTabs().bar()->currentIndex(), s.w->workTabs().indexOfTag(inFront));
    QCOMPARE(shownWindow(*s.w), shown);
}

// The row decides whether the visualisation tab is created before or after the configuration tab,
// which fixes their order at the close.
void TstShell::reopenedVariablesTakeTheirPointsFromTheOpenConfiguration_data()
{
    QTest::addColumn<bool>("visualFirst"); // the tab order kept at the close
    QTest::newRow("configuration tab first") << false;
    QTest::newRow("visualisation tab first") << true;
}

// A controller's input declared by its name takes its point from the
// configuration's assignment; reopened, it must read the same point from the
// configuration file that opens with it, not the unassigned 255.
void TstShell::reopenedVariablesTakeTheirPointsFromTheOpenConfiguration()
{
    QFETCH(bool, visualFirst);
    Shell s;
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    TVarConf assigned;
    // Assignment {0, 3} is what the variable's ident below shows as "AIn0.3".
    assigned.TargetAInputs[2] = {0, 3}; // "Т_нар_воздуха" on input 3 of the controller itself
    const QString config = zelvar.NameConfig;
    QVERIFY(configfile::WriteConfToFile(assigned, config));
    const QString visual = s.appDir + QStringLiteral("Виз_Котельная.vsl");
    s.op.files = {visual};
    // Creating the visualisation file before activating the configuration puts its tab first.
    if (visualFirst)
        QVERIFY(files.kinds().visual().create(2404));
    s.w->projectTree().activate(1892);
    if (!visualFirst)
        QVERIFY(files.kinds().visual().create(2404));
    vars::TTabless *variables = s.w->project().CurrentPribor()->tables().visual().tableVar.get();
    // Committing the name in the variables table fills its Ident from the configuration's
    // assignment.
    variables->commitNameBox(0, 1, QStringLiteral("Т_нар_воздуха"));
    QCOMPARE(variables->cell(0, 1, vars::col::Ident), QStringLiteral("AIn0.3"));
    s.op.answers = {Answer::Yes}; // everything saved at the close
    QVERIFY(s.w->close());
    const QByteArray saved = test::readAll(visual);
    QVERIFY(saved.contains("AIn0.3"));
    s.w.reset();

    // Only the controller's files exist on disk, so the search offer for missing files is refused
    // with Cancel.
    s.op.answers = {Answer::Cancel}; // the path check: the other devices' files were never saved
    s.open();
    QCOMPARE(s.w->workTabs().count(), 2);
    // After reopening, the controller is at index 1 of pribors(); it must come back with the same
    // configuration file.
    TPribor &controller = *s.w->project().pribors().at(1);
    QCOMPARE(controller.FParamsPrib->NameConfig, config);
    variables = controller.tables().visual().tableVar.get();
    s.w->refresh();
    QCOMPARE(variables->cell(0, 1, vars::col::Ident), QStringLiteral("AIn0.3"));
    QVERIFY(!variables->FFillError);
    // Ident must not be marked as an error; on failure, the mark's reason is printed.
    QVERIFY2(!variables->marked(0, 1, vars::col::Ident), qPrintable(variables->markReason(0, 1, vars::col::Ident)));
    // Nothing was changed, so nothing is claimed unsaved.
    QVERIFY(!s.w->workFiles().unsaved());

    // The input moved on the "A In/Out" page: the variable follows once it is applied.
    QVERIFY(s.w->workFiles().activateTab(s.w->workTabs().indexOfTag(1892)));
    s.w->refresh();
    gui::TFCfg &cfg = s.w->configurationWindow();
    QCOMPARE(cfg.record(), &controller.VarConfig);
    QVERIFY(cfg.showPage(QStringLiteral("ainout")));
    QAbstractItemModel *sources = cfg.findChild<QTableView *>(QStringLiteral("SGSourceAIn"))->model();
    // Row 2, column 3 of the analogue input sources is set to 5. Applying with BtnApply1 changes
    // the assignment to {0, 5}, and the open variable follows as "AIn0.5" at once.
    QVERIFY(sources->setData(sources->index(2, 3), QStringLiteral("5"), Qt::EditRole));
    cfg.findChild<QPushButton *>(QStringLiteral("BtnApply1"))->click();
    QCOMPARE(controller.VarConfig.TargetAInputs[2], (Assignment{0, 5}));
    QCOMPARE(variables->cell(0, 1, vars::col::Ident), QStringLiteral("AIn0.5"));
    // Closing with No leaves the visualisation file exactly as saved, so the new ident exists only
    // in memory.
    s.op.answers = {Answer::No};
    QVERIFY(s.w->close());
    QCOMPARE(test::readAll(visual), saved);
}

// A window of 1024 x 768: every configuration page's "Применить" is
// reached by scrolling the page alone, never a page scrolled inside a
// scrolled work area.
void TstShell::applyButtonsWithinOneScrollAtSmallScreens()
{
    Shell s;
    s.w->resize(1024, 740);
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(s.w->workFiles().kinds().configImages().save(1892, zelvar.NameConfig));
    s.w->projectTree().activate(1892);
    s.w->refresh();
    gui::TFCfg &cfg = s.w->configurationWindow();
    QCOMPARE(s.w->findChild<QStackedWidget *>(QStringLiteral("ModeWindows"))->currentWidget(), &cfg);
    auto *area = s.w->findChild<QScrollArea *>(QStringLiteral("ModeWindowsArea"));
    int buttons = 0;
    for (const QString &id : cfg.pageIds()) {
        QVERIFY(cfg.showPage(id));
        QCoreApplication::processEvents();
        // A vertical maximum of 0 means the outer area fits the page without scrolling.
        QVERIFY2(area->verticalScrollBar()->maximum() == 0, qPrintable(id));
        for (QPushButton *apply : cfg.pageWidget(id)->findChildren<QPushButton *>()) {
            if (apply->text() != QStringLiteral("Применить"))
                continue;
            ++buttons;
            int scrolling = 0;
            // Walks up from the button to the top and counts the scroll areas whose vertical bar
            // has a range. The outer area counts for nothing because its maximum was already
            // checked to be 0.
            for (QWidget *w = apply->parentWidget(); w; w = w->parentWidget())
                if (auto *a = qobject_cast<QAbstractScrollArea *>(w); a && a->verticalScrollBar()->maximum() > 0)
                    ++scrolling;
            QVERIFY2(scrolling <= 1, qPrintable(id + QLatin1Char(' ') + apply->objectName()));
        }
    }
    // Requiring at least ten buttons keeps the check from passing when no button is found by its
    // text.
    QVERIFY(buttons >= 10);
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
