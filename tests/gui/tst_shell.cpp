#include "TestSupport.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/TreeTags.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"
#include "shell/SmallWindows.h"
#include "shell/WorkFileTabs.h"
#include "text/Cp1251.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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
    {
        Project p(s.op);
        p.params().ProjectName = path;
        QVERIFY(QDir().mkpath(p.projectDir()));
        p.InitParPrj(devicetypes::first());
        p.addSingleDevice(devicetypes::byName(QStringLiteral("Dorvik_v1.00")));
        QVERIFY(p.SaveFileProject(path));
    }
    IdeSettings ide = IdeSettings::load(s.appDir);
    ide.lastProject = path;
    ide.workFileTags = {2404, 1892};
    ide.activeWorkFileTag = 1892;
    QVERIFY(ide.save(s.appDir));
    FormGeometry g;
    g.left = 30;
    g.top = 40;
    g.width = 640;
    g.height = 480;
    g.state = FormGeometry::Normal;
    QVERIFY(g.save(s.appDir + FormGeometry::fileName()));
    s.op.answers = {Answer::Cancel}; // the path check finds the work files missing
    s.w = std::make_unique<TFormMainIDE>(s.appDir, &s.op);
    s.w->showAsStored();
    QTRY_VERIFY(!s.w->startupPending());
    QVERIFY(!s.w->isMaximized());
    QCOMPARE(s.w->geometry().size(), QSize(640, 480));
    QVERIFY(s.w->logText().endsWith(startuptexts::kOpened + path));
    QCOMPARE(s.w->windowTitle(), QStringLiteral("Kelvo: ") + path);
    QCOMPARE(s.op.questions.value(0), QStringLiteral("Один или несколько рабочих файлов проекта не найдены!\rПроизвести поиск файлов в директории проекта?"));
    // The tabs open at the last close come back, the saved one active.
    QCOMPARE(s.w->workFileTabs().tags(), (QList<int>{2404, 1892}));
    QCOMPARE(s.w->workFileTabs().activeTag(), 1892);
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
    s.w->OpenProjectClick();
    QCOMPARE(s.w->project().params().ProjectName, path);
    QVERIFY(s.w->logText().contains(startuptexts::kOpened + path));
    // Type order in the device objects, list order in the tree.
    QCOMPARE(s.w->project().pribors().at(1)->FSpaceVar->FSVName, QStringLiteral("Zelvarv2.00"));
    QVERIFY(s.treeTexts().contains(QStringLiteral("Имя прибора 0 (Ferrelv1.00)")));

    s.op.files = {s.appDir + QStringLiteral("nothing.prj")};
    s.op.answers = {};
    s.w->OpenProjectClick();
    QCOMPARE(s.op.messages.last(), QStringLiteral("Указанного файла не существует."));
    QCOMPARE(s.w->project().params().ProjectName, path);
}

void TstShell::createProjectInItsOwnDirectory()
{
    Shell s;
    s.op.answers = {Answer::No};
    s.op.files = {s.appDir + QStringLiteral("Котельная.prj")};
    s.w->CreateFileProjectClick();
    const QString path = s.appDir + QStringLiteral("Котельная/Котельная.prj");
    QCOMPARE(s.w->project().params().ProjectName, path);
    QVERIFY(QFileInfo(s.appDir + QStringLiteral("Котельная")).isDir());
    QVERIFY(!QFileInfo::exists(path)); // written only by "Сохранить"
    QCOMPARE(s.w->project().params().deviceCount(), 0);
    s.w->SaveProjectClick();
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(s.w->logText().contains(startuptexts::kSaved + path));

    s.op.files = {s.appDir + QStringLiteral("Котельная.prj")};
    s.w->CreateFileProjectClick();
    QCOMPARE(s.op.messages.last(), QStringLiteral("Ошибка в создании директории!"));
    QCOMPARE(s.w->project().params().ProjectName, path);
}

void TstShell::addRenameDeleteDevices()
{
    Shell s;
    s.op.answers = {Answer::Yes};
    s.w->addSingleDevice(1); // a second Dorvik
    TParamsProject &p = s.w->project().params();
    QCOMPARE(p.deviceCount(), 4);
    QCOMPARE(p.FSingle[3]->NamePrib, QStringLiteral("Имя прибора 3"));
    QCOMPARE(s.w->workFileTabs().activeTag(), 1892 + 3); // its configuration tab opens
    // Two devices with one name: deleting the second deletes that one.
    p.FSingle[3]->NamePrib = p.FSingle[1]->NamePrib;
    TParamsPrib *second = p.FSingle[1].get();
    s.op.answers = {Answer::Yes};
    s.w->deleteDevice(1383);
    QCOMPARE(p.deviceCount(), 3);
    QCOMPARE(p.FSingle[1].get(), second);
    QCOMPARE(s.op.questions.last(), QStringLiteral("Удалить ") + second->NamePrib + QStringLiteral(" ?"));
    QCOMPARE(s.w->workFileTabs().count(), 0); // its tab closed with it

    // Renaming through the tree: a clash is refused with the message.
    QTreeWidgetItem *item = s.w->projectTree().itemWithTag(1381);
    item->setText(0, p.FSingle[0]->NamePrib);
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
    TWorkFileTabs &tabs = s.w->workFileTabs();
    s.w->OpenWorkFile(1892);
    s.w->OpenWorkFile(1893);
    s.w->OpenWorkFile(1894);
    s.w->OpenWorkFile(1893); // the same file twice: one tab, activated
    QCOMPARE(tabs.tags(), (QList<int>{1892, 1893, 1894}));
    QCOMPARE(tabs.activeTag(), 1893);
    s.op.answers = {Answer::Yes};
    s.w->closeTab(1);
    QCOMPARE(s.op.questions.last(), QStringLiteral("При закрытии вкладки несохраненные данные \r\nбудут потеряны! Закрыть вкладку?"));
    QCOMPARE(tabs.tags(), (QList<int>{1892, 1894}));
    QCOMPARE(tabs.activeTag(), 1892); // the one to its left
    // With a device marked, tabs of other devices are locked and no tab closes.
    s.w->project().params().LocationMark = 1380;
    s.w->refresh();
    QVERIFY(tabs.tabAllowed(0));
    QVERIFY(!tabs.tabAllowed(1));
    s.w->closeTab(0);
    QCOMPARE(s.op.messages.last(), QStringLiteral("Для закрытия закладки рабочего файла снимите метку с прибора!"));
    QCOMPARE(tabs.count(), 2);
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
    TFormParamVisual params(image);
    params.show();
    QVERIFY(params.findChild<QRadioButton *>(QStringLiteral("NameAndIdent"))->isChecked());
    params.findChild<QRadioButton *>(QStringLiteral("NameOnly"))->click();
    QCOMPARE(image, 1);
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
