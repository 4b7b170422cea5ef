// The service tools' cores against the simulated devices in process: the
// device service window's commands, the slave line loop and memory commands
// through the transit, the loop controller, the calibration and capacity
// commands through the exchange cycle, and the one link they all share.
#include "CycleRig.h"
#include "DriverRig.h"
#include "PeerProcess.h"
#include "SimDriver.h"
#include "SimModbusDevice.h"
#include "TestSupport.h"
#include "config/pages/SlavesPage.h"
#include "events/EventRead.h"
#include "link/Clock.h"
#include "project/DeviceTables.h"
#include "project/Project.h"
#include "service/DeviceService.h"
#include "service/ServiceAccess.h"
#include "devices/Calibration.h"
#include "slavetools/RilkoLoop.h"
#include "slavetools/SlaveLine.h"
#include "slavetools/TransitAnswer.h"
#include "text/Numbers.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace kelvo;
using namespace kelvo::sim;
using namespace kelvo::slavetools;
using namespace Qt::StringLiterals;
using service::DeviceService;
using service::ServiceAccess;
namespace st = service::servicetexts;

namespace {

// The marked controller on the simulated line with its slave controller (2)
// and loop controller (8), and the access the service windows have to it.
struct Rig : test::CycleRig
{
    // Every tool under test goes through this one access. It is built over the same project,
    // exchange cycle and simulated link context that the rig's cycle uses, so a lock or hold taken
    // here also blocks the cycle's own ticks.
    ServiceAccess access{project, cycle, sim.ctx};
    SimZelvar &master() { return *sim.zelvar; }
    // Index 2 is the slave controller's place among the master's slaves. The static_cast relies on
    // the rig having put a SimZelvar there.
    SimZelvar &slave() { return static_cast<SimZelvar &>(*sim.zelvar->slaves[2]); }
    // Index 8 holds the loop controller. rilkoTypesStopAtAFailedRound puts a TiringRilko in this
    // slot, which still derives from SimRilko, so this cast keeps working.
    SimRilko &rilko() { return static_cast<SimRilko &>(*sim.zelvar->slaves[8]); }
    // This is the project's record of the current device. The tests read AddressArdax and
    // MB_Address here to see whether the program followed the device.
    TVarConf &record() { return project.CurrentPribor()->VarConfig; }
    // Counts the frames written to the simulated line so far. Tests take it before and after a
    // call to prove nothing went out.
    qsizetype sent() const { return sim.line.written.size(); }
    // The controller's requests with this command code since `from`.
    int requests(quint8 code, qsizetype from = 0)
    {
        // Counts only the master's frames from index `from` onward. For example, after twenty
        // ticks at a silent address, requests(0xFB, from) gives 20.
        int n = 0;
        // Byte 3 of each received frame is taken as the command code, as the other tests read it.
        for (qsizetype i = from; i < master().received.size(); ++i)
            n += quint8(master().received[i][3]) == code;
        return n;
    }
};

// The marked controller behind the simulated driver service, reached over
// XML-RPC and the program's own server as the program reaches it.
struct DriverRig : test::DriverRig
{
    // Supplies canned answers (texts, answers, files) and records what the tools show (messages,
    // prompts, questions, dialogs).
    test::ScriptedOperator op;
    Monitor monitor;
    // Runs on the system clock rather than a fake one, because the driver path is waited on in
    // real time with qWaitFor and qWait.
    LinkContext ctx{monitor, systemClock()};
    // Declared after op because Project takes op in its constructor. Members are built in
    // declaration order.
    Project project{op};
    test::NoPort port;
    // The engine can only be made once the project below has its device and mark, so it is held by
    // pointer and created in the constructor body.
    std::unique_ptr<Engine> engine;
    // Points into the engine, so it stays valid only as long as the engine does.
    ExchangeCycle *cycle = nullptr;
    // Gets &connect, so the tools reach the driver through the same settings as the cycle.
    // silentDriverIsSaid changes connect.hostPort after this is built, and the tools see the
    // change.
    std::unique_ptr<ServiceAccess> access;

    DriverRig()
    {
        monitor.setOn(true);
        // The Zelvar type is used both for the project's parameters and for the single device.
        const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
        project.InitParPrj(zelvar);
        project.AddVirtPrib();
        project.addSingleDevice(zelvar);
        // The mark names single device 0. adoptMark then takes this mark, so the exchange has a
        // target before the engine exists.
        project.params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
        adoptMark(project);
        // Exchange is allowed only while the mark is nonzero. Clearing the mark stops the cycle
        // from talking to the device.
        ctx.setExchangeOn([this] { return project.params().LocationMark != 0; });
        engine = std::make_unique<Engine>(project, op, connect, Engine::Seams{&ctx, &port});
        cycle = &engine->cycle();
        // Built last because it needs *cycle, which exists only after the engine.
        access = std::make_unique<ServiceAccess>(project, *cycle, ctx, &connect);
    }
    // Two cycles, as the task timer runs them: the ping, then the exchange,
    // which closes the link at its end.
    bool connected()
    {
        // The first tick starts the ping. qWaitFor polls for up to 3000 ms until StepDriver
        // reaches 3, and the function returns false if it never does.
        cycle->tick();
        if (!QTest::qWaitFor([this] { return cycle->StepDriver == 3; }, 3000))
            return false;
        // The second tick runs the exchange. The rig counts as connected only if the link came up
        // and StepDriver went back to 0, meaning the link was closed again.
        cycle->tick();
        return cycle->LinkConnected && cycle->StepDriver == 0;
    }
    // Looks the controller up on the bus by name instead of through the line, because here it sits
    // behind the driver.
    SimZelvar &master() { return static_cast<SimZelvar &>(*bus.find(u"Zelvar"_s)); }
    // Each opening of the driver adds this banner to the monitor text. toolsOverTheDriver expects
    // the count to grow when a tool runs.
    int opened() const { return int(monitor.text().count(u"<<< ОТКРЫТИЕ ДРАЙВЕРА >>>"_s)); }
};

// A single Dorvik or Ferrel on a Modbus line of the simulated bus, marked.
struct ModbusRig
{
    SimBus bus;
    SimLine line{bus};
    // The bus and the link context both read this fake clock, so time passes only when the test
    // moves it.
    test::FakeClock clock;
    Monitor monitor;
    LinkContext ctx{monitor, clock};
    test::ScriptedOperator op;
    Project project{op};
    ConnectSettings connect;
    test::NoPort port;
    // Built from members declared above it (project, op, connect, ctx, port). cycle and tasks
    // below are references into it and are bound right after.
    Engine engine{project, op, connect, {&ctx, &port}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceTasks &tasks = engine.tasks();
    // Bound in the constructor from devicetypes::byName. The result is dereferenced, so typeName
    // must name a known type.
    TSpaceVar &type;

    explicit ModbusRig(const QString &typeName) : type(*devicetypes::byName(typeName))
    {
        bus.now = [this] { return clock.now; };
        // device() later looks up "Dorvik" or "Ferrel" on the bus, so it relies on the default
        // devices including them.
        addDefaultDevices(bus);
        ctx.setLine(&line);
        connect.accessPoint = u"CONFIG"_s;
        project.InitParPrj(&type);
        project.AddVirtPrib();
        // The type is set for the project, a virtual device is added, then the single device whose
        // record is configured below.
        TParamsPrib *rec = project.addSingleDevice(&type);
        rec->ProtocolAndFormat = u"MODBUS RTU 8N1"_s;
        // The Dorvik is put at Modbus address 16 and the other type at 127. device() picks the bus
        // name by the same isDorvik test.
        rec->MBAddress = type.isDorvik() ? 16 : 127;
        project.params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
        adoptMark(project);
    }
    SimModbusDevice &device() { return static_cast<SimModbusDevice &>(*bus.find(type.isDorvik() ? u"Dorvik"_s : u"Ferrel"_s)); }
    // Returns the index of the first variable whose ActionByWrite equals `action`, or -1 if none
    // does. The result is passed straight to DeviceTask::calibration and DeviceTask::capacity.
    int variable(const QString &action) const
    {
        for (int i = 0; i < type.FValue.size(); ++i)
            if (type.FValue[i].ActionByWrite == action)
                return i;
        return -1;
    }
};

// A loop controller that answers its first `answers` requests, then no more.
class TiringRilko : public SimRilko
{
public:
    // Built at address 8, the same slot the rig's loop controller takes.
    explicit TiringRilko(int answers) : SimRilko(8), m_left(answers) {}
    std::optional<QByteArray> ardaxRequest(const QByteArray &frame) override
    {
        // Post-decrement: with answers = 2, the first two calls see 2 and 1 and are answered. The
        // third sees 0 and gets nothing, and every later call sees a negative count and also gets
        // nothing.
        if (m_left-- <= 0)
            return std::nullopt;
        return SimRilko::ardaxRequest(frame);
    }

private:
    int m_left;
};

ArdaxCommands::ArrKodBuffer arrKod(const QByteArray &bytes)
{
    // Starts zero-filled, so a shorter input leaves zeros after it. A longer input is cut to the
    // buffer's size by the min below.
    ArdaxCommands::ArrKodBuffer a{};
    std::memcpy(a.data(), bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), a.size())));
    return a;
}

double number(const QString &text)
{
    // A text that does not parse becomes -1e9. That is far from any simulated value, so the
    // tolerance check that follows fails instead of passing by chance.
    return strToFloat(text).value_or(-1e9);
}

} // namespace

// QTest runs the private slots in the order they are declared. Each x_data slot supplies the rows
// for the x slot of the same name.
class TstServiceTools : public QObject
{
    Q_OBJECT

private slots:
    void configTableWriteRaisedByTheEngine();
    void linkCheck_data();
    void linkCheck();
    void commands();
    void typedValuesRefused_data();
    void typedValuesRefused();
    void directEventRead();
    void slaveLoop();
    void silentSlaveIsAskedUntilStop();
    void busyLinkSkipsTheTick();
    void slaveMemory();
    void answerWalkerBounds();
    void rilkoTypes();
    void rilkoTypesStopAtAFailedRound();
    void rilkoParameter_data();
    void rilkoParameter();
    void rilkoCounter();
    void calibrationWords_data();
    void calibrationWords();
    void calibrationDialogRules_data();
    void calibrationDialogRules();
    void capacityDialogRules_data();
    void capacityDialogRules();
    void calibrationThroughTheCycle();
    void capacityThroughTheCycle_data();
    void capacityThroughTheCycle();
    void toolsOverTheDriver_data();
    void toolsOverTheDriver();
    void silentDriverIsSaid();
    void commandDuringACycleRunsAfterIt();
};

void TstServiceTools::linkCheck_data()
{
    // The free-text column picks the fault that linkCheck sets up before the check.
    QTest::addColumn<QString>("line"); // what the line is like
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("answers at 127") << u"sound"_s << 127 << true << QString();
    QTest::newRow("nothing at 5") << u"sound"_s << 5 << false << st::kNoAnswer;
    QTest::newRow("silent line") << u"silent"_s << 127 << false << st::kNoAnswer;
    QTest::newRow("key not echoed") << u"no key"_s << 127 << false << st::kKeyFailed;
    QTest::newRow("line closed: nothing sent") << u"closed"_s << 127 << false << st::kNoAnswer;
    // A held link is not reported as silence. The operator gets the access's Busy refusal text
    // instead.
    QTest::newRow("link busy: nothing sent") << u"busy"_s << 127 << false << ServiceAccess::refusal(ServiceAccess::State::Busy);
}

void TstServiceTools::linkCheck()
{
    QFETCH(QString, line);
    QFETCH(int, address);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    Rig r;
    DeviceService s(r.access, r.op);
    // Silences every answer on the bus.
    if (line == u"silent"_s)
        r.sim.bus.addFault({.kind = Fault::Silence});
    // Silences only the answers to the 0x11 request, the link key. Everything before the key is
    // answered.
    if (line == u"no key"_s)
        r.sim.bus.addFault({.kind = Fault::Silence, .code = 0x11});
    if (line == u"closed"_s)
        r.sim.line.open = false;
    // Held for the whole check and released by reset() before the cycle tick at the end.
    std::optional<LinkContext::Lock> busy;
    if (line == u"busy"_s)
        busy.emplace(r.sim.ctx);
    // Snapshot of the frames sent so far. Only the closed and busy rows compare against it,
    // because the other failing rows do send.
    const qsizetype before = r.sent();

    // The check's own result and the `linked` flag must agree with the row. The port button must
    // stay disabled either way.
    QCOMPARE(s.ServiceLinkCheck(address), ok);
    QCOMPARE(r.op.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(s.linked, ok);
    QVERIFY(!s.portEnabled);
    // The label is filled only on success and is empty otherwise.
    QCOMPARE(s.deviceLabel, ok ? u"Zelvar  v2,01:0    Адрес - 127"_s : QString());
    // A failed check leaves the program talking to the address it had.
    QCOMPARE(int(r.record().AddressArdax), 127);
    if (line == u"closed"_s || line == u"busy"_s)
        QCOMPARE(r.sent(), before);
    // On success, the last frame the controller received is the key.
    if (ok)
        QCOMPARE(int(quint8(r.master().received.last()[3])), 0x11); // the link key went last
    // Releases the lock, reopens the line and drops the faults, so the cycle tick below meets a
    // sound line.
    busy.reset();
    r.sim.line.open = true;
    r.sim.bus.faults.clear();
    // And the exchange cycle still finds the controller afterwards (unless
    // the controller took a key whose echo was lost: it masks with it now).
    r.cycle.tick();
    QCOMPARE(r.cycle.LinkConnected, line != u"no key"_s);
}

void TstServiceTools::commands()
{
    Rig r;
    DeviceService s(r.access, r.op);
    // Every command below relies on this check having succeeded first.
    QVERIFY(s.ServiceLinkCheck(127));
    QVERIFY(r.master().received.last().at(3) == char(0x11)); // the link key was the last request

    // With status 0x80 in the controller, the status command shows the calibrating text.
    r.master().status = 0x80;
    s.status();
    QCOMPARE(r.op.messages.takeLast(), st::kCalibrating);
    s.restart();
    QCOMPARE(r.op.messages.takeLast(), st::kResetDone);
    // Reading the display version enables the reset button and fills the display label.
    s.displayVersion();
    QVERIFY(s.resetEnabled);
    QCOMPARE(s.displayLabel, u"Версия платы дисплея 1,05"_s);

    // The delay written as text is read back as the same text. The assertion between them checks
    // it also landed in the simulated controller.
    QVERIFY(s.writeReplyDelay(u"25"_s));
    QCOMPARE(int(r.master().replyDelay), 25);
    QCOMPARE(s.readReplyDelay(), std::optional<QString>(u"25"_s));

    // 07-03-25 and 14:05:09 go as 14, 5, 9, 7, 3, 25.
    QVERIFY(s.writeClock(u"07-03-25"_s, u"14:05:09"_s));
    QCOMPARE(r.master().received.last().mid(3, 7).toHex(), QByteArray("290e0509070319"));
    const auto clock = s.readClock();
    QVERIFY(clock);
    QCOMPARE(clock->date, u"07-03-25"_s);
    // Only the hour and minute are compared; the seconds are not.
    QVERIFY(clock->time.startsWith(u"14:05:"_s));

    // The queued text answers the next prompt. The prompt is recorded as title, text and proposed
    // value joined by '|'.
    r.op.texts = {u"33"_s};
    s.changeModbusAddress();
    QCOMPARE(r.op.messages.takeLast(), st::kOk);
    QCOMPARE(r.op.prompts.takeLast(), u"Modbus|Новый адрес 1...247|100"_s); // the device's own value proposed
    // The new Modbus address lands in byte 5 of the controller's bank 0, and the project record
    // follows it.
    QCOMPARE(int(quint8(r.master().bank0[5])), 33);
    QCOMPARE(int(r.record().MB_Address), 33);

    s.toModbus();
    QCOMPARE(r.op.messages.takeLast(), st::kOk);
    // Switching to Modbus leaves 0x55 in byte 4 of bank 0.
    QCOMPARE(int(quint8(r.master().bank0[4])), 0x55);

    r.op.texts = {u"5"_s};
    s.changeArdaxAddress();
    // A successful Ardax address change shows no message. Only the label changes, and it has no
    // ":0" part, unlike the link check's label.
    QCOMPARE(r.op.messages, QStringList{});
    QCOMPARE(int(r.master().address), 5);
    QCOMPARE(s.deviceLabel, u"Zelvar  v2,01  Адрес - 5"_s);
    // The program and the project follow the device to its new address.
    QCOMPARE(int(r.record().AddressArdax), 5);
    QCOMPARE(int(r.device().AddressArdax), 5);
    // The status command still gets an answer, so later requests go to the new address 5.
    s.status();
    QCOMPARE(r.op.messages.takeLast(), st::kCalibrating);
}

void TstServiceTools::typedValuesRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The operator receives the refusal texts padded with spaces as written here.
    const QString range = u"     Значение вне диапазона     "_s, input = u"     Ошибка ввода     "_s;
    QTest::newRow("Ardax address 127") << u"ardax"_s << u"127"_s << range;
    QTest::newRow("Ardax address 0") << u"ardax"_s << u"0"_s << range;
    QTest::newRow("Ardax address x1") << u"ardax"_s << u"x1"_s << input;
    QTest::newRow("Modbus address 248") << u"modbus"_s << u"248"_s << range;
    QTest::newRow("delay 256") << u"delay"_s << u"256"_s << range;
    QTest::newRow("delay -1") << u"delay"_s << u"-1"_s << range;
    QTest::newRow("delay empty") << u"delay"_s << QString() << input;
    // For clock rows, date and time share one text, split at '|' by typedValuesRefused.
    QTest::newRow("30 February") << u"clock"_s << u"30-02-25|10:00:00"_s << range;
    QTest::newRow("hour 24") << u"clock"_s << u"01-02-25|24:00:00"_s << range;
    QTest::newRow("short date") << u"clock"_s << u"7-3-25|10:00:00"_s << input;
    QTest::newRow("letters") << u"clock"_s << u"0a-03-25|10:00:00"_s << input;
}

void TstServiceTools::typedValuesRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Rig r;
    DeviceService s(r.access, r.op);
    QVERIFY(s.ServiceLinkCheck(127));
    // Requests are counted only from here, so the link check's own traffic does not count.
    const qsizetype before = r.master().received.size();
    if (command == u"ardax"_s) {
        r.op.texts = {text};
        s.changeArdaxAddress();
    } else if (command == u"modbus"_s) {
        r.op.texts = {text};
        s.changeModbusAddress(); // reads the address first, then refuses
    } else if (command == u"delay"_s) {
        QVERIFY(!s.writeReplyDelay(text));
    } else {
        QVERIFY(!s.writeClock(text.section(u'|', 0, 0), text.section(u'|', 1, 1)));
    }
    // Each row must produce exactly one message, the one expected for that refusal.
    QCOMPARE(r.op.messages, QStringList{message});
    // Nothing changes in the device: no write, no address change.
    QCOMPARE(r.requests(0x41, before) + r.requests(0x0F, before) + r.requests(0x3D, before) + r.requests(0x29, before), 0);
}

void TstServiceTools::directEventRead()
{
    Rig r;
    DeviceService s(r.access, r.op);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"log.blb"_s);
    QStringList shown;
    // Collects each path the tool hands on for display once a read has finished.
    s.eventsRead = [&](const QString &path) { shown << path; };
    QVERIFY(s.ServiceLinkCheck(127));
    // The queued file answers the save dialog.
    r.op.files = {file};
    // The second argument is the starting folder. It shows up as the last field of the recorded
    // dialog text.
    auto result = s.readEventsDirect(nullptr, dir.path());
    QVERIFY(result.complete);
    QCOMPARE(r.op.dialogs.last(), u"Сохранить файл событий|Файлы событий (*.blb)|*.blb|Все файлы|*.*|"_s + dir.path());
    // A complete read writes the simulated controller's whole event log to the chosen file.
    QCOMPARE(test::readAll(file), r.eventLog());
    QCOMPARE(shown, QStringList{file});
    QCOMPARE(r.op.messages, QStringList{});

    // A record that fails six times ends the read; the records before it stay.
    r.sim.bus.addFault({.kind = Fault::FailRange, .from = 2048 + 9 * 100, .to = 2048 + 9 * 100});
    const QString second = dir.filePath(u"part.blb"_s);
    r.op.files = {second};
    result = s.readEventsDirect(nullptr);
    QCOMPARE(result.records, 100);
    QVERIFY(r.op.messages.last().startsWith(u"5 безуспешных попыток прочитать...\r\n"_s));
    QCOMPARE(test::readAll(second), r.eventLog().left(900));

    // An existing file is kept, and nothing read, unless the overwrite is confirmed.
    r.sim.bus.faults.clear();
    const qsizetype before = r.op.messages.size();
    r.op.files = {file};
    // The queued No declines overwriting the existing file.
    r.op.answers = {Answer::No};
    result = s.readEventsDirect(nullptr);
    // Declining reads nothing and adds no message. Both files written earlier keep their contents.
    QCOMPARE(result.records, 0);
    QCOMPARE(r.op.questions.last(), projecttexts::kOverwrite);
    QCOMPARE(r.op.messages.size(), before);
    QCOMPARE(test::readAll(file), r.eventLog());
    QCOMPARE(test::readAll(second), r.eventLog().left(900));
}

void TstServiceTools::slaveLoop()
{
    Rig r;
    SlaveLine line(r.access, r.op);
    QVERIFY(line.start());
    bool round = false;
    // At most 60 ticks, with 100 ms of fake time between them. A round is recognised when KindAsk
    // goes from 3 back to 0.
    for (int i = 0; i < 60 && !round; ++i) {
        const int before = line.KindAsk;
        // The loop must keep running for the whole round.
        QVERIFY(line.tick(u"2"_s) != SlaveLine::Tick::Stopped);
        round = before == 3 && line.KindAsk == 0;
        r.sim.clock.wait(100);
    }
    QVERIFY(round);
    QCOMPARE(r.op.messages, QStringList{});
    // The first request went to slave 2: kind 4, singles, numbers 1..6.
    QCOMPARE(r.slave().received.first().mid(3, 10).toHex(), QByteArray("57040300010203040506"));
    // Rows 0 to 5 are compared with the slave's analogue inputs 1 to 6, within 0.05, since the
    // rows are shown with two decimals. The row text is printed if a comparison fails.
    for (int k = 0; k < 6; ++k)
        QVERIFY2(std::abs(number(line.rows[size_t(k)]) - r.slave().ain[size_t(k + 1)]) < 0.05, qPrintable(line.rows[size_t(k)]));
    QCOMPARE(line.rows[6], u"40,00"_s);
    QCOMPARE(line.rows[7], u"50,00"_s);
    // Builds the expected row text from bits 1 to 6, setting mask bit k-1 where bits[k] is 1. For
    // example, bits 1 and 3 set give 5, shown as "$05".
    auto mask = [](const std::array<quint8, 64> &bits) {
        int m = 0;
        for (int k = 1; k <= 6; ++k)
            m |= bits[size_t(k)] == 1 ? 1 << (k - 1) : 0;
        return u"$%1"_s.arg(m, 2, 16, QLatin1Char('0')).toUpper();
    };
    QCOMPARE(line.rows[8], mask(r.slave().din));
    QCOMPARE(line.rows[9], mask(r.slave().dout));
    // The lamp is expected to be grey after a full round.
    QCOMPARE(line.lamp, SlaveLine::Lamp::Grey);
    line.stop();
    // After stop, a tick does nothing but report Stopped.
    QCOMPARE(line.tick(u"2"_s), SlaveLine::Tick::Stopped);
}

void TstServiceTools::silentSlaveIsAskedUntilStop()
{
    Rig r;
    SlaveLine line(r.access, r.op);
    QVERIFY(line.start());
    // The first tick only hands the request to the master. DoAskSlave then marks that the slave is
    // to be asked.
    QCOMPARE(line.tick(u"9"_s), SlaveLine::Tick::Sent); // the master takes the request
    QVERIFY(line.DoAskSlave);
    const qsizetype from = r.master().received.size();
    // Each following tick sends one 0xFB request and is reported as Asked, with 100 ms of fake
    // time between ticks.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(line.tick(u"9"_s), SlaveLine::Tick::Asked);
        r.sim.clock.wait(100);
    }
    // With no answer from slave 9, the loop never moves on to the 0xFD request, and KindAsk stays
    // at 0.
    QCOMPARE(r.requests(0xFB, from), 20);
    QCOMPARE(r.requests(0xFD, from), 0);
    QCOMPARE(line.KindAsk, 0);
    line.stop();
    QCOMPARE(line.tick(u"9"_s), SlaveLine::Tick::Stopped);
    // Stopping sends nothing more: exactly the 20 asks arrived after `from`.
    QCOMPARE(r.master().received.size(), from + 20);
    // An address that is no number stops the loop with the conversion message.
    QVERIFY(line.start());
    // The address text does not convert to a number. The tick stops the loop, clears CircleRun and
    // shows the conversion message for that text.
    QCOMPARE(line.tick(u"двa"_s), SlaveLine::Tick::Stopped);
    QVERIFY(!line.CircleRun);
    QCOMPARE(r.op.messages, QStringList{conversionError(u"двa"_s)});
}

void TstServiceTools::busyLinkSkipsTheTick()
{
    Rig r;
    SlaveLine line(r.access, r.op);
    QVERIFY(line.start());
    const qsizetype before = r.sent();
    {
        LinkContext::Lock lock(r.sim.ctx); // a transaction waits for its answer
        // A LinkContext lock stands for a transaction waiting for its answer, and the loop's tick
        // gives way to it.
        QCOMPARE(line.tick(u"2"_s), SlaveLine::Tick::Skipped);
    }
    {
        // A hold from the access blocks both the loop and the exchange cycle while it lives.
        const LinkContext::Hold hold = r.access.hold(); // another window's command holds the link
        QCOMPARE(line.tick(u"2"_s), SlaveLine::Tick::Skipped);
        r.cycle.tick(); // and the exchange cycle's tick skips too
    }
    // Nothing reached the line while the link was taken, and the loop is still on.
    QCOMPARE(r.sent(), before);
    QVERIFY(line.CircleRun);

    // Ticks that come while the exchange cycle runs - between its
    // transactions and inside their waits - skip: nothing interleaves.
    QList<SlaveLine::Tick> during;
    // The echo fires for each monitor line. Whenever that happens while the cycle runs, the loop
    // is ticked, so ticks land between and inside the cycle's transactions.
    r.sim.monitor.setEcho([&](const QString &) {
        if (r.cycle.running())
            during << line.tick(u"2"_s);
    });
    r.cycle.tick();
    r.sim.monitor.setEcho({});
    QVERIFY(r.cycle.LinkConnected);
    // More than five ticks came during the cycle, and every one of them skipped. No 0xFD request
    // from the loop slipped in.
    QVERIFY(during.size() > 5);
    QVERIFY(std::all_of(during.begin(), during.end(), [](auto t) { return t == SlaveLine::Tick::Skipped; }));
    QCOMPARE(r.requests(0xFD), 0);

    // The loop ends when the mark moves or the line closes.
    QCOMPARE(line.tick(u"2"_s), SlaveLine::Tick::Sent);
    // Clearing the mark stops the loop at its next tick.
    r.project.params().LocationMark = 0;
    QCOMPARE(line.tick(u"2"_s), SlaveLine::Tick::Stopped);
    QVERIFY(!line.CircleRun);
    r.project.params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
    QVERIFY(line.start());
    // With the line closed the loop stops, and start() refuses with the NoLine text.
    r.sim.line.open = false;
    QCOMPARE(line.tick(u"2"_s), SlaveLine::Tick::Stopped);
    QVERIFY(!line.start());
    QCOMPARE(r.op.messages.last(), ServiceAccess::refusal(ServiceAccess::State::NoLine));
}

void TstServiceTools::slaveMemory()
{
    Rig r;
    SlaveLine line(r.access, r.op);
    SimZelvar &slave = r.slave();
    // Bank 0 at address 192 gets four known bytes, which readBytes shows in decimal.
    slave.bank0.replace(192, 4, QByteArray::fromHex("0a141e28"));

    auto cells = line.readBytes(u"2"_s, u"192"_s, u"4"_s);
    QVERIFY(cells);
    QStringList shown;
    for (const auto &c : *cells)
        shown << c.address + u'=' + c.value;
    QCOMPARE(shown, (QStringList{u"192=10"_s, u"193=20"_s, u"194=30"_s, u"195=40"_s}));
    cells = line.readBytes(u"2"_s, u"5"_s, u"2"_s);
    // Addresses are shown padded to three digits.
    QCOMPARE(cells->first().address, u"005"_s);
    QCOMPARE(cells->last().address, u"006"_s);

    // Refused before anything is sent.
    const qsizetype before = r.master().received.size();
    QVERIFY(!line.readBytes(u"2"_s, u"192"_s, u"0"_s));
    QVERIFY(!line.readBytes(u"2"_s, u"192"_s, u"33"_s));
    QVERIFY(!line.readBytes(u"2"_s, u"4094"_s, u"4"_s)); // past what the transit carries
    QVERIFY(!line.readBytes(u"128"_s, u"192"_s, u"4"_s));
    // The byte 194 value 300 falls outside -128...255, so the whole write is refused.
    QVERIFY(!line.writeBytes(u"2"_s, u"192"_s, u"3"_s, {u"1"_s, u"2"_s, u"300"_s}));
    QVERIFY(!line.writeBytes(u"2"_s, u"192"_s, u"2"_s, {u"1"_s, u"x"_s}));
    QVERIFY(!line.writeWord(u"2"_s, u"388"_s, u"65536"_s));
    // A dot as decimal separator is refused here, while the comma is accepted below.
    QVERIFY(!line.writeSingle(u"2"_s, u"346"_s, u"21.5"_s));
    QCOMPARE(r.master().received.size(), before);
    QCOMPARE(r.op.messages,
             (QStringList{slavetexts::kCountRange, slavetexts::kCountRange, transitAddressProblem(4094, 4),
                          u"Адрес ведомого: значение 128 вне диапазона 1...127"_s, u"Байт 194: значение 300 вне диапазона -128...255"_s,
                          conversionError(u"x"_s), u"Целое число: значение 65536 вне диапазона 0...65535"_s,
                          u"'21.5' - недопустимое вещественное значение"_s}));
    // The slave saw no memory write at all.
    QVERIFY(slave.memoryWrites.isEmpty());
    r.op.messages.clear();

    // With a count of 2, only the first two values are sent. Byte 194 keeps its earlier value, and
    // -5 is stored as its two's-complement byte 0xFB.
    QVERIFY(line.writeBytes(u"2"_s, u"192"_s, u"2"_s, {u"-5"_s, u"7"_s, u"not sent"_s}));
    QCOMPARE(slave.bank0.mid(192, 3).toHex(), QByteArray("fb071e"));
    QVERIFY(line.writeSingle(u"2"_s, u"346"_s, u"21,5"_s));
    // A single read back is shown with two decimals and a comma.
    QCOMPARE(line.readSingle(u"2"_s, u"346"_s), std::optional<QString>(u"21,50"_s));
    QVERIFY(line.writeWord(u"2"_s, u"388"_s, u"65535"_s));
    // 65535 fills both bytes of the word at 388 and 389.
    QCOMPARE(slave.bank0.mid(388, 2).toHex(), QByteArray("ffff"));
    QCOMPARE(line.readWord(u"2"_s, u"388"_s), std::optional<QString>(u"65535"_s));
    // Each of the three successful writes says it was sent.
    QCOMPARE(r.op.messages, QStringList(3, slavetexts::kSent));

    // A slave that is not there.
    r.op.messages.clear();
    // No slave answers at 9, so the read fails with the no-answer text.
    QVERIFY(!line.readWord(u"9"_s, u"388"_s));
    QCOMPARE(r.op.messages, QStringList{u"Нет ответа! (данные не получены)"_s});
}

void TstServiceTools::answerWalkerBounds()
{
    // An answer that claims more than the answer area holds: 8 items at most,
    // nothing read past 131 bytes.
    QByteArray full = QByteArray::fromHex("02ff580c");
    // Repeated four-byte items are appended until the buffer size is reached. arrKod then cuts any
    // excess.
    while (full.size() < ArdaxCommands::kArrKodSize)
        full += QByteArray::fromHex("00010101");
    // The item walker is given a size of 4 for every item. However much the answer claims, it
    // stops at kMaxItemsPerAnswer.
    QCOMPARE(answerItems(arrKod(full), [](int) { return 4; }).size(), kMaxItemsPerAnswer);
    std::array<QString, 10> rows;
    // showAnswer also accepts the oversized answer, and its row 9 shows $FF.
    QVERIFY(SlaveLine::showAnswer(arrKod(full), rows));
    QCOMPARE(rows[9], u"$FF"_s);

    // Items are taken only where the length byte says the answer goes.
    float t1 = 21.25f, t2 = -3.5f;
    QByteArray two = QByteArray::fromHex("0212580401030400000000020304000000000303040000803f");
    // The two floats are copied in at offsets 7 and 14, where the first two items' values lie, as
    // rows 0 and 1 confirm.
    std::memcpy(two.data() + 7, &t1, 4);
    std::memcpy(two.data() + 14, &t2, 4);
    two[1] = char(18); // the third item lies beyond the answer
    QVERIFY(SlaveLine::showAnswer(arrKod(two), rows));
    QCOMPARE(rows[0], u"21,25"_s);
    QCOMPARE(rows[1], u"-3,50"_s);
    // The third item is not shown, so its row stays empty.
    QCOMPARE(rows[2], QString());

    // The loop controller's items: value type 254 or 255 is 3 bytes and type 0.
    const QByteArray types = QByteArray::fromHex("08165801" "01010101" "02ff00" "03010107" "04fe00" "05010102");
    QCOMPARE(RilkoLoop::answerTypes(arrKod(types)), (QList<int>{1, 0, 7, 0, 2}));
    QByteArray many = QByteArray::fromHex("08ff5801");
    while (many.size() < ArdaxCommands::kArrKodSize)
        many += QByteArray::fromHex("01ff00");
    // A buffer filled with three-byte items also yields no more than kMaxItemsPerAnswer types.
    QCOMPARE(RilkoLoop::answerTypes(arrKod(many)).size(), kMaxItemsPerAnswer);
    // When the value does not fit inside the stated length, parameterText gives "error".
    QCOMPARE(RilkoLoop::parameterText(arrKod(QByteArray::fromHex("0808580701060280"))), u"error"_s); // the value is cut
    QCOMPARE(RilkoLoop::parameterText(arrKod(QByteArray::fromHex("080a58070106028001"))), u"1,50"_s);
    QCOMPARE(RilkoLoop::parameterText(arrKod(QByteArray::fromHex("080b5802010103a08601"))), u"100000"_s);
    QCOMPARE(RilkoLoop::parameterText(arrKod(QByteArray::fromHex("080a58020105010000"))), u"error"_s);
}

void TstServiceTools::rilkoTypes()
{
    Rig r;
    RilkoLoop loop(r.access, r.op);
    QStringList progress;
    // Collects every progress text in the order shown.
    loop.progressShown = [&](const QString &t) { progress << t; };
    QVERIFY(loop.readTypes(u"8"_s));
    QVERIFY(loop.typesRead);
    QCOMPARE(r.op.messages, QStringList{});
    // Seventeen texts: one per round of eight loops, then the final text. Round k starts at loop
    // 8k + 1, so the sixteenth text (index 15) names loop 121.
    QCOMPARE(progress.size(), 17);
    QCOMPARE(progress.first(), u"Читаются типы ШС 1..."_s);
    QCOMPARE(progress[15], u"Читаются типы ШС 121..."_s);
    QCOMPARE(progress.last(), rilkotexts::kTypesRead);
    // Loops 1 to 128 must match the simulated loop controller's own types.
    for (int k = 1; k <= 128; ++k)
        QCOMPARE(loop.types[size_t(k)], int(r.rilko().loopTypes[size_t(k)]));
    // Sixteen requests of eight numbers, kind 1.
    QCOMPARE(r.rilko().received.size(), 16);
    // Index 2 is the third round, the one starting at loop 17.
    QCOMPARE(r.rilko().received[2].mid(3, 12).toHex(), QByteArray("5701000011121314151617" "18"));
}

void TstServiceTools::rilkoTypesStopAtAFailedRound()
{
    Rig r;
    // Replaces the loop controller with one that answers only two requests. Two requests cover the
    // first two rounds, loops 1 to 16.
    r.master().slaves[8] = std::make_unique<TiringRilko>(2);
    RilkoLoop loop(r.access, r.op);
    QVERIFY(!loop.readTypes(u"8"_s));
    QCOMPARE(r.op.messages, QStringList{u"Данные ещё не готовы"_s});
    QVERIFY(!loop.typesRead);
    // A fresh SimRilko gives the reference types, the same ones the tiring controller answered
    // with.
    SimRilko reference;
    for (int k = 1; k <= 16; ++k)
        QCOMPARE(loop.types[size_t(k)], int(reference.loopTypes[size_t(k)]));
    // Loop 17 keeps -1 and the progress text stays on it. The read reports failure and typesRead
    // stays false.
    QCOMPARE(loop.types[17], -1);
    QCOMPARE(loop.progressText, u"Читаются типы ШС 17..."_s);
}

void TstServiceTools::rilkoParameter_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("loopAddress");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Пелта: 0x0180 / 256") << 2 << u"3"_s << u"1,50"_s;
    QTest::newRow("first family: a single") << 0 << u"3"_s << u"20,75"_s;
    // Each family is asked with its own request kind, which is checked against kindOfFamily below.
    QTest::newRow("second family: 3 bytes") << 1 << u"11"_s << u"12345"_s;
}

void TstServiceTools::rilkoParameter()
{
    QFETCH(int, family);
    QFETCH(QString, loopAddress);
    QFETCH(QString, shown);
    Rig r;
    RilkoLoop loop(r.access, r.op);
    QVERIFY(loop.start());
    // Each Shown tick flips lampOn: on after the first, off after the second.
    QCOMPARE(loop.tick(u"8"_s, loopAddress, family), RilkoLoop::Tick::Shown);
    QCOMPARE(loop.parameter, shown);
    QVERIFY(loop.lampOn);
    QCOMPARE(loop.tick(u"8"_s, loopAddress, family), RilkoLoop::Tick::Shown);
    QVERIFY(!loop.lampOn);
    const QByteArray request = r.rilko().received.last();
    QCOMPARE(quint8(request[4]), RilkoLoop::kindOfFamily(family));
    // The request carries two zero bytes, then the loop address in hex. "3" gives "000003" and
    // "11" gives "00000b".
    QCOMPARE(request.mid(5, 3).toHex(), QByteArray("0000") + QByteArray::number(loopAddress.toInt(), 16).rightJustified(2, '0'));

    // A status that never says ready ends the loop without a word.
    r.sim.bus.addFault({.kind = Fault::TransitNeverReady});
    // A transit that never reports ready ends the tick with no message.
    QCOMPARE(loop.tick(u"8"_s, loopAddress, family), RilkoLoop::Tick::Ended);
    r.sim.bus.faults.clear();
    // Even with the fault cleared, further ticks stay Ended until stop and a fresh start.
    QCOMPARE(loop.tick(u"8"_s, loopAddress, family), RilkoLoop::Tick::Ended);
    QVERIFY(loop.CircleRun); // "Start" waits for "Stop"
    QCOMPARE(r.op.messages, QStringList{});
    loop.stop();
    QVERIFY(loop.start());
    // Loop address 129 is outside 1...128. The tick ends and the range message is shown.
    QCOMPARE(loop.tick(u"8"_s, u"129"_s, family), RilkoLoop::Tick::Ended);
    QCOMPARE(r.op.messages, QStringList{u"Адрес ШС: значение 129 вне диапазона 1...128"_s});
}

void TstServiceTools::rilkoCounter()
{
    Rig r;
    RilkoLoop loop(r.access, r.op);
    // An empty value is refused before anything reaches the loop controller.
    QVERIFY(!loop.setCounter(u"8"_s, u"11"_s, QString())); // nothing without a value
    QCOMPARE(r.rilko().received.size(), 0);
    QVERIFY(loop.setCounter(u"8"_s, u"11"_s, u"100000"_s));
    QCOMPARE(r.op.messages, QStringList{rilkotexts::kDone});
    QCOMPARE(r.rilko().counters[11], 100000u);
    // Rilko address, 0x59, 7, counter address, 1, 6, the value low byte first, 0, 0.
    QCOMPARE(RilkoLoop::counterRequest(8, 11, 100000).toHex(), QByteArray("0859070b0106a086010000" "00"));
    // The frame the controller received is the same request without its leading address byte.
    QCOMPARE(r.rilko().received.last().mid(3, 11).toHex(), QByteArray("59070b0106a086010000" "00"));
    // A negative value is refused, with a message quoting the typed text.
    QVERIFY(!loop.setCounter(u"8"_s, u"11"_s, u"-1"_s));
    QVERIFY(r.op.messages.last().startsWith(u"'-1'"_s));

    // The command state read from the controller here is the text for state 0.
    QCOMPARE(loop.commandState(), std::optional<QString>(u"Нет !"_s));
    const QStringList states = {RilkoLoop::stateText(0), RilkoLoop::stateText(1), RilkoLoop::stateText(64),
                                RilkoLoop::stateText(128), RilkoLoop::stateText(0x55)};
    // States 0, 1, 64 and 128 have their own texts. Any other value, such as 0x55, gets the
    // fallback text.
    QCOMPARE(states, (QStringList{u"Нет !"_s, u"Да !!"_s, u"Не выполнено !"_s, u"Там-аут..."_s, u"Что-то не то"_s}));
}

void TstServiceTools::calibrationWords_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("input");
    QTest::newRow("CalibrAIn1") << u"CalibrAIn1"_s << u"AIN"_s << 1;
    QTest::newRow("CalibrAIn4") << u"CalibrAIn4"_s << u"AIN"_s << 4;
    QTest::newRow("CalibrUPower1") << u"CalibrUPower1"_s << u"PWR"_s << 1;
    QTest::newRow("CalibrOPower2") << u"CalibrOPower2"_s << u"PWR"_s << 2;
    // Actions with no calibration target. calibrationInput returns nothing for them.
    QTest::newRow("CalibrAIn5: none") << u"CalibrAIn5"_s << QString() << 0;
    QTest::newRow("CalibrUPower2: none") << u"CalibrUPower2"_s << QString() << 0;
}

void TstServiceTools::calibrationWords()
{
    QFETCH(QString, action);
    QFETCH(QString, kind);
    QFETCH(int, input);
    const auto target = calibrationInput(action);
    // A target exists exactly when the row names a kind.
    QCOMPARE(bool(target), !kind.isEmpty());
    if (!target)
        return;
    // The frame is twelve words. Word 0 is the start mark and word 11 the end mark; words 1 to 6
    // hold the label and 7 to 8 the kind, each NUL-terminated; word 9 is the input and word 10 the
    // value.
    const auto w = slavetools::calibrationWords(*target, 12345);
    QCOMPARE(w[0], kCalibrationFrame.start);
    QCOMPARE(w[11], kCalibrationFrame.end);
    QByteArray label;
    for (int i = 1; i <= 6; ++i)
        label += char(w[size_t(i)] & 0xFF), label += char(w[size_t(i)] >> 8);
    QCOMPARE(label, QByteArray(kCalibrationFrame.label) + '\0');
    QByteArray kindBytes;
    for (quint16 word : {w[7], w[8]})
        kindBytes.append(char(word & 0xFF)).append(char(word >> 8));
    QCOMPARE(kindBytes, kind.toLatin1() + '\0');
    QCOMPARE(int(w[9]), input);
    QCOMPARE(int(w[10]), 12345);
}

void TstServiceTools::calibrationDialogRules_data()
{
    QTest::addColumn<bool>("supply");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("result"); // confirmed group item boxEnabled boxText valid value
    // "12345" does not match the confirmation number 123456, and neither does a retyped number
    // with a trailing blank. Nothing is confirmed and the value stays 0.
    QTest::newRow("not retyped, a valid value") << false << u"12345"_s << 1 << u"5000"_s << u"- - 1 - 5000 - 0"_s;
    QTest::newRow("retyped with a blank") << false << u"123456 "_s << 1 << u"5000"_s << u"- - 1 - 5000 - 0"_s;
    // Item 0 on an input is the jumper: valid with value 0, and the voltage box disabled.
    QTest::newRow("jumper") << false << u"123456"_s << 0 << u"5000"_s << u"+ + 0 - 0 + 0"_s;
    // With a box of "0", an input's step shows and takes 10000. The supply rows below show 24000
    // instead.
    QTest::newRow("voltage after the jumper") << false << u"123456"_s << 1 << u"0"_s << u"+ + 1 + 10000 + 10000"_s;
    QTest::newRow("65535") << false << u"123456"_s << 1 << u"65535"_s << u"+ + 1 + 65535 + 65535"_s;
    // 65536 stays in the box but is not valid, so the value is 0. 65535 is the largest accepted.
    QTest::newRow("65536") << false << u"123456"_s << 1 << u"65536"_s << u"+ + 1 + 65536 - 0"_s;
    QTest::newRow("not a number") << false << u"123456"_s << 1 << u"12a"_s << u"+ + 1 + 12a - 0"_s;
    // For the supply, the group is disabled and the item is always 1, whatever item was chosen.
    QTest::newRow("supply: always a voltage") << true << u"123456"_s << 0 << u"0"_s << u"+ - 1 + 24000 + 24000"_s;
    QTest::newRow("supply, not retyped: the item shown") << true << u"12345"_s << 0 << u"0"_s << u"- - 0 - 0 - 0"_s;
    QTest::newRow("supply, negative") << true << u"123456"_s << 1 << u"-5"_s << u"+ - 1 + -5 - 0"_s;
}

void TstServiceTools::calibrationDialogRules()
{
    QFETCH(bool, supply);
    QFETCH(QString, typed);
    QFETCH(int, item);
    QFETCH(QString, box);
    QFETCH(QString, result);
    // 123456 is the number the typed text must match for the step to be confirmed.
    const CalibrationStep s = calibrationStep(supply, typed, 123456, item, box);
    auto flag = [](bool b) { return b ? u"+"_s : u"-"_s; };
    QCOMPARE(QStringList({flag(s.confirmed), flag(s.groupEnabled), QString::number(s.item), flag(s.boxEnabled), s.boxText,
                          flag(s.valid), QString::number(s.value)})
                 .join(u' '),
             result);
}

void TstServiceTools::capacityDialogRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("result"); // confirmed timeText valid seconds
    // With no number typed, the time text goes back to "0" and nothing is valid.
    QTest::newRow("no number: the time goes back to 0") << QString() << u"600"_s << u"- 0 - 0"_s;
    QTest::newRow("another number") << u"99999"_s << u"600"_s << u"- 600 - 0"_s;
    QTest::newRow("600 s") << u"123456"_s << u"600"_s << u"+ 600 + 600"_s;
    QTest::newRow("0 s") << u"123456"_s << u"0"_s << u"+ 0 + 0"_s;
    // 4096 s is refused while 0 and 600 are accepted.
    QTest::newRow("4096 s") << u"123456"_s << u"4096"_s << u"+ 4096 - 0"_s;
}

void TstServiceTools::capacityDialogRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, time);
    QFETCH(QString, result);
    const CapacityStep s = capacityStep(typed, 123456, time);
    auto flag = [](bool b) { return b ? u"+"_s : u"-"_s; };
    QCOMPARE(QStringList({flag(s.confirmed), s.timeText, flag(s.valid), QString::number(s.seconds)}).join(u' '), result);
    const auto r = capacityRegisters(9, 600);
    // 600 seconds split into a high byte and a low byte: 600 = 2 * 256 + 88, giving 9, 2, 88 with
    // command 9 first.
    QCOMPARE(QList<int>({r[0], r[1], r[2]}), (QList<int>{9, 2, 88}));
}

// The configuration table's write button only marks the table; the engine
// raises the one-variable write before its next cycle, which carries it out.
void TstServiceTools::configTableWriteRaisedByTheEngine()
{
    ModbusRig m(TSpaceVar::kDorvik);
    TPribor &device = *m.project.CurrentPribor();
    // Builds an empty configuration table so that its visible table exists to be marked.
    device.tables().buildConfigEmpty();
    vars::TTabless &table = *device.tables().config().tableVis;
    table.FWriteFileConfig = true;
    // FCodeOp names the variable to write. The QVERIFY guards against a "TimeOut" index that was
    // not found.
    table.FCodeOp = m.type.indexOfName(u"TimeOut"_s);
    QVERIFY(table.FCodeOp >= 0);
    // One engine tick raises the write from the marked table and runs it in the same cycle. The
    // table's flag is cleared and no WriteConfig task is left queued.
    m.engine.tick();
    QVERIFY(m.cycle.LinkConnected);
    QVERIFY(!table.FWriteFileConfig);
    QVERIFY(!m.tasks.has(TaskKind::WriteConfig));
    const auto written = std::find_if(m.cycle.lastResults.cbegin(), m.cycle.lastResults.cend(),
                                      [](const TaskResult &r) { return r.kind == TaskKind::WriteConfig; });
    QVERIFY(written != m.cycle.lastResults.cend());
    // The task's message is printed if the write did not succeed.
    QVERIFY2(written->done(), qPrintable(written->message));
    // Nothing is raised twice.
    m.engine.tick();
    QVERIFY(std::none_of(m.cycle.lastResults.cbegin(), m.cycle.lastResults.cend(),
                         [](const TaskResult &r) { return r.kind == TaskKind::WriteConfig; }));
}

void TstServiceTools::calibrationThroughTheCycle()
{
    ModbusRig m(TSpaceVar::kDorvik);
    SimModbusDevice &dorvik = m.device();
    // 21930 mV is the restart word's value: inside a calibration it is a value.
    m.tasks.ask(DeviceTask::calibration(m.variable(u"CalibrAIn2"_s), 0x55AA));
    // The queued calibration runs in this one tick. It leaves one Done result carrying the
    // calibrated text, and no Calibration task.
    m.cycle.tick();
    QVERIFY(m.cycle.LinkConnected);
    QCOMPARE(m.op.messages, QStringList{calibrationtexts::kCalibrated});
    QVERIFY(!m.tasks.has(TaskKind::Calibration));
    QCOMPARE(m.cycle.lastResults.size(), 1);
    QVERIFY(m.cycle.lastResults[0].kind == TaskKind::Calibration && m.cycle.lastResults[0].done());
    QCOMPARE(m.cycle.lastResults[0].message, calibrationtexts::kCalibrated);
    QCOMPARE(dorvik.calibrations.size(), 1);
    QCOMPARE(dorvik.calibrations[0].supply, false);
    QCOMPARE(dorvik.calibrations[0].input, 2);
    QCOMPARE(int(dorvik.calibrations[0].millivolts), 0x55AA);
    QCOMPARE(dorvik.restarts, 0);
    QCOMPARE(dorvik.brokenCalibrations, 0);
    const auto words = slavetools::calibrationWords({false, 2}, 0x55AA);
    // The service words the Dorvik saw are exactly the frame calibrationWords builds for input 2
    // with 0x55AA.
    QCOMPARE(dorvik.serviceWords, QList<quint16>(words.begin(), words.end()));

    // The first write that is not answered ends the command.
    const qsizetype before = dorvik.received.size();
    // One exception fault with code 6 is added, counting once.
    m.bus.addFault({.kind = Fault::ModbusException, .code = 6, .count = 1});
    m.tasks.ask(DeviceTask::calibration(m.variable(u"CalibrOPower2"_s), 24000));
    m.cycle.tick();
    QCOMPARE(m.op.messages.last(), calibrationtexts::kNotCalibrated);
    QVERIFY(!m.tasks.has(TaskKind::Calibration));
    QCOMPARE(m.cycle.lastResults.size(), 1);
    QVERIFY(m.cycle.lastResults[0].status == TaskStatus::Failed);
    QCOMPARE(m.cycle.lastResults[0].message, calibrationtexts::kNotCalibrated);
    int writes = 0;
    // Frames whose first byte is 6 are counted from `before`. Exactly one went out before the
    // command ended with the failure text.
    for (qsizetype i = before; i < dorvik.received.size(); ++i)
        writes += dorvik.received[i].at(0) == 6;
    QCOMPARE(writes, 1);

    // Nothing pending, nothing sent.
    const qsizetype after = dorvik.received.size();
    // With no task left, a further tick sends no such frame.
    m.cycle.tick();
    for (qsizetype i = after; i < dorvik.received.size(); ++i)
        QVERIFY(dorvik.received[i].at(0) != 6);
}

void TstServiceTools::capacityThroughTheCycle_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("taken"); // the command the unit took
    QTest::addColumn<int>("status");    // what the task's result says
    const int done = int(TaskStatus::Done);
    // The "taken" column is the command and seconds the Ferrel recorded, joined by a space.
    QTest::newRow("start 600 s") << kCapacityStart << 600 << QString() << calibrationtexts::kCapacityStarted << u"9 600"_s << done;
    QTest::newRow("stop") << kCapacityStop << 0 << QString() << calibrationtexts::kCapacityStopped << u"10 0"_s << done;
    // The unit took it, but its answer came back spoiled: the command counts as not done.
    QTest::newRow("answer spoiled") << kCapacityStart << 60 << u"exception"_s << calibrationtexts::kCapacityFailed << u"9 60"_s
                                    << int(TaskStatus::Failed);
    // A variable that does not start a capacity measurement is refused before sending. The Ferrel
    // takes no command, and the result is Refused.
    QTest::newRow("another variable") << kCapacityStart << 60 << u"variable"_s
                                      << u"Команда не отправлена: переменная \"Бат_Изм_Емкость\" не запускает измерение емкости."_s
                                      << QString() << int(TaskStatus::Refused);
}

void TstServiceTools::capacityThroughTheCycle()
{
    QFETCH(int, command);
    QFETCH(int, seconds);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, taken);
    QFETCH(int, status);
    ModbusRig m(TSpaceVar::kFerrel);
    SimModbusDevice &ferrel = m.device();
    // The exception row answers the write with an exception fault of code 16, while the Ferrel
    // still records the command.
    if (fault == u"exception"_s)
        m.bus.addFault({.kind = Fault::ModbusException, .code = 16});
    const int variable = fault == u"variable"_s ? m.type.indexOfName(u"Бат_Изм_Емкость"_s) : m.variable(u"Action_StartCap"_s);
    m.tasks.ask(DeviceTask::capacity(variable, command, quint16(seconds)));
    m.cycle.tick();
    QVERIFY(m.cycle.LinkConnected);
    QCOMPARE(m.op.messages, QStringList{message});
    // The capacity task is gone after the tick, whatever its outcome.
    QVERIFY(!m.tasks.any());
    // The result says what the message says, without reading it.
    QCOMPARE(m.cycle.lastResults.size(), 1);
    QVERIFY(m.cycle.lastResults[0].kind == TaskKind::Capacity);
    QCOMPARE(int(m.cycle.lastResults[0].status), status);
    QCOMPARE(m.cycle.lastResults[0].message, message);
    QStringList got;
    for (const auto &c : ferrel.capacityCommands)
        got << u"%1 %2"_s.arg(c.command).arg(c.seconds);
    QCOMPARE(got, taken.isEmpty() ? QStringList{} : QStringList{taken});
    QCOMPARE(ferrel.restarts, 0); // 46173 is written as part of the command, not as the restart
    // Only for a clean run, the last frame is checked against a fixed prefix, then the command,
    // the seconds' high byte and the low byte, each as four hex digits. For 600 s these are 0002
    // and 0058.
    if (!taken.isEmpty() && fault.isEmpty())
        QCOMPARE(ferrel.received.last().toHex(), (QByteArray("10b45c000306") + QByteArray::number(command, 16).rightJustified(4, '0')
                                                  + QByteArray::number(seconds >> 8, 16).rightJustified(4, '0')
                                                  + QByteArray::number(seconds & 0xFF, 16).rightJustified(4, '0')));
}

void TstServiceTools::toolsOverTheDriver_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("shows"); // what the tool shows, "" when nothing
    // The key picks the tool run over the driver. The column holds the text it is expected to
    // show.
    QTest::newRow("link check") << u"check"_s << u"Zelvar  v2,01:0    Адрес - 127"_s;
    QTest::newRow("status") << u"status"_s << u"Статус прибора: $0A"_s;
    QTest::newRow("slave line loop") << u"loop"_s << u"40,00"_s;
    QTest::newRow("slave memory") << u"memory"_s << u"192=10"_s;
    QTest::newRow("slave page version") << u"page"_s << u"Тип 32    Версия 201"_s;
    QTest::newRow("loop controller parameter") << u"rilko"_s << u"1,50"_s;
    QTest::newRow("meter counter") << u"counter"_s << u"Команда выполнена!"_s;
}

void TstServiceTools::toolsOverTheDriver()
{
    // Over the driver the cycle's link lives for one exchange: each tool
    // opens its own as the cycle does, uses it and closes it.
    QFETCH(QString, tool);
    QFETCH(QString, shows);
    DriverRig r;
    // The rig must be connected first, and the driver openings so far are counted.
    QVERIFY(r.connected());
    const int opened = r.opened();
    QString got;
    if (tool == u"check"_s) {
        DeviceService s(*r.access, r.op);
        QVERIFY(s.ServiceLinkCheck(127));
        got = s.deviceLabel;
    } else if (tool == u"status"_s) {
        DeviceService s(*r.access, r.op);
        r.master().status = 0x0A;
        s.status();
        got = r.op.messages.value(0);
        r.op.messages.clear();
    } else if (tool == u"loop"_s) {
        SlaveLine line(*r.access, r.op);
        QVERIFY(line.start());
        // Ticks up to 12 times, with 20 ms of real waiting, until row 6 is filled.
        for (int i = 0; i < 12 && line.rows[6].isEmpty(); ++i) {
            QVERIFY(line.tick(u"2"_s) != SlaveLine::Tick::Stopped);
            QTest::qWait(20);
        }
        got = line.rows[6];
    } else if (tool == u"memory"_s) {
        SlaveLine line(*r.access, r.op);
        // Puts 0x0a at slave address 192, so the one-byte read shows 10.
        static_cast<SimZelvar &>(*r.master().slaves[2]).bank0.replace(192, 1, QByteArray::fromHex("0a"));
        const auto cells = line.readBytes(u"2"_s, u"192"_s, u"1"_s);
        QVERIFY(cells);
        got = cells->first().address + u'=' + cells->first().value;
    } else if (tool == u"page"_s) {
        cfgpages::TSlavesPage page;
        page.field(u"EditAddressSlave"_s)->text = u"2"_s;
        // The slaves page asks through a session taken from the access. The session tests false
        // when the link cannot be had.
        const ServiceAccess::Session c = r.access->ready(r.op);
        QVERIFY(c);
        QVERIFY(page.askVersion(*c, r.op));
        got = page.field(u"LblSlaveVersion"_s)->text;
    } else if (tool == u"rilko"_s) {
        RilkoLoop loop(*r.access, r.op);
        QVERIFY(loop.start());
        QCOMPARE(loop.tick(u"8"_s, u"3"_s, 2), RilkoLoop::Tick::Shown);
        got = loop.parameter;
    } else {
        RilkoLoop loop(*r.access, r.op);
        QVERIFY(loop.setCounter(u"8"_s, u"11"_s, u"100000"_s));
        got = r.op.messages.value(0);
        r.op.messages.clear();
    }
    QCOMPARE(got, shows);
    QCOMPARE(r.op.messages, QStringList{});
    // Its own link, closed after it; the exchange goes on as before.
    QVERIFY(r.opened() > opened);
    QCOMPARE(r.cycle->StepDriver, 0);
    QVERIFY(r.connected());
}

void TstServiceTools::silentDriverIsSaid()
{
    // A driver that is gone: the tools say so, not that no controller is marked.
    DriverRig r;
    QVERIFY(r.connected());
    // Points the connection at test::freePort(), and the check that follows expects no answer.
    r.connect.hostPort = test::freePort();
    DeviceService s(*r.access, r.op);
    QVERIFY(!s.ServiceLinkCheck(127));
    QCOMPARE(r.op.messages.takeLast(), st::kNoAnswer);
    s.status();
    // The status text names the driver's host and port. It must not contain the mark hint.
    QVERIFY2(r.op.messages.value(0).startsWith(u"Нет связи с Драйвером 127.0.0.1:%1."_s.arg(r.connect.hostPort)),
             qPrintable(r.op.messages.value(0)));
    QVERIFY(!r.op.messages.value(0).contains(u"установите метку"_s));
    QCOMPARE(r.cycle->StepDriver, 0);
    // After the failures the link is not held, and the cycle's driver step is back at 0.
    QVERIFY(!r.ctx.held());
}

void TstServiceTools::commandDuringACycleRunsAfterIt()
{
    // Commands that come while the exchange cycle is on the line (a click is
    // handled inside the cycle's own wait) wait for it, then run in turn.
    Rig r;
    DeviceService s(r.access, r.op);
    QList<bool> cursor;
    // Records each switch of the waiting cursor: true when commands start to queue, false once
    // they have run.
    r.access.waiting = [&](bool on) { cursor << on; };
    int submitted = 0;
    QList<bool> ranInCycle;
    r.sim.monitor.setEcho([&](const QString &) {
        // While the cycle runs, the first three monitor lines each submit a status command. Each
        // command records whether the cycle was still running when it ran.
        if (r.cycle.running() && submitted < 3) {
            ++submitted;
            r.access.submit(r.op, [&] {
                ranInCycle << r.cycle.running();
                s.status();
            });
        }
    });
    r.cycle.tick();
    r.sim.monitor.setEcho({});
    QCOMPARE(submitted, 3);
    // None of the commands ran inside the cycle. All three are queued and the cursor came on once.
    QVERIFY(ranInCycle.isEmpty());
    QCOMPARE(r.access.queued(), 3);
    QCOMPARE(cursor, QList<bool>{true});
    r.access.runQueued(); // as the main window does once the cycle returned
    // runQueued runs the three commands in turn after the cycle. Each shows the status text, and
    // the cursor goes off at the end.
    QCOMPARE(ranInCycle, (QList<bool>{false, false, false}));
    QCOMPARE(r.op.messages, QStringList(3, u"Статус прибора: $00"_s));
    QCOMPARE(cursor, (QList<bool>{true, false}));

    // A command on a free line runs at once; one that would collide with a
    // transfer or a search is refused.
    r.op.messages.clear();
    int ran = 0;
    // With the line free, the command runs at once, inside submit.
    r.access.submit(r.op, [&] { ++ran; });
    QCOMPARE(ran, 1);
    r.access.transferRunning = [] { return true; };
    r.access.submit(r.op, [&] { ++ran; });
    // The transfer hook is reset before the search flag is set, so the third refusal comes from
    // the search alone.
    r.access.transferRunning = {};
    r.cycle.SearchActive = true;
    r.access.submit(r.op, [&] { ++ran; });
    QCOMPARE(ran, 1);
    QCOMPARE(r.op.messages, QStringList(2, ServiceAccess::refusal(ServiceAccess::State::Busy)));
    // Refused commands are not queued; they only produce the Busy refusal text.
    QCOMPARE(r.access.queued(), 0);
}

// Runs the test class in a QCoreApplication without a GUI. The moc include that follows is needed
// because the Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TstServiceTools)
#include "tst_servicetools.moc"
