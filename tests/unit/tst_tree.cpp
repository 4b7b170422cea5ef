/*
 * Checks the project tree: the arithmetic that maps a tag to a device block and node, the nodes
 * DrawTreeView builds, the popup menu for each node, and the Project operations that look up,
 * delete, rename and add devices by tag, plus the work-file path check. Fixture builds a project
 * of single devices around a test::ScriptedOperator, whose queued answers reply to the project's
 * questions and which records every question asked. flatten turns a TreeNode tree into indented
 * lines carrying tags and style letters, so whole trees compare as string lists. In the tag table,
 * each block of 256 tags holds one node kind per device index: single devices start at 1380, their
 * links at 1636, configs at 1892, events at 2148 and visuals at 2404.
 */
#include "TestSupport.h"
#include "project/Project.h"
#include "project/ProjectTreeModel.h"
#include "project/TreeTags.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using tags::Kind;
using tags::Node;

namespace {

// A project of single devices named as given, each with its default work files.
struct Fixture
{
    // op is declared before project, so it is constructed first and project receives a live
    // reference.
    test::ScriptedOperator op;
    Project project{op};
    // The default dir gives the root the text p.prj. InitParPrj runs before any device is added,
    // and FullPriborsList runs last.
    explicit Fixture(const QStringList &types = {"Zelvarv2.00", "Dorvik_v1.00", "Ferrelv1.00"}, const QString &dir = QStringLiteral("/p"))
    {
        project.params().ProjectName = dir + QStringLiteral("/p.prj");
        project.InitParPrj(devicetypes::first());
        for (const QString &t : types)
            project.addSingleDevice(devicetypes::byName(t));
        project.FullPriborsList();
    }
    // Picks the device by its position in FSingle, so after a deletion it follows the renumbering.
    TParamsPrib &single(int i) { return *project.params().FSingle[size_t(i)]; }
};

// A bold, underlined node with text p.prj and tag 1 at depth 0 becomes "p.prj #1 bu". Children
// follow depth-first, indented two spaces per level, and flags always appear in b, u, r, m order.
QStringList flatten(const TreeNode &n, int depth = 0)
{
    QString flags = QString(n.bold ? QStringLiteral("b") : QString()) + (n.underline ? QStringLiteral("u") : QString())
                    + (n.red ? QStringLiteral("r") : QString()) + (n.marked ? QStringLiteral("m") : QString());
    QStringList out{QString(2 * depth, QLatin1Char(' ')) + n.text + QStringLiteral(" #%1").arg(n.tag)
                    + (flags.isEmpty() ? QString() : QLatin1Char(' ') + flags)};
    for (const TreeNode &c : n.children)
        out += flatten(c, depth + 1);
    return out;
}

} // namespace

// Each slot builds its own Fixture, and the _data slots feed rows to the slot of the same name.
class TstTree : public QObject
{
    Q_OBJECT

private slots:
    void tagArithmetic_data();
    void tagArithmetic();
    void treeOfOneZelvar();
    void treeDrawsMarksAndAlarms();
    void popupItems_data();
    void popupItems();
    void lookupsAreByPosition();
    void deletingRenumbersTagsAndTabs();
    void deletingChoosesTheNextCurrentDevice();
    void renameKeepsOwnName();
    void addingStopsAtTheTagRange();
    void pathCheck();
};

// The columns are the tag, the device tag ssPriborFromBranch gives for it, the work-file field
// name BrenchIsWorkFile gives, and the kind, index and node that decode gives.
void TstTree::tagArithmetic_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("device"); // ssPriborFromBranch
    QTest::addColumn<QString>("workFile");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("node");
    const int none = int(Kind::None), master = int(Kind::Master), slave = int(Kind::Slave), single = int(Kind::Single);
    QTest::newRow("root") << 1 << 0 << "" << none << 0 << int(Node::None);
    QTest::newRow("master device") << 2 << 2 << "" << master << 0 << int(Node::Device);
    QTest::newRow("master link") << 3 << 2 << "" << master << 0 << int(Node::Link);
    QTest::newRow("master config") << 4 << 2 << "NameConfig" << master << 0 << int(Node::Config);
    QTest::newRow("master visual") << 6 << 2 << "NameVisual" << master << 0 << int(Node::Visual);
    // Tag 8 decodes to no kind.
    QTest::newRow("slave group") << 8 << 0 << "" << none << 0 << int(Node::None);
    QTest::newRow("first slave") << 100 << 100 << "" << slave << 0 << int(Node::Device);
    // Slave devices run from tag 100 to 354, for indices 0 to 254.
    QTest::newRow("last slave") << 354 << 354 << "" << slave << 254 << int(Node::Device);
    // A link tag gives 0 as its device tag in both the slave and the single blocks.
    QTest::newRow("slave link has no device tag") << 356 << 0 << "" << slave << 0 << int(Node::Link);
    // 612 is the slave config base, 100 + 2 * 256, so its device is 100.
    QTest::newRow("slave config") << 612 << 100 << "NameConfig" << slave << 0 << int(Node::Config);
    QTest::newRow("slave event") << 868 << 100 << "NameEvent" << slave << 0 << int(Node::Event);
    QTest::newRow("last slave visual") << 1378 << 354 << "NameVisual" << slave << 254 << int(Node::Visual);
    QTest::newRow("between the blocks") << 1379 << 0 << "" << none << 0 << int(Node::None);
    QTest::newRow("first single") << 1380 << 1380 << "" << single << 0 << int(Node::Device);
    QTest::newRow("single link") << 1637 << 0 << "" << single << 1 << int(Node::Link);
    // 1893 = 1892 + 1 is the config of single index 1, whose device tag is 1380 + 1 = 1381.
    QTest::newRow("single config") << 1893 << 1381 << "NameConfig" << single << 1 << int(Node::Config);
    QTest::newRow("single event") << 2148 << 1380 << "NameEvent" << single << 0 << int(Node::Event);
    // 2658 = 2404 + 254 is the last single's visual, and its device is 1380 + 254 = 1634.
    QTest::newRow("last single visual") << 2658 << 1634 << "NameVisual" << single << 254 << int(Node::Visual);
    QTest::newRow("past the end") << 2659 << 0 << "" << none << 0 << int(Node::None);
}

void TstTree::tagArithmetic()
{
    QFETCH(int, tag);
    QFETCH(int, device);
    QFETCH(QString, workFile);
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(int, node);
    QCOMPARE(tags::ssPriborFromBranch(tag), device);
    QCOMPARE(tags::BrenchIsWorkFile(tag), workFile);
    const tags::Ref r = tags::decode(tag);
    QCOMPARE(int(r.kind), kind);
    // Index and node are only checked for tags that decode to a kind, and re-encoding them with
    // tagOf must give the same tag back.
    if (r.kind != Kind::None) {
        QCOMPARE(r.index, index);
        QCOMPARE(int(r.node), node);
        QCOMPARE(tags::tagOf(r.kind, r.index, r.node), tag);
    }
    // Index 255 is one past the last device, and tagOf returns 0 for it.
    QCOMPARE(tags::tagOf(Kind::Single, 255, Node::Device), 0);
}

void TstTree::treeOfOneZelvar()
{
    Fixture f({"Zelvarv2.00"});
    // The root is bold and underlined, and the device is bold. Group nodes carry tag 0, and file
    // nodes are underlined with their own tags. The event has no file and shows Нет файла.
    QCOMPARE(flatten(DrawTreeView(f.project.params())),
             (QStringList{"p.prj #1 bu", "  Имя прибора 0 (Zelvarv2.00) #1380 b", "    Связь #1636", "    Конфигурация #0",
                          "      Конф_Имя прибора 0.bin #1892 u", "    События #0", "      Нет файла #2148 u",
                          "    Визуализация #0", "      Виз_Имя прибора 0.vsl #2404 u"}));
    // Drawing also stores the node tags in the device's fields.
    QCOMPARE(f.single(0).BrenchVisual, 2404);
    QCOMPARE(f.single(0).BrenchPribor, 1380);
}

void TstTree::treeDrawsMarksAndAlarms()
{
    Fixture f({"Dorvik_v1.00", "Ferrelv1.00"});
    // The mark on tag 1381 must land on the second device alone.
    f.project.params().LocationMark = 1381;
    // An Alarm_NameProject of 4 still makes the root red, unlike the file alarms.
    f.project.params().Alarm_NameProject = 4;
    f.single(0).AlarmFilesConf = 1;
    f.single(0).AlarmFilesVisual = 3; // missing and changed: only "exactly 1" is red
    const QStringList t = flatten(DrawTreeView(f.project.params()));
    QVERIFY(t.contains(QStringLiteral("p.prj #1 bur")));
    QVERIFY(t.contains(QStringLiteral("  Имя прибора 1 (Ferrelv1.00) #1381 bm")));
    QVERIFY(t.contains(QStringLiteral("      Конф_Имя прибора 0.bin #1892 ur")));
    QVERIFY(t.contains(QStringLiteral("      Виз_Имя прибора 0.vsl #2404 u")));
    // Counts lines whose flags contain m, after a space or after b, and requires exactly one.
    QCOMPARE(t.filter(QStringLiteral(" m")).size() + t.filter(QStringLiteral("bm")).size(), 1); // one mark only
}

void TstTree::popupItems_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("visualising");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("items"); // commands, '-' prefix when disabled
    // At the root, visualising disables every AddSingle entry.
    QTest::newRow("root") << 1 << 0 << false << false << "AddSingle AddSingle AddSingle";
    QTest::newRow("root while visualising") << 1 << 0 << true << false << "-AddSingle -AddSingle -AddSingle";
    QTest::newRow("device") << 1380 << 0 << false << false << "Edit Delete";
    // While connected, the marked device can be neither edited nor deleted.
    QTest::newRow("the marked device itself") << 1380 << 1380 << false << true << "-Edit -Delete";
    QTest::newRow("config offline") << 1892 << 0 << false << false << "OpenConfig SaveConfigAs DeleteFile";
    // Only the marked device's config gains ReadConfig and WriteConfig while connected.
    QTest::newRow("config of the marked device") << 1892 << 1380 << false << true
                                                 << "OpenConfig ReadConfig WriteConfig SaveConfigAs DeleteFile";
    // 1893 is the second device's config, and while another device is connected every item on it
    // is disabled.
    QTest::newRow("config of another device") << 1893 << 1380 << false << true
                                              << "-OpenConfig -ReadConfig -WriteConfig -SaveConfigAs -DeleteFile";
    // The first device has no event file, so only OpenEvents appears. When connected to that
    // device, ReadEvents is added.
    QTest::newRow("event without file") << 2148 << 0 << false << false << "OpenEvents";
    QTest::newRow("event of the marked single") << 2148 << 1380 << false << true << "OpenEvents ReadEvents";
    QTest::newRow("visual") << 2404 << 0 << false << false << "OpenVisual SaveVisualAs DeleteFile";
    // 2405 is the second device's visual, which the body empties, so CreateVisual replaces the
    // save and delete items.
    QTest::newRow("visual without file") << 2405 << 0 << false << false << "OpenVisual CreateVisual";
    // A link node gives an empty menu.
    QTest::newRow("link") << 1636 << 0 << false << false << "";
}

void TstTree::popupItems()
{
    QFETCH(int, tag);
    QFETCH(int, mark);
    QFETCH(bool, visualising);
    QFETCH(bool, connected);
    QFETCH(QString, items);
    Fixture f({"Zelvarv2.00", "Dorvik_v1.00"});
    // Leaves the second device's visual without a file for the 2405 row.
    f.single(1).NameVisual = kNoFile;
    f.project.params().LocationMark = mark;
    PopupContext c;
    c.selectedTag = tag;
    c.currentTypeName = QStringLiteral("Zelvarv2.00");
    c.connected = connected;
    c.visualising = visualising;
    c.currentHasConfigTab = true;
    QStringList got;
    for (const PopupItem &i : kelvo::popupItems(f.project.params(), c, devicetypes::all()))
        got << (i.enabled ? QString() : QStringLiteral("-")) + i.command;
    QCOMPARE(got.join(QLatin1Char(' ')), items);
}

void TstTree::lookupsAreByPosition()
{
    Fixture f({"Dorvik_v1.00", "Dorvik_v1.00"});
    // Equal names must not confuse lookups, which go by tag position.
    f.single(1).NamePrib = f.single(0).NamePrib; // two devices with one name
    QCOMPARE(f.project.DefinePribBrench(1381)->FParamsPrib, &f.single(1));
    // 2149 is the second single's event node, which also maps to that device.
    QCOMPARE(f.project.DefinePribBrench(2148 + 1)->FParamsPrib, &f.single(1));
    // Only two singles exist, so 1382 finds nothing.
    QVERIFY(!f.project.DefinePribBrench(1382));
    QVERIFY(f.project.DefineCurrentPribTree(1381));
    QCOMPARE(f.project.CurrentPribor()->FParamsPrib, &f.single(1));
    f.project.deleteDevice(1381);
    QCOMPARE(int(f.project.params().FSingle.size()), 1);
    // pribors() holds the first single device at index 1.
    QCOMPARE(f.project.pribors().at(1)->FParamsPrib, &f.single(0)); // the other one stays
}

void TstTree::deletingRenumbersTagsAndTabs()
{
    // Deleting the middle of three devices moves the third down one place, and every one of its
    // tags drops by one. deleteDevice returns the open tabs that moved as (old, new) pairs.
    Fixture f({"Zelvarv2.00", "Dorvik_v1.00", "Ferrelv1.00"});
    // Drawing once makes each device hold its tree tags before the deletion.
    DrawTreeView(f.project.params());
    f.single(2).BrenchVisualTab = 2406; // the third device's visualisation is open in a tab
    f.project.params().LocationMark = 1382;
    const auto moved = f.project.deleteDevice(1381);
    QCOMPARE(moved, (QList<std::pair<int, int>>{{2406, 2405}}));
    // The moved device keeps its name, and only its position and tags change.
    QCOMPARE(f.single(1).NamePrib, QStringLiteral("Имя прибора 2"));
    QCOMPARE(f.single(1).BrenchVisualTab, 2405);
    QCOMPARE(f.single(1).BrenchPribor, 1381);
    QCOMPARE(f.project.params().LocationMark, 1381); // the mark stays on its device
    QCOMPARE(f.project.DefinePribBrench(2405)->FParamsPrib, &f.single(1));
    // Removing the first device shifts the marked one from 1381 to 1380.
    f.project.deleteDevice(1380);
    QCOMPARE(f.project.params().LocationMark, 1380);
    f.project.deleteDevice(1380);
    QCOMPARE(f.project.params().LocationMark, 0); // the marked device itself went
}

void TstTree::deletingChoosesTheNextCurrentDevice()
{
    Fixture two({"Zelvarv2.00", "Dorvik_v1.00"});
    // pribors() index 1 is the first single, so the current device is the one about to be deleted.
    two.project.pribors().setCurrent(1);
    two.project.deleteDevice(1380);
    QCOMPARE(two.project.CurrentPribor()->FParamsPrib, &two.single(0)); // the other device
    two.project.deleteDevice(1380);
    // With no single devices left, the current device has FVirtuals set.
    QVERIFY(two.project.CurrentPribor()->FVirtuals);

    Fixture three;
    // Index 2 is the second single, which survives the deletion of the first, so the same object
    // must stay current even though its position changes.
    three.project.pribors().setCurrent(2);
    TPribor *kept = three.project.pribors().at(2);
    three.project.deleteDevice(1380); // not the current one
    QCOMPARE(three.project.CurrentPribor(), kept);
}

void TstTree::renameKeepsOwnName()
{
    // renameDevice returns true when the new name clashes with another device.
    Fixture f({"Zelvarv2.00", "Dorvik_v1.00"});
    QVERIFY(!f.project.renameDevice(1380, QStringLiteral("Имя прибора 0"))); // its own name: no clash
    QCOMPARE(f.single(0).NamePrib, QStringLiteral("Имя прибора 0"));
    // Another device's name is a clash: the call returns true, and the two names still differ
    // afterwards.
    QVERIFY(f.project.renameDevice(1380, QStringLiteral("Имя прибора 1")));
    QVERIFY(f.single(0).NamePrib != f.single(1).NamePrib);
    // A free name is taken, and the call returns false.
    QVERIFY(!f.project.renameDevice(1381, QStringLiteral("Котельная")));
    QCOMPARE(f.single(1).NamePrib, QStringLiteral("Котельная"));
}

void TstTree::addingStopsAtTheTagRange()
{
    Fixture f(QStringList{});
    // 255 devices fill single indices 0 to 254. A 256th would need index 255, which has no tag, so
    // it is refused and the list stays at 255.
    for (int i = 0; i < 255; ++i)
        QVERIFY(f.project.addSingleDevice(devicetypes::first()));
    QVERIFY(!f.project.addSingleDevice(devicetypes::first()));
    QCOMPARE(int(f.project.params().FSingle.size()), 255);
}

void TstTree::pathCheck()
{
    QTemporaryDir dir;
    // The project file lies in the temporary dir, which makes that dir the project directory.
    Fixture f({"Zelvarv2.00", "Dorvik_v1.00"}, dir.path());
    // The project moved: its files are in the new directory under the old paths.
    f.single(0).NameConfig = QStringLiteral("/old/place/Конф_Имя прибора 0.bin");
    // Only the first device's config and visual exist on disk, and the second device's files exist
    // nowhere.
    QVERIFY(test::writeAll(dir.filePath(QStringLiteral("Конф_Имя прибора 0.bin")), "x"));
    QVERIFY(test::writeAll(dir.filePath(QStringLiteral("Виз_Имя прибора 0.vsl")), "x"));
    // The answers are Yes to the search and No to removing the paths that are still missing.
    f.op.answers = {Answer::Yes, Answer::No};
    // Returns true because files were missing.
    QVERIFY(CheckRathWorkFiles(f.project, f.op));
    QCOMPARE(f.op.questions.first(), QStringLiteral("Один или несколько рабочих файлов проекта не найдены!\rПроизвести поиск файлов в директории проекта?"));
    // The first question also offers Cancel.
    QVERIFY(f.op.questionHadCancel.first());
    QCOMPARE(f.op.questions.last(), QStringLiteral("Не все файлы удалось найти! Удалить несуществующие пути из файла проекта?"));
    // The search rewrote the config path to the file found in the project directory and cleared
    // that file's alarm.
    QCOMPARE(f.single(0).NameConfig, dir.filePath(QStringLiteral("Конф_Имя прибора 0.bin")));
    QCOMPARE(f.single(0).AlarmFilesConf, 0);
    QCOMPARE(f.single(1).AlarmFilesConf, 1); // still missing, kept

    // This time the answers are No to the search and Yes to removal, so the missing paths become
    // kNoFile.
    f.op.answers = {Answer::No, Answer::Yes};
    QVERIFY(CheckRathWorkFiles(f.project, f.op));
    QCOMPARE(f.single(1).NameConfig, kNoFile);
    QCOMPARE(f.single(1).NameVisual, kNoFile);
    QVERIFY(!CheckRathWorkFiles(f.project, f.op)); // nothing missing now

    // Cancel leaves the new missing path as it was, but its alarm is still set to 1.
    f.op.answers = {Answer::Cancel};
    f.single(0).NameVisual = QStringLiteral("/gone.vsl");
    QVERIFY(CheckRathWorkFiles(f.project, f.op));
    QCOMPARE(f.single(0).NameVisual, QStringLiteral("/gone.vsl"));
    QCOMPARE(f.single(0).AlarmFilesVisual, 1);
}

// Runs without a GUI, and the moc include is needed for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TstTree)
#include "tst_tree.moc"
