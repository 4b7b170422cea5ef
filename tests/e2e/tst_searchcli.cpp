// The device search end to end: through the core on the program's own serial
// link and through `kelvo-cli search`, against the simulated devices served on
// a pseudo-terminal by this process, over the simulated driver service, and
// against a pymodbus slave.
#include "PeerProcess.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SerialSearchRig.h"
#include "SimZelvar.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using namespace Qt::StringLiterals;

namespace {

// Bundles what most tests here need: a bus of simulated devices, a pseudo-terminal serving that
// bus, and a scratch directory that is deleted with the object.
struct SimulatedLine
{
    sim::SimBus bus;
    // Members are built in declaration order, so `bus` already exists when the server is
    // constructed with it; moving `server` above `bus` would hand it an unconstructed bus.
    sim::SimPtyServer server{bus};
    QTemporaryDir dir;

    SimulatedLine()
    {
        // The default devices go onto the bus in the constructor body, after both members exist
        // and before the pseudo-terminal is opened.
        sim::addDefaultDevices(bus);
        QString error;
        // A pseudo-terminal that cannot be opened aborts the whole run through qFatal rather than
        // failing one test, since a constructor cannot use QVERIFY.
        if (!server.open(&error))
            qFatal("no pseudo-terminal: %s", qPrintable(error));
    }
    // Looks a simulated device up on the bus by its kind name, so a test can inspect the frames it
    // received, as the slow-search test does with Zelvar.
    sim::SimDevice *device(const QString &kind) const { return bus.find(kind); }
};

// kelvo-cli while this process keeps serving the line.
test::ProcessResult cli(const QStringList &args)
{
    // Every kelvo-cli run in this file that needs the simulated line served goes through here, so
    // all of them share the one limit of 120000.
    return test::runServing(args, 120000);
}

QStringList lines(const QByteArray &out)
{
    // Splits on '\n' alone and skips empty parts, so a trailing newline adds no empty last
    // element; any '\r' would stay on its line.
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

using PtyPair = test::SocatPair;

// The line the CLI prints for the simulated Zelvar, with tab-separated fields: format, rate,
// device and address, then its details; several tests expect it verbatim.
const QString kZelvarLine = u"ARDAX 8N1\t9600\tZelvar: 127\tВерсия: 201:0(4)\tДисплей: 105(2)\tEEPROM: 200"_s;

} // namespace

// Each slot builds its own simulated line, driver peer or socat pair, so no test depends on
// another's state or order.
class TstSearchCli : public QObject
{
    Q_OBJECT

private slots:
    void coreOnTheSerialLink();
    void cliFindsEveryDevice();
    void cliSlowSearchAsksAFindOnce();
    void cliRefusals_data();
    void cliRefusals();
    void cliWithoutALine();
    void cliOverTheDriver();
    void pymodbusSlave();
    void cliAddsWhatItFindsToAProject_data();
    void cliAddsWhatItFindsToAProject();
};

void TstSearchCli::coreOnTheSerialLink()
{
    SimulatedLine sim;
    test::SerialSearchRig core(sim.server.path());
    SearchPlan plan;
    plan.formats = {u"ARDAX 8N1"_s, u"MODBUS ASCII 7E1"_s, u"MODBUS RTU 8E1"_s};
    plan.rates = {9600};
    plan.ardaxAddresses = {127, 5};
    plan.modbusAddresses = {16, 126, 127};
    // An empty string from StartSearch means the plan was accepted; any other text is the refusal.
    QCOMPARE(core.search.StartSearch(plan, core.connect.accessPoint), QString());
    // The cycle opens the line as the project says (Ardax), then searches.
    core.cycle.tick();
    QVERIFY(core.search.completed());
    QStringList found;
    for (const FoundDevice &d : core.search.results().devices())
        found << d.format + u' ' + d.line() + u' ' + d.details().join(u' ');
    // Results come in plan order, format first and address second. Ardax address 5 and Modbus
    // address 126 find nothing, and Dorvik 16 and Ferrel 127 each answer under both Modbus
    // formats.
    QCOMPARE(found, (QStringList{u"ARDAX 8N1 Zelvar: 127 Версия: 201:0(4) Дисплей: 105(2) EEPROM: 200"_s,
                                 u"MODBUS ASCII 7E1 Dorvik 16 Версия: 105:0(0)"_s, u"MODBUS ASCII 7E1 Ferrel 127 Версия: 103:0(0)"_s,
                                 u"MODBUS RTU 8E1 Dorvik 16 Версия: 105:0(0)"_s, u"MODBUS RTU 8E1 Ferrel 127 Версия: 103:0(0)"_s}));
    // The line as the exchange set it up before the search, afterwards.
    QVERIFY(core.serial.isOpen());
    QCOMPARE(core.serial.lineParams(), (LineParams{8, 9600, 0, 0}));
    QVERIFY(!core.serial.abortOnError());
    QCOMPARE(core.serial.timeouts(), ArdaxLineTimeouts);
    QCOMPARE(core.project.params().ProtocolAndFormatCurrent, u"ARDAX 8N1"_s);
    // Nothing is marked: the next tick closes the port.
    core.cycle.tick();
    QVERIFY(!core.serial.isOpen());
}

void TstSearchCli::cliFindsEveryDevice()
{
    SimulatedLine sim;
    const QString csv = sim.dir.filePath(u"found.csv"_s);
    const test::ProcessResult r = cli({u"search"_s, u"--port"_s, sim.server.path(), u"--formats"_s, u"ARDAX 8N1,MODBUS RTU 8N1"_s,
                                       u"--bauds"_s, u"9600"_s, u"--ardax-addresses"_s, u"125-127"_s, u"--modbus-addresses"_s,
                                       u"15-17"_s, u"--csv"_s, csv});
    // On failure the CLI's stderr becomes the test message.
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The estimate first: 3 x 107 + 3 x 125 ms.
    QCOMPARE(lines(r.out), (QStringList{u"Время поиска: 0 ч 0 м 0 c "_s, kZelvarLine,
                                        u"MODBUS RTU 8N1\t9600\tDorvik 16\tВерсия: 105:0(0)"_s, u"Обнаружено приборов: 2"_s}));
    // The CSV has a header row and CRLF line ends. Dorvik's display and EEPROM columns are empty,
    // and addresses 125, 126, 15 and 17 add no rows.
    QCOMPARE(test::readAll(csv), QByteArray("Формат,Скорость,Адрес,Тип,Прибор,Версия,Дисплей,EEPROM\r\n"
                                            "ARDAX 8N1,9600,127,32,Zelvar:,201:0(4),105(2),200\r\n"
                                            "MODBUS RTU 8N1,9600,16,62,Dorvik,105:0(0),,\r\n"));
    // A search that finds nothing ran to its end all the same.
    const test::ProcessResult none = cli({u"search"_s, u"--port"_s, sim.server.path(), u"--formats"_s, u"MODBUS RTU 8O1"_s,
                                          u"--bauds"_s, u"19200"_s, u"--modbus-addresses"_s, u"1-2"_s});
    // Finding no device is not a failure: the exit code stays 0 and the count line reads zero.
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(lines(none.out).last(), u"Обнаружено приборов: 0"_s);
}

void TstSearchCli::cliSlowSearchAsksAFindOnce()
{
    SimulatedLine sim;
    const test::ProcessResult r = cli({u"search"_s, u"--port"_s, sim.server.path(), u"--formats"_s, u"ARDAX 8N1"_s, u"--bauds"_s,
                                       u"9600"_s, u"--kind"_s, u"slow"_s, u"--ardax-addresses"_s, u"126-127"_s});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // mid(1) skips the search-time estimate, which is checked on its own below.
    QCOMPARE(lines(r.out).mid(1), (QStringList{kZelvarLine, u"Обнаружено приборов: 1"_s}));
    int identities = 0;
    // Counts the frames the simulated Zelvar received whose fourth byte is 0x0D and whose sixth is
    // zero. Across both searched addresses, exactly one such frame must arrive.
    for (const QByteArray &f : sim.device(u"Zelvar"_s)->received)
        identities += quint8(f[3]) == 0x0D && f[5] == 0;
    QCOMPARE(identities, 1);
    // 127 x 2 probes, 814 ms each: the estimate says 1 s.
    QCOMPARE(lines(r.out).first(), u"Время поиска: 0 ч 0 м 1 c "_s);
}

void TstSearchCli::cliRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Each row gives the arguments after "search" and the exact first line expected on stderr.
    QTest::newRow("no port") << QStringList{u"--formats"_s, u"ARDAX 8N1"_s} << u"--port PATH, --driver HOST:PORT or --settings DIR is required"_s;
    QTest::newRow("a line's protocol") << QStringList{u"--port"_s, u"/dev/null"_s, u"--protocol"_s, u"MODBUS RTU 8N1"_s}
                                       << u"--protocol: the search takes --formats and --bauds"_s;
    QTest::newRow("unknown format") << QStringList{u"--port"_s, u"/dev/null"_s, u"--formats"_s, u"ARDAX 8E1"_s}
                                    << u"unknown format in --formats: ARDAX 8E1"_s;
    QTest::newRow("unknown rate") << QStringList{u"--port"_s, u"/dev/null"_s, u"--bauds"_s, u"9601"_s}
                                  << u"--bauds takes rates out of 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200"_s;
    QTest::newRow("unknown kind") << QStringList{u"--port"_s, u"/dev/null"_s, u"--kind"_s, u"thorough"_s}
                                  << u"--kind takes fast, slow or careful"_s;
    QTest::newRow("Ardax beyond 127") << QStringList{u"--port"_s, u"/dev/null"_s, u"--ardax-addresses"_s, u"100-200"_s}
                                      << u"--ardax-addresses takes A-B within 1..127"_s;
    QTest::newRow("empty formats") << QStringList{u"--port"_s, u"/dev/null"_s, u"--formats"_s, u","_s}
                                   << u"nothing to search: give at least one format and one rate"_s;
    QTest::newRow("stray argument") << QStringList{u"--port"_s, u"/dev/null"_s, u"extra"_s} << u"unexpected argument: extra"_s;
}

void TstSearchCli::cliRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const test::ProcessResult r = cli(QStringList{u"search"_s} + args);
    // Exit code 2 marks an argument refusal, unlike the 1 that the tests below expect when a run
    // cannot reach its line.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(lines(r.err).first(), message);
    // A refusal happens before anything reaches stdout, not even the time estimate.
    QVERIFY(r.out.isEmpty());
}

void TstSearchCli::cliWithoutALine()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"no-such-port"_s);
    // The port path lies in a fresh temporary directory, so it cannot exist.
    const test::ProcessResult r = cli({u"search"_s, u"--port"_s, missing, u"--formats"_s, u"ARDAX 8N1"_s, u"--bauds"_s, u"9600"_s});
    QCOMPARE(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(u"COM1 занят или не существует!"_s), qPrintable(err));
    // stderr must carry both the line's own message and the CLI's summary naming the missing path.
    QVERIFY(err.contains(u"the search did not run: no line on "_s + missing));
}

void TstSearchCli::cliOverTheDriver()
{
    test::PeerProcess service;
    // The peer is kelvo-cli acting as a simulated driver service on port 0. Its first output line
    // is the address handed to --driver.
    QVERIFY(service.start(test::cliPath(), {u"simulate"_s, u"--driver"_s, u"0"_s}));
    const QStringList line = {u"--driver"_s, service.firstLine(), u"--self-port"_s, QString::number(test::freePort())};
    const test::ProcessResult r = cli(QStringList{u"search"_s, u"--formats"_s, u"ARDAX 8N1,MODBUS RTU 8N1"_s, u"--bauds"_s, u"9600"_s,
                                                  u"--ardax-addresses"_s, u"126-127"_s, u"--modbus-addresses"_s, u"15-16"_s, u"--trace"_s}
                                      + line);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(lines(r.out).mid(1), (QStringList{kZelvarLine, u"MODBUS RTU 8N1\t9600\tDorvik 16\tВерсия: 105:0(0)"_s,
                                               u"Обнаружено приборов: 2"_s}));
    // The driver's line is set up when it changes, not for every probe: the
    // exchange's own line, the Ardax probes', the Modbus probes', and at the
    // end the exchange's Ardax line again.
    const QString err = QString::fromUtf8(r.err);
    // Only the trace up to the last driver-close marker counts, so nothing logged while closing
    // affects the checks.
    const QString beforeClose = err.left(err.lastIndexOf(u"<<< ЗАКРЫТИЕ ДРАЙВЕРА >>>"_s));
    QCOMPARE(beforeClose.count(u"Параметры связи для "_s), 4);
    // Returns the text after the last occurrence of `key`, up to the end of its line and trimmed,
    // or an empty string when the key never appears.
    const auto last = [&](const QString &key) {
        const qsizetype at = beforeClose.lastIndexOf(key);
        return at < 0 ? QString() : beforeClose.mid(at + key.size()).section(u'\n', 0, 0).trimmed();
    };
    // The last values set before closing are the exchange's Ardax ones, which shows that the line
    // was restored after the Modbus probes.
    QCOMPARE(last(u" fAbortOnError="_s), u"0"_s);
    QCOMPARE(last(u" ReadTotalTimeoutConstant="_s), QString::number(ArdaxLineTimeouts.ReadTotalTimeoutConstant));

    // A driver that does not answer: the search ends without running and says why.
    const QStringList nobody = {u"--driver"_s, u"127.0.0.1:%1"_s.arg(test::freePort()), u"--self-port"_s, QString::number(test::freePort())};
    // A freshly picked free port has no listener, so the driver never answers.
    const test::ProcessResult silent = cli(QStringList{u"search"_s, u"--formats"_s, u"ARDAX 8N1"_s, u"--bauds"_s, u"9600"_s} + nobody);
    QCOMPARE(silent.exitCode, 1);
    QVERIFY2(silent.err.contains("the search did not run: no line on 127.0.0.1:"), silent.err.constData());
    // Besides the English summary, the driver layer's own Russian message must appear.
    QVERIFY(silent.err.contains("отсутствует"));
}

void TstSearchCli::pymodbusSlave()
{
    // An independent Modbus device: pymodbus holding only the power unit's
    // two identification registers, at an address of its own.
    PtyPair pair;
    QVERIFY(QFileInfo::exists(pair.b));
    QProcess slave;
    // The interpreter path and script directory come from build-time macros joined to string
    // literals. The slave runs RTU on one end of the pair, at address 23.
    slave.start(u"" KELVO_PYTHON ""_s, {u"" KELVO_TEST_SCRIPTS "/modbus_server.py"_s, pair.a, u"rtu"_s, u"23"_s, u"ferrel"_s});
    // The slave's first output within 10 seconds is taken as a sign that it is ready to answer.
    QVERIFY(slave.waitForReadyRead(10000));
    const test::ProcessResult r = cli({u"search"_s, u"--port"_s, pair.b, u"--formats"_s, u"MODBUS RTU 8N1"_s, u"--bauds"_s, u"9600"_s,
                                       u"--modbus-addresses"_s, u"21-24"_s});
    // The slave is killed and reaped before any check, so it stops whichever check fails.
    slave.kill();
    slave.waitForFinished();
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Of addresses 21 to 24, only 23 answers, reported with Ferrel's version.
    QCOMPARE(lines(r.out).mid(1), (QStringList{u"MODBUS RTU 8N1\t9600\tFerrel 23\tВерсия: 103:0(0)"_s, u"Обнаружено приборов: 1"_s}));
}

void TstSearchCli::cliAddsWhatItFindsToAProject_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("port") << "port";
    QTest::newRow("driver") << "driver";
}

void TstSearchCli::cliAddsWhatItFindsToAProject()
{
    QFETCH(QString, line);
    SimulatedLine sim;
    test::PeerProcess service;
    QStringList lineArgs{u"--port"_s, sim.server.path()};
    // The driver row replaces the port arguments with a simulated driver service; both rows expect
    // the same outcome.
    if (line == u"driver"_s) {
        QVERIFY(service.start(test::cliPath(), {u"simulate"_s, u"--driver"_s, u"0"_s}));
        lineArgs = {u"--driver"_s, service.firstLine(), u"--self-port"_s, QString::number(test::freePort())};
    }
    // The project holds the controller already, at the address and on the line it answers on.
    const QString project = sim.dir.filePath(u"Объект.prj"_s);
    // The project is created by the CLI itself with one Zelvar, so the search meets a device the
    // project already holds.
    QCOMPARE(test::run(test::cliPath(), {u"project"_s, u"new"_s, project, u"--device"_s, u"Zelvar"_s}).exitCode, 0);
    const QStringList search = QStringList{u"search"_s, u"--formats"_s, u"ARDAX 8N1,MODBUS RTU 8E1"_s, u"--bauds"_s, u"9600"_s,
                                           u"--ardax-addresses"_s, u"126-127"_s, u"--modbus-addresses"_s, u"15-16"_s, u"--add-to"_s,
                                           project}
                               + lineArgs;
    test::ProcessResult r = cli(search);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(lines(r.out).contains(u"added to %1: Имя прибора 1"_s.arg(project)), r.out.constData());
    // The duplicate Zelvar is reported on stderr with the name it already has, and it is not added
    // again.
    QVERIFY2(r.err.contains("Zelvar: 127: the project has it already, as \"Имя прибора 0\""), r.err.constData());
    r = test::run(test::cliPath(), {u"project"_s, u"show"_s, project, u"--json"_s});
    const QJsonArray devices = QJsonDocument::fromJson(r.out).object().value(u"devices"_s).toArray();
    // Ferrel at 127 lies outside Modbus addresses 15 to 16, so only Dorvik is added next to the
    // existing Zelvar.
    QCOMPARE(devices.size(), 2);
    const QJsonObject dorvik = devices[1].toObject();
    QCOMPARE(dorvik.value(u"type"_s).toString(), u"Dorvik_v1.00"_s);
    QCOMPARE(dorvik.value(u"mbAddress"_s).toInt(), 16);
    QCOMPARE(dorvik.value(u"format"_s).toString(), u"MODBUS RTU 8E1"_s);
    QCOMPARE(dorvik.value(u"baud"_s).toInt(), 9600);
    QCOMPARE(dorvik.value(u"mbParams"_s).toInt(), 0x80 | 0x20 | 1); // its line in the byte: even parity, 9600; floats as before

    // Searched again, nothing is added twice and the file stays as it was.
    const QByteArray before = test::readAll(project);
    r = cli(search + QStringList{u"--json"_s});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The last stdout line is a JSON object. toInt(-1) makes a missing "added" key fail the
    // comparison instead of reading as zero.
    QCOMPARE(QJsonDocument::fromJson(lines(r.out).last().toUtf8()).object().value(u"added"_s).toInt(-1), 0);
    // A search that adds nothing must leave the project file byte for byte as it was.
    QCOMPARE(test::readAll(project), before);

    // A file that is no project is refused before the search.
    const QString other = sim.dir.filePath(u"не проект.prj"_s);
    QVERIFY(test::writeAll(other, "{}"));
    // No formats or rates are given: the "{}" file is refused first, with exit code 2 and empty
    // stdout.
    r = cli(QStringList{u"search"_s, u"--add-to"_s, other} + lineArgs);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
}

QTEST_MAIN(TstSearchCli)
#include "tst_searchcli.moc"
