/*
 * Runs kelvo-cli's config commands end to end. The show and set rows compare the CLI against files
 * built by independent Python writers. The device commands talk to an in-process simulated
 * controller on a pseudo-terminal. The writer helpers build every input and expected file,
 * showLines turns show's tab-separated output into a map, and SimulatedLine keeps the event loop
 * serving the simulator while the CLI runs.
 */
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

// A configuration file from the independent writers: the memory map's
// defaults with the given fields set (names as the memory dump has them).
QByteArray writerFile(const QStringList &fields)
{
    // The writer works in two steps. config_record.py turns "KEY=VALUE" fields into a record, and
    // config_file_writer.py turns that record on its stdin into the file bytes.
    const test::ProcessResult record = test::runPython(QStringLiteral("config_record.py"), fields);
    // A failing script only warns; its possibly empty output still goes back. The callers' size or
    // byte comparisons then fail with the warning in the log.
    if (record.exitCode != 0)
        qWarning() << record.err;
    const test::ProcessResult file = test::runPython(QStringLiteral("config_file_writer.py"), {}, record.out);
    if (file.exitCode != 0)
        qWarning() << file.err;
    return file.out;
}

struct ShownLine
{
    QString value, page, label;
};

// The lines of config show, by key (a key shown on two pages: the first).
QMap<QString, ShownLine> showLines(const QString &path, const QStringList &extra = {})
{
    // Pages or other options go after the path, for example "--page sensors".
    const test::ProcessResult r = test::run(test::cliPath(), QStringList{QStringLiteral("config"), QStringLiteral("show"), path} + extra);
    QMap<QString, ShownLine> lines;
    // A failed show yields an empty map, so the caller's contains(key) check reports the missing
    // key.
    if (r.exitCode != 0)
        return lines;
    for (const QString &line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        // Each line is key, value, page and label separated by tabs. A second line for a key
        // already seen is skipped, and any line without four fields is stored under "malformed"
        // for the caller to reject.
        if (parts.size() == 4 && !lines.contains(parts[0]))
            lines[parts[0]] = {parts[1], parts[2], parts[3]};
        else if (parts.size() != 4)
            lines[QStringLiteral("malformed")] = {line, {}, {}};
    }
    return lines;
}

// The simulated controller on a pseudo-terminal this process serves while
// kelvo-cli talks to it.
struct SimulatedLine
{
    // bus is declared before server, so it is constructed first.
    sim::SimBus bus;
    sim::SimPtyServer server{bus};
    sim::SimZelvar *zelvar = nullptr;

    SimulatedLine()
    {
        sim::addDefaultDevices(bus);
        zelvar = static_cast<sim::SimZelvar *>(bus.find(QStringLiteral("Zelvar")));
        QString error;
        // Without a pseudo-terminal no device test can run, so the whole process stops.
        if (!server.open(&error))
            qFatal("no pseudo-terminal: %s", qPrintable(error));
    }
    test::ProcessResult cli(QStringList args)
    {
        // The port is always appended last, after the step's own arguments.
        args << QStringLiteral("--port") << server.path();
        // runServing keeps this thread's event loop turning, which the in-process simulator needs
        // to answer on the pseudo-terminal. The 120 s limit replaces runServing's default.
        return test::runServing(args, 120000);
    }
};

} // namespace

class TstCfgCli : public QObject
{
    Q_OBJECT

private slots:
    void showPrintsTheEncodings_data();
    void showPrintsTheEncodings();
    void showOnePage();
    void setChangesTheFieldAndItsRules_data();
    void setChangesTheFieldAndItsRules();
    void setRefusesAndWritesNothing_data();
    void setRefusesAndWritesNothing();
    void setKeepsArdaxSlavesOnTheirLine();
    void setReportsChanges();
    void deviceSettings();
    void deviceSettingsRefused_data();
    void deviceSettingsRefused();
};

// Each row writes a file with the given fields, runs config show and checks one key's printed
// value and page. Numbers print with a decimal comma and a fixed count of decimals per field, for
// example 21.7 becomes "21,7" and 30 becomes "30,0".
void TstCfgCli::showPrintsTheEncodings_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("page");
    // This setting makes sensor 1 three-wire; the "after three wires" row checks that sensor 2 is
    // then shown as no sensor.
    const QStringList thermometer{"ArrSensors[1].KindSensor=0", "ArrSensors[1].Rbegin=100.0", "ArrSensors[1].Rline=0.5",
                                  "ArrSensors[1].Byte[0]=3", "ArrSensors[1].Byte[1]=2"};
    QTest::newRow("R0") << thermometer << "ArrSensors[1].Rbegin" << "100,00" << "Датчики";
    QTest::newRow("line") << thermometer << "ArrSensors[1].Rline" << "0,50" << "Датчики";
    QTest::newRow("wiring") << thermometer << "ArrSensors[1].Byte[0]" << "3 line" << "Датчики";
    QTest::newRow("material") << thermometer << "ArrSensors[1].Byte[1]" << "Pt 1.385" << "Датчики";
    QTest::newRow("after three wires") << thermometer << "ArrSensors[2].KindSensor" << "Нет датчика" << "Датчики";
    // A value outside the field's list shows as an empty string, not as the raw number.
    QTest::newRow("material outside the list") << QStringList{"ArrSensors[0].KindSensor=0", "ArrSensors[0].Byte[1]=9"}
                                               << "ArrSensors[0].Byte[1]" << "" << "Датчики";
    QTest::newRow("current Tmax") << QStringList{"ArrSensors[3].KindSensor=4", "ArrSensors[3].FValue=50.0"} << "ArrSensors[3].FValue"
                                  << "50,00" << "Датчики";
    QTest::newRow("LM235") << QStringList{"ArrSensors[0].KindSensor=1", "ArrSensors[0].Rbegin=2.732"} << "ArrSensors[0].Rbegin"
                           << "2,7320" << "Датчики";
    // "31=3:9" sets both parts of the entry; show lists them as separate keys, and the row reads
    // the .Number one.
    QTest::newRow("output") << QStringList{"AdrNumDut[31]=3:9"} << "AdrNumDut[31].Number" << "9" << "D In/Out";
    QTest::newRow("duct setpoint") << QStringList{"PresetTempAir=21.7"} << "PresetTempAir" << "21,7" << "СПВ";
    QTest::newRow("more decimals kept") << QStringList{"PresetTempAir=21.75"} << "PresetTempAir" << "21,75" << "СПВ";
    QTest::newRow("warming by water") << QStringList{"Options=32768"} << "Options.bit15" << "По Тобр.воды" << "СПВ";
    QTest::newRow("warming temperature") << QStringList{"Options=32768", "PresetTempWarming=30"} << "PresetTempWarming" << "30,0" << "СПВ";
    QTest::newRow("warming time") << QStringList{"PresetTimeWarming=40"} << "PresetTimeWarming" << "40" << "СПВ";
    QTest::newRow("falling setpoint") << QStringList{"TempDownNotch=-5"} << "TempDownNotch" << "-5" << "СПВ";
    QTest::newRow("PID period") << QStringList{"SPVPIDKoef[2].PeriodDif=7"} << "SPVPIDKoef[2].PeriodDif" << "7" << "СПВ";
    QTest::newRow("PID factor") << QStringList{"PIDKoef[0].IntK=0.15"} << "PIDKoef[0].IntK" << "0,15" << "СОт";
    QTest::newRow("heating curve") << QStringList{"TempStTempH[2]=-12:55"} << "TempStTempH[2].y" << "55" << "СОт";
    QTest::newRow("heating on") << QStringList{"KindSystems=2"} << "KindSystems.bit1" << "1" << "СОт";
    QTest::newRow("hot water") << QStringList{"PresetTempWaterHWP=55"} << "PresetTempWaterHWP" << "55,0" << "СГВС";
    // The same RecupWinterUmin prints differently with the recovery kind. With KindSystems = 16,
    // 217 shows as "21,7"; with 64, 25 shows as "25".
    QTest::newRow("damper volts") << QStringList{"KindSystems=16", "RecupWinterUmin=217"} << "RecupWinterUmin" << "21,7" << "Рекуперация";
    QTest::newRow("tubular percent") << QStringList{"KindSystems=64", "RecupWinterUmin=25"} << "RecupWinterUmin" << "25" << "Рекуперация";
    QTest::newRow("unknown recovery") << QStringList{"KindSystems=48"} << "KindSystems.Recup" << "Нет" << "Рекуперация";
    QTest::newRow("drive flag") << QStringList{"DCFlags=16"} << "DCFlags.bit4" << "1" << "ДУ приводов";
    QTest::newRow("summer") << QStringList{"SummerBegin.Day=31", "SummerBegin.Month=3"} << "SummerBegin.Date" << "31.03.2015" << "Общие";
    // Month 13 is no date, so the value shows empty.
    QTest::newRow("no date") << QStringList{"WinterBegin.Month=13"} << "WinterBegin.Date" << "" << "Общие";
    QTest::newRow("night") << QStringList{"NightBegin.Hour=21", "NightBegin.Minute=30"} << "NightBegin" << "21:30:00" << "Общие";
    QTest::newRow("counter") << QStringList{"KoefCounters[1]=0.125"} << "KoefCounters[1]" << "0,1250" << "Общие";
    // A colon-joined slave entry is split into keys. In "17:9:1" the first part shows as Address
    // "17" and the second as the kind listed with "(9)".
    QTest::newRow("slave") << QStringList{"Slaves[2]=17:9:1"} << "Slaves[2].Kind" << "Рилко (9)" << "Общие";
    QTest::newRow("slave address") << QStringList{"Slaves[2]=17:9:1"} << "Slaves[2].Address" << "17" << "Общие";
    // Here the third part of the entry, 35, is shown as a frame description under
    // Slaves[0].BaudOpt.Frame.
    QTest::newRow("slave line") << QStringList{"Slaves[0]=3:65:35"} << "Slaves[0].BaudOpt.Frame" << "8 бит/нечет/1 стоп" << "Общие";
    // A second part of 40 matches no listed kind, so the kind shows as "Нет".
    QTest::newRow("no slave") << QStringList{"Slaves[0]=3:40:35"} << "Slaves[0].Kind" << "Нет" << "Общие";
    QTest::newRow("condition") << QStringList{"Conditions[4].Kind=12"} << "Conditions[4].Kind" << "Вкл/Выкл по таймеру" << "БУ и Ф";
    QTest::newRow("condition time") << QStringList{"Conditions[4].Kind=9", "Conditions[4].AdrInput1=8", "Conditions[4].NumInput1=66"}
                                    << "Conditions[4].AdrInput1" << "01:02:04" << "БУ и Ф";
    QTest::newRow("set-points") << QStringList{"Conditions[1].Kind=15", "Conditions[1].Flags=128", "Conditions[1].NotchWords=215:300"}
                                << "Conditions[1].NumInput2" << "30,0" << "БУ и Ф";
    QTest::newRow("constant") << QStringList{"Conditions[0].Kind=0", "Conditions[0].Flags=32", "Conditions[0].Notch=-7.25"}
                              << "Conditions[0].Notch" << "-7,25" << "БУ и Ф";
    // One calendar entry yields two keys: the start date on its own key and the day list on
    // Calendars[0].
    QTest::newRow("calendar start") << QStringList{"Calendars[0]=5:3:0:0:128"} << "Calendars.Start" << "01.05.2016" << "Календарь";
    QTest::newRow("calendar days") << QStringList{"Calendars[0]=5:3:0:0:128"} << "Calendars[0]" << "1 2" << "Календарь";
    QTest::newRow("Modbus address") << QStringList{"MB_Address=33"} << "MB_Address" << "33" << "Системная конфигурация";
}

void TstCfgCli::showPrintsTheEncodings()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, page);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Конф_Zelvar.bin"));
    const QByteArray file = writerFile(fields);
    // 1153 bytes is the size the writer produces. A smaller result means a writer script failed,
    // and the row stops here instead of checking show on a broken file.
    QCOMPARE(file.size(), 1153);
    QVERIFY(test::writeAll(path, file));
    const auto lines = showLines(path);
    QVERIFY(!lines.contains(QStringLiteral("malformed")));
    QVERIFY2(lines.contains(key), qPrintable(key));
    QCOMPARE(lines[key].value, value);
    QCOMPARE(lines[key].page, page);
    // Every shown key must carry a label, not only a value and page.
    QVERIFY(!lines[key].label.isEmpty());
}

void TstCfgCli::showOnePage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.bin"));
    QVERIFY(test::writeAll(path, writerFile({})));
    // A page is found by its English name as well as by its Russian title.
    for (const QString &name : {QStringLiteral("sensors"), QStringLiteral("Датчики")}) {
        const auto lines = showLines(path, {QStringLiteral("--page"), name});
        QCOMPARE(lines.size(), 6); // six sensors without a kind: the kind alone
        for (const ShownLine &l : lines)
            QCOMPARE(l.page, QStringLiteral("Датчики"));
    }
    // The page name is trimmed, so surrounding spaces still select "Общие".
    const auto general = showLines(path, {QStringLiteral("--page"), QStringLiteral(" Общие ")});
    QCOMPARE(general.value(QStringLiteral("TimeNoAsking")).label, QStringLiteral("Ведомые / Время отсутствия связи с ведущим, С"));
    const test::ProcessResult bad = test::run(test::cliPath(), {QStringLiteral("config"), QStringLiteral("show"), path,
                                                                 QStringLiteral("--page"), QStringLiteral("nope")});
    // An unknown page is a usage error, exit code 2, and the message lists the valid names.
    QCOMPARE(bad.exitCode, 2);
    QVERIFY(bad.err.contains("sensors, ainout"));
}

// The set's file equals the writer's file with the new value and what the
// page's rules derive from it, byte for byte.
void TstCfgCli::setChangesTheFieldAndItsRules_data()
{
    // Each row starts from a writer file with base, runs config set with set and compares it byte
    // for byte with a writer file made from expected.
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QStringList>("expected"); // fields of the writer's file, base included

    // set takes a decimal comma, "21,7", while the writer gets "21.7". Both must lead to the same
    // bytes.
    QTest::newRow("setpoint") << QStringList{"PresetTempWarming=50.0"} << QStringList{"PresetTempAir=21,7"}
                              << QStringList{"PresetTempWarming=50.0", "PresetTempAir=21.7"};
    // The ventilation page warms by time here: its apply sets the warming temperature to 50,0.
    QTest::newRow("setpoint and warming rule") << QStringList{} << QStringList{"PresetTempAir=21,7"}
                                               << QStringList{"PresetTempAir=21.7", "PresetTempWarming=50.0"};
    QTest::newRow("warming by water") << QStringList{"PresetTempWarming=50.0"}
                                      << QStringList{"PresetTempWarming=30", "Options.bit15=По Тобр.воды"}
                                      << QStringList{"Options=32768", "PresetTempWarming=30.0", "PresetTimeWarming=60"};
    // List items are given by their shown text, for example "ТС", "2 line" or "Pt 1.385", and
    // stored as their indices. Applying the page also sets TypeClb, which the set did not name.
    QTest::newRow("thermometer") << QStringList{}
                                 << QStringList{"ArrSensors[0].Rbegin=100", "ArrSensors[0].KindSensor=ТС",
                                                "ArrSensors[0].Byte[0]=2 line", "ArrSensors[0].Byte[1]=Pt 1.385"}
                                 << QStringList{"ArrSensors[0].KindSensor=0", "ArrSensors[0].TypeClb=1", "ArrSensors[0].Rbegin=100.0",
                                                "ArrSensors[0].Byte[0]=2", "ArrSensors[0].Byte[1]=2"};
    // Making sensor 1 three-wire takes sensor 2: its kind becomes 255, while the TypeClb it had
    // stays 5.
    QTest::newRow("three wires take the next sensor")
        << QStringList{"ArrSensors[2].KindSensor=2", "ArrSensors[2].TypeClb=5"}
        << QStringList{"ArrSensors[1].KindSensor=0", "ArrSensors[1].Byte[0]=3 line", "ArrSensors[1].Byte[1]=0"}
        << QStringList{"ArrSensors[1].KindSensor=0", "ArrSensors[1].Byte[0]=3", "ArrSensors[2].KindSensor=255",
                       "ArrSensors[2].TypeClb=5"};
    QTest::newRow("current sensor") << QStringList{}
                                    << QStringList{"ArrSensors[5].KindSensor=Ток 0-5мА", "ArrSensors[5].Rbegin=200",
                                                   "ArrSensors[5].Rline=-40", "ArrSensors[5].FValue=60"}
                                    << QStringList{"ArrSensors[5].KindSensor=5", "ArrSensors[5].TypeClb=8", "ArrSensors[5].Rbegin=200",
                                                   "ArrSensors[5].Rline=-40", "ArrSensors[5].FValue=60"};
    QTest::newRow("input") << QStringList{} << QStringList{"AdrNumAIn[3].Address=5", "AdrNumAIn[3].Number=2"}
                           << QStringList{"AdrNumAIn[3]=5:2"};
    QTest::newRow("damper volts") << QStringList{"KindSystems=16"} << QStringList{"RecupWinterUmax=21,7"}
                                  << QStringList{"KindSystems=16", "RecupWinterUmax=217"};
    // KindSystems.Recup = 1 stores KindSystems = 32, so the kind is written into the whole word.
    QTest::newRow("recovery kind by index") << QStringList{} << QStringList{"KindSystems.Recup=1"} << QStringList{"KindSystems=32"};
    // Setting one bit rebuilds the whole DCFlags word: 224 with bit 0 set becomes 1, not 225.
    QTest::newRow("drive flags rebuilt") << QStringList{"DCFlags=224"} << QStringList{"DCFlags.bit0=1"} << QStringList{"DCFlags=1"};
    QTest::newRow("summer date") << QStringList{} << QStringList{"SummerBegin.Date=31.03.2016"}
                                 << QStringList{"SummerBegin.Day=31", "SummerBegin.Month=3", "SummerBegin.Year=16"};
    // The base's DayBegin.Second = 30 is absent from expected, so saving also writes that second
    // back as 0.
    QTest::newRow("seconds to 0") << QStringList{"DayBegin.Second=30"} << QStringList{"DelayFlowCtrl=9"}
                                  << QStringList{"DelayFlowCtrl=9"};
    // --page limits which page the key is looked up on, here "heat".
    QTest::newRow("heating page") << QStringList{} << QStringList{"--page", "heat", "MinTempBackWater=12"}
                                  << QStringList{"MinTempBackWater=12"};
    // Keys from two pages in one call both reach the file.
    QTest::newRow("two pages") << QStringList{"PresetTempWarming=50.0"} << QStringList{"PIDKoef[1].PropK=1,5", "DelayOnVent1=7"}
                               << QStringList{"PresetTempWarming=50.0", "PIDKoef[1].PropK=1.5", "DelayOnVent1=7"};
    QTest::newRow("slave") << QStringList{} << QStringList{"Slaves[0].Kind=Зельвар (32)", "Slaves[0].Address=5"}
                           << QStringList{"Slaves[0]=5:32:1"};
    // Choosing this condition kind makes the page rewrite the other fields too. The inputs are
    // cleared, the output number goes from 2 to 130, and Flags becomes 64.
    QTest::newRow("condition") << QStringList{}
                               << QStringList{"Conditions[2].Kind=Импульсы длинные", "Conditions[2].NumInput1=6", "Conditions[2].NumOutput=2"}
                               << QStringList{"Conditions[2].Kind=14", "Conditions[2].AdrInput1=0", "Conditions[2].AdrInput2=0",
                                              "Conditions[2].NumInput1=6", "Conditions[2].NumOutput=130", "Conditions[2].Flags=64"};
    // A day list "1 2 3" is stored as a colon-joined entry, as the expected fields show.
    QTest::newRow("days off") << QStringList{} << QStringList{"Calendars[0]=1 2 3"} << QStringList{"Calendars[0]=1:7:0:0:0"};
    // The line is one for the Modbus rows; an Ardax slave stays 9600 8N1 in the stored bytes.
    QTest::newRow("Modbus line beside an Ardax slave")
        << QStringList{"Slaves[0]=8:9:1", "Slaves[1]=3:65:1"} << QStringList{"Slaves[1].BaudOpt.Baud=19200"}
        << QStringList{"Slaves[0]=8:9:1", "Slaves[1]=3:65:2", "Slaves[2]=0:255:2", "Slaves[3]=0:255:2", "Slaves[4]=0:255:2",
                       "Slaves[5]=0:255:2", "Slaves[6]=0:255:2", "Slaves[7]=0:255:2"};
}

// The input is written under its own name, and the result goes to a second file through --out.
void TstCfgCli::setChangesTheFieldAndItsRules()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, set);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bin"));
    const QString out = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray original = writerFile(base);
    QVERIFY(test::writeAll(in, original));
    const test::ProcessResult r = test::run(test::cliPath(), QStringList{QStringLiteral("config"), QStringLiteral("set"), in} + set
                                                                 + QStringList{QStringLiteral("--out"), out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(test::readAll(in), original); // --out leaves the input as it was
    // Comparing hex strings makes a mismatch show as readable text in the failure output.
    QCOMPARE(test::readAll(out).toHex(), writerFile(expected).toHex());
}

// Each row runs set on a file whose base has PresetTempWarming = 50.0. A refusal must leave the
// file as it was and say "nothing written". Exit code 1 means a value was refused and 2 a usage
// error.
void TstCfgCli::setRefusesAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("percent") << QStringList{"DAC1erProcent=101"} << 1 << "Значение 101 вне допустимого диапазона!";
    // A decimal point is a format error here, though the same value with a comma is accepted.
    QTest::newRow("point") << QStringList{"PresetTempAir=21.7"} << 1 << "Ошибка формата данных!";
    QTest::newRow("volts") << QStringList{"KindSystems.Recup=0", "RecupWinterUmax=25,6"} << 1 << "Значение 25,6 вне допустимого диапазона!";
    // The second field's refusal cancels the first one too: nothing is written even though
    // DelayOnVent1 = 7 is valid.
    QTest::newRow("later field refused") << QStringList{"DelayOnVent1=7", "PIDKoef[0].PeriodDif=0"} << 1
                                         << "Значение 0 вне допустимого диапазона!";
    // This row succeeds with exit code 0. The message is still printed, and the sensor becomes no
    // sensor instead of three-wire.
    QTest::newRow("three wires on sensor 6") << QStringList{"ArrSensors[5].KindSensor=0", "ArrSensors[5].Byte[0]=3 line"} << 0
                                             << "Подключение невозможно. Трехпроводному датчику необходимо две линии!";
    // With warming by time, the warming temperature is hidden on the page and cannot be set.
    QTest::newRow("hidden field") << QStringList{"PresetTempWarming=20"} << 1 << "does not show this field";
    // An unknown list item is refused with a message that quotes the valid items, such as "ТС".
    QTest::newRow("unknown item") << QStringList{"ArrSensors[0].KindSensor=Термопара"} << 1 << "\"ТС\"";
    QTest::newRow("box") << QStringList{"DCFlags.bit0=yes"} << 1 << "1 or 0";
    QTest::newRow("unknown key") << QStringList{"Nope=1"} << 2 << "no page shows the field Nope";
    QTest::newRow("no value") << QStringList{"PresetTempAir"} << 2 << "KEY=VALUE";
    QTest::newRow("set-points without dependency") << QStringList{"Conditions[0].Kind=если O1больше, 2 уст."} << 1
                                                   << "Должна быть зависимость!";
    // Choosing a slave kind without an address leaves the address at 0, which is out of range.
    QTest::newRow("slave without address") << QStringList{"Slaves[0].Kind=Фарен (2)"} << 1 << "Значение 0 вне допустимого диапазона!";
    // The controller's own settings are refused here, and the message names the separate kelvo-cli
    // commands for them.
    QTest::newRow("device setting") << QStringList{"MB_Address=5"} << 1 << "kelvo-cli clock, delay, address, mbparams, sound";
    // The file has no place for it: a change that would not reach the file is not reported as made.
    QTest::newRow("not in the file") << QStringList{"TimeWorkPump=5"} << 1 << "TimeWorkPump: the configuration file does not hold this field";
    // Shown disabled on the page: a row not in use, and a slave added anywhere but the first free row.
    QTest::newRow("line of a slave row not in use") << QStringList{"Slaves[4].BaudOpt.Baud=19200"} << 1 << "Slaves[4] is not in use";
    QTest::newRow("slave not in the first free row") << QStringList{"Slaves[3].Kind=Фарен (2)", "Slaves[3].Address=9"} << 1
                                                     << "first free row, Slaves[0]";
}

void TstCfgCli::setRefusesAndWritesNothing()
{
    QFETCH(QStringList, set);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bin"));
    // The same base is used for every row, so refusals can be checked against one fixed original.
    const QByteArray original = writerFile({"PresetTempWarming=50.0"});
    QVERIFY(test::writeAll(in, original));
    const test::ProcessResult r = test::run(test::cliPath(), QStringList{QStringLiteral("config"), QStringLiteral("set"), in} + set);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // Only a refusal must leave the file unchanged; the exit-0 row writes.
    if (exitCode != 0) {
        QCOMPARE(test::readAll(in), original);
        QVERIFY(r.err.contains("nothing written"));
    } else {
        // Sensor 6 cannot be three-wire: it becomes no sensor, and the file says so.
        QCOMPARE(int(quint8(test::readAll(in)[2 + 16 * 5])), 255);
    }
}

// With Ardax slaves on the line, a row not in use cannot carry the line to
// them: refused, and the file's bytes stay as they were.
void TstCfgCli::setKeepsArdaxSlavesOnTheirLine()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bin"));
    // Slaves[0] = 8:9:1 is the entry the Modbus-line row above treats as an Ardax slave.
    const QByteArray original = writerFile({"Slaves[0]=8:9:1", "Slaves[1]=2:2:1"});
    QVERIFY(test::writeAll(in, original));
    const test::ProcessResult r =
        test::run(test::cliPath(), {QStringLiteral("config"), QStringLiteral("set"), in, QStringLiteral("Slaves[4].BaudOpt.Baud=19200")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("Slaves[4] is not in use")), r.err.constData());
    // The hex comparison shows that not one byte of the input changed.
    QCOMPARE(test::readAll(in).toHex(), original.toHex());
    // Nor the line of an Ardax row itself.
    const test::ProcessResult own =
        test::run(test::cliPath(), {QStringLiteral("config"), QStringLiteral("set"), in, QStringLiteral("Slaves[1].BaudOpt.Baud=19200")});
    QCOMPARE(own.exitCode, 1);
    QVERIFY2(QString::fromUtf8(own.err).contains(QStringLiteral("always 9600")), own.err.constData());
    QCOMPARE(test::readAll(in).toHex(), original.toHex());
}

// set without --out rewrites the input in place and prints each changed field as key, old value
// and new value separated by tabs.
void TstCfgCli::setReportsChanges()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.bin"));
    QVERIFY(test::writeAll(in, writerFile({})));
    const test::ProcessResult r =
        test::run(test::cliPath(), {QStringLiteral("config"), QStringLiteral("set"), in, QStringLiteral("PresetTempAir=21,7")});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("PresetTempAir\t24,0\t21,7")));
    QVERIFY(lines.contains(QStringLiteral("PresetTempWarming\t24,0\t50,0"))); // a rule of the page, hidden on it
    // Exactly two lines: the named field and the one rule-derived field, nothing else.
    QCOMPARE(lines.size(), 2);
    const test::ProcessResult missing =
        test::run(test::cliPath(), {QStringLiteral("config"), QStringLiteral("set"), dir.filePath(QStringLiteral("none.bin")),
                                    QStringLiteral("PresetTempAir=1")});
    QCOMPARE(missing.exitCode, 1);
    // A missing input is a failure with exit code 1, not a usage error, and the message comes from
    // the program's own text.
    QVERIFY(QString::fromUtf8(missing.err).contains(QStringLiteral("не существует!")));
}

// The controller's own settings from a script, one after another on one
// simulated controller: each prints the page's result text.
void TstCfgCli::deviceSettings()
{
    // The steps run in order on one simulated controller, so each step sees the state the earlier
    // ones left. After the address step changes the address to 5, later steps pass --address 5.
    SimulatedLine line;
    sim::SimZelvar &z = *line.zelvar;
    // The bits of byte 3 under mask 0x4C are kept before any step. The final check requires them
    // unchanged, with the other bits equal to 0xA2.
    const quint8 ownBits = quint8(z.bank0[3]) & 0x4C;
    // A project whose first device is a module: what the switch prints is
    // the controller's own new line, not the module's address.
    QTemporaryDir dir;
    const QString prj = dir.filePath(QStringLiteral("p.prj"));
    // The project lists the module first and the controller second. to-modbus with --device picks
    // the controller by its device name.
    QCOMPARE(test::run(test::cliPath(), {"project", "new", prj, "--device", "Dorvik", "--device", "Zelvar"}).exitCode, 0);
    // Both to-modbus steps must print the same four lines. The last one gives the new line
    // settings as CLI options.
    const QStringList switched = {"Прибор переведен на протокол ModBus.", "Параметры связи с прибором помещены в ветку \"Связь\".",
                                  "Сохраните файл проекта для сохранения параметров связи.",
                                  "--protocol \"MODBUS RTU 8E1\" --baud 19200 --address 33"};
    struct Step
    {
        QStringList args;
        QStringList out; // the lines of standard output
    };
    // An empty expected output skips the stdout comparison; the mbparams --set step uses this.
    const Step steps[] = {
        {{"clock", "--set", "07.03.2025 14:05:09"}, {"Запись произведена!"}},
        {{"delay", "--set", "40"}, {"Запись произведена!", "Сброс выполнен!"}},
        {{"delay"}, {"40"}},
        {{"mbparams", "--set", "--mb-address", "33", "--baud", "19200", "--format", "8E1", "--float", "ord_mant"}, {}},
        {{"mbparams"}, {"Чтение произведено!", "address 33, 19200, MODBUS RTU 8E1, ord_mant"}},
        {{"sound", "on"}, {"Звук включен!", "Сброс выполнен!"}},
        {{"slave", "version", "--slave", "2"}, {"Тип 32    Версия 201"}},
        {{"slave", "reset", "--slave", "2"}, {"Ok рестарт ведомого!"}},
        {{"address", "--set", "5"}, {"Запись произведена!", "Сброс выполнен!"}},
        {{"address", "--address", "5"}, {"Чтение произведено!", "5"}},
        {{"to-modbus", "--address", "5"}, switched},
        {{"to-ardax", "--address", "33", "--protocol", "MODBUS RTU 8E1", "--baud", "19200"}, {"Прибор переведен на протокол \"АРДАКС\"."}},
        {{"to-modbus", "--project", prj, "--device", "Имя прибора 1", "--address", "5"}, switched},
        {{"to-ardax", "--address", "33", "--protocol", "MODBUS RTU 8E1", "--baud", "19200"}, {"Прибор переведен на протокол \"АРДАКС\"."}},
        {{"reset", "--address", "5"}, {"Сброс выполнен!"}},
    };
    // A failing step's message shows its own arguments with the CLI's stderr.
    for (const Step &step : steps) {
        const test::ProcessResult r = line.cli(step.args);
        QVERIFY2(r.exitCode == 0, qPrintable(step.args.join(u' ') + u' ' + QString::fromUtf8(r.err)));
        if (!step.out.isEmpty())
            QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), step.out);
        QVERIFY(r.err.contains("Zelvar")); // the identification on standard error
    }
    // These checks read the simulator directly, so they confirm what reached the controller, not
    // only what the CLI printed.
    QCOMPARE(z.deviceTime().date().year(), 2025);
    QCOMPARE(int(z.replyDelay), 40);
    QCOMPARE(int(quint8(z.bank0[3])), 0xA2 | ownBits);
    QCOMPARE(int(quint8(z.bank0[5])), 33);
    // Byte 443 of bank0 must be 1 after the sequence.
    QCOMPARE(int(z.bank0[443]), 1);
    QCOMPARE(int(z.address), 5);
    // After the final to-ardax step the controller must no longer be in Modbus mode.
    QVERIFY(!z.modbusMode);
    const test::ProcessResult clock = line.cli({QStringLiteral("clock"), QStringLiteral("--address"), QStringLiteral("5")});
    QCOMPARE(clock.exitCode, 0);
    // Only the date and the hour part are fixed, so minutes or seconds that passed during the run
    // do not break the check.
    QVERIFY2(clock.out.startsWith("07.03.2025 14:0"), clock.out.constData());
}

// Each row runs one CLI command against a fresh simulated controller with the given faults.
void TstCfgCli::deviceSettingsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("silent"); // a command the controller does not answer, -1 none
    QTest::addColumn<bool>("mbRead"); // the reads of the Modbus parameters go unanswered
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text"); // in standard output for 1, standard error for 2
    // The controller is at another address, so nothing answers; the empty text always matches, and
    // only exit code 1 is checked.
    QTest::newRow("no controller there") << QStringList{"clock", "--address", "9"} << -1 << false << 1 << "";
    QTest::newRow("write refused") << QStringList{"delay", "--set", "9"} << 0x3D << false << 1 << "Ошибка записи!";
    QTest::newRow("read refused") << QStringList{"mbparams"} << -1 << true << 1 << "Ошибка чтения!";
    QTest::newRow("switch without its read") << QStringList{"to-modbus"} << -1 << true << 1 << "Ошибка перехода!";
    QTest::newRow("restart refused") << QStringList{"sound", "off"} << 0x17 << false << 1 << "Сброс не выполнен!";
    // This usage error is only raised after the read of the Modbus parameters, as the existing
    // note in deviceSettingsRefused says.
    QTest::newRow("unknown baud rate") << QStringList{"mbparams", "--set", "--baud", "300"} << -1 << false << 2 << "--baud takes one of";
    QTest::newRow("delay 256") << QStringList{"delay", "--set", "256"} << -1 << false << 2 << "--set takes 0..255";
    QTest::newRow("address 128") << QStringList{"address", "--set", "128"} << -1 << false << 2 << "--set takes 1..127";
    QTest::newRow("Modbus address 248") << QStringList{"mbparams", "--set", "--mb-address", "248"} << -1 << false << 2 << "1..247";
    QTest::newRow("values without --set") << QStringList{"mbparams", "--mb-address", "5"} << -1 << false << 2 << "give --set";
    QTest::newRow("sound what") << QStringList{"sound"} << -1 << false << 2 << "sound on|off";
    QTest::newRow("bad date") << QStringList{"clock", "--set", "31.02.2025 10:00:00"} << -1 << false << 2 << "dd.mm.yyyy";
    // The new slave address is checked by the page's own range and refused with exit code 1.
    QTest::newRow("new slave address 200") << QStringList{"slave", "address", "--slave", "2", "--new", "200"} << -1 << false << 1
                                           << "Значение 200 вне допустимого диапазона!";
    // No slave answers at index 6, and the CLI reports that no data came back.
    QTest::newRow("slave not there") << QStringList{"slave", "version", "--slave", "6"} << -1 << false << 1 << "данные не получены";
    QTest::newRow("to Ardax over Ardax") << QStringList{"to-ardax", "--address", "5"} << -1 << false << 2 << "Modbus";
}

void TstCfgCli::deviceSettingsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(int, silent);
    QFETCH(bool, mbRead);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    // A fresh line for each row, so faults and writes from one row never reach another.
    SimulatedLine line;
    // The first 1194 bytes of bank0 are kept to show later that the refused command wrote nothing.
    const QByteArray memory = line.zelvar->bank0.left(1194);
    if (silent >= 0)
        line.bus.addFault({.kind = sim::Fault::Silence, .code = silent});
    if (mbRead)
        line.bus.addFault({.kind = sim::Fault::FailRange, .from = 3, .to = 5});
    const test::ProcessResult r = line.cli(args);
    QCOMPARE(r.exitCode, exitCode);
    // The output stream is chosen by the exit code, but the failure message always shows stdout.
    QVERIFY2(QString::fromUtf8(exitCode == 2 ? r.err : r.out).contains(text), r.out.constData());
    // Arguments are refused before the line is used; the baud rate is
    // looked up in the lists the read fills.
    if (exitCode == 2 && !text.contains(u"one of"))
        QCOMPARE(line.zelvar->received.size(), 0);
    // When a write was refused, as with Silence on a write command, the memory may have changed,
    // so the comparison runs only for read failures and rows without Silence.
    if (mbRead || silent < 0)
        QCOMPARE(line.zelvar->bank0.left(1194), memory);
}

QTEST_GUILESS_MAIN(TstCfgCli)
#include "tst_cfgcli.moc"
