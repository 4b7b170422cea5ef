// kelvo-cli's service tools: the memory dump of a file from the independent
// writers, checked against the memory map by an independent reader, and the
// slave, loop, calibrate and capacity commands against the simulated devices
// on a pseudo-terminal served by this process.
#include "Scenario.h"
#include "SimBus.h"
#include "SimModbusDevice.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "PeerProcess.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace kelvo;
using namespace kelvo::sim;
using namespace Qt::StringLiterals;

namespace {

// Sets up one simulated serial line per test: a bus with the default simulated devices, a
// pseudo-terminal server that answers for that bus, and a pointer to the bus's Zelvar. Every test
// that builds one gets fresh device state. The simulator objects are read directly afterwards to
// see what kelvo-cli actually sent.
struct SimulatedLine
{
    SimBus bus;
    SimPtyServer server{bus};
    // Found by name in the constructor. Reaching the slaves through it assumes the default devices
    // include a Zelvar with slaves at indexes 2 and 8.
    SimZelvar *zelvar = nullptr;

    // The order matters. Devices are added before the lookup, so find can see the Zelvar. The
    // server opens last, so the path handed to kelvo-cli is live. Without a pseudo-terminal no
    // test here can run, so failure aborts the process with qFatal instead of failing a single
    // check.
    SimulatedLine()
    {
        addDefaultDevices(bus);
        zelvar = static_cast<SimZelvar *>(bus.find(u"Zelvar"_s));
        QString error;
        if (!server.open(&error))
            qFatal("no pseudo-terminal: %s", qPrintable(error));
    }
    // The cast is unchecked. It relies on the default slave at index 2 being a SimZelvar, as the
    // Rilko at index 8 is relied on below.
    SimZelvar &slave() { return static_cast<SimZelvar &>(*zelvar->slaves[2]); }
    SimRilko &rilko() { return static_cast<SimRilko &>(*zelvar->slaves[8]); }
    // Unchecked cast of the named bus device. A name not on the bus dereferences whatever find
    // returns for it.
    SimModbusDevice &device(const QString &kind) { return static_cast<SimModbusDevice &>(*bus.find(kind)); }
    // kelvo-cli with the port given, while this process serves the line.
    test::ProcessResult cli(const QStringList &args)
    {
        // The port goes right after the command word, so subcommands and their options keep their
        // order. For example {"slave", "values"} becomes {"slave", "--port", path, "values"}. The
        // 120000 ms is the limit for the whole run.
        return test::runServing(QStringList{args.first(), u"--port"_s, server.path()} + args.mid(1), 120000);
    }
};

// Decodes output as UTF-8 and drops empty pieces. A trailing newline therefore adds no entry, and
// the list size equals the count of printed lines.
QStringList lines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Each private slot is one test, and QtTest runs them in declaration order. The _data slots supply
// rows for the slot of the same name. Only the project-device test uses the members; the others
// build their own SimulatedLine or temporary directory.
class TstServiceCli : public QObject
{
    Q_OBJECT

private slots:
    void dumpFollowsTheMemoryMap();
    void slaveCommands();
    void loopCommands();
    void calibrateAndCapacity();
    void commandNotTaken_data();
    void commandNotTaken();
    void commandsTakeTheProjectsDevice_data();
    void commandsTakeTheProjectsDevice();
    // Stops the simulator processes when the test case ends, before the test object and its
    // temporary directory are destroyed.
    void cleanupTestCase() { m_sims.clear(); }

private:
    // Simulated devices away from their default addresses, on the port and
    // behind the driver, started once for the rows that use them.
    std::map<QString, std::unique_ptr<test::PeerProcess>> m_sims;
    // Holds the project file for every row of the project-device test. It lives as long as the
    // test object.
    QTemporaryDir m_dir;
    // Empty until the first row of the project-device test builds the project. It then acts as the
    // flag that stops later rows from building it again.
    QString m_project;
};

// Runs the whole chain without a device. The Python scripts turn field assignments into a record,
// then write it both as a configuration file and as a memory image. kelvo-cli dumps the file, and
// a separate checker compares every value line of the dump against the image and the record.
void TstServiceCli::dumpFollowsTheMemoryMap()
{
    QTemporaryDir dir;
    // Fields that tell signed from unsigned, a thermometer from other kinds,
    // fixed from general singles, an exponent, and the PID sets' period byte.
    const QStringList fields = {u"ArrSensors[1].KindSensor=0"_s,  u"ArrSensors[1].Byte[0]=3"_s, u"ArrSensors[1].Byte[1]=7"_s,
                                u"ArrSensors[3].KindSensor=2"_s,  u"ArrSensors[3].FValue=50.0"_s, u"ArrSensors[3].Rbegin=100.25"_s,
                                u"AdrNumAIn[2]=0:5"_s,            u"AdrNumDut[31]=2:9"_s,      u"SummerBegin.Year=26"_s,
                                u"PresetTempAir=21.5"_s,          u"PresetTempWarming=123456.0"_s, u"Options=32776"_s,
                                u"TminGlick=-10"_s,               u"TempDownNotch=-3"_s,       u"TempStTempBW[1]=-25:30"_s,
                                u"SPVPIDKoef[0].PropK=2.5"_s,     u"PIDKoef[3].PeriodDif=4"_s, u"Slaves[0]=5:32:1"_s,
                                u"RecupWinterDeltaTmin=250"_s,    u"KoefCounters[2]=0.1"_s,    u"DCFlags=3"_s};
    // The script's stdout is the record as JSON. It is parsed below, so the script must print
    // nothing else there.
    const test::ProcessResult record = test::runPython(u"config_record.py"_s, fields);
    QCOMPARE(record.exitCode, 0);
    // The memory writer also takes the fields the file does not hold.
    QJsonObject json = QJsonDocument::fromJson(record.out).object();
    // The three extra keys are set to 0, so memory bytes that have no place in the configuration
    // file take a known value.
    json[u"Ardax_Modbus"_s] = 0;
    json[u"SoundOn"_s] = 0;
    json[u"TimeWorkPump"_s] = 0;
    const QByteArray recordJson = QJsonDocument(json).toJson();
    // The record is kept on disk because the checker takes it as an argument beside the memory
    // image.
    const QString recordFile = dir.filePath(u"record.json"_s), cfg = dir.filePath(u"cfg.bin"_s), memory = dir.filePath(u"memory.bin"_s);
    QVERIFY(test::writeAll(recordFile, recordJson));
    // Same writer and same record. The "memory" argument selects the memory-image form instead of
    // the file form. An empty output fails in writeAll's check, not in the comparison.
    QVERIFY(test::writeAll(cfg, test::runPython(u"config_file_writer.py"_s, {}, recordJson).out));
    QVERIFY(test::writeAll(memory, test::runPython(u"config_file_writer.py"_s, {u"memory"_s}, recordJson).out));

    // The dump reads only the file. The memory image is used only by the checker, which reads the
    // dump from stdin.
    const test::ProcessResult dump = test::run(test::cliPath(), {u"dump"_s, cfg});
    QCOMPARE(dump.exitCode, 0);
    const test::ProcessResult check = test::runPython(u"dump_check.py"_s, {memory, recordFile}, dump.out);
    QVERIFY2(check.exitCode == 0, check.out.constData());
    // The checker's summary must report every one of the 696 value lines as agreeing, not just a
    // passing exit code.
    QVERIFY(check.out.startsWith("696 value lines, 0 differ"));

    const QStringList out = lines(dump.out);
    // The dump opens with a separator, a section heading, another separator, and then the first
    // value line in the form "number - name = value".
    QCOMPARE(out.mid(0, 4), (QStringList{u"<------>"_s, u"Всякое"_s, u"<------>"_s, u"3 - MB_Params = 128"_s}));
    // A thermometer shows its two bytes; another kind its value.
    QVERIFY(out.contains(u"90 - ArrSensors[1].Byte[0] = 3"_s));
    QVERIFY(out.contains(u"91 - ArrSensors[1].Byte[1] = 7"_s));
    QVERIFY(out.contains(u"118 - ArrSensors[3].FValue = 50"_s));
    QVERIFY(out.contains(u"323 - SummerBegin.Year = 26"_s));
    // 123456.0 is printed with five significant digits, a comma as the decimal separator and a
    // three-digit exponent: 1,2346E+005.
    QVERIFY(out.contains(u"350 - PresetTempWarming = 1,2346E+005"_s));
    // The 250 written to this field comes back as -6. The dump reads that byte as signed, and 250
    // - 256 = -6.
    QVERIFY(out.contains(u"400 - RecupWinterDeltaTmin = -6"_s));
    QVERIFY(out.contains(u"1132 - Calendars[i,1] = 01:83:C1:60:30"_s));
    // The defaults of slaves and conditions.
    QVERIFY(out.contains(u"447 - Slaves[1] = 0:255:1"_s));
    // indexOf returns -1 when the line is missing, so requiring a value above 0 also proves it is
    // not the first line.
    const qsizetype condition = out.indexOf(u"636 - Conditions[1] = "_s);
    QVERIFY(condition > 0);
    // A condition's members follow its heading on separate lines, indented by fifteen spaces. Kind
    // is the first of them; Notch is twelve lines further down, printed with five decimals.
    QCOMPARE(out[condition + 1], u"               Kind:255"_s);
    QCOMPARE(out[condition + 13], u"               Notch:0,00000"_s);
    // The calendar heading sits two lines above the first calendar entry, so exactly one line lies
    // between them.
    QCOMPARE(out.indexOf(u"Массив Календаря"_s), out.indexOf(u"1132 - Calendars[i,1] = 01:83:C1:60:30"_s) - 2);

    // A missing input file gives exit code 1 and an error message, not an empty dump.
    const test::ProcessResult missing = test::run(test::cliPath(), {u"dump"_s, dir.filePath(u"none.bin"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(QString::fromUtf8(missing.err).contains(u"не существует"_s));
}

// Runs the slave subcommands through the controller at address 2 of the simulated line, then
// checks the bytes that reached the slave's bank 0.
void TstServiceCli::slaveCommands()
{
    SimulatedLine line;
    // --count 2 asks for two polling rounds, each printed as one line.
    auto r = line.cli({u"slave"_s, u"--slave"_s, u"2"_s, u"values"_s, u"--count"_s, u"2"_s});
    QCOMPARE(r.exitCode, 0);
    const QStringList rounds = lines(r.out);
    QCOMPARE(rounds.size(), 2);
    // Temperatures may vary from round to round, so they are matched only for shape: an optional
    // sign and two decimals after a comma. The DAC values and the output byte are fixed by the
    // simulator's defaults. Only the first round is matched.
    const QRegularExpression round(
        uR"(^T1=-?\d+,\d\d T2=-?\d+,\d\d T3=-?\d+,\d\d T4=-?\d+,\d\d T5=-?\d+,\d\d T6=-?\d+,\d\d DAC1=40,00 DAC2=50,00 D In=\$[0-9A-F]{2} D Out=\$10$)"_s);
    QVERIFY2(round.match(rounds[0]).hasMatch(), qPrintable(rounds[0]));

    // The hex string becomes the bytes 0x0a, 0x0b and 0xff, written from address 200 onward.
    r = line.cli({u"slave"_s, u"--slave"_s, u"2"_s, u"write"_s, u"--from"_s, u"200"_s, u"0a0bff"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(line.slave().bank0.mid(200, 3).toHex(), QByteArray("0a0bff"));
    r = line.cli({u"slave"_s, u"--slave"_s, u"2"_s, u"read"_s, u"--from"_s, u"200"_s, u"--count"_s, u"3"_s});
    QCOMPARE(r.exitCode, 0);
    // The read prints one "address value" line per byte in decimal, so 0a, 0b and ff come back as
    // 10, 11 and 255.
    QCOMPARE(lines(r.out), (QStringList{u"200 10"_s, u"201 11"_s, u"202 255"_s}));

    // Bounds refuse before anything is sent.
    const qsizetype before = line.zelvar->received.size();
    // A count of 33 is refused as a usage error (exit 2). The received-frame count staying
    // unchanged proves the refusal happens before anything goes on the line.
    r = line.cli({u"slave"_s, u"--slave"_s, u"2"_s, u"read"_s, u"--from"_s, u"200"_s, u"--count"_s, u"33"_s});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(line.zelvar->received.size(), before);
    // An address range that is out of bounds is a different failure: exit 1, with a message naming
    // the start address.
    r = line.cli({u"slave"_s, u"--slave"_s, u"2"_s, u"read"_s, u"--from"_s, u"4095"_s, u"--count"_s, u"2"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QString::fromUtf8(r.err).contains(u"Адрес 4095 вне диапазона"_s));
    // Scans every frame the controller received for the pattern of a transit read at that address.
    // Zero matches means the refused read never reached the slave.
    int transits = 0;
    for (const QByteArray &f : line.zelvar->received)
        transits += quint8(f[3]) == 0xFD && quint8(f[5]) == 0x43 && quint8(f[6]) == 0xFF; // a read from 4095
    QCOMPARE(transits, 0);
}

// Runs the loop subcommands through the Rilko at slave address 8. The counter write and the type
// table are checked against the simulator's own fields.
void TstServiceCli::loopCommands()
{
    SimulatedLine line;
    // Two rounds of one parameter at loop address 3, each printed as a number with a comma decimal
    // separator.
    auto r = line.cli({u"loop"_s, u"--rilko"_s, u"8"_s, u"param"_s, u"--loop-address"_s, u"3"_s, u"--family"_s, u"2"_s, u"--count"_s, u"2"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(lines(r.out), (QStringList{u"1,50"_s, u"1,50"_s}));
    // Sets counter 11 to 100000. Success is reported on stderr, and the value is then read from
    // the simulator.
    r = line.cli({u"loop"_s, u"--rilko"_s, u"8"_s, u"counter"_s, u"--pelta"_s, u"11"_s, u"--value"_s, u"100000"_s});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QString::fromUtf8(r.err).contains(u"Команда выполнена!"_s));
    QCOMPARE(line.rilko().counters[11], 100000u);
    r = line.cli({u"loop"_s, u"--rilko"_s, u"8"_s, u"types"_s});
    QCOMPARE(r.exitCode, 0);
    const QStringList out = lines(r.out);
    // One header line plus one line per loop address, 1 through 128, gives 129 lines.
    QCOMPARE(out.size(), 129);
    QCOMPARE(out.first(), u"Типы ШС считаны!"_s);
    // Each line is "address type". The simulator's loopTypes is indexed by the loop address
    // itself, starting from 1.
    for (int k = 1; k <= 128; ++k)
        QCOMPARE(out[k], u"%1 %2"_s.arg(k).arg(line.rilko().loopTypes[size_t(k)]));
}

// Drives calibration on the Dorvik at address 16 and battery capacity on the Ferrel at 127.
// Refusals (no --confirm, wrong input for the device, too many seconds) are checked to send
// nothing.
void TstServiceCli::calibrateAndCapacity()
{
    SimulatedLine line;
    SimModbusDevice &dorvik = line.device(u"Dorvik"_s);
    SimModbusDevice &ferrel = line.device(u"Ferrel"_s);

    // Without --confirm nothing goes to the device.
    auto r = line.cli({u"calibrate"_s, u"--device"_s, u"Dorvik"_s, u"--address"_s, u"16"_s, u"--input"_s, u"CalibrAIn1"_s,
                       u"--connection"_s, u"0"_s});
    // Exit 2 is the usage error. An empty received list shows the refusal happens before any frame
    // is sent.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(dorvik.received.isEmpty());

    // With --confirm the same command goes through. The device's acceptance is reported on stderr.
    r = line.cli({u"calibrate"_s, u"--device"_s, u"Dorvik"_s, u"--address"_s, u"16"_s, u"--input"_s, u"CalibrAIn1"_s,
                  u"--connection"_s, u"0"_s, u"--confirm"_s});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QString::fromUtf8(r.err).contains(u"Прибор принял команду на калибровку."_s));
    // The second calibration, of a supply input on connection 1, becomes calibrations[1] below.
    r = line.cli({u"calibrate"_s, u"--device"_s, u"Dorvik"_s, u"--address"_s, u"16"_s, u"--input"_s, u"CalibrOPower2"_s,
                  u"--connection"_s, u"1"_s, u"--confirm"_s});
    QCOMPARE(r.exitCode, 0);
    // The dialog's rules: a jumper is 0, a supply input's default 24000 mV.
    QCOMPARE(dorvik.calibrations.size(), 2);
    QCOMPARE(dorvik.calibrations[0].supply, false);
    QCOMPARE(dorvik.calibrations[0].millivolts, quint16(0));
    QCOMPARE(dorvik.calibrations[1].supply, true);
    QCOMPARE(dorvik.calibrations[1].input, 2);
    QCOMPARE(dorvik.calibrations[1].millivolts, quint16(24000));
    // Neither calibration restarted the device.
    QCOMPARE(dorvik.restarts, 0);
    // This input name is refused with exit 2 for this device.
    r = line.cli({u"calibrate"_s, u"--device"_s, u"Dorvik"_s, u"--address"_s, u"16"_s, u"--input"_s, u"CalibrUPower1"_s,
                  u"--connection"_s, u"0"_s, u"--confirm"_s});
    QCOMPARE(r.exitCode, 2);

    // Starts a 600-second capacity measurement. The stop below is the second capacity command.
    r = line.cli({u"capacity"_s, u"--device"_s, u"Ferrel"_s, u"--address"_s, u"127"_s, u"start"_s, u"--seconds"_s, u"600"_s,
                  u"--confirm"_s});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QString::fromUtf8(r.err).contains(u"Процесс измерение емкости запущен."_s));
    r = line.cli({u"capacity"_s, u"--device"_s, u"Ferrel"_s, u"--address"_s, u"127"_s, u"stop"_s, u"--confirm"_s});
    QCOMPARE(r.exitCode, 0);
    // The service words the Ferrel holds after the start and the stop, compared as a whole.
    QCOMPARE(ferrel.serviceWords, (QList<quint16>{9, 2, 88, 10, 0, 0}));
    QCOMPARE(ferrel.restarts, 0);
    // 4096 seconds is refused with exit 2. The command count staying at 2 (the start and the stop)
    // shows nothing was sent.
    r = line.cli({u"capacity"_s, u"--device"_s, u"Ferrel"_s, u"--address"_s, u"127"_s, u"start"_s, u"--seconds"_s, u"4096"_s,
                  u"--confirm"_s});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(ferrel.capacityCommands.size(), 2);
}

// A command the device answers with an exception fails: exit code 1 from the
// task's result, the device's refusal said as the dialog says it.
void TstServiceCli::commandNotTaken_data()
{
    // Each row holds the command line, the Modbus function code that the fault answers with an
    // exception, and the message that must appear on stderr.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("function"); // the Modbus function answered with an exception
    QTest::addColumn<QString>("said");
    // In Modbus, function 6 is Write Single Register, used here for the calibration command.
    QTest::newRow("calibration") << QStringList{"calibrate", "--device", "Dorvik", "--address", "16", "--input", "CalibrAIn2",
                                                "--connection", "1", "--value", "5000", "--confirm"}
                                 << 6 << u"Калибровка не выполнена!"_s;
    // Function 16 is Write Multiple Registers, used here for the capacity start.
    QTest::newRow("capacity") << QStringList{"capacity", "--device", "Ferrel", "--address", "127", "start", "--seconds", "60",
                                             "--confirm"}
                              << 16 << u"Измеренеие емкости не выполнено!"_s;
}

// Each row gets its own line, so a fault added for one row never reaches another.
void TstServiceCli::commandNotTaken()
{
    QFETCH(QStringList, args);
    QFETCH(int, function);
    QFETCH(QString, said);
    SimulatedLine line;
    // The fault's code carries the row's function. The simulated device answers a request with
    // that function with an exception instead of acting on it.
    line.bus.addFault({.kind = Fault::ModbusException, .code = function});
    const test::ProcessResult r = line.cli(args);
    // Exit 1 is the failure reported from the task's result, as opposed to 2 for a usage error.
    // stderr is shown on mismatch.
    QVERIFY2(r.exitCode == 1, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
}

// A command given --project FILE --device NAME reaches that device on the
// line given: its addresses, line and type are the project's.
void TstServiceCli::commandsTakeTheProjectsDevice_data()
{
    // Each row names the line form (port or driver), the command, the project device (if any), the
    // expected exit code, and a JSON member with its expected value as a string.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("device"); // the project's; empty: no --project
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("key"); // a member of the JSON printed, and its value
    QTest::addColumn<QString>("value");
    // Every row is added twice, once per line form, so each command is checked both directly on
    // the port and through the driver.
    for (const char *line : {"port", "driver"}) {
        // Captures the current line form, so the row name reads "port: identify" or "driver:
        // identify".
        auto row = [&](const char *name, const QStringList &args, const QString &device, int exitCode, const QString &key,
                       const QString &value) {
            QTest::addRow("%s: %s", line, name) << QString::fromLatin1(line) << args << device << exitCode << key << value;
        };
        // The project renames the Zelvar and gives it Ardax address 33, so identify must report
        // 33.
        row("identify", {"identify"}, u"Котельная"_s, 0, u"address"_s, u"33"_s);
        row("mem read", {"mem", "read", "--from", "1192", "--count", "2"}, u"Котельная"_s, 0, u"data"_s, u"C800"_s);
        row("modbus read", {"modbus", "read-holding", "60001", "1"}, u"Щит"_s, 0, u"address"_s, u"40"_s);
        row("modbus identify takes the type", {"modbus", "identify"}, u"ИБП"_s, 0, u"deviceType"_s, u"64"_s);
        row("line", {"line", "2803EA610001E635", "--read", "7"}, u"Щит"_s, 0, u"complete"_s, u"true"_s);
        row("slave version", {"slave", "version", "--slave", "2"}, u"Котельная"_s, 0, u"done"_s, u"true"_s);
        row("loop types", {"loop", "types", "--rilko", "8"}, u"Котельная"_s, 0, u"complete"_s, u"true"_s);
        row("calibrate", {"calibrate", "--input", "CalibrAIn1", "--connection", "0", "--confirm"}, u"Щит"_s, 0, u"done"_s, u"true"_s);
        row("capacity", {"capacity", "stop", "--confirm"}, u"ИБП"_s, 0, u"done"_s, u"true"_s);
        // Exit 2 rows: a command that does not fit the kind of the project device named is refused
        // before it runs.
        row("identify on a module", {"identify"}, u"Щит"_s, 2, QString(), QString());
        row("calibrate on a power unit", {"calibrate", "--input", "CalibrAIn1", "--connection", "0", "--confirm"}, u"ИБП"_s, 2,
            QString(), QString());
        // Without the project the controller is looked for at 127, where there is none.
        row("identify without the project", {"identify"}, QString(), 1, QString(), QString());
    }
}

// Runs kelvo-cli against the project and a simulator process shared by all rows of the same line
// form. Both are created lazily by the first row that needs them.
void TstServiceCli::commandsTakeTheProjectsDevice()
{
    QFETCH(QString, line);
    QFETCH(QStringList, args);
    QFETCH(QString, device);
    QFETCH(int, exitCode);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The project is built once, through kelvo-cli's own project commands. QCOMPARE inside the
    // loop returns from this row on the first step that fails.
    if (m_project.isEmpty()) {
        m_project = m_dir.filePath(u"Объект.prj"_s);
        // Creates a Zelvar project, renames it and sets Ardax address 33. It then adds a Dorvik at
        // Modbus address 40 and a Ferrel at 50, matching the addresses the simulator is started
        // with below.
        const QStringList steps[] = {
            {"new", m_project, "--device", "Zelvar"},
            {"set", m_project, "--device", "Имя прибора 0", "NamePrib=Котельная", "AddressArdax=33"},
            {"add", m_project, "--device", "Dorvik", "--name", "Щит", "--mb-address", "40"},
            {"add", m_project, "--device", "Ferrel", "--name", "ИБП", "--mb-address", "50"},
        };
        // Each step is prefixed with the "project" command word.
        for (const QStringList &step : steps)
            QCOMPARE(test::run(test::cliPath(), QStringList{u"project"_s} + step).exitCode, 0);
    }
    // operator[] inserts an empty pointer for a new line form, so the null check below starts
    // exactly one simulator per form.
    std::unique_ptr<test::PeerProcess> &sim = m_sims[line];
    if (!sim) {
        sim = std::make_unique<test::PeerProcess>();
        // Places the Zelvar, Dorvik and Ferrel at the addresses the project gives them, away from
        // the defaults.
        const QStringList devices{u"--zelvar"_s, u"33"_s, u"--dorvik"_s, u"40"_s, u"--ferrel"_s, u"50"_s};
        // The driver form adds --driver 0 to the simulate command. Otherwise the simulator serves
        // the pseudo-terminal directly.
        QVERIFY(sim->start(test::cliPath(), QStringList{u"simulate"_s} + (line == u"driver"_s ? QStringList{u"--driver"_s, u"0"_s} : QStringList())
                                                + devices));
    }
    // sim->firstLine() is read for each row and handed to the client. The driver form also needs
    // --self-port set to a free TCP port, obtained fresh for each row.
    const QStringList lineArgs = line == u"driver"_s ? QStringList{u"--driver"_s, sim->firstLine(), u"--self-port"_s,
                                                                   QString::number(test::freePort())}
                                                     : QStringList{u"--port"_s, sim->firstLine()};
    // An empty device column leaves out both --project and --device, so the command falls back to
    // its default address.
    const QStringList project = device.isEmpty() ? QStringList() : QStringList{u"--project"_s, m_project, u"--device"_s, device};
    // The command's own arguments come first, then the project, the line and --json. The 120000 ms
    // limit covers the longest command, the 128-entry type table.
    const test::ProcessResult r = test::run(test::cliPath(), args + project + lineArgs + QStringList{u"--json"_s}, {}, {}, false, 120000);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // Rows that expect a refusal check only the exit code.
    if (key.isEmpty())
        return;
    // Only the first output line is parsed as JSON, so any later lines do not affect the check.
    const QJsonObject o = QJsonDocument::fromJson(r.out.split('\n').first()).object();
    QVERIFY2(o.contains(key), r.out.constData());
    // Values are compared as strings, so a number 33 becomes "33" and a boolean true becomes
    // "true".
    QCOMPARE(o.value(key).toVariant().toString(), value);
}

QTEST_GUILESS_MAIN(TstServiceCli)
#include "tst_servicecli.moc"
