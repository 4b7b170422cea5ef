// Every fault the simulated line can put into answers, against every kind of
// transaction the program makes: what the monitor says and counts, what the
// person is told, and that a failed transfer changes no record, file or table
// and that nothing wrong is ever taken for an answer. The last case prints
// the whole matrix.
#include "SimRig.h"
#include "SimModbusDevice.h"
#include "TestSupport.h"
#include "config/ConfigPacking.h"
#include "config/ConfigTransfer.h"
#include "devices/SpaceVar.h"
#include "events/EventRead.h"
#include "events/EventRecord.h"
#include "tasks/DeviceTasks.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "project/Project.h"
#include "protocols/ModbusLink.h"
#include "search/DeviceSearch.h"
#include "settings/ConnectSettings.h"
#include "project/DeviceTables.h"
#include "exchange/QueryPass.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;
using namespace Qt::Literals::StringLiterals;
using sim::Fault;

namespace {

// The port of the search: open, and every line state taken on the rig's line.
class MatrixPort : public SearchPort
{
public:
    // Keeps the last state applied and passes its timeouts on to the simulated line, so the
    // search's line settings govern the rig's reads.
    explicit MatrixPort(sim::SimLine &line) : m_line(line) {}
    bool isOpen() const override { return true; }
    // Always returns a value: a default-constructed LineState until applyLineState is first
    // called.
    std::optional<LineState> lineState() const override { return m_state; }
    bool applyLineState(const LineState &s) override
    {
        m_state = s;
        m_line.setTimeouts(s.timeouts);
        return true;
    }

private:
    sim::SimLine &m_line;
    LineState m_state;
};

// What one transaction came to.
struct Outcome
{
    bool ok = false;
    QString message;    // what the person is told, or the failure text handed back
    bool intact = true; // a failed transfer left the program's data as it was
    bool wrong = false; // something the device did not send was taken for good
};

// The shared simulator rig plus a Modbus link on its context, the I/O module found by name on the
// bus and the controller's slave at index 2.
struct Rig : test::ArdaxSimRig
{
    ModbusLink modbus{ctx};
    // The static_cast relies on the bus device named Dorvik being a SimModbusDevice.
    sim::SimModbusDevice *dorvik = static_cast<sim::SimModbusDevice *>(bus.find(u"Dorvik"_s));
    sim::SimZelvar *slave = static_cast<sim::SimZelvar *>(zelvar->slaves.at(2).get());
};

// A holding register the module keeps as written: the lowest writable one.
quint16 dorvikRegister(const Rig &r)
{
    // 0xFFFF stays when the module has no writable holding register other than 60000.
    quint16 reg = 0xFFFF;
    // Register 60000 is skipped and the smallest of the rest wins, e.g. {60000, 12, 7} gives 7.
    for (quint16 w : r.dorvik->space.writableHolding)
        if (w != 60000)
            reg = std::min(reg, w);
    return reg;
}

using Transaction = Outcome (*)(Rig &);

Outcome identification(Rig &r)
{
    const auto id = r.cmd.ReadDeviceIdentity(0);
    // Wrong when an identity came back but its type or version is not the controller's.
    return {id.has_value(), {}, true, id && (id->type != r.zelvar->type || id->version != r.zelvar->version)};
}

Outcome memoryRead(Rig &r)
{
    // 64 bytes at 0x100, inside the fail range case's 0x100..0x1FFFF, so that case fails this read
    // while identification still succeeds.
    const auto got = r.cmd.ReadDeviceMemory(0x100, 64);
    return {got.has_value(), {}, true, got && *got != r.zelvar->bank0.mid(0x100, 64)};
}

Outcome memoryWrite(Rig &r)
{
    const QByteArray data = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    const bool ok = r.cmd.WriteDeviceMemory(0x300, data);
    // Wrong when success is reported but the simulated bank does not hold the written bytes.
    return {ok, {}, true, ok && r.zelvar->bank0.mid(0x300, data.size()) != data};
}

Outcome configurationBlock(Rig &r)
{
    // What a sound read brings, to tell each byte's source after a spoilt one.
    TVarConf before;
    before.AddressArdax = 127;
    // The device starts from the record's own image.
    QByteArray device = configpacking::memoryImage(before);
    // Ten bytes are flipped with XOR 0x21, e.g. 0x00 becomes 0x21, so the device's configuration
    // differs from the record's.
    for (int a : {7, 8, 9, 40, 41, 100, 101, 620, 700, 1100})
        device[a] = char(device[a] ^ 0x21);
    r.zelvar->bank0.replace(0, device.size(), device);
    // Starts as the record so that fields the read does not fill keep the same values in both.
    TVarConf good = before;
    {
        // A second rig with no fault reads the same image to learn what a sound read produces.
        Rig clean;
        clean.zelvar->bank0.replace(0, device.size(), device);
        // Stops if the clean read fails or brings nothing new, since then no byte's source could
        // be told apart.
        if (configtransfer::ReadCfg(good, clean.cmd, clean.ctx, nullptr).error
            || configpacking::memoryImage(good) == configpacking::memoryImage(before))
            qFatal("the device's configuration must differ from the record's");
    }
    TVarConf record = before;
    // The read under test, into a copy of the record.
    const auto out = configtransfer::ReadCfg(record, r.cmd, r.ctx, nullptr);
    const QByteArray was = configpacking::memoryImage(before), now = configpacking::memoryImage(record),
                     right = configpacking::memoryImage(good);
    bool intact = true, wrong = false;
    // Each byte must equal either the old record or the sound read; any third value was taken from
    // a spoilt answer.
    for (int i = 0; i < now.size(); ++i) {
        intact = intact && (now[i] == was[i] || now[i] == right[i]);
        // After a reported success every byte must match the sound read.
        wrong = wrong || (!out.error && now[i] != right[i]);
    }
    // A failed read must leave the record unchanged or at least not equal to the full sound image;
    // a success must be the sound image, checked through wrong.
    return {!out.error, {}, intact && (!out.error || now == was || now != right), wrong};
}

Outcome eventRecord(Rig &r)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log.blb"_s);
    // An old file of 20 records, every byte 0x5A, that a failed read must not touch.
    const QByteArray old = QByteArray(20 * events::kRecordSize, '\x5A');
    if (!test::writeAll(path, old))
        qFatal("cannot write the old event file");
    events::EventReadOptions options;
    // The largest block, so each request asks for as many records as allowed.
    options.block = events::kMaxBlock;
    const auto res = events::ReadEventLog(r.cmd, r.ctx, nullptr, path, options);
    const QByteArray file = test::readAll(path);
    // The whole device log: 682 records from address 2048.
    const QByteArray log = r.zelvar->bank0.mid(2048, 682 * events::kRecordSize);
    // Old, or the records read so far in whole, never anything else.
    const bool asRead = file.size() % events::kRecordSize == 0 && log.startsWith(file) && !file.isEmpty();
    QString message = res.message;
    // The path and CRLF are replaced so the message matches the table's fixed text, with " / "
    // between the two lines.
    message.replace(path, u"FILE"_s).replace(u"\r\n"_s, u" / "_s);
    // Intact when the old file is untouched or was replaced by whole records read; wrong when it
    // was replaced by anything else.
    return {res.complete, message, file == old || (res.replaced && asRead), res.replaced && !asRead};
}

// A one-register request to slave 16 over Modbus RTU 8N1; values travel in and back through Bufer.
TMBStruct dorvikRequest(quint16 reg, quint8 func, QList<qint16> values = {})
{
    TMBStruct mb;
    mb.TypeModBus = u"MODBUS RTU 8N1"_s;
    mb.SlaveAddress = 16;
    mb.Func = func;
    mb.RegAddress = reg;
    mb.NumberPoints = 1;
    mb.Bufer = values;
    return mb;
}

Outcome modbusRead(Rig &r)
{
    // Modbus has its own line timeouts, set before the exchange.
    r.line.setTimeouts(ModbusLineTimeouts);
    const quint16 reg = dorvikRegister(r);
    // The module holds 0x1234, while the buffer is preset to 0x4321 so an untouched buffer can be
    // told from a filled one.
    r.dorvik->space.holding[reg] = 0x1234;
    TMBStruct mb = dorvikRequest(reg, 3, {0x4321});
    const QString why = r.modbus.ModBusAction(mb);
    const bool ok = why.isEmpty();
    // A failed read hands back no values; an exception answer its code alone.
    const bool intact = ok || mb.Bufer.isEmpty() || mb.Bufer == QList<qint16>{0x4321}
                        || (why == u"Получено исключение."_s && mb.Bufer.size() == 1);
    // Wrong when success is reported with any value but the module's 0x1234.
    return {ok, why, intact, ok && mb.Bufer != QList<qint16>{0x1234}};
}

Outcome modbusWrite(Rig &r)
{
    r.line.setTimeouts(ModbusLineTimeouts);
    const quint16 reg = dorvikRegister(r);
    // Function 6 writes the single value 0x0309.
    TMBStruct mb = dorvikRequest(reg, 6, {0x0309});
    const QString why = r.modbus.ModBusAction(mb);
    const bool ok = why.isEmpty();
    // Wrong when success is reported but the module's register does not hold 0x0309.
    return {ok, why, true, ok && r.dorvik->space.holding.value(reg) != 0x0309};
}

// One pass of the watch table over the controller: a live value.
Outcome watchPass(Rig &r)
{
    using namespace vars;
    TVarConf image;
    // Tables for the controller type over an empty configuration image.
    DeviceTables t(devicetypes::byName(TSpaceVar::kZelvar), &image);
    t.buildVisualEmpty({});
    VariablesSide &v = t.visual();
    // One variable named Уставка at VD0.346 in the variable table.
    v.tableVar->setCell(0, 1, col::Name, u"Уставка"_s);
    v.tableVar->setCell(0, 1, col::Ident, u"VD0.346"_s);
    v.tableVar->CheckTableVar();
    t.setImageVariable(1);
    // A watch row showing that variable in float format.
    v.tableVis->setCell(0, 1, col::Variable, u"Уставка"_s);
    v.tableVis->setCell(0, 1, col::Format, u"float"_s);
    v.tableVar->ImageVarInTable();
    const float value = 19.5f;
    // Places 19.5 as the float's four bytes, in host order, at offset 346 of bank1, where the test
    // expects VD0.346 to be read from.
    std::memcpy(r.zelvar->bank1.data() + 346, &value, 4);
    // A missing type passes nullptr; the const_cast only fits the parameter type.
    const QString error = QueryArdax(v, t.type() ? const_cast<TSpaceVar *>(t.type()) : nullptr, r.cmd);
    // Polled data go to the distribution list and then into the watch table, whose value cell is
    // read below.
    v.distrib.DataToDistribList(v.poll);
    v.distrib.DistribDataToTablesVis(*v.tableVis);
    const QString shown = v.tableVis->cell(0, 1, col::Value);
    // The value is shown with a comma as the decimal separator.
    const bool ok = shown == u"19,5"_s;
    return {ok, error.isEmpty() ? shown : error, ok || shown == u"???"_s || shown.isEmpty(), !ok && shown != u"???"_s && !shown.isEmpty()};
}

// One pass of the watch table over the I/O module: a value read by Modbus
// must never show an exception code or a spoilt answer.
Outcome modbusWatchPass(Rig &r)
{
    using namespace vars;
    r.line.setTimeouts(ModbusLineTimeouts);
    // The module's type, found by name and also given to QueryModBus.
    TSpaceVar *dorvik = devicetypes::byName(TSpaceVar::kDorvik);
    TVarConf image;
    DeviceTables t(dorvik, &image);
    t.buildVisualEmpty({});
    VariablesSide &v = t.visual();
    v.tableVar->setCell(0, 1, col::Name, u"Год"_s);
    // One variable named Год at VW0.6.
    v.tableVar->setCell(0, 1, col::Ident, u"VW0.6"_s);
    v.tableVar->CheckTableVar();
    t.setImageVariable(1);
    v.tableVis->setCell(0, 1, col::Variable, u"Год"_s);
    v.tableVar->ImageVarInTable();
    // Polls the module at address 16 over RTU 8N1 through the rig's Modbus link.
    const QString error = QueryModBus(v, dorvik, ModbusTarget{&r.modbus, u"MODBUS RTU 8N1"_s, 16}, false);
    v.distrib.DataToDistribList(v.poll);
    v.distrib.DistribDataToTablesVis(*v.tableVis);
    const QString shown = v.tableVis->cell(0, 1, col::Value);
    // 2017 is the value expected in the module for that variable.
    const bool ok = shown == u"2017"_s;
    return {ok, error.isEmpty() ? shown : error, ok || shown == u"???"_s || shown.isEmpty(), !ok && shown != u"???"_s && !shown.isEmpty()};
}

// A slave's memory through the controller's transit.
Outcome transitRead(Rig &r)
{
    QString message;
    // 16 bytes at address 100 of slave 2; message is filled when the transit fails, as in "нет
    // raOk 1".
    const auto got = r.cmd.ReadSlaveMemory(2, 100, 16, &message);
    // Wrong when data came back that differ from the slave's bank.
    return {got.has_value(), message, true, got && *got != r.slave->bank0.mid(100, 16)};
}

// The search over one Ardax and one Modbus address: the controller and the
// I/O module, or nothing; never a device that is not there.
Outcome searchProbe(Rig &r)
{
    test::ScriptedOperator op;
    Project project{op};
    ConnectSettings connect;
    test::SimPort simPort{r.line};
    MatrixPort port{r.line};
    // The engine runs the project over the rig's context, the simulated port and this file's
    // search port.
    Engine engine{project, op, connect, {&r.ctx, &simPort, nullptr, &port}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceSearch &search = engine.search();
    const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
    // A project holding the controller type, a virtual device and one controller.
    project.InitParPrj(zelvar);
    project.AddVirtPrib();
    project.addSingleDevice(zelvar);
    // Two formats, one rate and one address each, so at most one Ardax device and one Modbus
    // device can be found.
    SearchPlan plan;
    plan.formats = {u"ARDAX 8N1"_s, u"MODBUS RTU 8N1"_s};
    plan.rates = {9600};
    plan.ardaxAddresses = {127};
    plan.modbusAddresses = {16};
    // StartSearch returns non-empty text when it refuses to start.
    if (!search.StartSearch(plan, connect.accessPoint).isEmpty())
        qFatal("the search does not start");
    // One tick of the exchange cycle; the results are read straight after it.
    cycle.tick();
    QStringList found;
    bool wrong = false;
    for (const FoundDevice &d : search.results().devices()) {
        found << d.line();
        // The controller counts only at address 127 with the simulated type and version.
        const bool controller = d.address == 127 && d.type == r.zelvar->type && d.version == r.zelvar->version;
        const bool module = d.address == 16 && d.format.startsWith(u"MODBUS"_s);
        wrong = wrong || (!controller && !module);
    }
    // Success needs exactly two devices; otherwise the message gives the count, e.g. "found 1".
    return {found.size() == 2, found.size() == 2 ? QString() : u"found %1"_s.arg(found.size()), true, wrong};
}

struct Kind
{
    const char *name;
    Transaction run;
};
// Eleven kinds; each name is the second half of an expected key, so renaming one needs the table
// changed too.
const Kind kTransactions[] = {
    {"identification", identification}, {"memory read", memoryRead},   {"memory write", memoryWrite},
    {"config block", configurationBlock}, {"event record", eventRecord}, {"modbus read", modbusRead},
    {"modbus write", modbusWrite},        {"watch pass", watchPass},     {"modbus watch pass", modbusWatchPass},
    {"transit read", transitRead},
    {"search probe", searchProbe},
};

struct FaultCase
{
    const char *name;
    Fault fault;
};
// Every other field keeps its default.
Fault fault(Fault::Kind kind)
{
    Fault f;
    f.kind = kind;
    return f;
}
QList<FaultCase> faultCases()
{
    // Each case gets its own Fault so the settings below stay apart.
    Fault cut = fault(Fault::Cut), pause = fault(Fault::Pause), headPause = fault(Fault::Pause), length0 = fault(Fault::LengthByte),
          length2 = fault(Fault::LengthByte), range = fault(Fault::FailRange), exception = fault(Fault::ModbusException),
          bits = fault(Fault::BitErrors);
    cut.k = 3;
    pause.k = 3;
    pause.pauseMs = 400; // far past the gap that ends a read
    headPause.k = 2;     // where an Ardax answer's head ends: the tail's read waits its whole budget
    headPause.pauseMs = 400;
    length2.k = 2;
    // 0x100 is the start of the memory read.
    range.from = 0x100;
    range.to = 0x1FFFF; // the configuration, the event log and the live bank
    exception.exception = 2;
    bits.rate = 2e-3;
    // Must stay at index 0: matrix() gives it count 0, so it injects nothing despite its kind.
    return {{"none", fault(Fault::Silence)}, // count 0: no fault at all
            {"silence", fault(Fault::Silence)},
            {"cut", cut},
            {"pause", pause},
            {"pause after the head", headPause},
            {"foreign address", fault(Fault::ForeignAddress)},
            {"bad check", fault(Fault::BadCheck)},
            {"wrong code", fault(Fault::WrongCode)},
            {"short answer", fault(Fault::ShortAnswer)},
            {"length byte 0", length0},
            {"length byte 2", length2},
            {"fail range", range},
            {"transit never ready", fault(Fault::TransitNeverReady)},
            {"modbus exception", exception},
            {"bit errors", bits}};
}

// A counter that moved: f (frame), a (address), c (check); "-" when none did.
QString countersMoved(const Monitor &m)
{
    // Letters come in the fixed order f, a, c, e.g. address and check counters both moving give
    // "ac".
    QString out;
    if (m.FrameErrorCount)
        out += u'f';
    if (m.AddressErrorCount)
        out += u'a';
    if (m.CrcErrorCount)
        out += u'c';
    return out.isEmpty() ? u"-"_s : out;
}

// The first error line of the trace without its milliseconds and numbers
// that change with the fault's bytes.
QString firstErrorLine(const Monitor &m)
{
    // The first line starting with "<!!!>" is taken; later errors are ignored.
    for (int i = 0; i < m.lineCount(); ++i) {
        QString line = m.line(i);
        if (!line.startsWith(u"<!!!>"_s))
            continue;
        // E.g. "<!!!>Адрес 5 не мой. 12" becomes "<!!!>Адрес N не мой." once the trailing number
        // goes and the address is masked.
        line.remove(QRegularExpression(u"\\s*\\d+$"_s));
        line.replace(QRegularExpression(u"Адрес \\d+"_s), u"Адрес N"_s);
        return line;
    }
    return u"-"_s;
}

// What each case must come to: fault -> transaction -> "ok|fail counters | error line | message".
// Built from the protocols' rules; see the matrix printed at the end.
const QHash<QString, QString> &expected();

// One line per row run, in run order, printed by cleanupTestCase.
QStringList g_matrix;

} // namespace

class TstFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void matrix_data();
    void matrix();
    void cleanupTestCase();
};

void TstFaultMatrix::matrix_data()
{
    // Rows carry indices into faultCases() and kTransactions: 15 faults by 11 kinds gives 165 rows
    // named "fault / transaction".
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("transaction");
    const QList<FaultCase> faults = faultCases();
    for (int f = 0; f < faults.size(); ++f)
        for (int t = 0; t < int(std::size(kTransactions)); ++t)
            QTest::addRow("%s / %s", faults[f].name, kTransactions[t].name) << f << t;
}

void TstFaultMatrix::matrix()
{
    QFETCH(int, fault);
    QFETCH(int, transaction);
    const FaultCase fc = faultCases()[fault];
    const Kind &kind = kTransactions[transaction];
    // A fresh rig for each row, so no fault or memory change carries over.
    Rig rig;
    Fault f = fc.fault;
    // Count 0 for the none row and -1 for all others.
    f.count = fault == 0 ? 0 : -1;
    rig.bus.addFault(f);
    const Outcome out = kind.run(rig);
    // E.g. "fail f | <!!!>Ответа нет. | -": outcome and counters, first error line, then the
    // message or "-".
    const QString got = u"%1 %2 | %3 | %4"_s.arg(out.ok ? u"ok"_s : u"fail"_s, countersMoved(rig.monitor), firstErrorLine(rig.monitor),
                                                 out.message.isEmpty() ? u"-"_s : out.message);
    // Recorded before any check so failing rows still appear in the printed matrix.
    g_matrix << u"%1 x %2 -> %3"_s.arg(QLatin1String(fc.name), QLatin1String(kind.name), got);
    // Checked before the expected text, so broken invariants fail whatever the table says.
    QVERIFY2(out.intact, "a failed transfer changed what the program holds");
    QVERIFY2(!out.wrong, "an answer the device did not send was taken for good");
    const QString key = QLatin1String(fc.name) + u'/' + QLatin1String(kind.name);
    // A missing key fails with the actual result printed, in the form a table line takes.
    QVERIFY2(expected().contains(key), qPrintable(u"no expectation for "_s + key + u": "_s + got));
    // The result must match the table text exactly.
    QCOMPARE(got, expected().value(key));
}

void TstFaultMatrix::cleanupTestCase()
{
    // Printed without quotes so the whole matrix can be read as it is.
    for (const QString &line : std::as_const(g_matrix))
        qInfo().noquote() << line;
}

namespace {
const QHash<QString, QString> &expected()
{
    // fault x transaction -> ok|fail, the counters that moved | the first error line | the message
    static const char *const kMatrix = R"(
none x identification -> ok - | - | -
none x memory read -> ok - | - | -
none x memory write -> ok - | - | -
none x config block -> ok - | - | -
none x event record -> ok - | - | Файл событий прочитан и сохранен!
none x modbus read -> ok - | - | -
none x modbus write -> ok - | - | -
none x watch pass -> ok - | - | 19,5
none x modbus watch pass -> ok - | - | 2017
none x transit read -> ok - | - | -
none x search probe -> ok - | - | -
silence x identification -> fail f | <!!!>Ответа нет. | -
silence x memory read -> fail f | <!!!>Ответа нет. | -
silence x memory write -> fail f | <!!!>Ответа нет. | -
silence x config block -> fail f | <!!!>Ответа нет. | -
silence x event record -> fail f | <!!!>Ответа нет. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
silence x modbus read -> fail - | - | Ответ отсутствует или неверен.
silence x modbus write -> fail - | - | Ответ отсутствует или неверен.
silence x watch pass -> fail f | <!!!>Ответа нет. | ???
silence x modbus watch pass -> fail - | - | ???
silence x transit read -> fail f | <!!!>Ответа нет. | нет raOk 1
silence x search probe -> fail f | <!!!>Ответа нет. | found 0
cut x identification -> fail f | <!!!>Ответ не верен. | -
cut x memory read -> fail f | <!!!>Ответ не верен. | -
cut x memory write -> fail f | <!!!>Ответ не верен. | -
cut x config block -> fail f | <!!!>Ответ не верен. | -
cut x event record -> fail f | <!!!>Ответ не верен. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
cut x modbus read -> fail - | - | Ответ отсутствует или неверен.
cut x modbus write -> fail - | - | Ответ отсутствует или неверен.
cut x watch pass -> fail f | <!!!>Ответ не верен. | ???
cut x modbus watch pass -> fail - | - | ???
cut x transit read -> fail f | <!!!>Ответ не верен. | нет raOk 1
cut x search probe -> fail f | <!!!>Ответ не верен. | found 0
pause x identification -> fail f | <!!!>Ответ не верен. | -
pause x memory read -> fail f | <!!!>Ответ не верен. | -
pause x memory write -> fail f | <!!!>Ответ не верен. | -
pause x config block -> fail f | <!!!>Ответ не верен. | -
pause x event record -> fail f | <!!!>Ответ не верен. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
pause x modbus read -> fail - | - | Ответ отсутствует или неверен.
pause x modbus write -> fail - | - | Ответ отсутствует или неверен.
pause x watch pass -> fail f | <!!!>Ответ не верен. | ???
pause x modbus watch pass -> fail - | - | ???
pause x transit read -> fail f | <!!!>Ответ не верен. | нет raOk 1
pause x search probe -> fail f | <!!!>Ответ не верен. | found 0
pause after the head x identification -> ok - | - | -
pause after the head x memory read -> ok - | - | -
pause after the head x memory write -> ok - | - | -
pause after the head x config block -> ok - | - | -
pause after the head x event record -> ok - | - | Файл событий прочитан и сохранен!
pause after the head x modbus read -> ok - | - | -
pause after the head x modbus write -> ok - | - | -
pause after the head x watch pass -> ok - | - | 19,5
pause after the head x modbus watch pass -> ok - | - | 2017
pause after the head x transit read -> ok - | - | -
pause after the head x search probe -> fail f | <!!!>Ответ не верен. | found 0
foreign address x identification -> fail a | <!!!>Адрес N не мой. | -
foreign address x memory read -> fail a | <!!!>Адрес N не мой. | -
foreign address x memory write -> fail a | <!!!>Адрес N не мой. | -
foreign address x config block -> fail a | <!!!>Адрес N не мой. | -
foreign address x event record -> fail a | <!!!>Адрес N не мой. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
foreign address x modbus read -> fail - | <!!!>Адрес N не мой. | Ответ отсутствует или неверен.
foreign address x modbus write -> fail - | <!!!>Адрес N не мой. | Ответ отсутствует или неверен.
foreign address x watch pass -> fail a | <!!!>Адрес N не мой. | ???
foreign address x modbus watch pass -> fail - | <!!!>Адрес N не мой. | ???
foreign address x transit read -> fail a | <!!!>Адрес N не мой. | нет raOk 1
foreign address x search probe -> fail a | <!!!>Адрес N не мой. | found 0
bad check x identification -> fail c | <!!!>CRC ошибочна. | -
bad check x memory read -> fail c | <!!!>CRC ошибочна. | -
bad check x memory write -> fail c | <!!!>CRC ошибочна. | -
bad check x config block -> fail c | <!!!>CRC ошибочна. | -
bad check x event record -> fail c | <!!!>CRC ошибочна. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
bad check x modbus read -> fail - | <!!!>CRC ошибочна. | Ответ отсутствует или неверен.
bad check x modbus write -> fail - | <!!!>CRC ошибочна. | Ответ отсутствует или неверен.
bad check x watch pass -> fail c | <!!!>CRC ошибочна. | ???
bad check x modbus watch pass -> fail - | <!!!>CRC ошибочна. | ???
bad check x transit read -> fail c | <!!!>CRC ошибочна. | нет raOk 1
bad check x search probe -> fail c | <!!!>CRC ошибочна. | found 0
wrong code x identification -> fail - | - | -
wrong code x memory read -> fail - | - | -
wrong code x memory write -> fail - | - | -
wrong code x config block -> fail - | - | -
wrong code x event record -> fail - | - | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
wrong code x modbus read -> fail - | - | Функция ответа неверна.
wrong code x modbus write -> fail - | - | Функция ответа неверна.
wrong code x watch pass -> fail - | - | ???
wrong code x modbus watch pass -> fail - | - | ???
wrong code x transit read -> fail - | - | нет raOk 1
wrong code x search probe -> fail - | - | found 0
short answer x identification -> fail - | - | -
short answer x memory read -> fail - | - | -
short answer x memory write -> fail - | - | -
short answer x config block -> fail - | - | -
short answer x event record -> fail - | - | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
short answer x modbus read -> fail - | - | Ожидаемое количество байт неверно.
short answer x modbus write -> fail - | - | Ожидаемое количество байт неверно.
short answer x watch pass -> fail - | - | ???
short answer x modbus watch pass -> fail - | - | ???
short answer x transit read -> fail - | - | нет raOk 1
short answer x search probe -> fail - | - | found 0
length byte 0 x identification -> fail f | <!!!>Ответ не верен. | -
length byte 0 x memory read -> fail f | <!!!>Ответ не верен. | -
length byte 0 x memory write -> fail f | <!!!>Ответ не верен. | -
length byte 0 x config block -> fail f | <!!!>Ответ не верен. | -
length byte 0 x event record -> fail f | <!!!>Ответ не верен. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
length byte 0 x modbus read -> ok - | - | -
length byte 0 x modbus write -> ok - | - | -
length byte 0 x watch pass -> fail f | <!!!>Ответ не верен. | ???
length byte 0 x modbus watch pass -> ok - | - | 2017
length byte 0 x transit read -> fail f | <!!!>Ответ не верен. | нет raOk 1
length byte 0 x search probe -> fail f | <!!!>Ответ не верен. | found 1
length byte 2 x identification -> fail - | - | -
length byte 2 x memory read -> fail - | - | -
length byte 2 x memory write -> fail - | - | -
length byte 2 x config block -> fail - | - | -
length byte 2 x event record -> fail - | - | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
length byte 2 x modbus read -> ok - | - | -
length byte 2 x modbus write -> ok - | - | -
length byte 2 x watch pass -> fail - | - | ???
length byte 2 x modbus watch pass -> ok - | - | 2017
length byte 2 x transit read -> fail - | - | нет raOk 1
length byte 2 x search probe -> fail - | - | found 1
fail range x identification -> ok - | - | -
fail range x memory read -> fail f | <!!!>Ответа нет. | -
fail range x memory write -> fail f | <!!!>Ответа нет. | -
fail range x config block -> fail f | <!!!>Ответа нет. | -
fail range x event record -> fail f | <!!!>Ответа нет. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
fail range x modbus read -> ok - | - | -
fail range x modbus write -> ok - | - | -
fail range x watch pass -> fail f | <!!!>Ответа нет. | ???
fail range x modbus watch pass -> ok - | - | 2017
fail range x transit read -> ok - | - | -
fail range x search probe -> ok f | <!!!>Ответа нет. | -
transit never ready x identification -> ok - | - | -
transit never ready x memory read -> ok - | - | -
transit never ready x memory write -> ok - | - | -
transit never ready x config block -> ok - | - | -
transit never ready x event record -> ok - | - | Файл событий прочитан и сохранен!
transit never ready x modbus read -> ok - | - | -
transit never ready x modbus write -> ok - | - | -
transit never ready x watch pass -> ok - | - | 19,5
transit never ready x modbus watch pass -> ok - | - | 2017
transit never ready x transit read -> fail - | - | данные не получены
transit never ready x search probe -> ok - | - | -
modbus exception x identification -> ok - | - | -
modbus exception x memory read -> ok - | - | -
modbus exception x memory write -> ok - | - | -
modbus exception x config block -> ok - | - | -
modbus exception x event record -> ok - | - | Файл событий прочитан и сохранен!
modbus exception x modbus read -> fail - | - | Получено исключение.
modbus exception x modbus write -> fail - | - | Получено исключение.
modbus exception x watch pass -> ok - | - | 19,5
modbus exception x modbus watch pass -> fail - | - | ???
modbus exception x transit read -> ok - | - | -
modbus exception x search probe -> fail - | - | found 1
bit errors x identification -> ok - | - | -
bit errors x memory read -> fail c | <!!!>CRC ошибочна. | -
bit errors x memory write -> ok - | - | -
bit errors x config block -> fail c | <!!!>CRC ошибочна. | -
bit errors x event record -> fail c | <!!!>CRC ошибочна. | Ошибка чтения файла событий! / Ни одна запись не прочитана; файл событий FILE не изменен.
bit errors x modbus read -> ok - | - | -
bit errors x modbus write -> ok - | - | -
bit errors x watch pass -> ok - | - | 19,5
bit errors x modbus watch pass -> fail - | <!!!>CRC ошибочна. | ???
bit errors x transit read -> fail c | <!!!>CRC ошибочна. | нет raOk 3
bit errors x search probe -> ok ac | <!!!>Адрес N не мой. | -
)";
    // Parsed once, on the first call.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const QString &line : QString::fromUtf8(kMatrix).split(u'\n', Qt::SkipEmptyParts)) {
            // Split at the first " x " and the first " -> ", so no fault name may contain " x "
            // and no name either arrow.
            const qsizetype x = line.indexOf(u" x "_s), arrow = line.indexOf(u" -> "_s);
            // E.g. "none x memory read -> ok - | - | -" gives key "none/memory read" and value "ok
            // - | - | -".
            t.insert(line.left(x) + u'/' + line.mid(x + 3, arrow - x - 3), line.mid(arrow + 4));
        }
        return t;
    }();
    return table;
}
} // namespace

QTEST_GUILESS_MAIN(TstFaultMatrix)
#include "tst_faultmatrix.moc"
