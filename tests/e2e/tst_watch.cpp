// kelvo-cli watch, set, table show and the configuration-table transfer, end
// to end: against the simulator on a pseudo-terminal and against a Modbus
// slave we did not write.
#include "TestSupport.h"
#include "SimProcess.h"
#include "config/ConfigImageFile.h"
#include "config/VarConf.h"
#include "text/Cp1251.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace kelvo;

namespace {

using test::SimProcess;

// Runs the command-line program at test::cliPath() with the given arguments and returns what
// test::run gathered. Every test below reads the exit code, stdout (out) and stderr (err) from
// that result, and none of them passes any input to the program.
test::ProcessResult cli(const QStringList &args)
{
    return test::run(test::cliPath(), args);
}

// Every pass printed, each as NAME -> TEXT.
QList<QMap<QString, QString>> passes(const QByteArray &out)
{
    // The list starts with one empty map so the first row has somewhere to go. A blank line opens
    // a new map only when the current one already holds rows, so a run of blank lines never makes
    // empty passes. Lines without a tab are skipped. section(…, 1) keeps everything after the
    // first tab, so a value may itself hold tabs. Example: "A\t1\nB\t2\n\nA\t3\n\n" gives {A:1,
    // B:2} and {A:3}, plus a trailing empty map that the check below drops.
    QList<QMap<QString, QString>> all{{}};
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.isEmpty() && !all.last().isEmpty())
            all.append(QMap<QString, QString>());
        else if (line.contains(QLatin1Char('\t')))
            all.last().insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    }
    // The output ends with a blank line, which has already opened an empty map with no rows after
    // it, so that map is not a pass.
    if (all.last().isEmpty())
        all.removeLast();
    return all;
}

// NAME -> TEXT of the first pass printed.
QMap<QString, QString> firstPass(const QByteArray &out)
{
    // Leading blank lines are passed over, because the loop only breaks on a blank line once
    // something has been collected. QMap keeps its keys sorted, so keys() comes back in sorted
    // order, not in the order the rows were printed.
    QMap<QString, QString> values;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.isEmpty() && !values.isEmpty())
            break;
        if (line.contains(QLatin1Char('\t')))
            values.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    }
    return values;
}

bool isNumber(const QString &text)
{
    return QRegularExpression(QStringLiteral("^-?\\d+(,\\d+)?$")).match(text).hasMatch();
}

} // namespace

// Each slot is one QtTest case. A slot ending in _data fills the rows for the slot of the same
// name without the suffix, and that slot runs once per row.
class TstWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchTheController();
    void setOnTheController_data();
    void setOnTheController();
    void watchAndSetModbusDevices();
    void anIndependentDorvik();
    void refusedVariables_data();
    void refusedVariables();
    void readOnlyIsFinishedUnwritten();
    void staleValuesWhenTheDeviceFallsSilent();
    void dorvikConfigurationTableReadAndWrittenBack();
    void tableShowOfAVisualisationFile();
    void tablesWithErrorsAreNotPolled_data();
    void tablesWithErrorsAreNotPolled();
    void floatWordOrderOfTheDevice();
    void mergedReadsShowTheSame_data();
    void mergedReadsShowTheSame();
    void mergedReadsOnARefusingSlave();
    void aConfigurationFileLeavesTheAddressGiven();
};

void TstWatch::watchTheController()
{
    // Each test starts its own simulator, so the values one test writes cannot reach another test.
    SimProcess sim;
    QVERIFY(!sim.pty.isEmpty());
    // A memory variable, an I/O point placed by the controller's own
    // assignment tables, and a slave's variable through the transit.
    const auto r = cli({"watch", "--port", sim.pty, "--device", "Zelvar", "Уставка_Тканальная", "СПВ_Тканала",
                        "Уставка_Тканальная:VD2.0", "Своя:VW0.2000/unsigned", "--count", "2", "--interval", "300"});
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    // With --count 2 the program prints two passes. This count also rules out any other blank line
    // in stdout.
    QCOMPARE(out.count(QStringLiteral("\n\n")), 2); // two passes, each ended by an empty line
    const auto v = firstPass(r.out);
    // The rows are named as asked; the two of one name by their identifiers.
    QCOMPARE(v.keys(), (QStringList{"СПВ_Тканала", "Своя", "Уставка_Тканальная:VD0.346", "Уставка_Тканальная:VD2.346"}));
    QVERIFY2(isNumber(v.value("Уставка_Тканальная:VD0.346")), qPrintable(out));
    QVERIFY2(isNumber(v.value("Уставка_Тканальная:VD2.346")), qPrintable(out));
    QVERIFY2(isNumber(v.value("СПВ_Тканала")), qPrintable(out));
    // The own variable at VW0.2000 is read as unsigned, and the simulator holds 0 there.
    QCOMPARE(v.value("Своя"), QStringLiteral("0"));
}

void TstWatch::setOnTheController_data()
{
    QTest::addColumn<QString>("var");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // "shown" is the full line the program prints for the variable: the name, a tab, then the
    // value in the program's own format, with a decimal comma.
    QTest::newRow("memory") << "Уставка_Тканальная" << "23,5" << "Уставка_Тканальная\t23,5";
    QTest::newRow("an output") << "СПВ_Насос_Калориф_ОСНОВНОЙ" << "1" << "СПВ_Насос_Калориф_ОСНОВНОЙ\t1";
    // A variable reached through the transit is printed under its bare name, without the ":VD2.0"
    // given on the command line.
    QTest::newRow("through the transit") << "Уставка_Тканальная:VD2.0" << "18" << "Уставка_Тканальная\t18";
}

void TstWatch::setOnTheController()
{
    QFETCH(QString, var);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    SimProcess sim;
    const auto r = cli({"set", "--port", sim.pty, "--device", "Zelvar", var, value});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The newline appended to "shown" makes the check match the whole value, so a printed "23,55"
    // would not pass for "23,5".
    QVERIFY2(QString::fromUtf8(r.out).contains(shown + QLatin1Char('\n')), r.out.constData());
    // A second program sees it too.
    const auto w = cli({"watch", "--port", sim.pty, "--device", "Zelvar", var});
    QVERIFY(QString::fromUtf8(w.out).contains(shown + QLatin1Char('\n')));
}

void TstWatch::watchAndSetModbusDevices()
{
    SimProcess sim;
    auto r = cli({"watch", "--port", sim.pty, "--device", "Dorvik", "Год", "BaudRate", "AIn1_Float_U", "DOut1", "DOut1_Active"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    auto v = firstPass(r.out);
    QCOMPARE(v.value("Год"), QStringLiteral("2017"));
    QCOMPARE(v.value("BaudRate"), QStringLiteral("9600"));
    // A float value must print with a decimal comma. An integer-looking text would fail this
    // check.
    QVERIFY(isNumber(v.value("AIn1_Float_U")) && v.value("AIn1_Float_U").contains(QLatin1Char(',')));
    QCOMPARE(v.value("DOut1"), QStringLiteral("0"));
    r = cli({"set", "--port", sim.pty, "--device", "Dorvik", "DOut1", "1"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.contains("DOut1\t1\n"));

    r = cli({"watch", "--port", sim.pty, "--device", "Ferrel", "Напряжение_АБ", "Формат", "БуферСоб_0", "Реле_Время"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    v = firstPass(r.out);
    QCOMPARE(v.value("Напряжение_АБ"), QStringLiteral("13,199219"));
    QCOMPARE(v.value("Формат"), QStringLiteral("MODBUS RTU 8N1"));
    QVERIFY(v.value("БуферСоб_0").startsWith(QStringLiteral("1 Восстановление сети 220В <")));
    r = cli({"set", "--port", sim.pty, "--device", "Ferrel", "Реле_Время", "2,5"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Either printed form is accepted, the value cut to 2 or kept as 2,5, so the check does not
    // depend on the variable's format.
    QVERIFY(r.out.contains("Реле_Время\t2\n") || QString::fromUtf8(r.out).contains(QStringLiteral("Реле_Время\t2,5\n")));
}

void TstWatch::anIndependentDorvik()
{
    // Two pseudo-terminals joined to each other. The Python peer serves on end a, and the program
    // under test opens end b.
    test::SocatPair pair;
    QVERIFY(pair.ok);
    const QString &a = pair.a, &b = pair.b;
    QProcess peer;
    peer.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/dorvik_peer.py"), a, QStringLiteral("16")});
    // Waits for the peer's first output before starting the program, so the peer is already
    // reading its end when the first request arrives.
    QVERIFY(peer.waitForReadyRead(10000));
    auto r = cli({"watch", "--port", b, "--device", "Dorvik", "Год", "BaudRate", "AIn1_Float_U", "AIn1_Signed_Value", "DOut1"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const auto v = firstPass(r.out);
    // The year differs from the simulator's 2017, which shows these values come from the peer
    // script and not the simulator.
    QCOMPARE(v.value("Год"), QStringLiteral("2024"));
    QCOMPARE(v.value("BaudRate"), QStringLiteral("9600"));
    QCOMPARE(v.value("AIn1_Float_U"), QStringLiteral("2,5"));
    QCOMPARE(v.value("AIn1_Signed_Value"), QStringLiteral("1,234"));
    QCOMPARE(v.value("DOut1"), QStringLiteral("1"));
    r = cli({"set", "--port", b, "--device", "Dorvik", "Год", "2030"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.contains("Год\t2030\n"));
    // The peer runs forever, so it is stopped here. waitForFinished reaps it before the next test
    // builds its own pair.
    peer.kill();
    peer.waitForFinished();
}

void TstWatch::refusedVariables_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("var");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a format not its own") << "Zelvar" << "Уставка_Тканальная/unsigned" << "the format of Уставка_Тканальная_Адр0 is float";
    QTest::newRow("no format where none") << "Zelvar" << "Своя:VW0.10" << "give a format";
    QTest::newRow("not a built-in name") << "Dorvik" << "Нет_такой" << "give NAME:IDENT";
    QTest::newRow("a dot in the name") << "Zelvar" << "Моя.переменная:VW0.1/unsigned" << "Недопустимые символы в имени";
    QTest::newRow("a bad identifier") << "Zelvar" << "Моя:VW0.65535/unsigned" << "Неверный идентификатор";
}

void TstWatch::refusedVariables()
{
    QFETCH(QString, device);
    QFETCH(QString, var);
    QFETCH(QString, reason);
    // Checked before the port is opened: there is none.
    const auto r = cli({"watch", "--port", "/nonexistent/tty", "--device", device, var});
    // Exit code 2 marks a request refused from the command line. The device-side failures in
    // readOnlyIsFinishedUnwritten end with 1 instead.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
}

void TstWatch::readOnlyIsFinishedUnwritten()
{
    SimProcess sim;
    auto r = cli({"set", "--port", sim.pty, "--device", "Dorvik", "Версия_ПО", "3"});
    // Writing a read-only variable, or a value its format cannot hold, fails with 1 and the reason
    // on stderr.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("read-only")));
    r = cli({"set", "--port", sim.pty, "--device", "Dorvik", "Год", "двадцать"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("not a value of its format")));
    r = cli({"watch", "--port", sim.pty, "--device", "Dorvik", "--address", "99", "Год"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.contains("Год\t???\n"));
}

void TstWatch::staleValuesWhenTheDeviceFallsSilent()
{
    SimProcess sim;
    QProcess watch;
    // Three passes, 3000 ms apart. This leaves time to freeze the simulator after the first pass
    // and before the second starts.
    watch.start(test::cliPath(), {"watch", "--port", sim.pty, "--device", "Dorvik", "Год", "--count", "3", "--interval", "3000"});
    QVERIFY(watch.waitForReadyRead(10000));
    QByteArray out = watch.readAll();
    // Reads until the first pass is complete, ended by a blank line, or until five seconds pass
    // with no new output.
    while (!out.contains("\n\n") && watch.waitForReadyRead(5000))
        out += watch.readAll();
    QVERIFY2(out.contains("Год\t2017\n\n"), out.constData());
    // The line falls silent. The simulator is stopped, not ended: it keeps
    // its terminal, so that the watch, which opens the port again by its
    // path, cannot reach another test's simulator given the same number.
    QCOMPARE(::kill(pid_t(sim.p.processId()), SIGSTOP), 0);
    QVERIFY(watch.waitForFinished(20000));
    // SIGKILL ends a stopped process too, so the simulator needs no SIGCONT first.
    sim.p.kill();
    out += watch.readAll();
    // Splitting on the blank line that ends each pass, with empty parts skipped, leaves exactly
    // one text per pass. The trailing "\n\n" is removed, so each pass ends directly with its last
    // value.
    const QStringList passes = QString::fromUtf8(out).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(passes.size(), 3);
    QVERIFY2(passes[1].endsWith(QStringLiteral("Год\t???")), out.constData());
    QVERIFY2(passes[2].endsWith(QStringLiteral("Год\t???")), out.constData());
    QCOMPARE(watch.exitCode(), 0); // one pass reached the device
}

void TstWatch::dorvikConfigurationTableReadAndWrittenBack()
{
    SimProcess sim;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Конф_Дорвик.bin"));
    auto r = cli({"read-config", "--port", sim.pty, "--device", "Dorvik", "--out", file});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The success message is looked for on both streams, since either may carry it.
    QVERIFY(QString::fromUtf8(r.err + r.out).contains(QStringLiteral("Конфигурация прочитана!")));
    QString text = QString::fromUtf8(cli({"table", "show", file}).out);
    QVERIFY(text.contains(QStringLiteral("\tГод\t2017\t")));
    QVERIFY(text.contains(QStringLiteral("\tBaudRate\t9600\t")));
    // A new year in the file, written to the module, read back.
    QByteArray bytes = test::readAll(file);
    // The year is stored in the file as the quoted text "2017". Six bytes is that text with its
    // quotes. at > 0 needs the text to be found and not at the very start of the file.
    const qsizetype at = bytes.indexOf("\"2017\"");
    QVERIFY(at > 0);
    bytes.replace(at, 6, "\"2031\"");
    QVERIFY(test::writeAll(file, bytes));
    // The edited file is written to the module, then a fresh watch reads the year from the device.
    r = cli({"write-config", "--port", sim.pty, "--device", "Dorvik", "--in", file});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const auto w = cli({"watch", "--port", sim.pty, "--device", "Dorvik", "Год"});
    QVERIFY(w.out.contains("Год\t2031\n"));
}

void TstWatch::tableShowOfAVisualisationFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Виз.vsl"));
    const QByteArray doc = R"({"TypeFile": "Visualisation", "Version": "1.00", "SpaceVarName": "Dorvik_v1.00",
        "TableVarAP": "0", "TableVar": [{"Переменные0": [{"Row0": ["Год", "VW0.6", ""]}]}],
        "TableVisAP": "0", "TableVis": [{"Визуализация0": [{"Row0": ["Год:VW0.6", "unsigned", "", "", ""]}]}],
        "TableTrackAP": "0", "TableTrack": [{"График0": [{"Row0": ["255", "Год:VW0.6", ""]}]}],
        "ImageAndParams": [{"Image0": [{"PosSlice": "01.02.2025 10:00:00"}]}]})";
    // The visualisation file is stored in cp1251, so the UTF-8 literal is re-encoded before it is
    // written.
    QVERIFY(test::writeAll(file, cp1251::encode(QString::fromUtf8(doc))));
    const auto r = cli({"table", "show", file});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString out = QString::fromUtf8(r.out);
    QVERIFY(out.contains(QStringLiteral("== TableVar, page 1 of 1: Переменные0 (active)")));
    // Row0 is printed as row 1, followed by its five cells. The three empty cells leave three
    // trailing tabs.
    QVERIFY(out.contains(QStringLiteral("1\tГод:VW0.6\tunsigned\t\t\t")));
    QVERIFY(out.contains(QStringLiteral("== TableTrack, page 1 of 1: График0")));
    // The watch table of the file, polled.
    SimProcess sim;
    // --table polls the variables the file's watch table lists, in place of names given on the
    // command line.
    const auto w = cli({"watch", "--port", sim.pty, "--device", "Dorvik", "--table", file});
    QVERIFY2(w.exitCode == 0, w.err.constData());
    QVERIFY(w.out.contains("Год\t2017\n"));
    // A missing file makes table show end with 1.
    QCOMPARE(cli({"table", "show", dir.filePath(QStringLiteral("нет.vsl"))}).exitCode, 1);
}

void TstWatch::tablesWithErrorsAreNotPolled_data()
{
    QTest::addColumn<QString>("varRow");
    QTest::addColumn<QString>("visRow");
    QTest::addColumn<QString>("trackRow");
    // Only the start of the location is compared. The row number that follows it in the message is
    // not checked.
    QTest::addColumn<QString>("where"); // the table the reason is given for
    // Each row breaks exactly one table and leaves the other two valid, so the reason must name
    // the table that is wrong.
    QTest::newRow("a bad identifier") << R"(["Год", "VW0.65535", ""])" << R"(["Год:VW0.65535", "unsigned", "", "", ""])"
                                      << R"(["255", "", ""])" << "TableVar, page 1, row ";
    QTest::newRow("a watch row of no variable") << R"(["Год", "VW0.6", ""])" << R"(["Нет:VW0.7", "unsigned", "", "", ""])"
                                                << R"(["255", "", ""])" << "TableVis, page 1, row ";
    QTest::newRow("a track of no variable") << R"(["Год", "VW0.6", ""])" << R"(["Год:VW0.6", "unsigned", "", "", ""])"
                                            << R"(["255", "Нет:VW0.7", ""])" << "TableTrack, page 1, row ";
}

void TstWatch::tablesWithErrorsAreNotPolled()
{
    QFETCH(QString, varRow);
    QFETCH(QString, visRow);
    QFETCH(QString, trackRow);
    QFETCH(QString, where);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Виз.vsl"));
    const QString doc = QStringLiteral(R"({"TypeFile": "Visualisation", "Version": "1.00", "SpaceVarName": "Dorvik_v1.00",
        "TableVarAP": "0", "TableVar": [{"Переменные0": [{"Row0": %1}]}],
        "TableVisAP": "0", "TableVis": [{"Визуализация0": [{"Row0": %2}]}],
        "TableTrackAP": "0", "TableTrack": [{"График0": [{"Row0": %3}]}]})")
                            .arg(varRow, visRow, trackRow);
    QVERIFY(test::writeAll(file, cp1251::encode(doc)));
    SimProcess sim;
    const auto r = cli({"watch", "--port", sim.pty, "--device", "Dorvik", "--table", file});
    QCOMPARE(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    // The message holds a CRLF pair, and it must appear exactly as the program writes it.
    QVERIFY2(err.contains(QStringLiteral("Обнаружены ошибки в таблицах переменных,\r\nвизуализации или треков! Просмотр запрещен.")),
             r.err.constData());
    QVERIFY2(err.contains(where), r.err.constData());
    QVERIFY2(r.out.isEmpty(), r.out.constData()); // no pass, no blank values
}

// A controller on a Modbus line set to "mant_ord": a slave we did not write
// holds its first setpoint, -7.25, least significant byte first.
void TstWatch::floatWordOrderOfTheDevice()
{
    test::SocatPair pair;
    QVERIFY(pair.ok);
    QProcess peer;
    // Kills and reaps the peer on every way out of the test, including a failed QVERIFY, which
    // returns from the function early.
    struct Stop
    {
        QProcess &p;
        ~Stop()
        {
            p.kill();
            p.waitForFinished();
        }
    } stop{peer};
    peer.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), pair.a, "rtu", "17"});
    QVERIFY(peer.waitForReadyRead(10000));
    const QStringList line = {"--port", pair.b, "--device", "Zelvar", "--protocol", "MODBUS RTU 8N1", "--address", "17"};
    const QString var = QStringLiteral("Уставка_Тканальная");
    // Gives the first value of the first pass, or an empty text when nothing was printed.
    const auto shown = [](const test::ProcessResult &r) {
        const auto v = firstPass(r.out);
        return v.isEmpty() ? QString() : v.first();
    };
    // Reads holding registers 41000 and 41001 through the program's own modbus command. It returns
    // one line per register, in decimal.
    const auto registers = [&] {
        const auto r = cli(QStringList{"modbus", "read-holding", "41000", "2", "--port", pair.b, "--address", "17"});
        return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    auto r = cli(QStringList{"watch"} + line + QStringList{"--float", "mant_ord", var});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(shown(r), QStringLiteral("-7,25"));
    QVERIFY2(!r.err.contains("ord_mant"), r.err.constData());
    // Without the option the usual order is taken, and said.
    r = cli(QStringList{"watch"} + line + QStringList{var});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("no --float given: Уставка_Тканальная_Адр0 read in the word order \"ord_mant\"")),
             r.err.constData());
    QVERIFY(shown(r) != QStringLiteral("-7,25"));
    // "mant-ord", with a hyphen, is not an order the program accepts, and it is refused with 2.
    QCOMPARE(cli(QStringList{"watch"} + line + QStringList{"--float", "mant-ord", var}).exitCode, 2);

    // A set without the order is refused before anything is written.
    r = cli(QStringList{"set"} + line + QStringList{var, "21"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("--float"), r.err.constData());
    QVERIFY(r.out.isEmpty());
    // Both registers are unchanged after the refused set, so nothing reached the slave. The same
    // pair appears at 753 after -7,25 is written in the device's order.
    QCOMPARE(registers(), (QStringList{"0", QString::number(0xE8C0)}));

    // In the device's order: the slave holds 21 as pymodbus reads "mant_ord".
    r = cli(QStringList{"set"} + line + QStringList{"--float", "mant_ord", var, "21"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(shown(r), QStringLiteral("21"));
    const QStringList held = registers();
    QCOMPARE(held.size(), 2);
    // The script gets the two register texts. The second space-separated field of its output must
    // give back 21.
    const test::ProcessResult py = test::runPython(QStringLiteral("float_orders.py"), held);
    QCOMPARE(py.exitCode, 0);
    QCOMPARE(QString::fromUtf8(py.out).split(QLatin1Char(' ')).value(1).trimmed().toDouble(), 21.0);

    // From a project whose controller is on that Modbus line in "mant_ord"
    // (bit 7 of its Modbus parameters clear): no option names the order, the
    // line or the address, and the device's own order is used both ways.
    QTemporaryDir dir;
    const QString prj = dir.filePath(QStringLiteral("site.prj"));
    QCOMPARE(cli({"project", "new", prj, "--device", "Zelvar"}).exitCode, 0);
    QString text = cp1251::decode(test::readAll(prj));
    // Each "KEY": "…" pair in the project is replaced in place by regex. The text is decoded from
    // cp1251 and encoded again because the project is stored in that encoding.
    for (const auto &[key, value] : {std::pair{"MBAddress", "17"}, std::pair{"MBParams", "1"}, std::pair{"ProtocolAndFormat", "MODBUS RTU 8N1"}})
        text.replace(QRegularExpression(QStringLiteral("\"%1\": \"[^\"]*\"").arg(QLatin1String(key))),
                     QStringLiteral("\"%1\": \"%2\"").arg(QLatin1String(key), QLatin1String(value)));
    QVERIFY(test::writeAll(prj, cp1251::encode(text)));
    // The device is picked by the name the new project gave it. Port, project and device are the
    // only line options given here.
    const QStringList fromProject{"--port", pair.b, "--project", prj, "--device", "Имя прибора 0"};
    r = cli(QStringList{"set"} + fromProject + QStringList{var, "-7,25"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Writing -7,25 from the project leaves the slave's registers exactly as it started, so the
    // project's word order matches the slave's.
    QCOMPARE(registers(), (QStringList{"0", QString::number(0xE8C0)}));
    r = cli(QStringList{"watch"} + fromProject + QStringList{var});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(shown(r), QStringLiteral("-7,25"));
    QVERIFY2(!r.err.contains("ord_mant"), r.err.constData());
    // An option on the command line still overrides the project.
    r = cli(QStringList{"watch"} + fromProject + QStringList{"--float", "ord_mant", var});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(shown(r) != QStringLiteral("-7,25"));
}

void TstWatch::mergedReadsShowTheSame_data()
{
    // Values the simulated devices do not move between two runs.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("vars");
    QTest::newRow("controller, setpoints and PID") << "Zelvar"
        << QStringList{"Уставка_Тканальная", "Уставка_Тпрогрева_калорифера", "Уставка_Тводы_ГВС", "Уставка_тех_процесса",
                       "Гистерезис_СПВ", "Темп_выкл_насоса_кал", "Время_Тнар_возд_больше", "КП_СОт", "КИ_СОт", "КД_СОт",
                       "Период_ПИД_СОт", "Уставка_Тканальная:VD2.0"};
    QTest::newRow("module") << "Dorvik"
        << QStringList{"Год", "Месяц", "День", "BaudRate", "Format", "Адрес_Прибора", "TimeOut", "DOut1", "DOut2", "DOut3",
                       "AIn1_PointFilter", "AIn1_Value10", "AIn1_DP", "DOut1_Active"};
}

void TstWatch::mergedReadsShowTheSame()
{
    QFETCH(QString, device);
    QFETCH(QStringList, vars);
    SimProcess sim;
    QVERIFY(!sim.pty.isEmpty());
    // --trace writes each request to stderr as a "Запрос:" line. The two runs are compared by
    // counting those lines.
    const QStringList args = QStringList{"watch", "--port", sim.pty, "--device", device, "--trace"} + vars;
    const auto single = cli(args);
    QVERIFY2(single.exitCode == 0, single.err.constData());
    const auto merged = cli(args + QStringList{"--merge"});
    QVERIFY2(merged.exitCode == 0, merged.err.constData());
    const auto a = firstPass(single.out), b = firstPass(merged.out);
    // The merged run must show exactly the values the one-by-one run shows, name for name.
    QCOMPARE(b, a);
    for (const QString &value : a)
        QVERIFY2(value != QLatin1String("???"), single.out.constData());
    // And with fewer requests on the line.
    QVERIFY2(merged.err.count("Запрос:") < single.err.count("Запрос:"), merged.err.constData());
}

void TstWatch::mergedReadsOnARefusingSlave()
{
    // The module's registers served by pymodbus: input 8201, between the
    // float at 8199 and the value at 8202, is not served.
    test::SocatPair pair;
    QVERIFY(pair.ok);
    QProcess peer;
    peer.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/dorvik_peer.py"), pair.a, QStringLiteral("16")});
    QVERIFY(peer.waitForReadyRead(10000));
    const QStringList vars = {"Год", "BaudRate", "AIn1_Float_U", "AIn1_Signed_Value", "DOut1"};
    const auto single = cli(QStringList{"watch", "--port", pair.b, "--device", "Dorvik"} + vars);
    QVERIFY2(single.exitCode == 0, single.err.constData());
    const auto merged = cli(QStringList{"watch", "--port", pair.b, "--device", "Dorvik", "--merge-gap", "2", "--trace", "--count", "3",
                                        "--interval", "0"} + vars);
    // The peer is stopped before the checks, since any failed check returns from the test at once.
    peer.kill();
    peer.waitForFinished();
    QVERIFY2(merged.exitCode == 0, merged.err.constData());
    const auto expected = firstPass(single.out);
    QCOMPARE(expected.value("AIn1_Float_U"), QStringLiteral("2,5"));
    QCOMPARE(expected.value("AIn1_Signed_Value"), QStringLiteral("1,234"));
    QCOMPARE(expected.value("DOut1"), QStringLiteral("1"));
    const auto all = passes(merged.out);
    QCOMPARE(all.size(), 3);
    // Every merged pass, including the first one, whose group was refused, shows the values the
    // one-by-one run read.
    for (const auto &pass : all)
        QCOMPARE(pass, expected);
    // The refused group (input 8199, four registers) was asked once and said once.
    const QString trace = QString::fromUtf8(merged.err);
    // In the traced frame, 10 is the slave address 16, 04 is the read of input registers, 2007 is
    // start 8199, and 0004 is the count, covering 8199 to 8202. It appears once in three passes,
    // so later passes read those values without asking that group again.
    QCOMPARE(trace.count(QStringLiteral("100420070004")), 1);
    QCOMPARE(trace.count(QStringLiteral("Групповое чтение")), 1);
}

// The controller's assignment tables come from --config; where it is polled,
// and in which word order, from the command line, whatever the file holds.
void TstWatch::aConfigurationFileLeavesTheAddressGiven()
{
    test::SocatPair pair;
    QVERIFY(pair.ok);
    QProcess peer;
    peer.start(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), pair.a, "rtu", "17"});
    QVERIFY(peer.waitForReadyRead(10000));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f99.bin"));
    // The file holds an address and a word order that disagree with the command line: 99 against
    // 17, and ord_mant against mant_ord.
    TVarConf other;
    other.MB_Address = 99;
    other.MB_Params = 0x80; // "ord_mant"
    // WriteConfToFile reports with its result whether the file was written.
    QVERIFY(configfile::WriteConfToFile(other, file));
    const auto r = cli({"watch", "--port", pair.b, "--device", "Zelvar", "--protocol", "MODBUS RTU 8N1", "--address", "17",
                        "--float", "mant_ord", "--config", file, "Уставка_Тканальная"});
    peer.kill();
    peer.waitForFinished();
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const auto v = firstPass(r.out);
    QVERIFY2(!v.isEmpty(), r.out.constData());
    // -7,25 is read only when the slave is polled at 17 in mant_ord. This shows both came from the
    // command line and not from the file.
    QCOMPARE(v.first(), QStringLiteral("-7,25"));
}

// Builds a QCoreApplication and runs every slot. The .moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TstWatch)
#include "tst_watch.moc"
