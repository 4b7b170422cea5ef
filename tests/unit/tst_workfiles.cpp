// The project's work-file commands without a window: what they ask, what
// they attach, what they write, and that no file is replaced without a Yes.
#include "TestSupport.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "exchange/ExchangeCycle.h"
#include "project/EventCommands.h"
#include "project/MarkParams.h"
#include "project/Project.h"
#include "project/ProjectTreeModel.h"
#include "project/Startup.h"
#include "project/WorkFiles.h"
#include "project/DeviceTables.h"
#include "graphs/GraphList.h"
#include "variables/Tabless.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

// Type name used for the controller, the first device of the default fixture.
const QString kZelvar = QStringLiteral("Zelvarv2.00");

// A saved project in a temporary directory with the given single devices.
struct Fixture
{
    // Member order matters: WorkFiles takes references to the project, operator, tabs, tasks and
    // mode declared above it, so these must be built first.
    QTemporaryDir dir;
    // The scripted operator supplies the answers and file names that the commands ask for, and
    // records every dialog, question and message in order.
    test::ScriptedOperator op;
    Project project{op};
    WorkTabs tabs;
    DeviceTasks tasks;
    ViewMode mode = ViewMode::Configuration;
    WorkFiles files{project, op, tabs, tasks, mode};
    QStringList log;
    // Returned by the busy hook. When true, commands that need the line refuse and show
    // kWaitExchange.
    bool busy = false;
    // Counts calls of the projectReplaced and projectCreated hooks.
    int replaced = 0;
    int created = 0;

    explicit Fixture(const QStringList &types = {kZelvar, QStringLiteral("Dorvik_v1.00"), QStringLiteral("Ferrelv1.00")})
    {
        files.hooks.logLine = [this](const QString &l) { log << l; };
        files.hooks.busy = [this] { return busy; };
        files.hooks.projectReplaced = [this] { ++replaced; };
        files.hooks.projectCreated = [this] { ++created; };
        // The project name is set before InitParPrj, so device file names are derived inside the
        // temporary directory.
        project.params().ProjectName = path(QStringLiteral("Объект.prj"));
        project.InitParPrj(devicetypes::first());
        for (const QString &t : types)
            project.addSingleDevice(devicetypes::byName(t));
        // The project is saved to disk, so later commands start from a saved, unchanged state.
        if (!project.SaveFileProject(project.params().ProjectName))
            qFatal("cannot save the fixture's project");
    }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // The i-th single-device record, in the order the devices were added.
    TParamsPrib &rec(int i) { return *project.params().FSingle[size_t(i)]; }
    // Device node tags run 1380 + i, so device(i) is the i-th single device's TPribor.
    TPribor &device(int i) { return *project.DefinePribBrench(1380 + i); }
    // Configuration tags run 1892 + i, matching the device index.
    static int configTag(int i) { return 1892 + i; }
    // A configuration file on disk for device i, with one value of its own.
    QByteArray writeConfig(int i, float setpoint)
    {
        TVarConf c;
        c.setpoints[0] = setpoint;
        const QByteArray bytes = configpacking::fileImage(c);
        test::writeAll(rec(i).NameConfig, bytes);
        return bytes;
    }
};

} // namespace

class TstWorkFiles : public QObject
{
    Q_OBJECT

private slots:
    void kindsTable();
    void addingDeviceNeverReplacesAFileWithoutYes_data();
    void addingDeviceNeverReplacesAFileWithoutYes();
    void addingDeviceWhoseDefaultIsNotAConfiguration();
    void createConfigAsksBeforeReplacing_data();
    void createConfigAsksBeforeReplacing();
    void saveAsAsksAndKeepsPathOnFailure();
    void unsavedQuestionSavesEverythingItCounted();
    void changeIsDecidedInMemory();
    void openTwiceKeepsUnsavedData();
    void refusedOpenKeepsTheArchiveFolder_data();
    void reopenedAtStartWithTabsIsUnchanged_data();
    void reopenedAtStartWithTabsIsUnchanged();
    void refusedOpenKeepsTheArchiveFolder();
    void saveActiveWorkFile();
    void commandsFollowTheKindsKept();
    void popupCommandActsWhereTheOldDispatchDid_data();
    void popupCommandActsWhereTheOldDispatchDid();
    void removeWorkFile_data();
    void removeWorkFile();
    void tabRules();
    void deletingDeviceRenumbersTabs();
    void createAndOpenProject();
    void loadsRefusedDuringTransfer();
    void readFromDeviceAttachesWithoutReplacing();
    void pathCheckShowsBeforeAsking();
};

void TstWorkFiles::kindsTable()
{
    // One table names each kind's fields; the tree, the tabs and the commands use it.
    QCOMPARE(workFileKind(1892)->path, &TParamsPrib::NameConfig);
    QCOMPARE(workFileKind(2148)->tabTag, &TParamsPrib::BrenchEventTab);
    QCOMPARE(workFileKind(2404)->alarm, &TParamsPrib::AlarmFilesVisual);
    QCOMPARE(workFileKind(1124)->path, &TParamsPrib::NameVisual);
    // Device tags have no work-file kind.
    QVERIFY(!workFileKind(1380));
    QVERIFY(!workFileKind(1636));
    QVERIFY(workFileBuilt(tags::Node::Config, devicetypes::byName(kZelvar)));
    QVERIFY(workFileBuilt(tags::Node::Config, devicetypes::byName(QStringLiteral("Dorvik_v1.00"))));
    QVERIFY(workFileBuilt(tags::Node::Visual, devicetypes::byName(kZelvar)));
    QVERIFY(workFileBuilt(tags::Node::Event, devicetypes::byName(kZelvar)));
    // Whether a kind is built depends on the device type: a Dorvik has no event file.
    QVERIFY(!workFileBuilt(tags::Node::Event, devicetypes::byName(QStringLiteral("Dorvik_v1.00"))));
}

void TstWorkFiles::addingDeviceNeverReplacesAFileWithoutYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no attaches the file as it is") << int(Answer::No);
    QTest::newRow("yes attaches defaults, written at save") << int(Answer::Yes);
}

void TstWorkFiles::addingDeviceNeverReplacesAFileWithoutYes()
{
    QFETCH(int, answer);
    // An empty device list, so the added device is index 0 and takes the default file name checked
    // below.
    Fixture f(QStringList{});
    // The file the new device's default name points at is already there.
    TVarConf existing;
    existing.setpoints[0] = 21.5f;
    const QString file = f.path(QStringLiteral("Конф_Имя прибора 0.bin"));
    const QByteArray bytes = configpacking::fileImage(existing);
    QVERIFY(test::writeAll(file, bytes));

    // The first answer confirms adding the device. The second answers kExists, the question about
    // the file already on disk.
    f.op.answers = {Answer::Yes, Answer(answer)};
    TParamsPrib *rec = f.files.addSingleDevice(0);
    QVERIFY(rec);
    // Exactly these two questions are asked, in this order.
    QCOMPARE(f.op.questions, (QStringList{QStringLiteral("Добавить одиночный прибор?"), workfiletexts::kExists}));
    QCOMPARE(rec->NameConfig, file);
    // The visualisation file is attached too; the configuration stays in front.
    QCOMPARE(f.tabs.tags(), (QList<int>{1892, 2404}));
    QCOMPARE(f.tabs.activeTag(), 1892);
    TPribor &device = f.device(0);
    if (Answer(answer) == Answer::No) {
        QCOMPARE(configpacking::fileImage(device.VarConfig), bytes); // read into the device's record
        QVERIFY(!f.files.kinds().workFilesChanged());
    } else {
        QCOMPARE(configpacking::fileImage(device.VarConfig), configpacking::fileImage(TVarConf()));
        QVERIFY(f.files.kinds().workFilesChanged()); // the defaults are not on disk yet
    }
    // "Сохранить все" writes the file only when Yes allowed it.
    QVERIFY(f.files.saveAll());
    // After saveAll the file holds the original bytes if the answer was No, or the packed defaults
    // if it was Yes.
    QCOMPARE(test::readAll(file), Answer(answer) == Answer::No ? bytes : configpacking::fileImage(TVarConf()));
}

void TstWorkFiles::addingDeviceWhoseDefaultIsNotAConfiguration()
{
    Fixture f(QStringList{});
    const QString file = f.path(QStringLiteral("Конф_Имя прибора 0.bin"));
    // 4000 bytes of 'x' are not a packed configuration.
    const QByteArray foreign(4000, 'x');
    QVERIFY(test::writeAll(file, foreign));
    f.op.answers = {Answer::Yes, Answer::No};
    TParamsPrib *rec = f.files.addSingleDevice(0);
    QVERIFY(rec);
    // Not ours to read nor to replace: the device starts without a file.
    QCOMPARE(rec->NameConfig, kNoFile);
    // Only the visualisation tab opens, because no configuration was attached.
    QCOMPARE(f.tabs.tags(), QList<int>{2404});
    QVERIFY(f.op.messages.last().contains(QStringLiteral("не является файлом конфигурации")));
    QVERIFY(f.files.saveAll());
    // The foreign file is still byte for byte the same after saving everything.
    QCOMPARE(test::readAll(file), foreign);
}

void TstWorkFiles::createConfigAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("created");
    QTest::newRow("a new file") << false << int(Answer::No) << true;
    QTest::newRow("existing, yes replaces") << true << int(Answer::Yes) << true;
    QTest::newRow("existing, no keeps it") << true << int(Answer::No) << false;
}

void TstWorkFiles::createConfigAsksBeforeReplacing()
{
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, created);
    Fixture f;
    // The controller starts with no configuration file, so create attaches the chosen one.
    f.rec(0).NameConfig = kNoFile;
    const QString file = f.path(QStringLiteral("новый.bin"));
    if (exists)
        QVERIFY(test::writeAll(file, "not a configuration"));
    // The file dialog will return this path.
    f.op.files = {file};
    f.op.answers = {Answer(answer)};
    // Device 2 is current before the command. The check in the refused branch shows that the
    // current device is restored.
    f.project.pribors().setCurrent(2);
    QCOMPARE(f.files.kinds().configImages().create(1892), created);
    // A dialog that names a file to be made, not one that must exist.
    QVERIFY(f.op.dialogs.first().startsWith(QStringLiteral("Создать файл|")));
    // The replace question is asked only when the chosen file already exists.
    QCOMPARE(f.op.questions, exists ? QStringList{workfiletexts::kReplaceChosen} : QStringList{});
    if (created) {
        QCOMPARE(test::readAll(file), configpacking::fileImage(TVarConf()));
        QCOMPARE(f.rec(0).NameConfig, file);
        QCOMPARE(f.tabs.tags(), QList<int>{1892});
        // A newly created file matches memory, so nothing counts as changed.
        QVERIFY(!f.files.kinds().workFilesChanged());
    } else {
        QCOMPARE(test::readAll(file), QByteArray("not a configuration"));
        QCOMPARE(f.rec(0).NameConfig, kNoFile);
        QCOMPARE(f.project.pribors().currentIndex(), 2); // the previous current device again
    }
}

void TstWorkFiles::saveAsAsksAndKeepsPathOnFailure()
{
    Fixture f;
    // The path the project named before any Save As attempt.
    const QString own = f.rec(0).NameConfig;
    f.device(0).VarConfig.setpoints[0] = 17.5f;
    const QString other = f.path(QStringLiteral("другой.bin"));
    QVERIFY(test::writeAll(other, "keep me"));

    f.op.files = {other};
    f.op.answers = {Answer::No};
    // Answering No to replacing the chosen file makes saveConfigFileAs fail and leaves both files
    // and the record alone.
    QVERIFY(!f.files.saveConfigFileAs(1892));
    QCOMPARE(f.op.questions, QStringList{workfiletexts::kReplaceChosen});
    QCOMPARE(test::readAll(other), QByteArray("keep me"));
    QCOMPARE(f.rec(0).NameConfig, own);

    // A write that fails leaves the project naming the file it named.
    const QString unwritable = f.path(QStringLiteral("нет/такого/каталога.bin"));
    // Creating a file named "нет" means the directory in the target path cannot exist, so the
    // write fails.
    QVERIFY(QFile(f.path(QStringLiteral("нет"))).open(QIODevice::WriteOnly)); // a file where a directory should be
    f.op.files = {unwritable};
    QVERIFY(!f.files.saveConfigFileAs(1892));
    // The failure message starts with kSaveFailed followed by the path it tried.
    QVERIFY(f.op.messages.last().startsWith(workfiletexts::kSaveFailed + unwritable));
    QCOMPARE(f.rec(0).NameConfig, own);

    f.op.files = {other};
    f.op.answers = {Answer::Yes};
    // With Yes, the device's configuration is written over the chosen file and the record now
    // names that file.
    QVERIFY(f.files.saveConfigFileAs(1892));
    QCOMPARE(test::readAll(other), configpacking::fileImage(f.device(0).VarConfig));
    QCOMPARE(f.rec(0).NameConfig, other);
}

void TstWorkFiles::unsavedQuestionSavesEverythingItCounted()
{
    Fixture f;
    // Setpoint 0 on disk, so the edit below differs from the file.
    f.writeConfig(0, 0);
    QVERIFY(f.files.openWorkFile(1892));
    // A configuration just read from the device: unsaved.
    f.device(0).VarConfig.setpoints[0] = 17.5f;
    QVERIFY(f.files.unsaved());
    const QString next = f.path(QStringLiteral("next.prj"));
    // A second, saved project to open in place of the fixture's.
    Project other(f.op);
    other.params().ProjectName = next;
    QVERIFY(other.SaveFileProject(next));

    // Yes answers the save-before-replace question.
    f.op.answers = {Answer::Yes, Answer::No};
    f.op.files = {next};
    const QString config = f.rec(0).NameConfig;
    const QByteArray shown = configpacking::fileImage(f.device(0).VarConfig);
    QVERIFY(f.files.openProject());
    // The question names the current project's file.
    QVERIFY(f.op.questions.first().startsWith(workfiletexts::kUnsavedBeforeReplace + QStringLiteral("Объект.prj?")));
    // The configuration counted as unsaved was written before the project was replaced.
    QCOMPARE(test::readAll(config), shown); // Yes saved the configuration as well
    QCOMPARE(f.project.params().ProjectName, next);
    // projectReplaced ran once.
    QCOMPARE(f.replaced, 1);
}

void TstWorkFiles::changeIsDecidedInMemory()
{
    Fixture f;
    f.writeConfig(0, 0);
    QVERIFY(f.files.openWorkFile(1892));
    QVERIFY(!f.files.unsaved());
    // The files go away: the decision reads nothing from disk.
    QFile::remove(f.rec(0).NameConfig);
    QFile::remove(f.project.params().ProjectName);
    QVERIFY(!f.files.unsaved());
    f.rec(1).AddressArdax = 5; // an edit of the project
    QVERIFY(f.files.unsaved());
    // A project edit sets the kAlarmProjectChanged bit in Alarm_NameProject.
    QVERIFY(f.project.params().Alarm_NameProject & TParamsProject::kAlarmProjectChanged);
    QVERIFY(f.files.saveProject());
    QVERIFY(!f.files.unsaved());
    f.device(0).VarConfig.setpoints[2] = 3.5f; // an edit of the configuration
    QVERIFY(f.files.unsaved());
    // A configuration edit sets Alarm_WorkFileChange instead. saveAll clears both kinds of change.
    QVERIFY(f.project.params().Alarm_WorkFileChange);
    QVERIFY(f.files.saveAll());
    QVERIFY(!f.files.unsaved());
}

void TstWorkFiles::openTwiceKeepsUnsavedData()
{
    Fixture f;
    const QByteArray onDisk = f.writeConfig(0, 0);
    QVERIFY(f.files.openWorkFile(1892));
    // Opening an unchanged file again re-reads it and does not add a second tab.
    QVERIFY(f.files.openWorkFile(1892)); // unchanged: read again, one tab
    QCOMPARE(f.tabs.count(), 1);
    f.device(0).VarConfig.setpoints[0] = 17.5f;
    // Once memory differs from disk, opening again keeps the edit and neither reads nor writes the
    // file.
    QVERIFY(f.files.openWorkFile(1892));
    QCOMPARE(f.device(0).VarConfig.setpoints[0], 17.5f); // nothing dropped
    QCOMPARE(f.tabs.count(), 1);
    QCOMPARE(test::readAll(f.rec(0).NameConfig), onDisk);
}

void TstWorkFiles::refusedOpenKeepsTheArchiveFolder_data()
{
    QTest::addColumn<QByteArray>("refused");
    // Three refusals: truncated JSON, an unsupported version, and a file made for a Ferrel type
    // rather than a Dorvik.
    QTest::newRow("not JSON") << QByteArray("{\"TypeFile\": ");
    QTest::newRow("another version") << QByteArray(R"({"TypeFile": "Visualisation", "Version": "2.00"})");
    QTest::newRow("another device type") << QByteArray(
        R"({"TypeFile": "Visualisation", "Version": "1.00", "SpaceVarName": "Ferrelv1.00",
            "TableTrack": [{"График0": [{"Row0": ["255", "", ""]}]}, {"График1": [{"Row0": ["255", "", ""]}]}]})");
}

void TstWorkFiles::refusedOpenKeepsTheArchiveFolder()
{
    QFETCH(QByteArray, refused);
    Fixture f;
    const int tag = 2405; // the Dorvik's visualisation file
    TPribor &dorvik = f.device(1);
    const QString own = f.path(QStringLiteral("Виз.vsl"));
    // An empty visualisation saved and opened, so the device's working file and folder point at
    // the fixture directory.
    dorvik.tables().buildVisualEmpty(own);
    QVERIFY(f.files.kinds().visual().save(tag, own));
    QVERIFY(f.files.kinds().visual().open(tag, own));
    vars::VariablesSide &v = dorvik.tables().visual();
    QCOMPARE(v.ctx.workFile, own);

    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("чужая")));
    const QString other = f.path(QStringLiteral("чужая/Виз.vsl"));
    QVERIFY(test::writeAll(other, refused));
    // Each refused file leaves the working file and NameVisual as they were.
    QVERIFY(!f.files.kinds().visual().open(tag, other));
    QCOMPARE(v.ctx.workFile, own);
    QCOMPARE(f.rec(1).NameVisual, own);
    // A graph page added now keeps its archives beside the device's own file.
    v.tableGraph->addGroup();
    // The newest graph item's archive template path must stay under the fixture directory, not the
    // refused file's folder.
    const QString archive = v.graphs.Items(v.graphs.FCount() - 1).TemplFileWithData;
    QVERIFY2(archive.startsWith(f.dir.path() + QLatin1Char('/')), qPrintable(archive));
    QVERIFY2(!archive.contains(QStringLiteral("чужая")), qPrintable(archive));
}

void TstWorkFiles::reopenedAtStartWithTabsIsUnchanged_data()
{
    // 0 is the controller (Zelvar); 1 is the module (Dorvik).
    QTest::addColumn<int>("marked"); // the single device marked, and active, when the work ended
    QTest::newRow("the controller") << 0;
    QTest::newRow("the module") << 1;
}

void TstWorkFiles::reopenedAtStartWithTabsIsUnchanged()
{
    QFETCH(int, marked);
    QList<int> tabTags;
    int activeTag = 0;
    QString projectPath;
    QByteArray projectFile;
    Fixture f;
    {
        // The work of a session: the controller's configuration and the
        // module's visualisation open, a device marked, everything saved at the close.
        f.writeConfig(0, 21.5f);
        QVERIFY(f.files.openWorkFile(1892));
        f.device(1).tables().buildVisualEmpty(f.rec(1).NameVisual);
        QVERIFY(f.files.kinds().visual().save(2405, f.rec(1).NameVisual));
        QVERIFY(f.files.openWorkFile(2405));
        // The tab of the marked device is made active, so the restored current device can be
        // compared with it.
        const int active = marked == 0 ? 1892 : 2405;
        QVERIFY(f.files.activateTab(f.tabs.indexOfTag(active)));
        // The mark is adopted and then saved. Only the saved file keeps it, because the value in
        // memory is cleared after the save.
        f.project.params().LocationMark = 1380 + marked;
        QVERIFY(adoptMark(f.project));
        QVERIFY(f.files.saveAll());
        QVERIFY(!f.files.unsaved());
        f.project.params().LocationMark = 0;
        tabTags = f.tabs.tags();
        activeTag = f.tabs.activeTag();
        projectPath = f.project.params().ProjectName;
        projectFile = test::readAll(projectPath);
    }
    // The addresses of the marked record, to compare with what the reopened project loads into its
    // current device.
    const quint8 ardax = f.rec(marked).AddressArdax, modbus = f.rec(marked).MBAddress;

    // The next start: the last project opened, its tabs restored, nothing changed.
    test::ScriptedOperator op;
    Project project(op);
    WorkTabs tabs;
    DeviceTasks tasks;
    ViewMode mode = ViewMode::Configuration;
    WorkFiles files{project, op, tabs, tasks, mode};
    // Opens the saved project by path, with the fixture directory as the folder passed for the
    // test project.
    QVERIFY(openLastOrTestProject(project, projectPath, f.dir.path() + QLatin1Char('/')).opened);
    files.restoreTabs(tabTags, activeTag);
    QCOMPARE(tabs.tags(), tabTags);
    // The saved mark decides the current device.
    QCOMPARE(project.CurrentPribor()->FParamsPrib, &*project.params().FSingle[size_t(marked)]);
    // What the status bar shows is what the file holds.
    QCOMPARE(project.CurrentPribor()->VarConfig.AddressArdax, ardax);
    QCOMPARE(project.CurrentPribor()->VarConfig.MB_Address, modbus);
    QVERIFY(!files.unsaved());
    // Reopening sets no change flags.
    QCOMPARE(project.params().Alarm_NameProject, quint8(0));
    QVERIFY(files.saveAll());
    // Saving straight away writes the same bytes that were saved before, and no message was shown.
    QCOMPARE(test::readAll(projectPath), projectFile);
    QVERIFY(op.messages.isEmpty());
}

void TstWorkFiles::saveActiveWorkFile()
{
    Fixture f;
    f.writeConfig(0, 0);
    QVERIFY(f.files.openWorkFile(1892));
    f.device(0).VarConfig.setpoints[0] = 17.5f;
    QVERIFY(f.files.saveActiveWorkFile());
    QCOMPARE(test::readAll(f.rec(0).NameConfig), configpacking::fileImage(f.device(0).VarConfig));
    // The log records the save as kSavedFile followed by the path.
    QVERIFY(f.log.last().endsWith(workfiletexts::kSavedFile + f.rec(0).NameConfig));
    QVERIFY(f.op.messages.isEmpty());
}

void TstWorkFiles::commandsFollowTheKindsKept()
{
    Fixture f;
    PopupContext c;
    // Lists the command words of the popup for the given tag, built from the project's records and
    // all device types.
    auto commands = [&](int tag) {
        c.selectedTag = tag;
        QStringList out;
        for (const PopupItem &i : popupItems(f.project.params(), c, devicetypes::all()))
            out << i.command;
        return out;
    };
    QCOMPARE(commands(1892), (QStringList{"OpenConfig", "SaveConfigAs", "DeleteFile"}));
    // Every kind is kept; a Dorvik keeps no event log.
    QCOMPARE(commands(1893), (QStringList{"OpenConfig", "SaveConfigAs", "DeleteFile"}));
    QCOMPARE(commands(2148), QStringList{"OpenEvents"});
    QCOMPARE(commands(2404), (QStringList{"OpenVisual", "SaveVisualAs", "DeleteFile"}));
    f.rec(1).NameVisual = kNoFile;
    // Without a visualisation file, the node offers Create instead of Save As and Delete.
    QCOMPARE(commands(2405), (QStringList{"OpenVisual", "CreateVisual"}));
    c.connected = true;
    // A connected link adds ReadConfig after OpenConfig.
    QCOMPARE(commands(1893), (QStringList{"OpenConfig", "ReadConfig", "SaveConfigAs", "DeleteFile"}));

    // A command word for a kind the device does not keep (a Dorvik's event log) does nothing.
    f.op.files = {f.path(QStringLiteral("x.blb"))};
    const QString before = f.rec(1).NameEvent;
    // A command tagged for the Dorvik's event node: no dialog opens and NameEvent is unchanged.
    f.files.command({QStringLiteral("Открыть файл"), QStringLiteral("OpenEvents"), 2149});
    QCOMPARE(f.rec(1).NameEvent, before);
    QVERIFY(f.op.dialogs.isEmpty());
}

void TstWorkFiles::popupCommandActsWhereTheOldDispatchDid_data()
{
    // What each command word does on each kind of node: the first dialog,
    // question, message, hook or task it leads to; empty when it does nothing.
    // Every dialog is cancelled and every question answered No, so nothing
    // else changes. Devices: 0 the controller, 1 the Dorvik (no event log).
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("readEventsHook");
    QTest::addColumn<QString>("expected"); // a prefix of what is observed
    using namespace workfiletexts;
    // Event commands use their own filter, taken from eventcommands rather than workfiletexts.
    const QString events = eventcommands::kFileFilter;
    const struct
    {
        const char *name, *command;
        int tag;
        bool hook;
        QString expected;
    } rows[] = {
        {"open config: controller image", "OpenConfig", 1892, false, "dialog: Прочитать из файла |" + kConfigFilter},
        {"open config: Dorvik table", "OpenConfig", 1893, false, "dialog:Открыть файл|" + kConfigTableFilter},
        {"open config on a visual node", "OpenConfig", 2404, false, ""},
        {"open config on an event node", "OpenConfig", 2148, false, ""},
        {"save config as: controller image", "SaveConfigAs", 1892, false, "dialog: Записать в файл |" + kConfigFilter},
        {"save config as: Dorvik table", "SaveConfigAs", 1893, false, "dialog:Сохранить файл как...|" + kConfigTableFilter},
        {"save config as on a visual node", "SaveConfigAs", 2405, false, ""},
        {"create config: controller image", "CreateConfig", 1892, false, "dialog:Создать файл|" + kConfigFilter},
        {"create config: Dorvik table", "CreateConfig", 1893, false, "dialog:Создать файл|" + kConfigTableFilter},
        {"create config on a visual node", "CreateConfig", 2405, false, ""},
        {"open visual", "OpenVisual", 2404, false, "dialog:Открыть файл|" + kVisualFilter},
        {"open visual on a config node", "OpenVisual", 1892, false, ""},
        {"save visual as", "SaveVisualAs", 2405, false, "dialog:Сохранить файл как...|" + kVisualFilter},
        {"save visual as on a config node", "SaveVisualAs", 1893, false, ""},
        {"create visual", "CreateVisual", 2404, false, "dialog:Создать файл|" + kVisualFilter},
        {"create visual on a config node", "CreateVisual", 1892, false, ""},
        {"open events: controller", "OpenEvents", 2148, false, "dialog:Открыть файл событий|" + events},
        {"open events: Dorvik keeps none", "OpenEvents", 2149, false, ""},
        {"open events on a config node", "OpenEvents", 1892, false, ""},
        {"save events as: controller", "SaveEventsAs", 2148, false, "dialog:Сохранить файл событий как|" + events},
        {"save events as: Dorvik keeps none", "SaveEventsAs", 2149, false, ""},
        {"read events", "ReadEvents", 2148, true, "hook:2148"},
        {"read events without the window", "ReadEvents", 2148, false, ""},
        {"read events: Dorvik keeps none", "ReadEvents", 2149, true, ""},
        {"remove a file", "DeleteFile", 2404, false, "question:Удалить файл из проекта?"},
        {"delete a device", "Delete", 1381, false, "question:Удалить "},
        {"add a single device", "AddSingle", 0, false, "question:Добавить одиночный прибор?"},
        {"add a master", "AddMaster", 0, false, "question:Добавить мастер прибор?"},
        {"add a slave", "AddSlave", 0, false, "question:Добавить ведомый прибор?"},
        {"write config", "WriteConfig", 1892, false, "task:WriteConfig"},
        {"read config: Dorvik table", "ReadConfig", 1893, false, "task:ReadConfig"},
        {"a word the tree's window handles", "Edit", 1380, false, ""},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.command) << r.tag << r.hook << r.expected;
}

void TstWorkFiles::popupCommandActsWhereTheOldDispatchDid()
{
    QFETCH(QString, command);
    QFETCH(int, tag);
    QFETCH(bool, readEventsHook);
    QFETCH(QString, expected);
    Fixture f;
    QList<int> readEvents;
    // The hook is installed only for rows that expect it, so "read events without the window" sees
    // nothing.
    if (readEventsHook)
        f.files.hooks.readEvents = [&](int t) { readEvents << t; };
    // The controller's event log was read before: there is a file to save as.
    f.rec(0).NameEvent = f.path(QStringLiteral("События.blb"));
    // An empty file is enough for the event Save As commands to have a source.
    QVERIFY(test::writeAll(f.rec(0).NameEvent, QByteArray()));

    const PopupItem item{QString(), command, tag};
    // The popup has a row for the item exactly when the command is expected to do something.
    QCOMPARE(f.files.popup().rowFor(item) != nullptr, !expected.isEmpty());
    f.files.command(item);

    // Only the first observation counts, checked in this order: dialog, question, message, hook,
    // WriteConfig task, then ReadConfig task.
    QString observed;
    if (!f.op.dialogs.isEmpty())
        observed = QStringLiteral("dialog:") + f.op.dialogs.first();
    else if (!f.op.questions.isEmpty())
        observed = QStringLiteral("question:") + f.op.questions.first();
    else if (!f.op.messages.isEmpty())
        observed = QStringLiteral("message:") + f.op.messages.first();
    else if (!readEvents.isEmpty())
        observed = QStringLiteral("hook:%1").arg(readEvents.first());
    else if (f.tasks.has(TaskKind::WriteConfig))
        observed = QStringLiteral("task:WriteConfig");
    else if (f.tasks.has(TaskKind::ReadConfig))
        observed = QStringLiteral("task:ReadConfig");
    if (expected.isEmpty())
        QCOMPARE(observed, QString());
    else
        QVERIFY2(observed.startsWith(expected), qPrintable(observed));
}

void TstWorkFiles::removeWorkFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("yes") << int(Answer::Yes) << true;
    QTest::newRow("no") << int(Answer::No) << false;
    QTest::newRow("cancel") << int(Answer::Cancel) << false;
}

void TstWorkFiles::removeWorkFile()
{
    QFETCH(int, answer);
    QFETCH(bool, removed);
    Fixture f;
    f.writeConfig(0, 0);
    const QString file = f.rec(0).NameConfig;
    QVERIFY(f.files.openWorkFile(1892));
    f.op.answers = {Answer(answer)};
    // Yes detaches the file and closes its tab. No and Cancel change nothing.
    QCOMPARE(f.files.kinds().removeWorkFile(1892), removed);
    QCOMPARE(f.op.questions, QStringList{QStringLiteral("Удалить файл из проекта?")});
    // The question offered a Cancel button.
    QVERIFY(f.op.questionHadCancel.last());
    QCOMPARE(f.rec(0).NameConfig, removed ? kNoFile : file);
    QCOMPARE(f.tabs.count(), removed ? 0 : 1);
    QVERIFY(QFileInfo::exists(file)); // the file on disk stays
}

void TstWorkFiles::tabRules()
{
    // Three controllers, so their configuration tags are 1892, 1893 and 1894.
    Fixture f({kZelvar, kZelvar, kZelvar});
    for (int i = 0; i < 3; ++i)
        f.writeConfig(i, float(i));
    // Opening 1893 again activates its existing tab, so the second device becomes current.
    for (int tag : {1892, 1893, 1894, 1893})
        QVERIFY(f.files.openWorkFile(tag));
    QCOMPARE(f.tabs.tags(), (QList<int>{1892, 1893, 1894}));
    QCOMPARE(f.tabs.activeTag(), 1893);
    QCOMPARE(f.project.CurrentPribor()->FParamsPrib, &f.rec(1));

    // Closing the active middle tab activates the one to its left.
    f.op.answers = {Answer::Yes};
    // Closing asks kTabCloseQuestion. Yes closes the tab, activates the one to its left, and sets
    // the record's tab tag back to 0.
    QVERIFY(f.files.closeTab(1));
    QCOMPARE(f.op.questions.last(), workfiletexts::kTabCloseQuestion);
    QCOMPARE(f.tabs.tags(), (QList<int>{1892, 1894}));
    QCOMPARE(f.tabs.activeTag(), 1892);
    QCOMPARE(f.rec(1).BrenchConfigTab, 0);
    // Closing the first makes the new first active.
    f.op.answers = {Answer::Yes};
    QVERIFY(f.files.closeTab(0));
    QCOMPARE(f.tabs.activeTag(), 1894);
    QVERIFY(f.files.openWorkFile(1892));
    // A reopened file's tab goes at the end.
    QCOMPARE(f.tabs.tags(), (QList<int>{1894, 1892}));

    // A marked device locks the others' tabs, and no tab closes.
    f.project.params().LocationMark = 1382;
    QVERIFY(f.files.tabAllowed(0));
    QVERIFY(!f.files.tabAllowed(1));
    QVERIFY(!f.files.activateTab(1));
    QCOMPARE(f.op.messages.last(), workfiletexts::kTabOfOtherDevice);
    QVERIFY(!f.files.closeTab(0));
    QCOMPARE(f.op.messages.last(), workfiletexts::kMarkedTabClose);
    // keepTabAllowed leaves the active tab and the tab count as they were when the active tab is
    // already allowed.
    f.files.keepTabAllowed();
    QCOMPARE(f.tabs.activeTag(), 1894);
    QCOMPARE(f.tabs.count(), 2);
}

void TstWorkFiles::deletingDeviceRenumbersTabs()
{
    Fixture f({kZelvar, kZelvar, kZelvar});
    f.writeConfig(2, 7);
    QVERIFY(f.files.openWorkFile(1894));
    TParamsPrib *third = &f.rec(2);
    f.op.answers = {Answer::Yes};
    // Deleting the second device (1381) moves the third record down to index 1.
    QVERIFY(f.files.deleteDevice(1381));
    // The third device's tab now carries the second device's tags and still works.
    QCOMPARE(f.tabs.tags(), QList<int>{1893});
    QCOMPARE(&f.rec(1), third);
    // The moved record's tab tag is renumbered from 1894 to 1893, and viewing that tag selects the
    // moved device and its configuration file.
    QCOMPARE(third->BrenchConfigTab, 1893);
    f.files.viewWorkFile(1893);
    QCOMPARE(f.project.CurrentPribor()->FParamsPrib, third);
    QCOMPARE(f.files.CurrentConfigFile, third->NameConfig);

    // Not while a cycle waits on the line.
    f.busy = true;
    // A busy line refuses the deletion before asking, and both devices stay.
    QVERIFY(!f.files.deleteDevice(1380));
    QCOMPARE(f.op.messages.last(), workfiletexts::kWaitExchange);
    QCOMPARE(f.project.params().deviceCount(), 2);
}

void TstWorkFiles::createAndOpenProject()
{
    Fixture f;
    f.op.answers = {Answer::No};
    // The chosen name gets its own directory of the same name, and the project path goes inside
    // it.
    f.op.files = {f.path(QStringLiteral("Котельная.prj"))};
    QVERIFY(f.files.createProject());
    const QString path = f.path(QStringLiteral("Котельная/Котельная.prj"));
    QCOMPARE(f.project.params().ProjectName, path);
    QCOMPARE(f.project.params().deviceCount(), 0);
    QCOMPARE(f.project.pribors().count(), 1); // only the virtual device is left
    QCOMPARE(f.created, 1);
    // The new project is not written to disk yet, and createProject's hook ran once.
    QVERIFY(!QFileInfo::exists(path));
    // The path, then the action with the path.
    QCOMPARE(f.log.value(f.log.size() - 2), path);
    QVERIFY(f.log.last().endsWith(startuptexts::kCreated + path));
    // A device added to the new project lands in its directory.
    f.op.answers = {Answer::Yes};
    QVERIFY(f.files.addSingleDevice(0));
    // A device added now takes its default file name in the new directory.
    QCOMPARE(f.rec(0).NameConfig, f.path(QStringLiteral("Котельная/Конф_Имя прибора 0.bin")));

    f.op.answers = {Answer::No};
    f.op.files = {f.path(QStringLiteral("Котельная.prj"))};
    // The same name again fails, because that directory now exists, and an error message is shown.
    QVERIFY(!f.files.createProject());
    QCOMPARE(f.op.messages.last(), QStringLiteral("Ошибка в создании директории!"));

    // Opening a file that is not there changes nothing.
    f.op.answers = {Answer::No};
    f.op.files = {f.path(QStringLiteral("nothing.prj"))};
    // A missing file is reported, and the current project name is kept.
    QVERIFY(!f.files.openProject());
    QCOMPARE(f.op.messages.last(), QStringLiteral("Указанного файла не существует."));
    QCOMPARE(f.project.params().ProjectName, path);
}

void TstWorkFiles::loadsRefusedDuringTransfer()
{
    Fixture f;
    f.writeConfig(0, 9);
    const QByteArray before = configpacking::fileImage(f.device(0).VarConfig);
    // With the line busy, choosing, loading and creating a configuration all refuse with one
    // kWaitExchange message each.
    f.busy = true;
    f.op.files = {f.rec(0).NameConfig};
    QVERIFY(!f.files.chooseAndOpenConfigFile(1892));
    QVERIFY(!f.files.kinds().configImages().load(1892, f.rec(0).NameConfig));
    f.op.files = {f.path(QStringLiteral("new.bin"))};
    QVERIFY(!f.files.kinds().configImages().create(1892));
    QCOMPARE(f.op.messages, (QStringList{workfiletexts::kWaitExchange, workfiletexts::kWaitExchange, workfiletexts::kWaitExchange}));
    QCOMPARE(configpacking::fileImage(f.device(0).VarConfig), before);
}

void TstWorkFiles::readFromDeviceAttachesWithoutReplacing()
{
    Fixture f;
    f.rec(0).NameConfig = kNoFile;
    const QString file = f.path(QStringLiteral("Конф_Имя прибора 0.bin"));
    QVERIFY(test::writeAll(file, "site data"));
    // Device 1380 is made current for the read command.
    f.project.DefineCurrentPribTree(1380);
    f.op.answers = {Answer::No};
    // The default file already exists, so the command asks kExists first. No leaves the record
    // unattached and queues no task.
    f.files.readConfigFromDevice(1892);
    QCOMPARE(f.op.questions, QStringList{workfiletexts::kExists});
    QVERIFY(!f.tasks.has(TaskKind::ReadConfig));
    QCOMPARE(f.rec(0).NameConfig, kNoFile);

    f.op.answers = {Answer::Yes};
    // Yes attaches the existing file, opens its tab and queues ReadConfig, without writing the
    // file.
    f.files.readConfigFromDevice(1892);
    QVERIFY(f.tasks.has(TaskKind::ReadConfig));
    QCOMPARE(f.rec(0).NameConfig, file);
    QCOMPARE(f.tabs.tags(), QList<int>{1892});
    QCOMPARE(test::readAll(file), QByteArray("site data")); // written only when saved
}

void TstWorkFiles::pathCheckShowsBeforeAsking()
{
    Fixture f;
    QStringList order;
    f.op.answers = {Answer::Cancel};
    // The callback runs before any question is asked, and the record's AlarmFilesConf bit 0 is
    // already set when it runs.
    CheckRathWorkFiles(f.project, f.op, [&] {
        order << QStringLiteral("shown");
        QCOMPARE(f.rec(0).AlarmFilesConf & 1, 1); // marked before it is shown
    });
    order << f.op.questions;
    QCOMPARE(order.value(0), QStringLiteral("shown"));
    // One entry from the callback, then exactly one question.
    QCOMPARE(order.size(), 2);
}

QTEST_MAIN(TstWorkFiles)
#include "tst_workfiles.moc"
