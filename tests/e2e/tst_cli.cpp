/*
 * End-to-end tests that run the command-line program as a separate process and check its exit
 * code, standard output, standard error and the bytes it leaves on disk. Project files the program
 * writes are compared byte for byte with what project_writer.py produces from the same
 * description, so the two writers check each other. deviceFields and projectBytes build that
 * description in the tests' own code, separately from the program. Each slot works in its own
 * QTemporaryDir, so no slot sees another's files. The tests expect exit 0 on success, 1 when a
 * file cannot be opened, kept or written, and 2 for a refused command or edit.
 */
#include "TestSupport.h"
#include "project/Project.h"
#include "text/Cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

// Qt Test runs each private slot in turn, and runs a slot that has a _data companion once per row
// of that companion.
class TstCli : public QObject
{
    Q_OBJECT

private slots:
    void projectNewMatchesIndependentWriter_data();
    void projectNewMatchesIndependentWriter();
    void projectNewKeepsExistingFiles();
    void projectShowReadsForeignFile();
    void projectShowRefusesBadFiles_data();
    void projectShowRefusesBadFiles();
    void projectEditedFromAScript();
    void projectEditRefusals_data();
    void projectEditRefusals();
    void projectEditThatCannotBeSaved();
    void variablesPrintsRegisterMaps();
    void usageErrors();
};

namespace {

// A device of the independent writer's description, with the type's defaults.
QJsonObject deviceFields(const QString &type, const QString &name, const QString &folder)
{
    // Any type other than Zelvar or Dorvik gets Ferrel's code, names and Modbus address.
    const bool zelvar = type == QLatin1String("Zelvar");
    const QString code = zelvar ? QStringLiteral("32") : type == QLatin1String("Dorvik") ? QStringLiteral("62") : QStringLiteral("64");
    const QString full = zelvar ? QStringLiteral("Zelvarv2.00") : type == QLatin1String("Dorvik") ? QStringLiteral("Dorvik_v1.00")
                                                                                                      : QStringLiteral("Ferrelv1.00");
    // Every value is a string, as the independent writer's description has them. The work files
    // are named from the folder and the device name, so for folder "/d/Объект" and name "Щит"
    // NameConfig is "/d/Объект/Конф_Щит.bin". A Zelvar starts on Ardax at address 127; the other
    // types start on Modbus with Ardax address 0.
    return {{"Protocol", "0"}, {"NamePrib", name}, {"NamePribDef", "Имя прибора "}, {"TypePrib", code}, {"RegimConfig", "-1"},
            {"RegimEvent", zelvar ? "-1" : "0"}, {"RegimVisual", "-1"}, {"TypePribStr", full},
            {"AddressArdax", zelvar ? "127" : "0"}, {"MBAddress", zelvar ? "100" : type == QLatin1String("Dorvik") ? "16" : "127"},
            {"MBParams", "129"}, {"BaudRate", "9600"}, {"ProtocolAndFormat", zelvar ? "ARDAX 8N1" : "MODBUS RTU 8N1"},
            {"NameConfig", folder + QStringLiteral("/Конф_") + name + QStringLiteral(".bin")}, {"NameEvent", "Нет файла"},
            {"NameVisual", folder + QStringLiteral("/Виз_") + name + QStringLiteral(".vsl")}};
}

// The bytes the independent writer gives a project of these devices.
QByteArray projectBytes(const QString &file, const QJsonArray &devices, int ardaxCurrent = 0, int mbCurrent = 0)
{
    // ProjectName is the file name alone, without its folder. Keys are spelled exactly as the file
    // has them, because the bytes, not the parsed values, are compared.
    const QJsonObject fields{{"ProjectName", QFileInfo(file).fileName()}, {"TypeProject", "0"}, {"TypeConnect", "0"},
                             {"Protoсol_Current", "0"}, {"Ardax_Address_Current", QString::number(ardaxCurrent)},
                             {"MB_Address_Current", QString::number(mbCurrent)}, {"BaudRateCurrent", "9600"},
                             {"ProtocolAndFormatCurrent", "ARDAX 8N1"}, {"Single", devices}, {"LimitPribMaster", "0"},
                             {"LimitPribSlave", "0"}, {"LimitPribSingle", "1"}};
    // Only the script's output is kept. If the script fails, this shows up as a mismatch in the
    // caller's byte comparison, not as an error here.
    return test::runPython(QStringLiteral("project_writer.py"), {QStringLiteral("doc"), QStringLiteral("cp1251")},
                           QJsonDocument(fields).toJson())
        .out;
}

} // namespace

void TstCli::projectNewMatchesIndependentWriter_data()
{
    // Each row is the list of types passed as repeated --device options, in order.
    QTest::addColumn<QStringList>("types");
    QTest::newRow("no device") << QStringList{};
    QTest::newRow("one of each") << QStringList{"Zelvar", "Dorvik", "Ferrel"};
    QTest::newRow("two Dorviks") << QStringList{"Dorvik", "Dorvik"};
}

void TstCli::projectNewMatchesIndependentWriter()
{
    QFETCH(QStringList, types);
    QTemporaryDir dir;
    // The folder "Объект 1" does not exist yet, so a zero exit and a readable file show that the
    // program creates missing folders.
    const QString path = dir.filePath(QStringLiteral("Объект 1/Объект 1.prj"));
    QStringList args{QStringLiteral("project"), QStringLiteral("new"), path};
    for (const QString &t : types)
        args << QStringLiteral("--device") << t;
    const test::ProcessResult r = test::run(test::cliPath(), args);
    QCOMPARE(r.exitCode, 0);
    // On success the program prints only the path of the file it wrote.
    QCOMPARE(QString::fromUtf8(r.out).trimmed(), path);

    // The reference file comes from the script's "new" mode, given the same path and type list.
    const test::ProcessResult py = test::runPython(QStringLiteral("project_writer.py"), QStringList{QStringLiteral("new"), path} + types);
    QCOMPARE(py.exitCode, 0);
    QCOMPARE(test::readAll(path), py.out);
}

void TstCli::projectNewKeepsExistingFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.prj"));
    QVERIFY(test::writeAll(path, "precious"));
    const QStringList args{QStringLiteral("project"), QStringLiteral("new"), path};
    test::ProcessResult r = test::run(test::cliPath(), args);
    // An existing file is refused with exit 1 and a hint about --force, and its contents stay
    // exactly as they were.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("--force"));
    QCOMPARE(test::readAll(path), QByteArray("precious"));
    r = test::run(test::cliPath(), args + QStringList{QStringLiteral("--force")});
    QCOMPARE(r.exitCode, 0);
    // With --force the file is replaced by a fresh project, which starts with "{" and a CRLF line
    // ending.
    QVERIFY(test::readAll(path).startsWith("{\r\n"));
}

void TstCli::projectShowReadsForeignFile()
{
    // This file is written the way other tools write it: numbers rather than strings, and a line
    // and parameters that differ from the defaults. show must accept it all as it is.
    const QByteArray fields = R"({
      "ProjectName": "Щит.prj", "TypeProject": 0, "TypeConnect": 0, "Protoсol_Current": 0,
      "Ardax_Address_Current": 0, "MB_Address_Current": 0, "BaudRateCurrent": "19200",
      "ProtocolAndFormatCurrent": "MODBUS RTU 8E1",
      "Single": [{"Protocol": 0, "NamePrib": "Насосная/2", "NamePribDef": "Имя прибора ", "TypePrib": 62,
                  "RegimConfig": -1, "RegimEvent": 0, "RegimVisual": -1, "TypePribStr": "Dorvik_v1.00",
                  "AddressArdax": 0, "MBAddress": 33, "MBParams": 130, "BaudRate": "115200",
                  "ProtocolAndFormat": "MODBUS ASCII 7E1", "NameConfig": "C:\\Щит\\Конф.bin",
                  "NameEvent": "Нет файла", "NameVisual": "Нет файла"}],
      "LimitPribMaster": 0, "LimitPribSlave": 0, "LimitPribSingle": 3})";
    const test::ProcessResult py = test::runPython(QStringLiteral("project_writer.py"),
                                                   {QStringLiteral("doc"), QStringLiteral("cp1251")}, fields);
    QCOMPARE(py.exitCode, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Щит.prj"));
    QVERIFY(test::writeAll(path, py.out));

    const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("project"), QStringLiteral("show"), path});
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    // The padding after each label is part of what is expected, so a change in the column width
    // fails these checks.
    for (const QString &expected : {QStringLiteral("Project: ") + path, QStringLiteral("Line: MODBUS RTU 8E1 19200"),
                                    QStringLiteral("Single 0: Насосная/2"), QStringLiteral("Dorvik_v1.00 (code 62)"),
                                    QStringLiteral("Modbus address:     33"), QStringLiteral("Baud rate:          115200"),
                                    QStringLiteral("Format:             MODBUS ASCII 7E1"),
                                    QStringLiteral("Configuration file: C:\\Щит\\Конф.bin")})
        QVERIFY2(out.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + out));
}

void TstCli::projectShowRefusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the path names no file
    QTest::addColumn<QString>("message");  // empty: the reader says nothing itself
    QTest::newRow("no file") << QByteArray() << projecttexts::kReadError;
    QTest::newRow("not JSON") << QByteArray("{\"TypeFile\": ") << projecttexts::kBadJson;
    QTest::newRow("not a project") << QByteArray(R"({"TypeFile": "Configuration", "Version": "1.00"})") << projecttexts::kNotProject;
    QTest::newRow("version") << QByteArray(R"({"TypeFile": "Project", "Version": "1.01"})") << projecttexts::kBadVersion;
    QTest::newRow("bad project key")
        << QByteArray(R"({"TypeFile": "Project", "Version": "1.00", "DataProject": {"ProjectName": "x"}})") << QString();
}

// Each row expects exit 1, nothing on stdout and exactly this stderr. For "not JSON" that is
// kBadJson and then kOpenFailed, each on its own line.
void TstCli::projectShowRefusesBadFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.prj"));
    // With empty bytes nothing is written, so the path names no file.
    if (!bytes.isEmpty())
        QVERIFY(test::writeAll(path, bytes));
    const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("project"), QStringLiteral("show"), path});
    QCOMPARE(r.exitCode, 1);
    QStringList expected;
    if (!message.isEmpty())
        expected << message;
    expected << projecttexts::kOpenFailed;
    QCOMPARE(QString::fromUtf8(r.err), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QVERIFY(r.out.isEmpty());
}

void TstCli::projectEditedFromAScript()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Объект"));
    const QString path = folder + QStringLiteral("/Объект.prj");
    // Prints stderr when a step fails so the log shows why. The test still goes on to its
    // comparisons.
    auto cli = [&](const QStringList &args) {
        const test::ProcessResult r = test::run(test::cliPath(), QStringList{QStringLiteral("project")} + args);
        if (r.exitCode != 0)
            qWarning("%s", r.err.constData());
        return r;
    };
    QCOMPARE(cli({"new", path, "--device", "Zelvar"}).exitCode, 0);
    // A name given is the device's; the work files are named after it; the
    // line given is its line and, on Modbus, its parameter byte's.
    test::ProcessResult r = cli({"add", path, "--device", "Dorvik", "--name", "Щит", "--mb-address", "33", "--baud", "19200", "--format",
                                 "MODBUS RTU 8E1", "--float", "mant_ord"});
    QCOMPARE(r.exitCode, 0);
    // add prints the name the new device got.
    QCOMPARE(r.out, QByteArray("Щит\n"));
    // Without a name it is named as the project tree names a new device.
    r = cli({"add", path, "--device", "Ferrel"});
    QCOMPARE(r.exitCode, 0);
    // The generated name counts from the existing devices: one Zelvar and one named device give
    // "Имя прибора 1".
    QCOMPARE(r.out, QStringLiteral("Имя прибора 1\n").toUtf8());
    r = cli({"set", path, "--device", "Имя прибора 0", "NamePrib=Котельная", "AddressArdax=5"});
    QCOMPARE(r.exitCode, 0);
    // set prints one line per key: the key, its old value and its new value, separated by tabs.
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("NamePrib\tИмя прибора 0\tКотельная\nAddressArdax\t127\t5\n"));

    // The expected file is built independently in the order the devices were added: Zelvar,
    // Dorvik, Ferrel.
    QJsonObject zelvar = deviceFields(QStringLiteral("Zelvar"), QStringLiteral("Имя прибора 0"), folder);
    zelvar[QStringLiteral("NamePrib")] = QStringLiteral("Котельная"); // renamed: its work files keep their names
    zelvar[QStringLiteral("AddressArdax")] = QStringLiteral("5");
    QJsonObject dorvik = deviceFields(QStringLiteral("Dorvik"), QStringLiteral("Щит"), folder);
    dorvik[QStringLiteral("MBAddress")] = QStringLiteral("33");
    dorvik[QStringLiteral("BaudRate")] = QStringLiteral("19200");
    dorvik[QStringLiteral("ProtocolAndFormat")] = QStringLiteral("MODBUS RTU 8E1");
    dorvik[QStringLiteral("MBParams")] = QStringLiteral("34"); // 19200 (2), parity even (2 << 4), floats mant_ord
    const QJsonObject ferrel = deviceFields(QStringLiteral("Ferrel"), QStringLiteral("Имя прибора 1"), folder);
    // Comparing whole files checks every field of every device, including the ones the commands
    // did not touch.
    QCOMPARE(test::readAll(path), projectBytes(path, {zelvar, dorvik, ferrel}));

    r = cli({"show", path, "--json"});
    QCOMPARE(r.exitCode, 0);
    // --json gives the devices under "devices", in file order, with their own key names such as
    // "ardaxAddress" and "mbAddress".
    const QJsonArray shown = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("devices")).toArray();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Котельная"));
    QCOMPARE(shown[0].toObject().value(QStringLiteral("ardaxAddress")).toInt(), 5);
    QCOMPARE(shown[1].toObject().value(QStringLiteral("mbAddress")).toInt(), 33);
    QCOMPARE(shown[2].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("Ferrelv1.00"));

    // The parameter byte says the line of a device on Modbus.
    r = cli({"add", path, "--device", "Ferrel", "--name", "ИБП", "--mb-params", "35", "--json"}); // 38400, parity even, mant_ord
    QCOMPARE(r.exitCode, 0);
    const QJsonObject added = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("device")).toObject();
    QCOMPARE(added.value(QStringLiteral("baud")).toInt(), 38400);
    QCOMPARE(added.value(QStringLiteral("format")).toString(), QStringLiteral("MODBUS RTU 8E1"));
    // The index counts from zero, so after three devices the new one is index 3.
    QCOMPARE(added.value(QStringLiteral("index")).toInt(), 3);

    // Removed: the devices after it move up, their records unchanged.
    QCOMPARE(cli({"remove", path, "--device", "ИБП"}).exitCode, 0);
    r = cli({"remove", path, "--device", "Щит"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("Щит\n"));
    // Only the two removed records are gone. The Zelvar and Ferrel records match the earlier
    // expectation byte for byte.
    QCOMPARE(test::readAll(path), projectBytes(path, {zelvar, ferrel}));
}

void TstCli::projectEditRefusals_data()
{
    QTest::addColumn<QStringList>("args"); // $P: the project, $X: a file that is none
    QTest::addColumn<QString>("message");
    // Every row acts on a project holding a Zelvar "Котельная" and a Dorvik "Щит". The message
    // only has to appear somewhere in stderr.
    QTest::newRow("a name the project holds") << QStringList{"add", "$P", "--device", "Dorvik", "--name", "Щит"}
                                              << "the project already has a device named \"Щит\"";
    // Ardax addresses 0 and 128 fall just outside 1..127 and are both refused.
    QTest::newRow("a Zelvar at Ardax 0") << QStringList{"add", "$P", "--device", "Zelvar", "--address", "0"} << "1..127";
    QTest::newRow("a Zelvar at Ardax 128") << QStringList{"add", "$P", "--device", "Zelvar", "--address", "128"} << "1..127";
    QTest::newRow("a Dorvik at Ardax 5") << QStringList{"add", "$P", "--device", "Dorvik", "--address", "5"} << "has no Ardax address";
    QTest::newRow("Modbus 248") << QStringList{"add", "$P", "--device", "Ferrel", "--mb-address", "248"} << "1..247";
    QTest::newRow("a rate the type does not take") << QStringList{"add", "$P", "--device", "Ferrel", "--baud", "4800"} << "9600, 19200";
    // A parameter byte of 128 encodes a rate of 4800, and a Ferrel does not take that rate.
    QTest::newRow("a byte of such a rate") << QStringList{"add", "$P", "--device", "Ferrel", "--mb-params", "128"} << "the rate 4800";
    QTest::newRow("a format the type does not speak") << QStringList{"add", "$P", "--device", "Dorvik", "--format", "ARDAX 8N1"}
                                                      << "a Dorvik speaks";
    QTest::newRow("Ardax but at 19200") << QStringList{"add", "$P", "--device", "Zelvar", "--baud", "19200"} << "at 9600 baud only";
    // --mb-params and --baud both set the line, so giving both is refused.
    QTest::newRow("the byte and the line") << QStringList{"add", "$P", "--device", "Dorvik", "--mb-params", "129", "--baud", "9600"}
                                           << "not both";
    QTest::newRow("a key the file has not") << QStringList{"set", "$P", "--device", "Щит", "Foo=1"} << "not a key a script sets";
    QTest::newRow("renamed to a name held") << QStringList{"set", "$P", "--device", "Котельная", "NamePrib=Щит"}
                                            << "already has a device named";
    QTest::newRow("an address that is no number") << QStringList{"set", "$P", "--device", "Котельная", "AddressArdax=x"} << "1..127";
    // MBAddress=20 would be accepted on its own, yet the file must come out unchanged. A set
    // applies all of its keys or none of them.
    QTest::newRow("set, then one refused") << QStringList{"set", "$P", "--device", "Щит", "MBAddress=20", "BaudRate=1"} << "BaudRate";
    QTest::newRow("no such device") << QStringList{"set", "$P", "--device", "Насосная", "MBAddress=20"} << "has no device \"Насосная\"";
    QTest::newRow("remove no such device") << QStringList{"remove", "$P", "--device", "Насосная"} << "has no device";
    QTest::newRow("no project") << QStringList{"add", "$X", "--device", "Dorvik"} << projecttexts::kNotProject;
}

void TstCli::projectEditRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Объект.prj"));
    const QByteArray bytes = projectBytes(path, {deviceFields(QStringLiteral("Zelvar"), QStringLiteral("Котельная"), dir.path()),
                                                 deviceFields(QStringLiteral("Dorvik"), QStringLiteral("Щит"), dir.path())});
    QVERIFY(test::writeAll(path, bytes));
    const QString other = dir.filePath(QStringLiteral("Конф.vsl"));
    // A real JSON file of another TypeFile, so the refusal comes from its type and not from a
    // parse error.
    QVERIFY(test::writeAll(other, R"({"TypeFile": "Visual", "Version": "1.00"})"));
    // Replaces the placeholders with real paths, which only exist once the temporary folder has
    // been made.
    args.replaceInStrings(QStringLiteral("$P"), path).replaceInStrings(QStringLiteral("$X"), other);
    const test::ProcessResult r = test::run(test::cliPath(), QStringList{QStringLiteral("project")} + args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
    // Every refusal must leave the project byte-for-byte as it was written.
    QCOMPARE(test::readAll(path), bytes);
}

void TstCli::projectEditThatCannotBeSaved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Объект.prj"));
    QCOMPARE(test::run(test::cliPath(), {QStringLiteral("project"), QStringLiteral("new"), path, QStringLiteral("--device"),
                                         QStringLiteral("Zelvar")})
                 .exitCode,
             0);
    const QByteArray before = test::readAll(path);
    // The starting project is already larger than the size limit set below, so any rewrite of the
    // grown file must hit that limit.
    QVERIFY(before.size() > 1024);
    // Files of at most 1024 bytes, as on a disk that is full: the grown project cannot be written.
    const test::ProcessResult r = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\""),
                                                                  test::cliPath(), QStringLiteral("project"), QStringLiteral("add"), path,
                                                                  QStringLiteral("--device"), QStringLiteral("Dorvik")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(projecttexts::kWriteError), r.err.constData());
    // The error names the file, followed by ": " and the reason.
    QVERIFY2(QString::fromUtf8(r.err).contains(path + QStringLiteral(": ")), r.err.constData());
    QVERIFY(r.out.isEmpty());
    QCOMPARE(test::readAll(path), before);
    // After the failed write the folder holds only the original project, with no partial or
    // temporary file left next to it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Объект.prj")});
}

void TstCli::variablesPrintsRegisterMaps()
{
    // rows is the number of variables expected for the type, and line is one row that must appear
    // exactly.
    const struct
    {
        const char *type;
        int rows;
        const char16_t *line; // one row as tab-separated fields
    } cases[] = {
        {"Zelvar", 236, u"СПВ_Привод_жалюзи_откр_закр\tDOut0.0\tDOut\tRW\t-\tbool\t-\t0\t1/5\t-\t-\t-"},
        {"dorvik", 193, u"DOut1_X\tVW0.394\tVW\tRW\t1\tunsigned\t-\t4113\t3/6\tЛогика управления\twrite: Write_X_DOut\t-"},
        {"Ferrel", 134, u"Скорость\tVW0.18\tVW\tRW\t9600\tunsigned\tBaudRate\t46143\t3/6\tСетевые параметры\t-\t-"},
    };
    for (const auto &c : cases) {
        const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("variables"), QString::fromLatin1(c.type), QStringLiteral("--tsv")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One extra line for the header row, which begins with Name and Identifier.
        QCOMPARE(lines.size(), c.rows + 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("Name\tIdentifier\t")));
        QVERIFY2(lines.contains(QString::fromUtf16(c.line)), c.type);
    }
    // Without --tsv the output is the aligned table, which must still list this Ferrel
    // event-buffer variable.
    const test::ProcessResult aligned = test::run(test::cliPath(), {QStringLiteral("variables"), QStringLiteral("Ferrel")});
    QCOMPARE(aligned.exitCode, 0);
    QVERIFY(aligned.out.contains(QStringLiteral("БуферСоб_94").toUtf8()));
}

// Usage errors exit 2 and --help exits 0. The failure message shows the arguments and the code
// actually returned.
void TstCli::usageErrors()
{
    const struct
    {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"--help"}, 0},
        {{"nonsense"}, 2},
        {{"project"}, 2},
        {{"project", "new"}, 2},
        {{"project", "new", "/tmp/x.prj", "--device", "Boiler"}, 2},
        {{"project", "show"}, 2},
        {{"variables"}, 2},
        {{"variables", "Boiler"}, 2},
        {{"variables", "Zelvar", "--csv"}, 2},
    };
    for (const auto &c : cases) {
        const test::ProcessResult r = test::run(test::cliPath(), c.args);
        QVERIFY2(r.exitCode == c.code, qPrintable(c.args.join(' ') + QStringLiteral(" -> ") + QString::number(r.exitCode)));
    }
    const test::ProcessResult help = test::run(test::cliPath(), {QStringLiteral("--help")});
    // Help goes to stdout and describes the project commands.
    QVERIFY(help.out.contains("project new FILE"));
}

// Gives a main that runs the tests without a GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
