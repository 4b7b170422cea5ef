/*
 * Tests how a Project saves and reads its JSON project file, how it reacts to bad files, how it
 * builds its device objects and picks the current one, how it makes device names unique, and how
 * the startup code picks a project. Each test builds a Project over a ScriptedOperator, which
 * records the messages and questions the project raises and supplies scripted answers. Several
 * tests compare saved bytes with the output of an independent Python writer, or read files that
 * writer produced. Files go into a QTemporaryDir, so each test starts from an empty directory.
 */
#include "TestSupport.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "text/Cp1251.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using test::ScriptedOperator;

namespace {

// A valid project file with two single devices, as another tool might lay it out.
const QString kBase = QStringLiteral(R"({"TypeFile": "Project", "Version": "1.00", "DataProject": {
 "ProjectName": "Объект.prj", "TypeProject": "0", "TypeConnect": "0", "Protoсol_Current": "0",
 "Ardax_Address_Current": "5", "MB_Address_Current": "6", "BaudRateCurrent": "19200",
 "ProtocolAndFormatCurrent": "MODBUS RTU 8E1", "Master": [], "Slave": [],
 "Single": [
  {"0": {"Protocol": "0", "NamePrib": "Котельная", "NamePribDef": "Имя прибора ", "TypePrib": "32",
         "RegimConfig": "-1", "RegimEvent": "0", "RegimVisual": "1", "TypePribStr": "Zelvarv2.00",
         "AddressArdax": "300", "MBAddress": "100", "MBParams": "129", "BaudRate": "9600",
         "ProtocolAndFormat": "ARDAX 8N1", "NameConfig": "C:\\Obj\\Конф.bin", "NameEvent": "Нет файла",
         "NameVisual": "a\/b.vsl"}},
  {"1": {"Protocol": "0", "NamePrib": "Модуль", "NamePribDef": "Имя прибора ", "TypePrib": "62",
         "RegimConfig": "True", "RegimEvent": "False", "RegimVisual": "-1", "TypePribStr": "Dorvik_v1.00",
         "AddressArdax": "0", "MBAddress": "16", "MBParams": "129", "BaudRate": "9600",
         "ProtocolAndFormat": "MODBUS RTU 8N1", "NameConfig": "Нет файла", "NameEvent": "Нет файла",
         "NameVisual": "Нет файла"}}],
 "LimitPribMaster": "0", "LimitPribSlave": "0", "LimitPribSingle": "3"}})");

// Returns a copy of text with every occurrence of from replaced by to. The assertion makes a
// test-data edit that matches nothing fail in debug builds, rather than quietly test the unchanged
// base file.
QString replaced(const QString &text, const QString &from, const QString &to)
{
    Q_ASSERT(text.contains(from));
    return QString(text).replace(from, to);
}

// What a person would notice of the open project: its text, path and devices.
QString snapshot(const Project &p)
{
    // Joins the saved text from SaveFileProjectMemory (empty when it has no value), each device's
    // name ("virt" for an object with no parameter record) and the current index. Two snapshots
    // are equal only if all of these are.
    QString s = p.params().ProjectName + QLatin1Char('|') + p.SaveFileProjectMemory().value_or(QString());
    for (int i = 0; i < p.pribors().count(); ++i)
        s += QLatin1Char('|') + (p.pribors().at(i)->FParamsPrib ? p.pribors().at(i)->FParamsPrib->NamePrib : QStringLiteral("virt"));
    return s + QStringLiteral("|current=") + QString::number(p.pribors().currentIndex());
}

// The type name must be a known one, since the byName result is dereferenced. The record is moved
// into FSingle first, and only then is its address given to AddPribor, so the device object points
// at the record FSingle owns.
void addNamedDevice(Project &p, const QString &name, const QString &type = QStringLiteral("Zelvarv2.00"))
{
    auto rec = TParamsPrib::initial(*devicetypes::byName(type));
    rec->NamePrib = name;
    p.params().FSingle.push_back(std::move(rec));
    p.AddPribor(devicetypes::byName(type), p.params().FSingle.back().get(), false);
}

} // namespace

// QTest runs these slots in declaration order; each *_data slot supplies the rows for the slot of
// the same name without the suffix.
class TstProject : public QObject
{
    Q_OBJECT

private slots:
    void writesBytesOfAnIndependentWriter();
    void emptyProjectRoundTrip();
    void readsFilesWrittenElsewhere_data();
    void readsFilesWrittenElsewhere();
    void readFailuresLeaveProjectUnchanged_data();
    void readFailuresLeaveProjectUnchanged();
    void badDeviceEntriesAreSkipped();
    void openedProjectTakesThePathOpened();
    void deviceObjectsFollowTypeOrder();
    void namesFromAFileAreKept();
    void checkNamePrib_data();
    void checkNamePrib();
    void addedDevicesGetUniqueNamesAndWorkFiles();
    void changeCheck();
    void reopenedProjectIsTheFileItWas_data();
    void reopenedProjectIsTheFileItWas();
    void saveFailuresAndSaveAs();
    void startupOpensOrBuildsTestProject();
};

// Saves a project with one master and one single device, and requires the bytes to equal what the
// independent writer produces from the same fields.
void TstProject::writesBytesOfAnIndependentWriter()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    Project p(op);
    p.params().ProjectName = dir.filePath(QStringLiteral("Объект.prj"));
    p.InitParPrj(devicetypes::first());
    p.params().BaudRateCurrent = QStringLiteral("19200");
    auto master = TParamsPrib::initial(*devicetypes::first());
    // The quotes in the name check that the saved text escapes them the way the other writer does;
    // the backslashes in NameConfig below check the same.
    master->NamePrib = QStringLiteral("Главный \"А\"");
    p.params().FMaster.push_back(std::move(master));
    addNamedDevice(p, QStringLiteral("Котельная/1"));
    p.params().FSingle.back()->NameConfig = QStringLiteral("C:\\Объекты\\Конф.bin");
    p.params().FSingle.back()->MBParams = 7;
    // This is set on the device object, not on the record: the expected text below has
    // Ardax_Address_Current 12 while the record's AddressArdax stays 127.
    p.CurrentPribor()->VarConfig.AddressArdax = 12;
    QVERIFY(p.SaveFileProject(p.params().ProjectName));
    // A successful save raises no message.
    QVERIFY(op.messages.isEmpty());

    // The fields hold the project name without its directory and the current addresses taken from
    // the current device object, with MB_Address_Current 100 from the device's defaults.
    const QByteArray fields = R"({
      "ProjectName": "Объект.prj", "TypeProject": 0, "TypeConnect": 0, "Protoсol_Current": 0,
      "Ardax_Address_Current": 12, "MB_Address_Current": 100, "BaudRateCurrent": "19200",
      "ProtocolAndFormatCurrent": "ARDAX 8N1",
      "Master": [{"Protocol": 0, "NamePrib": "Главный \"А\"", "NamePribDef": "Имя прибора ", "TypePrib": 32,
                  "RegimConfig": -1, "RegimEvent": -1, "RegimVisual": -1, "TypePribStr": "Zelvarv2.00",
                  "AddressArdax": 127, "MBAddress": 100, "MBParams": 129, "BaudRate": "9600",
                  "ProtocolAndFormat": "ARDAX 8N1", "NameConfig": "Нет файла", "NameEvent": "Нет файла",
                  "NameVisual": "Нет файла"}],
      "Single": [{"Protocol": 0, "NamePrib": "Котельная/1", "NamePribDef": "Имя прибора ", "TypePrib": 32,
                  "RegimConfig": -1, "RegimEvent": -1, "RegimVisual": -1, "TypePribStr": "Zelvarv2.00",
                  "AddressArdax": 127, "MBAddress": 100, "MBParams": 7, "BaudRate": "9600",
                  "ProtocolAndFormat": "ARDAX 8N1", "NameConfig": "C:\\Объекты\\Конф.bin", "NameEvent": "Нет файла",
                  "NameVisual": "Нет файла"}],
      "LimitPribMaster": 0, "LimitPribSlave": 0, "LimitPribSingle": 1})";
    // The writer's standard output is a whole file text. Comparing it with the saved bytes checks
    // layout, escaping and cp1251 encoding at once.
    const test::ProcessResult py = test::runPython(QStringLiteral("project_writer.py"),
                                                   {QStringLiteral("doc"), QStringLiteral("cp1251")}, fields);
    QCOMPARE(py.exitCode, 0);
    QCOMPARE(test::readAll(p.params().ProjectName), py.out);
    // The change check compares exactly this text: a fresh save is unchanged.
    QVERIFY(!p.FilePrjChange());
}

// A project with no devices must save and read back cleanly; its current addresses come from the
// type given to InitParPrj.
void TstProject::emptyProjectRoundTrip()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    Project p(op);
    p.params().ProjectName = dir.filePath(QStringLiteral("empty.prj"));
    p.InitParPrj(devicetypes::byName(QStringLiteral("Dorvik_v1.00")));
    QVERIFY(p.SaveFileProject(p.params().ProjectName));
    const QByteArray bytes = test::readAll(p.params().ProjectName);
    // These fragments fix the layout exactly: CRLF line ends, four-space indent inside
    // DataProject, and numbers written as quoted strings.
    QVERIFY(bytes.contains("\"Master\": [],\r\n    \"Slave\": [],\r\n    \"Single\": [],"));
    QVERIFY(bytes.contains("\"Ardax_Address_Current\": \"0\",\r\n    \"MB_Address_Current\": \"16\""));

    // Reading back yields no records but one device object, the virtual one, which becomes current
    // and carries the saved Modbus address 16.
    Project q(op);
    QVERIFY(q.ParseFileProject(p.params().ProjectName));
    QCOMPARE(q.params().deviceCount(), 0);
    QCOMPARE(q.params().LimitPribSingle, quint8(3));
    QCOMPARE(q.params().ProtocolAndFormatCurrent, QStringLiteral("MODBUS RTU 8N1"));
    QCOMPARE(q.pribors().count(), 1);
    QCOMPARE(q.CurrentPribor()->VarConfig.MB_Address, quint8(16)); // the virtual device was current
}

// The same fields written in cp1251 and in UTF-8 with a byte-order mark; the reader must accept
// both.
void TstProject::readsFilesWrittenElsewhere_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("cp1251") << "cp1251";
    QTest::newRow("utf-8 with mark") << "utf-8-sig";
}

// A file from the independent writer, with non-default values throughout, is read field by field,
// and no message may be raised.
void TstProject::readsFilesWrittenElsewhere()
{
    QFETCH(QString, encoding);
    const QByteArray fields = R"({
      "ProjectName": "Старое имя.prj", "TypeProject": 1, "TypeConnect": 2, "Protoсol_Current": 3,
      "Ardax_Address_Current": 9, "MB_Address_Current": 10, "BaudRateCurrent": "38400",
      "ProtocolAndFormatCurrent": "MODBUS RTU 8O1",
      "Single": [{"Protocol": 0, "NamePrib": "Щит/2 \"Б\"", "NamePribDef": "Имя прибора ", "TypePrib": 64,
                  "RegimConfig": -1, "RegimEvent": 0, "RegimVisual": 1, "TypePribStr": "Ferrelv1.00",
                  "AddressArdax": 0, "MBAddress": 127, "MBParams": 131, "BaudRate": "57600",
                  "ProtocolAndFormat": "MODBUS RTU 8N2", "NameConfig": "D:\\Щит\\Конф_1.bin",
                  "NameEvent": "Нет файла", "NameVisual": "/home/u/Виз.vsl"}],
      "LimitPribMaster": 0, "LimitPribSlave": 0, "LimitPribSingle": 3})";
    const test::ProcessResult py = test::runPython(QStringLiteral("project_writer.py"), {QStringLiteral("doc"), encoding}, fields);
    QCOMPARE(py.exitCode, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Щит.prj"));
    QVERIFY(test::writeAll(path, py.out));

    ScriptedOperator op;
    Project p(op);
    QVERIFY(p.ParseFileProject(path));
    QVERIFY(op.messages.isEmpty());
    const TParamsProject &pp = p.params();
    QCOMPARE(pp.TypeProject, quint8(1));
    QCOMPARE(pp.Protoсol_Current, quint8(3));
    QCOMPARE(pp.BaudRateCurrent, QStringLiteral("38400"));
    QCOMPARE(int(pp.FSingle.size()), 1);
    const TParamsPrib &d = *pp.FSingle[0];
    QCOMPARE(d.NamePrib, QStringLiteral("Щит/2 \"Б\""));
    QCOMPARE(d.NameConfig, QStringLiteral("D:\\Щит\\Конф_1.bin"));
    QCOMPARE(d.NameVisual, QStringLiteral("/home/u/Виз.vsl"));
    QCOMPARE(d.MBParams, quint8(131));
    // RegimConfig -1, RegimEvent 0 and RegimVisual 1 read as true, false, true: both -1 and 1
    // count as true.
    QCOMPARE(d.Regims, (TRegims{true, false, true}));
    // The addresses are compared, so the current device object must refer to the very record held
    // in FSingle.
    QCOMPARE(p.CurrentPribor()->FParamsPrib, &d);
}

// Each row gives a file text and the one message expected. An empty text means no file is written;
// an empty message means the read fails without telling the operator. File-level faults raise a
// message, while faults inside DataProject fail silently.
void TstProject::readFailuresLeaveProjectUnchanged_data()
{
    QTest::addColumn<QString>("text"); // empty: no file at all
    QTest::addColumn<QString>("message");
    // A null string, used for rows where the read fails with no message.
    const QString none;
    QTest::newRow("missing file") << QString() << projecttexts::kReadError;
    QTest::newRow("empty file") << QStringLiteral(" ") << projecttexts::kBadJson;
    // The first 200 characters cut the JSON off in the middle of an object.
    QTest::newRow("not JSON") << kBase.left(200) << projecttexts::kBadJson;
    // Well-formed JSON whose root is an array is a read error, not a bad-JSON one.
    QTest::newRow("root is an array") << QStringLiteral("[]") << projecttexts::kReadError;
    QTest::newRow("no TypeFile") << replaced(kBase, QStringLiteral("\"TypeFile\""), QStringLiteral("\"Type\"")) << projecttexts::kNotProject;
    QTest::newRow("no Version") << replaced(kBase, QStringLiteral("\"Version\""), QStringLiteral("\"Ver\"")) << projecttexts::kNotProject;
    QTest::newRow("configuration file") << replaced(kBase, QStringLiteral("\"Project\""), QStringLiteral("\"Configuration\"")) << projecttexts::kNotProject;
    // Only version "1.00" is accepted.
    QTest::newRow("version 1.01") << replaced(kBase, QStringLiteral("\"1.00\""), QStringLiteral("\"1.01\"")) << projecttexts::kBadVersion;
    QTest::newRow("no DataProject") << replaced(kBase, QStringLiteral("\"DataProject\""), QStringLiteral("\"Data\"")) << projecttexts::kReadError;
    QTest::newRow("DataProject not an object")
        << QStringLiteral(R"({"TypeFile": "Project", "Version": "1.00", "DataProject": "x"})") << projecttexts::kReadError;
    // The key is spelled with a Cyrillic letter in the middle, so the same name with a Latin c
    // counts as missing.
    QTest::newRow("Latin c in Protocol_Current")
        << replaced(kBase, QStringLiteral("Protoсol_Current"), QStringLiteral("Protocol_Current")) << none;
    QTest::newRow("missing BaudRateCurrent")
        << replaced(kBase, QStringLiteral("\"BaudRateCurrent\""), QStringLiteral("\"Baud\"")) << none;
    QTest::newRow("TypeProject not a number")
        << replaced(kBase, QStringLiteral("\"TypeProject\": \"0\""), QStringLiteral("\"TypeProject\": \"abc\"")) << none;
    // Each Single entry is keyed by its position; a first entry keyed "1" fails the whole read.
    QTest::newRow("member 1 at position 0") << replaced(kBase, QStringLiteral("{\"0\": {"), QStringLiteral("{\"1\": {")) << none;
    // The Slave list is given as an object instead of an array, and the read fails silently.
    QTest::newRow("Single not an array")
        << replaced(kBase, QStringLiteral("\"Slave\": []"), QStringLiteral("\"Slave\": {}")) << none;
    QTest::newRow("no limit") << replaced(kBase, QStringLiteral("\"LimitPribSingle\""), QStringLiteral("\"Limit\"")) << none;
}

// Starts from an open project with two single devices and a mark. Any change a failed read made
// would show in the snapshot or in LocationMark.
void TstProject::readFailuresLeaveProjectUnchanged()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    ScriptedOperator op;
    Project p(op);
    p.params().ProjectName = dir.filePath(QStringLiteral("open.prj"));
    p.InitParPrj(devicetypes::first());
    p.addSingleDevice(devicetypes::first());
    p.addSingleDevice(devicetypes::byName(QStringLiteral("Ferrelv1.00")));
    // A mark set before the read; a failed read must leave it as it was.
    p.params().LocationMark = 1381;
    const QString before = snapshot(p);

    const QString path = dir.filePath(QStringLiteral("bad.prj"));
    if (!text.isEmpty())
        QVERIFY(test::writeAll(path, cp1251::encode(text)));
    QVERIFY(!p.ParseFileProject(path));
    // Exactly one message for rows that expect one, and none for the others.
    QCOMPARE(op.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(snapshot(p), before);
    QCOMPARE(p.params().LocationMark, 1381);
}

// Each case spoils one device of kBase. The read must still succeed, drop only that entry, and
// raise no message.
void TstProject::badDeviceEntriesAreSkipped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.prj"));
    ScriptedOperator op;
    struct
    {
        const char *name;
        QString text;
        QStringList devices;
    } cases[] = {
        {"as written", kBase, {"Котельная", "Модуль"}},
        {"no MBParams", replaced(kBase, QStringLiteral("\"MBParams\": \"129\", \"BaudRate\": \"9600\",\n         \"ProtocolAndFormat\": \"ARDAX"),
                                 QStringLiteral("\"BaudRate\": \"9600\",\n         \"ProtocolAndFormat\": \"ARDAX")),
         {"Модуль"}},
        {"bad address", replaced(kBase, QStringLiteral("\"MBAddress\": \"16\""), QStringLiteral("\"MBAddress\": \"x16\"")), {"Котельная"}},
        {"device not an object", replaced(kBase, QStringLiteral("{\"1\": {\"Protocol\""), QStringLiteral("{\"1\": 5, \"z\": {\"Protocol\"")), {"Котельная"}},
    };
    // A fresh Project per case, reading the same path, so no case inherits state from the one
    // before.
    for (const auto &c : cases) {
        QVERIFY(test::writeAll(path, cp1251::encode(c.text)));
        Project p(op);
        QVERIFY2(p.ParseFileProject(path), c.name);
        QStringList names;
        for (const auto &d : p.params().FSingle)
            names << d->NamePrib;
        QCOMPARE(names, c.devices);
    }
    // op is shared by all cases, so this checks that none of them raised a message.
    QVERIFY(op.messages.isEmpty());

    // Numbers keep their low byte; "1" and "True" are true.
    QVERIFY(test::writeAll(path, cp1251::encode(kBase)));
    Project p(op);
    QVERIFY(p.ParseFileProject(path));
    // The file has AddressArdax "300", which is kept as 300 & 0xFF = 44.
    QCOMPARE(p.params().FSingle[0]->AddressArdax, quint8(300 & 0xFF));
    QVERIFY(p.params().FSingle[0]->Regims.Visual);
    // The second device: RegimConfig "True" is true, RegimEvent "False" is false, RegimVisual "-1"
    // is true.
    QCOMPARE(p.params().FSingle[1]->Regims, (TRegims{true, false, true}));
}

// The name stored inside a file is ignored on reading. ProjectName becomes the path opened and
// projectDir that path's directory with a trailing slash; a save writes to that path and stores
// only its file name.
void TstProject::openedProjectTakesThePathOpened()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("copy")));
    const QString copied = dir.filePath(QStringLiteral("copy/Другое.prj"));
    QVERIFY(test::writeAll(copied, cp1251::encode(kBase))); // the file still says "Объект.prj"
    Project p(op);
    QVERIFY(p.ParseFileProject(copied));
    QCOMPARE(p.params().ProjectName, copied);
    QCOMPARE(p.projectDir(), dir.filePath(QStringLiteral("copy/")));
    QVERIFY(p.SaveFileProject(p.params().ProjectName));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("copy/Объект.prj"))));
    QVERIFY(test::readAll(copied).contains(cp1251::encode(QStringLiteral("\"ProjectName\": \"Другое.prj\""))));
}

// Device objects follow type order, not record order: the Zelvar record, added second, gets entry
// 1 and the Dorvik one entry 2. A record whose TypePribStr is unknown gets no object, entry 0 is
// the virtual device, and entry 1 becomes current.
void TstProject::deviceObjectsFollowTypeOrder()
{
    ScriptedOperator op;
    Project p(op);
    addNamedDevice(p, QStringLiteral("D"), QStringLiteral("Dorvik_v1.00"));
    addNamedDevice(p, QStringLiteral("Z"), QStringLiteral("Zelvarv2.00"));
    auto unknown = TParamsPrib::initial(*devicetypes::first());
    unknown->TypePribStr = QStringLiteral("Other");
    unknown->NamePrib = QStringLiteral("U");
    p.params().FSingle.push_back(std::move(unknown));
    p.FullPriborsList();
    QCOMPARE(p.pribors().count(), 3);
    QVERIFY(p.pribors().at(0)->FVirtuals);
    QCOMPARE(p.pribors().at(1)->FParamsPrib->NamePrib, QStringLiteral("Z"));
    QCOMPARE(p.pribors().at(2)->FParamsPrib->NamePrib, QStringLiteral("D"));
    QCOMPARE(p.pribors().currentIndex(), 1);

    // Only devices of unknown types: no entry 1, the virtual device stays current.
    p.params().FSingle.erase(p.params().FSingle.begin(), p.params().FSingle.begin() + 2);
    p.FullPriborsList();
    QCOMPARE(p.pribors().count(), 1);
    QCOMPARE(p.pribors().currentIndex(), 0);
}

// Names read from a file are kept as they are, so two devices may share a name, unlike devices
// added with addSingleDevice.
void TstProject::namesFromAFileAreKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.prj"));
    QVERIFY(test::writeAll(path, cp1251::encode(replaced(kBase, QStringLiteral("\"Модуль\""), QStringLiteral("\"Котельная\"")))));
    ScriptedOperator op;
    Project p(op);
    QVERIFY(p.ParseFileProject(path));
    QCOMPARE(p.params().FSingle[0]->NamePrib, QStringLiteral("Котельная"));
    QCOMPARE(p.params().FSingle[1]->NamePrib, QStringLiteral("Котельная"));
}

// Each row gives the names already in the project, the candidate, the mode, the candidate expected
// after the call and the expected return. In Add mode a clashing trailing number is raised until
// it is free: with 0 and 1 taken, candidate 0 becomes 1 and then 2 in one call. Names are compared
// case-sensitively, and an unknown mode leaves the candidate alone.
void TstProject::checkNamePrib_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("wasUnique");
    const QString n = QStringLiteral("Имя прибора ");
    QTest::newRow("free") << QStringList{} << n + "0" << "Add" << n + "0" << true;
    QTest::newRow("one clash") << QStringList{n + "0"} << n + "0" << "Add" << n + "1" << false;
    QTest::newRow("chain in one pass") << QStringList{n + "0", n + "1"} << n + "0" << "Add" << n + "2" << false;
    QTest::newRow("edit numbers from 1") << QStringList{"A", "B"} << "B" << "Edit" << n + "3" << false;
    QTest::newRow("case matters") << QStringList{"Котёл"} << "котёл" << "Add" << "котёл" << true;
    QTest::newRow("unknown mode") << QStringList{"X"} << "X" << "Rename" << "X" << false;
    // Two names that send the candidate back and forth beyond four passes.
    QTest::newRow("passes leave a clash") << QStringList{n + "2", n + "1"} << n + "1" << "Add" << n + "0" << false;
}

// CheckNamePrib takes the candidate by reference and may rewrite it. In every row it returns true
// only when the candidate clashed with no existing name.
void TstProject::checkNamePrib()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, candidate);
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    QFETCH(bool, wasUnique);
    ScriptedOperator op;
    Project p(op);
    for (const QString &name : existing)
        addNamedDevice(p, name);
    QCOMPARE(p.CheckNamePrib(candidate, mode), wasUnique);
    QCOMPARE(candidate, expected);
}

// addSingleDevice gives each device the default name with the next free number and makes the last
// one added current: index 3, after the virtual device and three singles. It puts a configuration
// .bin and a visual .vsl, named after the device, in the project's directory; the event file stays
// kNoFile.
void TstProject::addedDevicesGetUniqueNamesAndWorkFiles()
{
    ScriptedOperator op;
    Project p(op);
    p.params().ProjectName = QStringLiteral("/work/obj/obj.prj");
    p.InitParPrj(devicetypes::first());
    for (const TSpaceVar *t : devicetypes::all())
        p.addSingleDevice(t);
    QStringList names;
    for (const auto &d : p.params().FSingle)
        names << d->NamePrib;
    QCOMPARE(names, (QStringList{"Имя прибора 0", "Имя прибора 1", "Имя прибора 2"}));
    QCOMPARE(p.pribors().currentIndex(), 3);
    const TParamsPrib &last = *p.params().FSingle.back();
    QCOMPARE(last.NameConfig, QStringLiteral("/work/obj/Конф_Имя прибора 2.bin"));
    QCOMPARE(last.NameVisual, QStringLiteral("/work/obj/Виз_Имя прибора 2.vsl"));
    QCOMPARE(last.NameEvent, kNoFile);
    QCOMPARE(last.MBAddress, quint8(127));

    QCOMPARE(workFileName(QStringLiteral("Конф_"), QStringLiteral("..\\Котёл/1: *?\"<>|"), QStringLiteral(".bin")),
             QStringLiteral("Конф__._Котёл_1_ ______.bin"));
}

// FilePrjChange compares the project with the text last saved or read, held in memory.
void TstProject::changeCheck()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    Project p(op);
    p.params().ProjectName = dir.filePath(QStringLiteral("c.prj"));
    p.InitParPrj(devicetypes::first());
    QVERIFY(p.FilePrjChange()); // never saved
    // Before any save, bit value 4 of Alarm_NameProject is set; the save below clears the whole
    // byte.
    QCOMPARE(p.params().Alarm_NameProject & 4, 4);
    QVERIFY(p.SaveFileProject(p.params().ProjectName));
    QVERIFY(!p.FilePrjChange());
    QCOMPARE(p.params().Alarm_NameProject, quint8(0));
    p.addSingleDevice(devicetypes::first());
    QVERIFY(p.FilePrjChange());
    QVERIFY(p.SaveFileProject(p.params().ProjectName));
    QVERIFY(!p.FilePrjChange());
    // Decided in memory, against what was last read or written: the check
    // reads no file (once a second, a slow drive would stall the window).
    QVERIFY(QFile::remove(p.params().ProjectName));
    QVERIFY(!p.FilePrjChange());
    p.params().FSingle[0]->MBAddress = 9;
    QVERIFY(p.FilePrjChange());
    p.params().FSingle[0]->MBAddress = TParamsPrib::initial(*devicetypes::first())->MBAddress;
    QVERIFY(!p.FilePrjChange()); // an edit undone is no change
    // Reading a file makes it the reference.
    QVERIFY(p.SaveFileProject(p.params().ProjectName));
    p.params().FSingle[0]->MBAddress = 9;
    QVERIFY(p.ParseFileProject(p.params().ProjectName));
    QVERIFY(!p.FilePrjChange());
}

// current is the index of the single device made current before saving; ardax and modbus are the
// addresses set on its device object.
void TstProject::reopenedProjectIsTheFileItWas_data()
{
    QTest::addColumn<int>("current"); // the single device current at the save
    QTest::addColumn<int>("ardax");
    QTest::addColumn<int>("modbus");
    QTest::newRow("controller marked") << 0 << 127 << 100;
    QTest::newRow("module marked") << 1 << 0 << 16;
    QTest::newRow("power unit, own addresses") << 2 << 3 << 127;
}

// Save, open in a fresh object, and save again must give the same bytes. Opening again in the same
// object must too, so the current device and its addresses survive the file.
void TstProject::reopenedProjectIsTheFileItWas()
{
    QFETCH(int, current);
    QFETCH(int, ardax);
    QFETCH(int, modbus);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Объект.prj"));
    ScriptedOperator op;
    {
        Project p(op);
        p.params().ProjectName = path;
        p.InitParPrj(devicetypes::first());
        for (const TSpaceVar *type : devicetypes::all())
            p.addSingleDevice(type);
        // The tree tag is built from the row's index, so each row marks a different single device.
        QVERIFY(p.DefineCurrentPribTree(1380 + current));
        p.CurrentPribor()->VarConfig.AddressArdax = quint8(ardax);
        p.CurrentPribor()->VarConfig.MB_Address = quint8(modbus);
        QVERIFY(p.SaveFileProject(path));
    }
    const QByteArray saved = test::readAll(path);
    // Ardax_Address_Current in the saved text follows the current device object's address.
    QVERIFY(saved.contains(QStringLiteral("\"Ardax_Address_Current\": \"%1\"").arg(ardax).toLatin1()));

    // As at the next start: a fresh project object opens the file.
    Project p(op);
    QVERIFY(p.ParseFileProject(path));
    QCOMPARE(int(p.CurrentPribor()->VarConfig.AddressArdax), ardax);
    QCOMPARE(int(p.CurrentPribor()->VarConfig.MB_Address), modbus);
    QVERIFY(!p.FilePrjChange());
    QVERIFY(p.SaveFileProject(path));
    QCOMPARE(test::readAll(path), saved);
    // Opened again by the object that holds it: the same.
    QVERIFY(p.ParseFileProject(path));
    QVERIFY(p.SaveFileProject(path));
    QCOMPARE(test::readAll(path), saved);
    QVERIFY(op.messages.isEmpty());
}

// Saving into a directory that does not exist fails with kWriteError. saveProjectAs onto an
// existing file asks kOverwrite: No leaves both the file and ProjectName unchanged, while Yes
// writes the project there and makes that the project's path.
void TstProject::saveFailuresAndSaveAs()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    Project p(op);
    p.params().ProjectName = dir.filePath(QStringLiteral("missing/x.prj"));
    QVERIFY(!p.SaveFileProject(p.params().ProjectName));
    QCOMPARE(op.messages, QStringList{projecttexts::kWriteError});

    const QString other = dir.filePath(QStringLiteral("other.prj"));
    QVERIFY(test::writeAll(other, "keep me"));
    op.answers = {Answer::No};
    QVERIFY(!p.saveProjectAs(other));
    QCOMPARE(op.questions, QStringList{projecttexts::kOverwrite});
    QCOMPARE(test::readAll(other), QByteArray("keep me"));
    QCOMPARE(p.params().ProjectName, dir.filePath(QStringLiteral("missing/x.prj")));

    op.answers = {Answer::Yes};
    QVERIFY(p.saveProjectAs(other));
    QCOMPARE(p.params().ProjectName, other);
    QVERIFY(test::readAll(other).startsWith("{\r\n  \"TypeFile\": \"Project\""));
}

// openLastOrTestProject falls back to a test project when the last path is missing or unreadable.
// The test project is named under Project/Test in the application directory, which is created,
// holds three single devices plus the virtual one, and is not saved. A readable last project is
// opened and reported as kOpened.
void TstProject::startupOpensOrBuildsTestProject()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    ScriptedOperator op;
    {
        Project p(op);
        const StartupResult r = openLastOrTestProject(p, appDir + QStringLiteral("Project1.prj"), appDir);
        QVERIFY(!r.opened);
        QCOMPARE(r.logAction, startuptexts::kTestProject);
        QCOMPARE(p.params().ProjectName, appDir + QStringLiteral("Project/Test/Имя_проекта_1.prj"));
        QVERIFY(QFileInfo(p.projectDir()).isDir());
        QVERIFY(!QFileInfo::exists(p.params().ProjectName)); // not saved
        QCOMPARE(p.params().deviceCount(), 3);
        QCOMPARE(p.pribors().count(), 4);
        QVERIFY(op.messages.isEmpty()); // a missing last project is not an error
    }
    {
        Project p(op);
        // A directory given as the last project cannot be read, so the operator gets kReadError
        // and the test project is built anyway.
        const StartupResult r = openLastOrTestProject(p, appDir, appDir); // a directory
        QVERIFY(!r.opened);
        QCOMPARE(op.messages, QStringList{projecttexts::kReadError});
        QCOMPARE(p.params().deviceCount(), 3);
    }
    {
        const QString path = appDir + QStringLiteral("Объект.prj");
        QVERIFY(test::writeAll(path, cp1251::encode(kBase)));
        Project p(op);
        const StartupResult r = openLastOrTestProject(p, path, appDir);
        QVERIFY(r.opened);
        QCOMPARE(r.logAction, startuptexts::kOpened);
        QCOMPARE(p.params().deviceCount(), 2);
    }
    // A log line has the time as day.month.year hours:minutes:seconds, then the action text, a
    // dash and the path.
    QCOMPARE(actionLogLine(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), startuptexts::kOpened, QStringLiteral("/p.prj")),
             QStringLiteral("02.01.2026 03:04:05 открытие проекта - /p.prj"));
}

// No GUI application object is needed. The moc include is required because the QObject test class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstProject)
#include "tst_project.moc"
