// The device search on the simulated line in-process: the lists and the
// estimate, the probes and what they find, the line put back, the stop, and
// adding a find to the project.
#include "DriverRig.h"
#include "SimDriver.h"
#include "SimModbusDevice.h"
#include "PeerProcess.h"
#include "SimRig.h"
#include "devices/SpaceVar.h"
#include "exchange/DriverSteps.h"
#include "link/Clock.h"
#include "tasks/DeviceTasks.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "project/MarkParams.h"
#include "link/PortControl.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "search/AddFound.h"
#include "search/DeviceSearch.h"
#include "settings/ConnectSettings.h"
#include "text/IniFile.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using namespace Qt::StringLiterals;

namespace {

// The simulated line as the cycle's port and as the port the search probes
// on: it keeps the state applied last and every state a probe asked for.
class SimPort : public PortControl, public SearchPort
{
public:
    // Only a reference to the line is held, so the line must outlive the port; in SearchRig, sim
    // is declared before port.
    explicit SimPort(sim::SimLine &line) : m_line(line) {}

    Line *line() override { return &m_line; }
    bool isOpen() const override { return opened; }
    // Opening succeeds only while openable is set. startWithoutALine clears both flags to model a
    // port that cannot be opened.
    bool open() override { return opened = openable; }
    // The Ardax setup applies a fixed state at 9600 with abort-on-error off and the Ardax
    // timeouts. It is not added to applied, which collects only the states passed to
    // applyLineState.
    bool setupArdax() override { return take({{8, 9600, 0, 0}, false, ArdaxLineTimeouts}); }
    // The Modbus setup uses the given parameters with abort-on-error on.
    bool setupModbus(const LineParams &p) override { return take({p, true, ModbusLineTimeouts}); }
    void close() override { opened = false; }
    // Returns no state when the port is closed or stateReadable is off. With no state to restore
    // later, the search probes nothing (see startWithoutALine).
    std::optional<LineState> lineState() const override
    {
        if (!opened || !stateReadable)
            return std::nullopt;
        return state;
    }
    // Refuses when closed or when the rate is in refusedRates, recording nothing. Otherwise the
    // state is added to applied, so tests can count probes and read their timeouts, and becomes
    // the current state.
    bool applyLineState(const LineState &s) override
    {
        if (!opened || refusedRates.contains(s.params.baudRate))
            return false;
        applied << s;
        return take(s);
    }

    bool opened = true;
    bool openable = true;
    bool stateReadable = true;
    QSet<int> refusedRates;
    LineState state;
    QList<LineState> applied;

private:
    // Every state taken also sets the simulated line's timeouts, so timing on the line follows the
    // last state.
    bool take(const LineState &s)
    {
        state = s;
        m_line.setTimeouts(s.timeouts);
        return true;
    }
    sim::SimLine &m_line;
};

// Members are built in declaration order, so sim, op, project, connect and port exist before
// engine takes them, and cycle, tasks and search then refer into the engine. SimPort is passed
// twice, once as its PortControl role and once as its SearchPort role.
struct SearchRig
{
    test::ArdaxSimRig sim;
    test::ScriptedOperator op;
    Project project{op};
    ConnectSettings connect;
    SimPort port{sim.line};
    Engine engine{project, op, connect, {&sim.ctx, &port, nullptr, &port}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceTasks &tasks = engine.tasks();
    DeviceSearch &search = engine.search();
    // Counts DeviceSearch::stopped signals; each test expects exactly one per search.
    int stops = 0;

    // Builds a project with the virtual device and one Zelvar single device. The port is left in
    // the project's line, RTU 8E1 at 19200, which every search must restore.
    SearchRig()
    {
        const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
        project.InitParPrj(zelvar);
        project.AddVirtPrib();
        project.addSingleDevice(zelvar);
        // The project's line: the controller's, as if it had been marked before.
        project.params().ProtocolAndFormatCurrent = u"MODBUS RTU 8E1"_s;
        project.params().BaudRateCurrent = u"19200"_s;
        port.setupModbus({8, 19200, 2, 0});
        QObject::connect(&search, &DeviceSearch::stopped, [this] { ++stops; });
    }
    // Finds a simulated device on the bus by its kind name.
    sim::SimDevice *device(const QString &kind) const { return sim.bus.find(kind); }
    // A plan over a few addresses at 9600.
    static SearchPlan plan(const QStringList &formats, QList<int> ardax, QList<int> modbus, int kind = 0)
    {
        // SearchPlan members not set here keep their defaults.
        SearchPlan p;
        p.formats = formats;
        p.rates = {9600};
        p.ardaxAddresses = ardax;
        p.modbusAddresses = modbus;
        p.kind = kind;
        return p;
    }
    // "Старт", then the task timer's tick that runs it.
    void run(const SearchPlan &p)
    {
        // StartSearch returns an empty string when it accepts the plan, otherwise the refusal
        // text.
        QCOMPARE(search.StartSearch(p, connect.accessPoint), QString());
        // The search runs inside the cycle's tick; in these tests one tick runs it to its end.
        cycle.tick();
    }
    // Flattens the results into text: one line per format and rate pair, then each found device's
    // line and details, indented by two spaces.
    QStringList tree() const
    {
        QStringList out;
        for (const DeviceSearch::Pair &pair : search.results().pairs) {
            out << u"%1 %2"_s.arg(pair.format).arg(pair.rate);
            for (const FoundDevice &d : pair.devices)
                out << u"  "_s + d.line() + u" | "_s + d.details().join(u" | "_s);
        }
        return out;
    }
    // The read constants asked for, probe by probe.
    QList<int> readConstants() const
    {
        // The ReadTotalTimeoutConstant of each applied state in order, showing how long each probe
        // waited.
        QList<int> out;
        for (const LineState &s : port.applied)
            out << s.timeouts.ReadTotalTimeoutConstant;
        return out;
    }
    // Counts identity requests a device received: for Zelvar, frames with byte 3 equal to 0x0D and
    // byte 5 zero; for other kinds, frames whose first byte is 3.
    int identityRequests(const QString &kind) const
    {
        int n = 0;
        for (const QByteArray &r : device(kind)->received)
            n += kind == u"Zelvar"_s ? quint8(r[3]) == 0x0D && r[5] == 0 : quint8(r[0]) == 3;
        return n;
    }
};

// No serial port: every exchange goes to the driver.
class NoSerialPort : public PortControl, public SearchPort
{
public:
    // Each call fails or returns nothing: there is no line, the port is never open, and no line
    // state can be read or applied.
    Line *line() override { return nullptr; }
    bool isOpen() const override { return false; }
    bool open() override { return false; }
    bool setupArdax() override { return false; }
    bool setupModbus(const LineParams &) override { return false; }
    void close() override {}
    std::optional<LineState> lineState() const override { return std::nullopt; }
    bool applyLineState(const LineState &) override { return false; }
};

// The two formats most tests search: Ardax 8N1 and Modbus RTU 8N1.
const QStringList kBoth = {u"ARDAX 8N1"_s, u"MODBUS RTU 8N1"_s};

// A project with no device yet and its work-file commands.
struct FilesRig
{
    // files is built last and takes references to project, op, tabs, tasks and mode, so they must
    // be declared before it.
    QTemporaryDir dir;
    test::ScriptedOperator op;
    Project project{op};
    WorkTabs tabs;
    DeviceTasks tasks;
    ViewMode mode = ViewMode::Configuration;
    WorkFiles files{project, op, tabs, tasks, mode};

    // A project with only the virtual device, whose path lies inside the temporary directory.
    FilesRig()
    {
        project.InitParPrj(devicetypes::first());
        project.AddVirtPrib();
        project.params().ProjectName = dir.filePath(u"site.prj"_s);
    }
};

} // namespace

class TstSearch : public QObject
{
    Q_OBJECT

private slots:
    void lists();
    void estimate_data();
    void estimate();
    void narrowed_data();
    void narrowed();
    void choicesFromAnotherWriter();
    void findsEveryDeviceAndPutsTheLineBack();
    void controllerDetails_data();
    void controllerDetails();
    void slowSearchProbesAFindOnce();
    void emptyPairsGo();
    void stopInTheMiddle();
    void stopOnErrorEndsAtTheFirstSilence();
    void refusedStarts_data();
    void refusedStarts();
    void startWithoutALine();
    void rateThePortRefuses();
    void searchBeforeTheMarkedDevice();
    void lateCallBackOverTheDriver_data();
    void lateCallBackOverTheDriver();
    void csv();
    void addToProject_data();
    void addToProject();
};

// The default SearchChoices tick every format and rate. plan() lists the formats and rates in a
// fixed order, the Ardax addresses as 127 and then 1 to 126 (127 in all), and the Modbus addresses
// as 1 to 247.
void TstSearch::lists()
{
    SearchChoices c;
    const SearchPlan all = c.plan();
    QCOMPARE(all.formats, (QStringList{u"ARDAX 8N1"_s, u"MODBUS ASCII 7O1"_s, u"MODBUS ASCII 7E1"_s, u"MODBUS ASCII 7N2"_s,
                                       u"MODBUS RTU 8N1"_s, u"MODBUS RTU 8O1"_s, u"MODBUS RTU 8E1"_s, u"MODBUS RTU 8N2"_s}));
    QCOMPARE(all.rates, (QList<int>{1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200}));
    QCOMPARE(all.ardaxAddresses.size(), 127);
    QCOMPARE(all.ardaxAddresses.first(), 127); // the address a delivered device has
    QCOMPARE(all.ardaxAddresses.mid(1, 3), (QList<int>{1, 2, 3}));
    QCOMPARE(all.ardaxAddresses.last(), 126);
    QCOMPARE(all.modbusAddresses.size(), 247);
    QCOMPARE(all.modbusAddresses.first(), 1);
    QVERIFY(all.canStart());

    c.formats.fill(false);
    QVERIFY(!c.plan().canStart()); // "Старт" stays disabled with no format
    // Index 4 in the format order is MODBUS RTU 8N1, and rate index 3 below is 9600.
    c.formats[4] = true;
    c.rates.fill(false);
    QVERIFY(!c.plan().canStart()); // nor with no rate
    c.rates[3] = true;
    // Kind 2, the careful search in the estimate rows, makes three attempts per address.
    c.kind = 2;
    const SearchPlan one = c.plan();
    QCOMPARE(one.formats, QStringList{u"MODBUS RTU 8N1"_s});
    QCOMPARE(one.rates, QList<int>{9600});
    QCOMPARE(one.attempts(), 3);
}

// Each row gives the ticked format indexes, the ticked rate indexes, the kind, the expected
// milliseconds and their text. Per address, the rows use 107 ms for fast Ardax, 125 for fast RTU,
// 814 and 836 for slow, and 2221 and 2247 for careful Ardax and Modbus.
void TstSearch::estimate_data()
{
    QTest::addColumn<QList<int>>("formats"); // indexes in the fixed order
    QTest::addColumn<QList<int>>("rates");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // 127 x 107 ms, about 14 s.
    QTest::newRow("fast Ardax, one rate") << QList<int>{0} << QList<int>{3} << 0 << qint64(13589) << u"0 ч 0 м 13 c "_s;
    // 247 × 125 = 30875 ms; the text drops the part of a second, giving 30 c.
    QTest::newRow("fast RTU, one rate") << QList<int>{4} << QList<int>{3} << 0 << qint64(247 * 125) << u"0 ч 0 м 30 c "_s;
    // 2 × (127 × 814 + 247 × 836) = 2 × (103378 + 206492) = 619740 ms, which is 619 s or 10 min 19
    // s.
    QTest::newRow("slow, both, two rates") << QList<int>{0, 4} << QList<int>{3, 5} << 1 << qint64(2 * (127 * 814 + 247 * 836))
                                           << u"0 ч 10 м 19 c "_s;
    // Over 10 hours: 10 x (127 x 2221 + 7 x 247 x 2247) ms.
    QTest::newRow("careful, everything") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 2
                                         << qint64(10) * (127 * 2221 + 7 * 247 * 2247) << u"11 ч 34 м 31 c "_s;
}

// Ticks only the row's indexes, then checks both the plan's estimate and its text form.
void TstSearch::estimate()
{
    QFETCH(QList<int>, formats);
    QFETCH(QList<int>, rates);
    QFETCH(int, kind);
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    SearchChoices c;
    c.formats.fill(false);
    c.rates.fill(false);
    for (int f : formats)
        c.formats[size_t(f)] = true;
    for (int r : rates)
        c.rates[size_t(r)] = true;
    c.kind = kind;
    QCOMPARE(c.plan().estimateMs(), ms);
    QCOMPARE(searchTimeText(ms), text);
    // The full careful search must exceed ten hours.
    if (kind == 2 && formats.size() == 8)
        QVERIFY(ms > 10 * 3600 * 1000);
}

// A range is "a" or "a-b" with blanks allowed; both ends must lie between 1 and the maximum, low
// end first. The result keeps the order of the full list, so 125-127 for Ardax gives 127, 125,
// 126.
void TstSearch::narrowed_data()
{
    QTest::addColumn<bool>("ardax");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Ardax top keeps 127 first") << true << u"125-127"_s << QList<int>{127, 125, 126} << true;
    QTest::newRow("one address") << false << u"16"_s << QList<int>{16} << true;
    QTest::newRow("Modbus span") << false << u" 15 - 17 "_s << QList<int>{15, 16, 17} << true;
    QTest::newRow("beyond Ardax") << true << u"120-128"_s << QList<int>{} << false;
    QTest::newRow("reversed") << false << u"17-15"_s << QList<int>{} << false;
    QTest::newRow("zero") << false << u"0-3"_s << QList<int>{} << false;
    QTest::newRow("not a number") << false << u"a-b"_s << QList<int>{} << false;
    QTest::newRow("three ends") << false << u"1-2-3"_s << QList<int>{} << false;
}

void TstSearch::narrowed()
{
    QFETCH(bool, ardax);
    QFETCH(QString, range);
    QFETCH(QList<int>, expected);
    QFETCH(bool, valid);
    // narrowed filters the full list by the typed range and returns no value when the text is
    // invalid.
    const auto got = SearchPlan::narrowed(ardax ? SearchPlan::fullArdaxAddresses() : SearchPlan::fullModbusAddresses(), range,
                                          ardax ? 127 : 247);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, expected);
}

void TstSearch::choicesFromAnotherWriter()
{
    // Written by Python's configparser: lower-cased keys, blanks around '='.
    const test::ProcessResult r = test::runPython(
        u"ini_writer.py"_s, {u"cp1251"_s},
        R"({"ParamsFind": {"Ardax8N1": "1", "MBA7O1": "0", "MBA7E1": "0", "MBA7N2": "0", "MBR8N1": "1", "MBR8O1": "0",
            "MBR8E1": "1", "MBR8N2": "0", "1200": "0", "2400": "0", "4800": "0", "9600": "1", "1440": "0", "19200": "1",
            "28800": "0", "38400": "0", "57600": "0", "115200": "0", "RGCareFulFind": "1"}})");
    // The writer's standard output is the INI text itself, parsed here from bytes.
    QCOMPARE(r.exitCode, 0);
    // The rate 14400 is kept under the key 1440, both in this file and in the saved one checked
    // below.
    const SearchChoices c = SearchChoices::fromIni(IniFile::fromBytes(r.out));
    QCOMPARE(c.plan().formats, (QStringList{u"ARDAX 8N1"_s, u"MODBUS RTU 8N1"_s, u"MODBUS RTU 8E1"_s}));
    QCOMPARE(c.plan().rates, (QList<int>{9600, 19200}));
    // RGCareFulFind "1" gives kind 1.
    QCOMPARE(c.kind, 1);

    // A missing file gives every box ticked and a fast search; a kind out of range gives fast.
    QTemporaryDir dir;
    const QString appDir = dir.path() + u'/';
    // With no file present, the loaded choices equal a default-constructed SearchChoices.
    QCOMPARE(SearchChoices::load(appDir), SearchChoices());
    SearchChoices odd = c;
    odd.kind = 2;
    QVERIFY(odd.save(appDir));
    QCOMPARE(SearchChoices::load(appDir), odd);
    const QByteArray text = test::readAll(appDir + SearchChoices::fileName());
    // The saved file puts the section first and writes CRLF line ends, keys in their own case, and
    // no blanks around '='.
    QVERIFY(text.startsWith("[ParamsFind]\r\nArdax8N1=1\r\nMBA7O1=0\r\n"));
    QVERIFY(text.contains("\r\n1440=0\r\n"));
    QVERIFY(text.contains("\r\nRGCareFulFind=2\r\n"));
    // Kind 7 is out of range and loads as 0, the fast search.
    QVERIFY(test::writeAll(appDir + SearchChoices::fileName(), "[ParamsFind]\r\nRGCareFulFind=7\r\n"));
    QCOMPARE(SearchChoices::load(appDir).kind, 0);
}

// Ardax addresses {127, 1, 2} and Modbus {15, 16, 17, 126, 127} at 9600 find Zelvar at 127, Dorvik
// at 16 and Ferrel at 127. The port sees 3 + 5 probe states and then the restore.
void TstSearch::findsEveryDeviceAndPutsTheLineBack()
{
    SearchRig r;
    r.sim.zelvar->extra = 9; // an eight-byte identity
    const LineState before = r.port.state;
    // The cycle's own Ardax address is recorded so the test can show the search leaves it alone.
    const quint8 ardaxBefore = r.cycle.ardax().address;
    const TParamsPrib &rec = *r.project.params().FSingle[0];
    const auto addressesBefore = std::pair{rec.AddressArdax, rec.MBAddress};

    r.run(SearchRig::plan(kBoth, {127, 1, 2}, {15, 16, 17, 126, 127}));

    QCOMPARE(r.tree(), (QStringList{u"ARDAX 8N1 9600"_s,
                                    u"  Zelvar: 127 | Версия: 201:9(4) | Дисплей: 105(2) | EEPROM: 200"_s,
                                    u"MODBUS RTU 8N1 9600"_s,
                                    u"  Dorvik 16 | Версия: 105:0(0)"_s,
                                    u"  Ferrel 127 | Версия: 103:0(0)"_s}));
    const DeviceSearch::Results &res = r.search.results();
    // began and ended are both set, and no probe is left in progress.
    QVERIFY(res.began && res.ended && !res.probe);
    QCOMPARE(res.found, 3);
    QCOMPARE(res.devices().at(1).format, u"MODBUS RTU 8N1"_s);
    QCOMPARE(res.devices().at(1).rate, 9600);
    QVERIFY(r.search.completed());
    QVERIFY(!r.search.searching() && !r.cycle.SearchActive);
    QCOMPARE(r.stops, 1);

    // One line state per probe: Ardax without abort-on-error, Modbus with it,
    // the fast read constant; then the line as it was.
    QCOMPARE(r.port.applied.size(), 3 + 5 + 1);
    QCOMPARE(r.port.applied[0], (LineState{{8, 9600, 0, 0}, false, {100, 100, 1, 10, 500}}));
    // Index 3 is the first Modbus probe, after the three Ardax ones.
    QCOMPARE(r.port.applied[3], (LineState{{8, 9600, 0, 0}, true, {20, 100, 1, 10, 500}}));
    QCOMPARE(r.port.applied.last(), before);
    QCOMPARE(r.port.state, before);
    // Neither the project's line nor the device's addresses moved.
    QCOMPARE(r.project.params().ProtocolAndFormatCurrent, u"MODBUS RTU 8E1"_s);
    QCOMPARE(r.project.params().BaudRateCurrent, u"19200"_s);
    QCOMPARE((std::pair{rec.AddressArdax, rec.MBAddress}), addressesBefore);
    QCOMPARE(r.cycle.ardax().address, ardaxBefore);
    // The Modbus probe asks for two registers from 60001.
    QCOMPARE(r.device(u"Ferrel"_s)->received.last().toHex(), QByteArray("03ea610002"));
}

// Each row gives the panel version the controller reports, two bytes for its memory, and the
// details expected. Bytes c8 00 read as 200 and c9 00 as 201, while ff ff reads as 0. A panel of
// 0xFFFF or 0 gives no Дисплей entry.
void TstSearch::controllerDetails_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QByteArray>("versionBytes");
    QTest::addColumn<QStringList>("details");
    QTest::newRow("panel and configuration") << 105 << QByteArray::fromHex("c800")
                                             << QStringList{u"Версия: 201:0(4)"_s, u"Дисплей: 105(2)"_s, u"EEPROM: 200"_s};
    QTest::newRow("no panel, erased memory") << 0xFFFF << QByteArray::fromHex("ffff")
                                             << QStringList{u"Версия: 201:0(4)"_s, u"EEPROM: 0"_s};
    QTest::newRow("panel reporting 0") << 0 << QByteArray::fromHex("c900")
                                       << QStringList{u"Версия: 201:0(4)"_s, u"EEPROM: 201"_s};
}

void TstSearch::controllerDetails()
{
    QFETCH(int, panel);
    QFETCH(QByteArray, versionBytes);
    QFETCH(QStringList, details);
    SearchRig r;
    r.sim.zelvar->panelVersion = quint16(panel);
    // Overwrites two bytes of bank 0 with the row's bytes; the EEPROM detail follows them.
    r.sim.zelvar->bank0.replace(1192, 2, versionBytes);
    r.run(SearchRig::plan({u"ARDAX 8N1"_s}, {127}, {}));
    QCOMPARE(r.search.results().devices().size(), 1);
    QCOMPARE(r.search.results().devices().first().details(), details);
}

void TstSearch::slowSearchProbesAFindOnce()
{
    SearchRig r;
    r.run(SearchRig::plan(kBoth, {127, 1}, {16, 17}, 1));
    // A find on the first attempt is not asked again; a silent address twice,
    // the second time with the longer wait.
    QCOMPARE(r.identityRequests(u"Zelvar"_s), 1);
    QCOMPARE(r.identityRequests(u"Dorvik"_s), 1);
    // Ardax 127 answers on its first 100 ms attempt, address 1 is tried at 100 and again at 700,
    // Modbus 16 and 17 go the same way, and 500 is the line put back.
    QCOMPARE(r.readConstants(), (QList<int>{100, 100, 700, 100, 100, 700, 500 /* the line back */}));
    QCOMPARE(r.search.results().found, 2);
}

// Pairs with no find are left out of the final results but are shown while probed.
void TstSearch::emptyPairsGo()
{
    SearchRig r;
    QList<int> pairsSeen;
    // Records how many pairs exist each time the results change.
    QObject::connect(&r.search, &DeviceSearch::changed, [&] { pairsSeen << int(r.search.results().pairs.size()); });
    r.run(SearchRig::plan({u"ARDAX 8N1"_s, u"MODBUS ASCII 7E1"_s, u"MODBUS RTU 8N1"_s}, {1, 2}, {16}));
    // The Ardax pair held nothing at 1 and 2; the ASCII one found the module.
    QCOMPARE(r.tree(), (QStringList{u"MODBUS ASCII 7E1 9600"_s, u"  Dorvik 16 | Версия: 105:0(0)"_s, u"MODBUS RTU 8N1 9600"_s,
                                    u"  Dorvik 16 | Версия: 105:0(0)"_s}));
    // The Ardax pair was on show while its addresses were probed.
    QVERIFY(pairsSeen.contains(1));
    // The first change comes before any pair is added.
    QCOMPARE(pairsSeen.first(), 0);
}

// Stopping from the change handler while the probe is at Modbus 17 gives 2 Ardax probes, 2 Modbus
// probes (16 and 17) and the restore. Ferrel at 127 is never asked.
void TstSearch::stopInTheMiddle()
{
    SearchRig r;
    const LineState before = r.port.state;
    QObject::connect(&r.search, &DeviceSearch::changed, [&] {
        // probe holds the address under probe in first.
        const auto probe = r.search.results().probe;
        if (probe && probe->first == 17)
            r.search.StopSearch();
    });
    r.run(SearchRig::plan(kBoth, {127, 1}, {16, 17, 18, 127}));
    // The probe at 17 ran; nothing after it did.
    QCOMPARE(r.port.applied.size(), 2 + 2 + 1);
    QCOMPARE(r.port.applied.last(), before);
    QVERIFY(r.device(u"Ferrel"_s)->received.isEmpty());
    QVERIFY(r.search.results().ended);
    QVERIFY(!r.search.completed());
    QCOMPARE(r.stops, 1); // once, when the line was back
    QVERIFY(!r.search.searching());
    // A new search may start at once.
    r.run(SearchRig::plan({u"MODBUS RTU 8N1"_s}, {}, {127}));
    QCOMPARE(r.tree(), (QStringList{u"MODBUS RTU 8N1 9600"_s, u"  Ferrel 127 | Версия: 103:0(0)"_s}));
    QVERIFY(r.search.completed());
}

// With stop-on-error set, the monitor's handler stops the exchange at the first silent address,
// Ardax 1. Only that probe and the restore are applied, and Zelvar at 127 is never asked.
void TstSearch::stopOnErrorEndsAtTheFirstSilence()
{
    SearchRig r;
    r.sim.monitor.setStopOnError(true);
    r.sim.monitor.setStopExchangeHandler([&] { r.cycle.stopExchange(); });
    r.run(SearchRig::plan({u"ARDAX 8N1"_s}, {1, 2, 127}, {}));
    QCOMPARE(r.port.applied.size(), 1 + 1);
    QVERIFY(r.device(u"Zelvar"_s)->received.isEmpty());
    QVERIFY(!r.search.completed());
    QCOMPARE(r.stops, 1);
}

void TstSearch::refusedStarts_data()
{
    QTest::addColumn<QString>("accessPoint");
    QTest::addColumn<bool>("withFormat");
    QTest::addColumn<QString>("message");
    QTest::newRow("no format") << u"COM"_s << false << u"Выберите хотя бы один формат и одну скорость."_s;
    QTest::newRow("configurator") << u"CONFIG"_s << true << u"Поиск приборов идет только через COM порт или Драйвер."_s;
}

// A refused start returns its text and leaves both the search and the cycle inactive.
void TstSearch::refusedStarts()
{
    QFETCH(QString, accessPoint);
    QFETCH(bool, withFormat);
    QFETCH(QString, message);
    SearchRig r;
    const SearchPlan p = SearchRig::plan(withFormat ? QStringList{u"ARDAX 8N1"_s} : QStringList{}, {127}, {});
    QCOMPARE(r.search.StartSearch(p, accessPoint), message);
    QVERIFY(!r.search.searching() && !r.cycle.SearchActive);
}

void TstSearch::startWithoutALine()
{
    // The port does not open: the cycle ends, the search with it, and it
    // says it stopped once it is noticed.
    {
        SearchRig r;
        r.port.opened = false;
        r.port.openable = false;
        r.run(SearchRig::plan({u"ARDAX 8N1"_s}, {127}, {}));
        QVERIFY(!r.cycle.SearchActive);
        QVERIFY(r.search.searching());
        // sync is where the search notices the ended cycle and emits stopped.
        r.search.sync();
        QVERIFY(!r.search.searching());
        QCOMPARE(r.stops, 1);
        QVERIFY(!r.search.results().began);
    }
    // The line's state cannot be read: nothing is probed, the search stops.
    {
        SearchRig r;
        r.port.stateReadable = false;
        r.run(SearchRig::plan({u"ARDAX 8N1"_s}, {127}, {}));
        QVERIFY(!r.cycle.SearchActive && !r.search.searching());
        QCOMPARE(r.stops, 1);
        QVERIFY(r.port.applied.isEmpty());
        QVERIFY(r.device(u"Zelvar"_s)->received.isEmpty());
    }
}

// 14400 is refused by the port, while 9600 and 19200 are accepted.
void TstSearch::rateThePortRefuses()
{
    SearchRig r;
    r.port.refusedRates = {14400};
    SearchPlan p = SearchRig::plan({u"ARDAX 8N1"_s}, {127, 1}, {});
    p.rates = {9600, 14400, 19200};
    r.run(p);
    // The refused rate is not probed (nothing is reported at it) and shows so;
    // the rates around it are searched.
    QCOMPARE(r.tree(), (QStringList{u"ARDAX 8N1 9600"_s, u"  Zelvar: 127 | Версия: 201:0(4) | Дисплей: 105(2) | EEPROM: 200"_s,
                                    u"ARDAX 8N1 14400"_s, u"ARDAX 8N1 19200"_s,
                                    u"  Zelvar: 127 | Версия: 201:0(4) | Дисплей: 105(2) | EEPROM: 200"_s}));
    QVERIFY(r.search.results().pairs[1].lineRefused);
    // Zelvar is asked once at each accepted rate, never at the refused one.
    QCOMPARE(r.identityRequests(u"Zelvar"_s), 2);
    QVERIFY(r.search.completed());
}

void TstSearch::searchBeforeTheMarkedDevice()
{
    // With a device marked, the cycle that runs the search identifies it
    // afterwards on the project's line, put back.
    SearchRig r;
    // The project's line is switched to Ardax at 9600 and the port set to match, so the restore
    // leads back to an Ardax line.
    r.project.params().ProtocolAndFormatCurrent = u"ARDAX 8N1"_s;
    r.project.params().BaudRateCurrent = u"9600"_s;
    r.port.setupArdax();
    r.project.params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
    // adoptMark makes the marked Zelvar single device the one the cycle works with.
    adoptMark(r.project);
    r.run(SearchRig::plan({u"MODBUS RTU 8N1"_s}, {}, {16}));
    QCOMPARE(r.search.results().found, 1);
    QVERIFY(r.cycle.LinkConnected);
    QVERIFY(r.cycle.versionTexts().startsWith(u"Zelvar вер.2,01"_s));
    // The search leaves the mark where it was.
    QCOMPARE(r.project.params().LocationMark, tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
}

void TstSearch::lateCallBackOverTheDriver_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("found");
    QTest::newRow("ardax") << u"ARDAX 8N1"_s << u"Zelvar: 127"_s;
    QTest::newRow("modbus") << u"MODBUS RTU 8N1"_s << u"Dorvik 16"_s;
}

void TstSearch::lateCallBackOverTheDriver()
{
    // A fast search over the driver: the devices answer the driver's line at
    // once, but each answer reaches us 300 ms later (the driver's own work
    // and the round trip) - longer than the fast attempt's 100 ms.
    QFETCH(QString, format);
    QFETCH(QString, found);
    test::DriverRig d;
    d.service->callBackDelayMs = 300;
    test::ScriptedOperator op;
    Monitor monitor;
    monitor.setOn(true);
    LinkContext ctx{monitor, systemClock()};
    Project project{op};
    const ConnectSettings &connect = d.connect;
    NoSerialPort noPort;
    // NoSerialPort fills both port roles, so the search can only go through the driver.
    Engine engine{project, op, connect, {&ctx, &noPort, nullptr, &noPort}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceSearch &search = engine.search();
    project.InitParPrj(devicetypes::byName(TSpaceVar::kZelvar));
    project.AddVirtPrib();
    project.params().ProtocolAndFormatCurrent = u"ARDAX 8N1"_s;
    project.params().BaudRateCurrent = u"9600"_s;

    QCOMPARE(search.StartSearch(SearchRig::plan({format}, {127}, {16}), connect.accessPoint), QString());
    cycle.tick(); // the ping
    // QTRY_COMPARE spins the event loop until the delayed driver reply arrives and the driver step
    // reaches 3, before the next tick runs the search.
    QTRY_COMPARE(cycle.StepDriver, 3);
    cycle.tick(); // the line set up and the search run
    QCOMPARE(search.results().found, 1);
    QCOMPARE(search.results().devices().value(0).line(), found);
    // The driver's line took the attempt's time; the line is put back after.
    QCOMPARE(cycle.StepDriver, 0);
    QVERIFY(monitor.text().contains(u" ReadTotalTimeoutConstant=100"_s));
}

void TstSearch::csv()
{
    // The fields are format, rate, address, type code, version, then the rest of the details. The
    // extra fields here give "201:0(4)" and "105(2)"; the Modbus device without them gets
    // "105:0(0)" and empty Дисплей and EEPROM columns.
    FoundDevice z{u"ARDAX 8N1"_s, 9600, 127, 32, 201, 0, 105, 200, 4, 2};
    FoundDevice d{u"MODBUS RTU 8E1"_s, 19200, 16, 62, 105};
    // The device column follows the tree lines: "Zelvar:" with a colon, "Dorvik" without. Rows end
    // in CRLF.
    QCOMPARE(foundCsv({z, d}), QByteArray("Формат,Скорость,Адрес,Тип,Прибор,Версия,Дисплей,EEPROM\r\n"
                                          "ARDAX 8N1,9600,127,32,Zelvar:,201:0(4),105(2),200\r\n"
                                          "MODBUS RTU 8E1,19200,16,62,Dorvik,105:0(0),,\r\n"));
}

// Each row gives the found type code, format and rate, and the refusal text, or none when the
// device is added. Only types 32, 62 and 64 are accepted; Ardax is accepted only at 9600, and each
// type has its own formats and rates.
void TstSearch::addToProject_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("refusal"); // empty: added
    QTest::newRow("controller over Ardax") << 32 << u"ARDAX 8N1"_s << 9600 << QString();
    QTest::newRow("module over RTU 8E1") << 62 << u"MODBUS RTU 8E1"_s << 19200 << QString();
    QTest::newRow("module over ASCII") << 62 << u"MODBUS ASCII 7O1"_s << 115200 << QString();
    QTest::newRow("power unit") << 64 << u"MODBUS RTU 8N2"_s << 57600 << QString();
    QTest::newRow("loop controller") << 9 << u"MODBUS RTU 8N1"_s << 9600
                                     << u"Прибор \"Рилко\" (тип 9) не поддерживается в проектах: в проект добавляются приборы "
                                        "Zelvar, Dorvik и Ferrel."_s;
    QTest::newRow("unknown type") << 77 << u"MODBUS RTU 8N1"_s << 9600
                                  << u"Прибор \"Прибор\" (тип 77) не поддерживается в проектах: в проект добавляются приборы "
                                     "Zelvar, Dorvik и Ferrel."_s;
    QTest::newRow("Ardax at 19200") << 32 << u"ARDAX 8N1"_s << 19200
                                    << u"Прибор найден по протоколу ARDAX 8N1 на скорости 19200, а программа работает по этому "
                                       "протоколу только на скорости 9600. Прибор не добавлен в проект."_s;
    QTest::newRow("controller over ASCII") << 32 << u"MODBUS ASCII 7E1"_s << 9600
                                           << u"Прибор Zelvar не работает в формате MODBUS ASCII 7E1 (его форматы: ARDAX 8N1, "
                                              "MODBUS RTU 8N1, MODBUS RTU 8O1, MODBUS RTU 8E1, MODBUS RTU 8N2). Прибор не добавлен в проект."_s;
    QTest::newRow("power unit at 4800") << 64 << u"MODBUS RTU 8N1"_s << 4800
                                        << u"Прибор Ferrel не работает на скорости 4800 (его скорости: 9600, 19200, 38400, 57600). "
                                           "Прибор не добавлен в проект."_s;
}

void TstSearch::addToProject()
{
    QFETCH(int, type);
    QFETCH(QString, format);
    QFETCH(int, rate);
    QFETCH(QString, refusal);
    FilesRig r;
    test::ScriptedOperator &op = r.op;
    Project &project = r.project;
    WorkFiles &files = r.files;
    int devicesChanged = 0;
    // Counts how often the work-file commands report that the device list changed.
    files.hooks.devicesChanged = [&] { ++devicesChanged; };

    // The find is at address 23, and its version field is 105.
    const FoundDevice found{format, rate, 23, quint8(type), 105};
    // The scripted Yes confirms the question addFoundToProject asks before adding.
    op.answers = {Answer::Yes};
    TParamsPrib *rec = search::addFoundToProject(files, op, found);
    if (!refusal.isEmpty()) {
        QVERIFY(!rec);
        QCOMPARE(op.messages, QStringList{refusal});
        QVERIFY(op.questions.isEmpty());
        QCOMPARE(project.params().deviceCount(), 0);
        return;
    }
    QVERIFY(rec);
    QCOMPARE(op.questions, QStringList{u"Добавить одиночный прибор?"_s});
    QCOMPARE(project.params().FSingle.size(), size_t(1));
    QCOMPARE(project.params().FSingle[0].get(), rec);
    QCOMPARE(devicetypes::byName(rec->TypePribStr)->FTypePrib, type);
    QCOMPARE(rec->BaudRate, QString::number(rate));
    QCOMPARE(rec->ProtocolAndFormat, format);
    // The type's initial record gives the values the found device does not set.
    const TParamsPrib defaults = *TParamsPrib::initial(*devicetypes::byCode(type));
    // The found address goes into the field of the found protocol; the other address keeps the
    // type's default.
    if (format == u"ARDAX 8N1"_s) {
        QCOMPARE(int(rec->AddressArdax), 23);
        QCOMPARE(rec->MBAddress, defaults.MBAddress);
    } else {
        QCOMPARE(int(rec->MBAddress), 23);
        QCOMPARE(rec->AddressArdax, defaults.AddressArdax);
    }
    // The Modbus line byte follows a line it can hold (19200 8E1: rate 2, frame 2), word order kept.
    if (format == u"MODBUS RTU 8E1"_s)
        QCOMPARE(int(rec->MBParams), (defaults.MBParams & 0x80) | 0x22);
    else
        QCOMPARE(rec->MBParams, defaults.MBParams);
    QVERIFY(devicesChanged >= 1);
    // The added device becomes the current one.
    QCOMPARE(project.CurrentPribor()->FParamsPrib, rec);

    // Declined: nothing added.
    op.answers = {Answer::No};
    // With No, nothing is added and no record is returned.
    QVERIFY(!search::addFoundToProject(files, op, found));
    QCOMPARE(project.params().FSingle.size(), size_t(1));
}

QTEST_GUILESS_MAIN(TstSearch)
#include "tst_search.moc"
