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
#include "shell/GuiOperator.h"
#include "shell/Translations.h"
#include "shell/SmallWindows.h"
#include "shell/WorkFileTabs.h"
#include "text/Cp1251.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kelvo;

namespace {

// A main window on its own application directory, with scripted answers and
// the About window switched off.
struct Shell
{
    QTemporaryDir dir;
    QString appDir = dir.path() + QLatin1Char('/');
    test::ScriptedOperator op;
    std::unique_ptr<TFormMainIDE> w;

    explicit Shell(bool start = true, bool about = false)
    {
        IdeSettings s = IdeSettings::defaults(appDir);
        s.showAbout = about;
        s.save(appDir);
        if (start)
            open();
    }
    void open()
    {
        w = std::make_unique<TFormMainIDE>(appDir, &op);
        w->show();
        QTRY_VERIFY(!w->startupPending());
    }
    QStringList treeTexts() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(w->projectTree().tree()); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
};

} // namespace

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
    void smallWindows();
    void mergedReadsSettingReachesTheCycleAndIsKept();
    void firstStartFitsTheScreen();
    void toolbarsHaveIconsAndHints();
    void qtSpeaksRussian();
    void fileDialogFilters_data();
    void fileDialogFilters();
};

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
    s.op.answers = {Answer::No}; // the test project is not saved
    s.w->close();
    QCOMPARE(s.op.questions, QStringList{"Имеются несохраненные данные! \r\nСохранить данные?"});
    s.w.reset();
    QCOMPARE(IdeSettings::load(s.appDir).lastProject, testProjectPath(s.appDir));
    QCOMPARE(test::readAll(s.appDir + QStringLiteral("Form.ini")).size(), 29);
    QVERIFY(test::readAll(s.appDir + QStringLiteral("Connect.ini")).startsWith("[Low level]\r\nAccess Point=COM\r\n"));
}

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
    s.op.answers = {Answer::Cancel}; // the path check finds the file missing
    s.w = std::make_unique<TFormMainIDE>(s.appDir, &s.op);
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

void TstShell::openProjectWrittenByTheCli()
{
    Shell s;
    const QString path = s.appDir + QStringLiteral("cli/cli.prj");
    const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("project"), QStringLiteral("new"), path,
                                                              QStringLiteral("--device"), QStringLiteral("Ferrel"),
                                                              QStringLiteral("--device"), QStringLiteral("Zelvar")});
    QCOMPARE(r.exitCode, 0);
    s.op.answers = {Answer::No, Answer::No, Answer::No}; // do not save the test project; leave missing paths
    s.op.files = {path};
    s.w->workFiles().openProject();
    QCOMPARE(s.w->project().params().ProjectName, path);
    QVERIFY(s.w->logText().contains(startuptexts::kOpened + path));
    // Type order in the device objects, list order in the tree.
    QCOMPARE(s.w->project().pribors().at(1)->FSpaceVar->FSVName, QStringLiteral("Zelvarv2.00"));
    QVERIFY(s.treeTexts().contains(QStringLiteral("Имя прибора 0 (Ferrelv1.00)")));

    s.op.files = {s.appDir + QStringLiteral("nothing.prj")};
    s.op.answers = {};
    s.w->workFiles().openProject();
    QCOMPARE(s.op.messages.last(), QStringLiteral("Указанного файла не существует."));
    QCOMPARE(s.w->project().params().ProjectName, path);
}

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

void TstShell::addRenameDeleteDevices()
{
    Shell s;
    s.op.answers = {Answer::Yes};
    s.w->workFiles().addSingleDevice(0); // a second controller
    TParamsProject &p = s.w->project().params();
    QCOMPARE(p.deviceCount(), 4);
    QCOMPARE(p.FSingle[3]->NamePrib, QStringLiteral("Имя прибора 3"));
    QCOMPARE(s.w->workTabs().activeTag(), 1892 + 3); // its configuration tab opens
    // Two devices with one name: deleting the second deletes that one.
    p.FSingle[3]->NamePrib = p.FSingle[1]->NamePrib;
    TParamsPrib *second = p.FSingle[1].get();
    s.op.answers = {Answer::Yes};
    s.w->workFiles().deleteDevice(1383);
    QCOMPARE(p.deviceCount(), 3);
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
    s.w->tasks().ReadConfig = true;
    s.op.answers = {Answer::Yes};
    s.w->projectTree().activate(1381);
    QCOMPARE(s.op.questions.last(), QStringLiteral("Снять метку с прибора  \"Имя прибора 1 (Dorvik_v1.00)\" ?    "));
    QCOMPARE(s.w->project().params().LocationMark, 0);
    QVERIFY(!s.w->tasks().ReadConfig); // taking the mark off cancels the tasks
    QCOMPARE(s.w->statusPanel(4), QStringLiteral("Метка не установлена"));
}

void TstShell::workFileTabs()
{
    Shell s;
    WorkFiles &files = s.w->workFiles();
    TParamsPrib &zelvar = *s.w->project().params().FSingle[0];
    QVERIFY(files.saveConfigFile(1892, zelvar.NameConfig));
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
    s.w->refresh();
    QVERIFY(s.w->project().params().Alarm_WorkFileChange);
    auto *save = s.w->findChild<QPushButton *>(QStringLiteral("BtnSaveWorkFile"));
    QVERIFY(save->isVisible());
    save->click();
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

void TstShell::closingWithUnsavedChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves and closes") << int(Answer::Yes) << true << true;
    QTest::newRow("no closes without saving") << int(Answer::No) << true << false;
    QTest::newRow("cancel keeps the window") << int(Answer::Cancel) << false << false;
}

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
    if (!closed) {
        s.op.answers = {Answer::No};
        s.w->close();
    }
}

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
        seen << info.position();
    }
    QCOMPARE(seen, (QList<int>{0, 7, 15}));

    int image = 2;
    bool merge = false;
    int gap = 0;
    TFormParamVisual params(image, merge, gap);
    params.show();
    QVERIFY(params.findChild<QRadioButton *>(QStringLiteral("NameAndIdent"))->isChecked());
    params.findChild<QRadioButton *>(QStringLiteral("NameOnly"))->click();
    QCOMPARE(image, 1);
    auto *box = params.findChild<QCheckBox *>(QStringLiteral("MergeReads"));
    auto *spin = params.findChild<QSpinBox *>(QStringLiteral("MergeGap"));
    QVERIFY(!box->isChecked() && !spin->isEnabled());
    box->click();
    spin->setValue(3);
    QVERIFY(merge && spin->isEnabled());
    QCOMPARE(gap, 3);
}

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

void TstShell::firstStartFitsTheScreen()
{
    Shell s;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(s.w->width() >= screen.width() * 8 / 10);
    QVERIFY(s.w->height() >= screen.height() * 8 / 10 || s.w->height() >= 480);
    const QList<int> sizes = s.w->findChild<QSplitter *>(QStringLiteral("SplitterHorizontal"))->sizes();
    QVERIFY2(sizes.value(1) >= 160, qPrintable(QString::number(sizes.value(1)))); // the tree's names stay readable
}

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

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
