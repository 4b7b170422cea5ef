#include "TestSupport.h"
#include "project/Project.h"
#include "text/Cp1251.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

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
    void variablesPrintsRegisterMaps();
    void usageErrors();
};

void TstCli::projectNewMatchesIndependentWriter_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::newRow("no device") << QStringList{};
    QTest::newRow("one of each") << QStringList{"Zelvar", "Dorvik", "Ferrel"};
    QTest::newRow("two Dorviks") << QStringList{"Dorvik", "Dorvik"};
}

void TstCli::projectNewMatchesIndependentWriter()
{
    QFETCH(QStringList, types);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Объект 1/Объект 1.prj"));
    QStringList args{QStringLiteral("project"), QStringLiteral("new"), path};
    for (const QString &t : types)
        args << QStringLiteral("--device") << t;
    const test::ProcessResult r = test::run(test::cliPath(), args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out).trimmed(), path);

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
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("--force"));
    QCOMPARE(test::readAll(path), QByteArray("precious"));
    r = test::run(test::cliPath(), args + QStringList{QStringLiteral("--force")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(test::readAll(path).startsWith("{\r\n"));
}

void TstCli::projectShowReadsForeignFile()
{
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

void TstCli::projectShowRefusesBadFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.prj"));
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

void TstCli::variablesPrintsRegisterMaps()
{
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
        QCOMPARE(lines.size(), c.rows + 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("Name\tIdentifier\t")));
        QVERIFY2(lines.contains(QString::fromUtf16(c.line)), c.type);
    }
    const test::ProcessResult aligned = test::run(test::cliPath(), {QStringLiteral("variables"), QStringLiteral("Ferrel")});
    QCOMPARE(aligned.exitCode, 0);
    QVERIFY(aligned.out.contains(QStringLiteral("БуферСоб_94").toUtf8()));
}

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
    QVERIFY(help.out.contains("project new FILE"));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
