// The driver link against a line driver written in Python (tests/common/driver_peer.py):
// the ping and its watchdog, the line set-up and its failures, the answers
// called back, the call counter, the line list, and whole exchange cycles.
#include "DriverRig.h"
#include "PeerProcess.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimDriver.h"
#include "SimPty.h"
#include "SimRpcText.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "exchange/DriverSteps.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "project/MarkParams.h"
#include "link/Clock.h"
#include "link/DriverLink.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "settings/ConnectSettings.h"
#include "shell/ViewState.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QXmlStreamReader>

using namespace kelvo;

namespace {

// The Python driver and the link settings that reach it.
struct Driver
{
    // The Python peer. It prints one JSON line per call it takes and per call-back it makes, and
    // log() reads those lines.
    test::PeerProcess peer;
    ConnectSettings connect;

    // Starts driver_peer.py with the test's arguments, then points the link settings at it. The
    // settings are only filled once the peer has started.
    bool start(const QStringList &args)
    {
        if (!peer.startPython(QStringLiteral("driver_peer.py"), args))
            return false;
        // The DRIVER access point sends the link to the driver service at hostPort instead of a
        // serial port.
        connect.accessPoint = QStringLiteral("DRIVER");
        connect.hostPort = peer.port();
        // selfPort is where the program's own server listens for the driver's call-backs. It is
        // sent to the driver as "Port" in each call, and idleCallersDoNotLockTheDriverOut connects
        // there.
        connect.selfPort = test::freePort();
        // The driver's line the program asks for, seen as "ComPort=3" in GetLineSetup and as
        // "(COM3)" in the monitor.
        connect.driverPortNumber = 3;
        return true;
    }
    // The calls the driver took (and its call-backs), as JSON objects.
    QList<QJsonObject> log()
    {
        QList<QJsonObject> out;
        for (const QString &l : peer.lines())
            out << QJsonDocument::fromJson(l.toUtf8()).object();
        return out;
    }
    // The first parameter of every logged call to `method`, in the order the peer logged them.
    // Calls of other methods are skipped.
    QList<QJsonObject> calls(const QString &method)
    {
        QList<QJsonObject> out;
        for (const QJsonObject &o : log())
            if (o[QStringLiteral("method")].toString() == method)
                out << o[QStringLiteral("params")].toArray()[0].toObject();
        return out;
    }
    // Each call-back as "guid=result", e.g. "1=true" for the answer to request 1 that the program
    // accepted.
    QStringList callbacks()
    {
        QStringList out;
        for (const QJsonObject &o : log())
            if (o.contains(QStringLiteral("callback")))
                out << o[QStringLiteral("guid")].toString() + QLatin1Char('=') + o[QStringLiteral("result")].toVariant().toString();
        return out;
    }
};

// The driver steps on their own, as kelvo-cli runs them.
struct Steps
{
    // Runs DriverSteps alone, with a monitor whose lines the tests read and counters for what the
    // steps ask of their surroundings.
    Monitor monitor;
    test::ScriptedOperator op;
    int step = 0;
    bool available = false;
    QList<int> intervals;
    int stops = 0;
    std::unique_ptr<DriverSteps> steps;

    // DriverSteps writes its step number and the driver's availability into `step` and
    // `available`, which the tests read. `steps` is the last member, so it is destroyed before the
    // monitor and the fields it was given.
    explicit Steps(const ConnectSettings &connect)
    {
        monitor.setOn(true);
        // Counts each stop of the exchange, which the tests expect only when stop-on-error is on.
        monitor.setStopExchangeHandler([this] { ++stops; });
        steps = std::make_unique<DriverSteps>(monitor, systemClock(), op, connect, step, available);
        // Records each timer interval the steps ask for, e.g. {10, 500} for one ping and its
        // answer.
        steps->taskInterval = [this](int ms) { intervals << ms; };
    }
    // Steps 0..4: the ping out, its answer, ready to set the line up.
    bool reachSetup()
    {
        if (steps->open() || step != 2)
            return false;
        QElapsedTimer t;
        t.start();
        while (step == 2 && t.elapsed() < 3000)
            QTest::qWait(5);
        return steps->open() && step == 4;
    }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < monitor.lineCount(); ++i)
            out << monitor.line(i);
        return out;
    }
    // The monitor's lines as one text, for substring checks that span several lines.
    QString text() const { return lines().join(QLatin1Char('\n')); }
};

// One single device marked for exchange and the program's own cycle, with
// no serial port: every exchange goes to the driver in `connect`.
struct CycleRig
{
    // Every open or set-up fails and there is no line, so the engine's exchanges can only go
    // through the driver.
    struct NoPort : PortControl
    {
        Line *line() override { return nullptr; }
        bool isOpen() const override { return false; }
        bool open() override { return false; }
        bool setupArdax() override { return false; }
        bool setupModbus(const LineParams &) override { return false; }
        void close() override {}
    } noSerialPort;
    test::ScriptedOperator op;
    Monitor monitor;
    // Members are built in declaration order, so the monitor exists before `project` is built and
    // `monitor` before `ctx`.
    Project project{op};
    LinkContext ctx{monitor, systemClock()};
    std::unique_ptr<Engine> engine;
    ExchangeCycle *cycle = nullptr;
    TParamsPrib *device = nullptr;

    // A Zelvar project with one single device of `type`. The location mark names that device's
    // node, and exchange stays on while the mark is non-zero, so setting it to 0 stops further
    // exchanges. The cycle belongs to the engine, and `cycle` only points into it.
    CycleRig(const QString &type, const ConnectSettings &connect)
    {
        monitor.setOn(true);
        project.InitParPrj(devicetypes::byName(TSpaceVar::kZelvar));
        project.AddVirtPrib();
        device = project.addSingleDevice(devicetypes::byName(type));
        project.params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
        ctx.setExchangeOn([this] { return project.params().LocationMark != 0; });
        engine = std::make_unique<Engine>(project, op, connect, Engine::Seams{&ctx, &noSerialPort});
        cycle = &engine->cycle();
    }
    // The device's record goes to its configuration record and the project's line.
    bool mark() { return adoptMark(project) != nullptr; }
};

// QByteArray::fromHex skips characters that are not hex digits.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

} // namespace

// Each slot runs the link or the command line against the Python peer, the in-process simulator or
// the simulator run by kelvo-cli simulate.
class TstDriver : public QObject
{
    Q_OBJECT

private slots:
    void cliLineFromASettingsFolder();
    void pingSetupAndClose_data();
    void pingSetupAndClose();
    void setupFailures_data();
    void setupFailures();
    void answersCalledBack_data();
    void answersCalledBack();
    void answerChecks_data();
    void answerChecks();
    void silentDriverWatchdog_data();
    void silentDriverWatchdog();
    void latePingIsNotTaken();
    void counterWraps();
    void lineList();
    void ownPortTaken();
    void exchangeCyclesOverPythonDriver();
    void timerDrivenCyclesOverSimulatedDriver();
    void cliOverSimulatedDriver();
    void simulatedDriverToPython();
    void cliWriteWithoutRead();
    void cliRefusals_data();
    void cliRefusals();
    void idleCallersDoNotLockTheDriverOut();
    void simulatedDriverParsesLongArrays_data();
    void simulatedDriverParsesLongArrays();
    void simulatedDriverBoundsItsConnections();
};

// One row per line format. The dcb and timeouts columns are the LineSetup parameters, flattened to
// sorted "key=value" text.
void TstDriver::pingSetupAndClose_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("dcb");      // what LineSetup "DCB" carried
    QTest::addColumn<QString>("timeouts"); // what LineSetup "CommTimeouts" carried
    // The driver reports Flags 0x4011: only bit 14 changes.
    QTest::newRow("ardax") << "ARDAX 8N1" << "9600"
                           << "BaudRate=9600 ByteSize=8 Flags=17 OnlyMyFlags=false Parity=0 StopBits=0"
                           << "ReadIntervalTimeout=100 ReadTotalTimeoutConstant=700 ReadTotalTimeoutMultiplier=1 "
                              "WriteTotalTimeoutConstant=0 WriteTotalTimeoutMultiplier=0";
    QTest::newRow("modbus ascii") << "MODBUS ASCII 7E1" << "19200"
                                  << "BaudRate=19200 ByteSize=7 Flags=16401 OnlyMyFlags=false Parity=2 StopBits=0"
                                  << "ReadIntervalTimeout=20 ReadTotalTimeoutConstant=500 ReadTotalTimeoutMultiplier=1 "
                                     "WriteTotalTimeoutConstant=500 WriteTotalTimeoutMultiplier=10";
}

// A whole driver session: ping, line set-up, close, then the monitor's report and the calls the
// driver received.
void TstDriver::pingSetupAndClose()
{
    QFETCH(QString, format);
    QFETCH(QString, baud);
    QFETCH(QString, dcb);
    QFETCH(QString, timeouts);
    Driver d;
    QVERIFY(d.start({}));
    Steps s(d.connect);
    QVERIFY(s.reachSetup());
    // A 10 ms interval while the ping is out, then 500 ms once the pong is in.
    QCOMPARE(s.intervals, (QList<int>{10, 500}));
    // Ardax formats use the fixed Ardax set-up. Any other format is set up from the parameters
    // lineParamsFor derives from the format and the baud rate.
    const bool ok = isArdaxFormat(format) ? s.steps->setupArdax() : s.steps->setupModbus(*lineParamsFor(format, baud));
    QVERIFY(ok);
    QCOMPARE(s.step, 5);
    QVERIFY(s.available);
    // Closing from step 5 goes back to step 0, so the next cycle starts with a new ping.
    s.steps->finish();
    QCOMPARE(s.step, 0);

    // How the monitor names the driver: its address and port, then the driver's line as a COM
    // name.
    const QString host = QStringLiteral("127.0.0.1:%1 (COM3)").arg(d.connect.hostPort);
    const QStringList expected = {
        QStringLiteral("================================"), QStringLiteral("<<< ОТКРЫТИЕ ДРАЙВЕРА >>>"), host,
        QStringLiteral("================================"), QStringLiteral("Экземпляр RpcThread создан."),
        QStringLiteral("StepDriver=1"), QStringLiteral("Ping: 127.0.0.1"), QStringLiteral("StepDriver=2"),
        QStringLiteral("PingDriver: PONG OK 127.0.0.1"), QStringLiteral("StepDriver=3"), QStringLiteral("StepDriver=4"),
        QStringLiteral("Параметры связи для ") + host};
    // Only the opening lines are compared exactly, since the set-up details that follow differ by
    // format.
    QCOMPARE(s.lines().mid(0, expected.size()), expected);
    const QString all = s.text();
    QVERIFY(all.contains(QStringLiteral(" fAbortOnError=%1").arg(isArdaxFormat(format) ? 0 : 1)));
    QVERIFY(all.contains(QStringLiteral("StepDriver=5\nВремя установки: ")));
    // The session's report ends with the link object destroyed, step 0 and the closing banner
    // naming the same driver.
    QVERIFY(all.endsWith(QStringLiteral("Уничтожение экземпляра RpcThread.\nStepDriver=0\n================================\n"
                                        "<<< ЗАКРЫТИЕ ДРАЙВЕРА >>>\n") + host + QStringLiteral("\n================================")));

    // What the driver was asked, member by member.
    auto flat = [](const QJsonObject &o) {
        QStringList parts;
        for (auto it = o.begin(); it != o.end(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value().toVariant().toString();
        parts.sort();
        return parts.join(QLatin1Char(' '));
    };
    const QList<QJsonObject> gets = d.calls(QStringLiteral("GetLineSetup"));
    QCOMPARE(gets.size(), 2);
    QCOMPARE(flat(gets[0]), QStringLiteral("ComPort=3 Param=1"));
    QCOMPARE(flat(gets[1]), QStringLiteral("ComPort=3 Param=2"));
    const QList<QJsonObject> sets = d.calls(QStringLiteral("LineSetup"));
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[0][QStringLiteral("Cmd")].toString(), QStringLiteral("DCB"));
    QCOMPARE(flat(sets[0][QStringLiteral("Params")].toObject()), dcb);
    QCOMPARE(sets[1][QStringLiteral("Cmd")].toString(), QStringLiteral("CommTimeouts"));
    QCOMPARE(flat(sets[1][QStringLiteral("Params")].toObject()), timeouts);
    // The set-up carries the program's call-back port and the driver's line, but no GUID and no
    // answer method.
    QCOMPARE(sets[0][QStringLiteral("Port")].toInt(), d.connect.selfPort);
    QCOMPARE(sets[0][QStringLiteral("ComPort")].toInt(), 3);
    QCOMPARE(sets[0][QStringLiteral("GUID")].toString(), QString());
    QCOMPARE(sets[0][QStringLiteral("AnswerMethod")].toString(), QString());
}

// The code driver_peer.py fails the set-up with, and the monitor line each code must produce.
void TstDriver::setupFailures_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    QTest::newRow("line state not read") << 1 << "<<<!!!>>> Ошибка чтения DCB";
    QTest::newRow("line state not written") << 2 << "<<<!!!>>> Ошибка записи DCB";
    QTest::newRow("time-outs not read") << 3 << "<<<!!!>>> Ошибка чтения CommTimeOut";
    QTest::newRow("time-outs not written") << 4 << "<<<!!!>>> Ошибка записи CommTimeOut";
}

void TstDriver::setupFailures()
{
    QFETCH(int, code);
    QFETCH(QString, line);
    Driver d;
    // "--fail-setup N" makes the peer answer the set-up with error code N.
    QVERIFY(d.start({QStringLiteral("--fail-setup"), QString::number(code)}));
    Steps s(d.connect);
    s.monitor.setStopOnError(true);
    QVERIFY(s.reachSetup());
    // The set-up call returns the driver's failure code itself, e.g. 3 when the time-outs cannot
    // be read.
    QCOMPARE(s.steps->link()->ParamsLinkDriver(DriverSteps::ardaxRecord(3)), code);
    // A failed set-up leaves everything closed: step 0, the driver not available, no link object,
    // and one stop because stop-on-error is on.
    QVERIFY(!s.steps->setupArdax());
    QCOMPARE(s.step, 0);
    QVERIFY(!s.available);
    QVERIFY(!s.steps->link());
    QCOMPARE(s.stops, 1); // stop-on-error is ticked
    const QStringList lines = s.lines();
    // The last occurrence is taken because the set-up is attempted twice in this test. The failure
    // line must be directly followed by the link object's destruction.
    const qsizetype at = lines.lastIndexOf(line);
    QVERIFY(at > 0);
    QCOMPARE(lines[at + 1], QStringLiteral("Уничтожение экземпляра RpcThread."));
    // The set-up time is still reported after a failure, as the last line.
    QVERIFY(lines.last().startsWith(QStringLiteral("Время установки: ")));
    QVERIFY(!s.text().contains(QStringLiteral("Параметры связи для ")));
}

// Each row gives the peer's arguments, the bytes the program's reads must return, a monitor line
// that must appear and the call-backs the peer must log.
void TstDriver::answersCalledBack_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("frame");   // what the reads give
    QTest::addColumn<QString>("monitor");    // a line the monitor must hold
    QTest::addColumn<QStringList>("callbacks");
    // "--reply" gives the device's answer as the peer sends it back, here seven bytes.
    const QStringList seven = {QStringLiteral("--reply"), QStringLiteral("0a0b0c0d0e0f10")};
    // Seven bytes plus one more integer in the answer array. answerChecks shows that the last
    // integer is not counted as answer bytes.
    QTest::newRow("eight integers") << seven << hex("0a0b0c0d0e0f10") << "5.  Вернулись в цикл ожидания: " << QStringList{"1=true"};
    // The peer first calls back with a stale GUID, which the program answers with false, then with
    // the right one, which it accepts.
    QTest::newRow("old GUID first") << seven + QStringList{"--answer", "old-guid"} << hex("0a0b0c0d0e0f10") << "5.  Вернулись в цикл ожидания: "
                                    << QStringList{"0=false", "1=true"};
    QTest::newRow("from another address") << seven + QStringList{"--answer", "foreign"} << QByteArray()
                                          << "<!!!>Драйвер не ответил. " << QStringList{"1=closed"};
    QTest::newRow("more than a frame") << seven + QStringList{"--answer", "too-long"} << QByteArray() << "<!!!>Ответ не верен. "
                                       << QStringList{"1=false"};
    QTest::newRow("byte out of range") << seven + QStringList{"--answer", "bad-byte"} << QByteArray() << "<!!!>Ответ не верен. "
                                       << QStringList{"1=false"};
    QTest::newRow("after the budget") << seven + QStringList{"--answer", "late"} << QByteArray() << "<!!!>Драйвер не ответил. "
                                      << QStringList{"1=false"};
    // With an empty reply nothing is read, yet the call-back is still accepted.
    QTest::newRow("device silent") << QStringList{"--reply", ""} << QByteArray() << "<!!!>Прибор не ответил. " << QStringList{"1=true"};
}

void TstDriver::answersCalledBack()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, frame);
    QFETCH(QString, monitor);
    QFETCH(QStringList, callbacks);
    Driver d;
    QVERIFY(d.start(args));
    Steps s(d.connect);
    QVERIFY(s.reachSetup());
    QVERIFY(s.steps->setupArdax());
    // The counter is reset so this request goes out as GUID "1", which the call-backs and the
    // FreeCmd check expect.
    TzRpc::callCounter() = 0;
    Line &line = *s.steps->line();
    line.purgeReceive();
    QVERIFY(line.write(hex("017f05")));
    QElapsedTimer t;
    t.start();
    // The answer is read in two parts, 2 and 5 bytes, so one call-back feeds successive reads.
    const QByteArray head = line.read(2).data;
    const QByteArray rest = line.read(5).data;
    QVERIFY2(t.elapsed() < 1200, qPrintable(QString::number(t.elapsed()))); // the 700 ms budget of the Ardax set
    QCOMPARE(head + rest, frame);
    // After the seven bytes nothing is left to read.
    QVERIFY(line.read(5).data.isEmpty()); // the answer was taken whole
    QVERIFY2(s.text().contains(monitor), qPrintable(s.text().right(400)));
    if (!frame.isEmpty())
        QCOMPARE(s.steps->link()->AnswerCount, 7);

    // Call-backs come from the peer asynchronously. QTRY_COMPARE turns the event loop until they
    // match or its timeout passes.
    QTRY_COMPARE(d.callbacks(), callbacks);
    const QList<QJsonObject> cmds = d.calls(QStringLiteral("FreeCmd"));
    QCOMPARE(cmds.size(), 1);
    QCOMPARE(cmds[0][QStringLiteral("GUID")].toString(), QStringLiteral("1"));
    QCOMPARE(cmds[0][QStringLiteral("Port")].toInt(), d.connect.selfPort);
    QCOMPARE(cmds[0][QStringLiteral("AnswerMethod")].toString(), QStringLiteral("FreeAnswer"));
    QCOMPARE(cmds[0][QStringLiteral("ComPort")].toInt(), 1);
    // The written bytes go to the driver as integers: 01 7f 05 becomes [1, 127, 5].
    QCOMPARE(cmds[0][QStringLiteral("Cmd")].toArray(), (QJsonArray{1, 127, 5}));
}

void TstDriver::answerChecks_data()
{
    // The handler's own checks, called as the server would call it.
    QTest::addColumn<QString>("ip");
    // How many copies of the answer struct the call carries. Only one is taken.
    QTest::addColumn<int>("params");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<bool>("errCodeInt");
    QTest::addColumn<QList<int>>("items");
    // How many answer bytes the handler must keep, or -1 when it must refuse the call.
    QTest::addColumn<int>("count"); // -1: not taken
    QTest::addColumn<QByteArray>("answer");
    // Of eight integers seven are kept. The last item, 99, is not part of the answer.
    QTest::newRow("taken") << "127.0.0.1" << 1 << "5" << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 99} << 7 << hex("01020304050607");
    QTest::newRow("another address") << "127.0.0.2" << 1 << "5" << true << QList<int>{1, 2, 0} << -1 << QByteArray();
    QTest::newRow("old GUID") << "127.0.0.1" << 1 << "4" << true << QList<int>{1, 2, 0} << -1 << QByteArray();
    QTest::newRow("two params") << "127.0.0.1" << 2 << "5" << true << QList<int>{1, 2, 0} << -1 << QByteArray();
    QTest::newRow("ErrCode not int") << "127.0.0.1" << 1 << "5" << false << QList<int>{1, 2, 0} << -1 << QByteArray();
    // An empty array is taken as an answer of no bytes.
    QTest::newRow("empty") << "127.0.0.1" << 1 << "5" << true << QList<int>{} << 0 << QByteArray();
    QTest::newRow("the driver's integer alone") << "127.0.0.1" << 1 << "5" << true << QList<int>{-70000} << 0 << QByteArray();
    // 257 integers give 256 bytes, the most taken. 258 integers are refused.
    QTest::newRow("257 items") << "127.0.0.1" << 1 << "5" << true << QList<int>(257, 9) << 256 << QByteArray(256, 9);
    QTest::newRow("258 items") << "127.0.0.1" << 1 << "5" << true << QList<int>(258, 9) << -1 << QByteArray();
    // A negative byte refuses the whole answer.
    QTest::newRow("negative byte") << "127.0.0.1" << 1 << "5" << true << QList<int>{1, -1, 0} << -1 << QByteArray();
}

// Calls the handlers of the driver's answers directly, without the network, and checks what each
// one accepts and keeps.
void TstDriver::answerChecks()
{
    QFETCH(QString, ip);
    QFETCH(int, params);
    QFETCH(QString, guid);
    QFETCH(bool, errCodeInt);
    QFETCH(QList<int>, items);
    QFETCH(int, count);
    QFETCH(QByteArray, answer);
    Monitor monitor;
    TzRpc link(QStringLiteral("127.0.0.1"), 1, 1, monitor, systemClock());
    // A request out as number 5 (to nowhere: only its answer matters here).
    auto sendFive = [&] {
        // The counter is raised before the send, so setting it to 4 makes this request number 5.
        // The "old GUID" row answers "4" and is refused.
        TzRpc::callCounter() = 4;
        link.SendFreeCommand(hex("01"), 1);
    };
    sendFive();
    TRpcArray ints;
    for (int v : items)
        ints.AddItem(v);
    TRpcStruct s;
    s.AddItem(QStringLiteral("GUID"), guid);
    s.AddItem(QStringLiteral("ErrCode"), errCodeInt ? TRpcCustomItem(3) : TRpcCustomItem(QStringLiteral("3")));
    s.AddItem(QStringLiteral("FreeAnswer"), ints);
    TRpcArray call;
    for (int i = 0; i < params; ++i)
        call.AddItem(s);
    TRpcStruct caller;
    caller.AddItem(QStringLiteral("IP"), ip);
    TRpcFunction out;
    link.FreeAnswerExecute(call, caller, out);
    // The handler's reply to the driver, its first parameter, must say the same as AnswerReady.
    QCOMPARE(link.AnswerReady, count >= 0);
    QCOMPARE(out.params().item(0).AsBoolean(), count >= 0);
    if (count >= 0) {
        QCOMPARE(link.AnswerCount, count);
        QCOMPARE(link.ErrCode, 3);
        // Only the first `count` bytes of the answer buffer are compared.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(link.Answer.data()), count), answer);
    }
    // The same checks for "RSAnswer", which carries no ErrCode.
    TRpcStruct rs;
    rs.AddItem(QStringLiteral("GUID"), guid);
    rs.AddItem(QStringLiteral("RSAnswer"), ints);
    TRpcArray rsCall;
    for (int i = 0; i < params; ++i)
        rsCall.AddItem(rs);
    // Cleared and sent again, so GUID 5 is awaited anew for the RSAnswer handler.
    link.AnswerReady = false;
    sendFive();
    TRpcFunction rsOut;
    link.RSAnswerExecute(rsCall, caller, rsOut);
    // RSAnswer takes the same answers as FreeAnswer. It also takes the "ErrCode not int" row,
    // since its refusal comes only from ErrCode's type.
    QCOMPARE(link.AnswerReady, count >= 0 || QByteArray(QTest::currentDataTag()) == "ErrCode not int");
}

void TstDriver::silentDriverWatchdog_data()
{
    QTest::addColumn<bool>("stopOnError");
    QTest::newRow("go on") << false;
    QTest::newRow("stop on error") << true;
}

void TstDriver::silentDriverWatchdog()
{
    QFETCH(bool, stopOnError);
    Driver d;
    // "--silent-ping" makes the peer never answer the ping.
    QVERIFY(d.start({QStringLiteral("--silent-ping")}));
    Steps s(d.connect);
    s.monitor.setStopOnError(stopOnError);
    // Set beforehand, so the watchdog can be seen clearing it.
    s.available = true;
    QElapsedTimer t;
    t.start();
    QVERIFY(!s.steps->open());
    QCOMPARE(s.step, 2);
    QTRY_COMPARE_WITH_TIMEOUT(s.step, 0, 3000);
    // The watchdog gives up after about 1000 ms, the "WD=1000" the monitor shows. The upper bound
    // leaves room for timer delay.
    QVERIFY2(t.elapsed() >= 990 && t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!s.available);
    QVERIFY(!s.steps->link());
    const QStringList lines = s.lines();
    const qsizetype wd = lines.indexOf(QStringLiteral("WD=1000"));
    QVERIFY(wd > 0);
    QCOMPARE(lines[wd + 1], QStringLiteral("<!!!> Pong 127.0.0.1 отсутствует."));
    QCOMPARE(lines[wd + 2], QStringLiteral("Уничтожение экземпляра RpcThread."));
    // The exchange is stopped only when stop-on-error is on.
    QCOMPARE(s.stops, stopOnError ? 1 : 0);
    QCOMPARE(s.intervals, (QList<int>{10, 500})); // no quick ticks without a ping out
    // The next cycle starts over at step 0.
    QVERIFY(!s.steps->open());
    QCOMPARE(s.step, 2);
}

void TstDriver::latePingIsNotTaken()
{
    Driver d;
    QVERIFY(d.start({}));
    Steps s(d.connect);
    QVERIFY(s.reachSetup());
    QVERIFY(s.steps->setupArdax());
    const int lines = s.monitor.lineCount();
    // An answer to the ping at step 5 changes nothing.
    emit s.steps->link()->pinged(QStringLiteral("late"));
    QCOMPARE(s.step, 5);
    QCOMPARE(s.monitor.lineCount(), lines);
    // Nor does the answer meant for a link object already closed, even while a new one waits.
    QPointer<TzRpc> old = s.steps->link();
    s.steps->finish();
    QVERIFY(!s.steps->open());
    QCOMPARE(s.step, 2);
    if (old)
        emit old->pinged(QStringLiteral("stranger"));
    QCOMPARE(s.step, 2);
    QVERIFY(!s.text().contains(QStringLiteral("stranger")));
    // The new link's own pong still comes, moving it to step 3.
    QTRY_COMPARE(s.step, 3);
}

void TstDriver::counterWraps()
{
    Driver d;
    // Every write gets the two bytes 01 02 as its answer.
    QVERIFY(d.start({QStringLiteral("--reply"), QStringLiteral("0102")}));
    Steps s(d.connect);
    QVERIFY(s.reachSetup());
    QVERIFY(s.steps->setupArdax());
    // The next three requests go out as 20000000, then 1 and 2. Past 20000000 the counter starts
    // again at 1, not 0.
    TzRpc::callCounter() = 19999999;
    Line &line = *s.steps->line();
    for (int i = 0; i < 3; ++i) {
        line.purgeReceive();
        line.write(hex("01"));
        QCOMPARE(line.read(2).data, hex("0102"));
    }
    QStringList guids;
    for (const QJsonObject &c : d.calls(QStringLiteral("FreeCmd")))
        guids << c[QStringLiteral("GUID")].toString();
    QCOMPARE(guids, (QStringList{"20000000", "1", "2"}));
}

void TstDriver::lineList()
{
    Driver d;
    QVERIFY(d.start({}));
    d.connect.driverPortNumber = 9;
    const DriverLineList got = queryDriverLines(d.connect);
    QCOMPARE(got.items, (QStringList{"COM1", "COM5"})); // type 2 only, entries without "Line" left out
    QCOMPARE(got.current, QStringLiteral("COM1"));
    QVERIFY(got.message.isEmpty());
    d.connect.driverPortNumber = 5;
    QCOMPARE(queryDriverLines(d.connect).current, QStringLiteral("COM5")); // the line in use, when offered
    d.connect.driverPortNumber = 9;
    const QJsonObject asked = d.calls(QStringLiteral("GetComPorts")).value(0);
    QCOMPARE(asked[QStringLiteral("AnswerMethod")].toString(), QStringLiteral("GetLinesAnswer"));
    QCOMPARE(asked[QStringLiteral("Port")].toInt(), d.connect.selfPort);

    // With the peer stopped, the list is empty, the current line is named from driverPortNumber,
    // and the message names the driver's address.
    d.peer.stop();
    const DriverLineList none = queryDriverLines(d.connect);
    QVERIFY(none.items.isEmpty());
    QCOMPARE(none.current, QStringLiteral("COM9"));
    QCOMPARE(none.message, QStringLiteral("Ошибка получения данных от Драйвера 127.0.0.1:%1").arg(d.connect.hostPort));
}

void TstDriver::ownPortTaken()
{
    Driver d;
    QVERIFY(d.start({}));
    // A server the test holds on the call-back port, so the program cannot listen there.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost));
    d.connect.selfPort = squatter.serverPort();
    Steps s(d.connect);
    int stopped = 0;
    s.steps->stopExchange = [&] { ++stopped; };
    QVERIFY(!s.steps->open());
    QCOMPARE(s.step, 0);
    QCOMPARE(stopped, 1);
    QCOMPARE(s.op.messages.size(), 1);
    // The operator gets exactly one message, naming the port that is taken.
    QVERIFY(s.op.messages[0].startsWith(QStringLiteral("Порт Конфигуратора %1 занят или недоступен! ").arg(squatter.serverPort())));
}

// The program's own cycle drives the Python peer: each tick advances the driver steps, and the
// cycle's fields tell how far it got.
void TstDriver::exchangeCyclesOverPythonDriver()
{
    // A Dorvik at Modbus unit 16 behind the Python driver, run by the program's own cycle.
    Driver d;
    QVERIFY(d.start({}));
    CycleRig r(TSpaceVar::kDorvik, d.connect);
    r.device->MBAddress = 16;
    r.device->ProtocolAndFormat = QStringLiteral("MODBUS RTU 8N1");
    r.device->BaudRate = QStringLiteral("19200");
    QVERIFY(r.mark());
    ExchangeCycle &cycle = *r.cycle;
    const TSpaceVar *dorvik = devicetypes::byName(TSpaceVar::kDorvik);
    QList<int> intervals;
    cycle.driver().taskInterval = [&](int ms) { intervals << ms; };

    // The first cycle pings and waits; the answer comes; the next one sets up, identifies and closes.
    cycle.tick();
    QCOMPARE(cycle.StepDriver, 2);
    QVERIFY(!cycle.LinkConnected);
    QTRY_COMPARE(cycle.StepDriver, 3);
    // The tick after the pong sets the line up, identifies the device over one FreeCmd, and closes
    // again to step 0.
    cycle.tick();
    QCOMPARE(cycle.StepDriver, 0);
    QVERIFY(cycle.DriverAvailable);
    QVERIFY(cycle.LinkConnected);
    QCOMPARE(cycle.VersionText1, dorvik->FPrName + QStringLiteral(" вер. 1,05"));
    QCOMPARE(intervals, (QList<int>{10, 500}));
    const QList<QJsonObject> sets = d.calls(QStringLiteral("LineSetup"));
    // The device's own baud rate reaches the driver's set-up.
    QCOMPARE(sets[0][QStringLiteral("Params")].toObject()[QStringLiteral("BaudRate")].toInt(), 19200);
    QCOMPARE(d.calls(QStringLiteral("FreeCmd")).size(), 1);

    // The mark off: nothing more, and a link half-way is closed.
    cycle.tick();
    QCOMPARE(cycle.StepDriver, 2);
    r.project.params().LocationMark = 0;
    cycle.tick();
    QCOMPARE(cycle.StepDriver, 0);
    // Each ping asks for the same pair of intervals, 10 ms then 500 ms.
    QCOMPARE(intervals, (QList<int>{10, 500, 10, 500}));
    QVERIFY(r.op.messages.isEmpty());
}

void TstDriver::timerDrivenCyclesOverSimulatedDriver()
{
    // The task timer as the main window runs it (10 ms while the ping is out,
    // 500 ms after), against the simulated driver in this process.
    test::DriverRig d(2);
    d.connect.driverPortNumber = 2;
    sim::SimDriver &service = *d.service;
    sim::SimZelvar *zelvar = d.zelvar;
    const ConnectSettings &connect = d.connect;

    CycleRig r(TSpaceVar::kZelvar, connect);
    QVERIFY(r.mark());
    ExchangeCycle &cycle = *r.cycle;
    Project &project = r.project;
    DeviceTasks &tasks = r.engine->tasks();
    test::ScriptedOperator &op = r.op;
    QTimer taskTimer;
    taskTimer.setSingleShot(true);
    // The timer is single-shot and restarted after every tick, so ticks never overlap. The
    // interval the cycle asks for takes effect from the next start.
    taskTimer.setInterval(1000);
    cycle.driver().taskInterval = [&](int ms) { taskTimer.setInterval(ms); };
    int ticks = 0;
    QObject::connect(&taskTimer, &QTimer::timeout, [&] {
        ++ticks;
        cycle.tick();
        taskTimer.start();
    });
    // The first tick runs at once. Later ones use the interval the cycle last set.
    taskTimer.start(0);

    // The view state the main window computes from the mark, the link, the access point and the
    // driver's availability.
    auto view = [&] {
        ViewInputs in;
        in.marked = project.params().LocationMark != 0;
        in.linkConnected = cycle.LinkConnected;
        in.accessPoint = connect.accessPoint;
        in.driverAvailable = cycle.DriverAvailable;
        return computeViewState(in);
    };
    QTRY_VERIFY_WITH_TIMEOUT(view().linkConnected, 5000);
    QCOMPARE(cycle.VersionText1.left(11), QStringLiteral("Zelvar вер."));
    QCOMPARE(service.lineState(2).value(QStringLiteral("BaudRate")).toInt(), 9600);
    QCOMPARE(service.lineTimeouts(2).value(QStringLiteral("ReadTotalTimeoutConstant")).toInt(), 700);

    // A task goes through the next exchange: the whole configuration read over the driver.
    QByteArray device = zelvar->bank0.left(TVarConf::kMemorySize);
    // One byte is changed in the simulated device, so a value left over from an earlier read
    // cannot pass for the read this task makes.
    device[346 + 3] = char(0x41); // a setpoint of its own, to tell the read happened
    zelvar->bank0.replace(0, device.size(), device);
    tasks.ask(TaskKind::ReadConfig);
    // Waits until the task is gone and no exchange is running, up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(!tasks.has(TaskKind::ReadConfig) && !cycle.running(), 10000);
    QCOMPARE(op.messages, QStringList{});
    QByteArray expected = device;
    expected[323] = expected[329] = 0; // as the program keeps the year bytes
    // Joins only the ranges the configuration read covers, so bytes outside them are not compared.
    auto blocks = [](const QByteArray &image) {
        QByteArray out;
        for (const auto &b : configpacking::readBlocks())
            out += image.mid(b.address, b.length);
        return out;
    };
    // Compared as hex, so a difference shows in readable form.
    QCOMPARE(blocks(configpacking::memoryImage(project.CurrentPribor()->VarConfig)).toHex(), blocks(expected).toHex());
    QVERIFY(ticks >= 4);
    taskTimer.stop();
}

void TstDriver::cliOverSimulatedDriver()
{
    test::PeerProcess service;
    // "--driver 0" lets the simulator pick its port. Its first output line is the address to use.
    QVERIFY(service.start(test::cliPath(), {QStringLiteral("simulate"), QStringLiteral("--driver"), QStringLiteral("0")}));
    const QString driver = service.firstLine();
    QVERIFY(driver.startsWith(QStringLiteral("127.0.0.1:")));
    const QStringList line = {QStringLiteral("--driver"), driver, QStringLiteral("--self-port"), QString::number(test::freePort())};

    const auto id = test::run(test::cliPath(), QStringList{QStringLiteral("identify")} + line);
    QVERIFY2(id.exitCode == 0, id.err.constData());
    QVERIFY(id.out.startsWith("Zelvar вер.2,01"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.bin"));
    const auto read = test::run(test::cliPath(), QStringList{QStringLiteral("read-config"), QStringLiteral("--out"), file} + line);
    QVERIFY2(read.exitCode == 0, read.err.constData());
    QCOMPARE(QFileInfo(file).size(), qint64(TVarConf::kFileSize));

    const auto mb = test::run(test::cliPath(), QStringList{QStringLiteral("modbus"), QStringLiteral("read-holding"), QStringLiteral("60001"),
                                                           QStringLiteral("2"), QStringLiteral("--address"), QStringLiteral("16")} + line);
    QVERIFY2(mb.exitCode == 0, mb.err.constData());
    // Two holding registers from 60001 at unit 16, printed one decimal value per line.
    QCOMPARE(mb.out, QByteArray("62\n105\n"));

    // The raw line: an Ardax identity request, its answer as the driver gave it.
    const auto raw = test::run(test::cliPath(), QStringList{QStringLiteral("line"), QStringLiteral("7F06000D000030"),
                                                            QStringLiteral("--read"), QStringLiteral("7"), QStringLiteral("--trace")} + line);
    QVERIFY2(raw.exitCode == 0, raw.err.constData());
    QVERIFY(raw.out.startsWith("7F06"));
    // With --trace the driver session's report goes to standard error, down to the closing banner.
    QVERIFY(raw.err.contains("<<< ЗАКРЫТИЕ ДРАЙВЕРА >>>")); // the session closes the link at its end
}

void TstDriver::simulatedDriverToPython()
{
    // The simulated driver's own XML-RPC, read by Python's.
    test::PeerProcess service;
    QVERIFY(service.start(test::cliPath(), {QStringLiteral("simulate"), QStringLiteral("--driver"), QStringLiteral("0"),
                                            QStringLiteral("--lines"), QStringLiteral("3")}));
    // The simulator's XML-RPC endpoint at the address it printed.
    const QString url = QStringLiteral("http://%1/xml-rpc").arg(service.firstLine());
    // Runs the Python XML-RPC client, which prints the call's result as JSON text.
    auto call = [&](const char *method, const char *params) {
        const auto r = test::runPython(QStringLiteral("xmlrpc_peer.py"), {QStringLiteral("call"), url, QString::fromLatin1(method),
                                                                         QString::fromLatin1(params)});
        return QString::fromUtf8(r.out).trimmed();
    };
    QCOMPARE(call("PingDriver", R"(["OK"])"), QStringLiteral(R"("OK")"));
    QCOMPARE(call("GetComPorts", R"([{"GUID": "", "Port": 1, "AnswerMethod": "GetLinesAnswer"}])"),
             QStringLiteral(R"({"Lines": [{"Line": 1, "LineType": 2}, {"Line": 2, "LineType": 2}, {"Line": 3, "LineType": 2}]})"));
    QCOMPARE(call("LineSetup", R"([{"GUID": "", "Port": 1, "ComPort": 2, "AnswerMethod": "", "Cmd": "DCB", "Params": {"BaudRate": 19200}}])"),
             QStringLiteral(R"({"ErrCode": 0})"));
    QVERIFY(call("GetLineSetup", R"([{"ComPort": 2, "Param": 1}])").contains(QStringLiteral(R"("BaudRate": 19200)")));
    // A line the simulator does not have is answered with an XML-RPC fault.
    QVERIFY(call("GetLineSetup", R"([{"ComPort": 4, "Param": 1}])").startsWith(QStringLiteral(R"({"fault": [1, "No line 4"]})")));
}

void TstDriver::cliWriteWithoutRead()
{
    // A request with no answer read still reaches the driver before the link closes.
    Driver d;
    QVERIFY(d.start({}));
    const auto r = test::run(test::cliPath(), {QStringLiteral("line"), QStringLiteral("0102"), QStringLiteral("--driver"),
                                               QStringLiteral("127.0.0.1:%1").arg(d.connect.hostPort), QStringLiteral("--self-port"),
                                               QString::number(d.connect.selfPort), QStringLiteral("--line"), QStringLiteral("4")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Polls because the peer's log can lag the program's exit.
    QTRY_COMPARE(d.calls(QStringLiteral("FreeCmd")).size(), 1);
    QCOMPARE(d.calls(QStringLiteral("FreeCmd"))[0][QStringLiteral("Cmd")].toArray(), (QJsonArray{1, 2}));
    QCOMPARE(d.calls(QStringLiteral("GetLineSetup"))[0][QStringLiteral("ComPort")].toInt(), 4);
}

void TstDriver::cliLineFromASettingsFolder()
{
    // kelvo-cli on the line a settings folder names, as the program started
    // on that folder would open it: the serial port through the port map, or
    // the driver service. A link kind that opens no line, or no settings at
    // all, is refused with the file named.
    sim::SimBus bus;
    sim::addDefaultDevices(bus);
    sim::SimPtyServer pty(bus);
    QString error;
    QVERIFY2(pty.open(&error), qPrintable(error));
    sim::SimDriver service(bus);
    QVERIFY(service.listen(0));
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    // Every case runs identify on the same settings folder. Only the files in it change between
    // cases.
    auto identify = [&] { return test::runServing({QStringLiteral("identify"), QStringLiteral("--settings"), dir.path()}); };

    ConnectSettings c;
    c.portNumber = 3;
    QVERIFY(c.save(appDir));
    PortMap ports;
    ports.setPath(3, pty.path());
    QVERIFY(ports.save(appDir));
    test::ProcessResult r = identify();
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("COM3 (%1)").arg(pty.path())), r.err.constData());
    QVERIFY((r.out + r.err).contains("Zelvar"));

    c.accessPoint = QStringLiteral("DRIVER");
    c.hostPort = service.port();
    c.selfPort = test::freePort();
    QVERIFY(c.save(appDir));
    r = identify();
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("the driver at 127.0.0.1:%1, its line 1").arg(service.port())),
             r.err.constData());
    QVERIFY((r.out + r.err).contains("Zelvar"));

    // Access points that open no line are refused with exit 2, naming the kind.
    for (const QString kind : {QStringLiteral("CONFIG"), QStringLiteral("USB")}) {
        c.accessPoint = kind;
        QVERIFY(c.save(appDir));
        r = identify();
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("opens no line (Access Point=%1)").arg(kind)), r.err.constData());
    }
    // With no Connect.ini in the folder, identify is refused and the file is named.
    QVERIFY(QFile::remove(appDir + ConnectSettings::fileName()));
    r = identify();
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("there is no Connect.ini"), r.err.constData());
}

void TstDriver::cliRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // A free port with nothing listening on it. Reaching it fails at run time (exit 1), while the
    // other rows are refused as usage (exit 2).
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(test::freePort());
    QTest::newRow("no driver there") << QStringList{"identify", "--driver", nobody, "--self-port", QString::number(test::freePort())} << 1
                                     << "did not answer";
    QTest::newRow("not an address") << QStringList{"identify", "--driver", "host-without-port"} << 2 << "--driver takes HOST:PORT";
    // An address whose first number is 0 is refused like one with no port.
    QTest::newRow("first octet 0") << QStringList{"identify", "--driver", "0.1.2.3:80"} << 2 << "--driver takes HOST:PORT";
    QTest::newRow("line out of range") << QStringList{"identify", "--driver", nobody, "--line", "100"} << 2 << "--line takes 1..99";
    // --self-port is refused without --driver, even when a serial port is given.
    QTest::newRow("self port alone") << QStringList{"identify", "--port", "/dev/null", "--self-port", "5"} << 2 << "goes with --driver";
    QTest::newRow("two lines") << QStringList{"identify", "--driver", nobody, "--port", "/dev/null"} << 2 << "give one";
    QTest::newRow("no line") << QStringList{"read-config", "--out", "x.bin"} << 2 << "--port PATH, --driver HOST:PORT or --settings DIR is required";
}

void TstDriver::cliRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const auto r = test::run(test::cliPath(), args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
}

void TstDriver::idleCallersDoNotLockTheDriverOut()
{
    // Any process on this machine may connect to our server: eight callers
    // that say nothing fill its table, and the driver's call-back still gets in.
    test::DriverRig d;
    const ConnectSettings &connect = d.connect;
    Steps s(connect);
    QVERIFY(s.reachSetup());
    QVERIFY(s.steps->setupArdax());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // The server's table is filled with as many silent connections as it allows.
    for (int i = 0; i < TRpcServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, quint16(connect.selfPort));
    }
    // Waits until the server counts all of them, so the table is full before the exchange starts.
    QTRY_COMPARE(s.steps->link()->server().connectionCount(), TRpcServer::kMaxConnections);
    Line &line = *s.steps->line();
    line.purgeReceive();
    // The exchange still completes: the driver's call-back gets through with a full table, and the
    // seven-byte answer arrives.
    QVERIFY(line.write(hex("7F06000D000030"))); // the controller's identity
    const QByteArray answer = line.read(7).data;
    QVERIFY2(answer.size() == 7, qPrintable(s.text().right(300)));
    QCOMPARE(answer.left(2), hex("7F06"));
    QVERIFY(!s.text().contains(QStringLiteral("Драйвер не ответил")));
    s.steps->finish();
}

void TstDriver::simulatedDriverParsesLongArrays_data()
{
    QTest::addColumn<bool>("structs");
    QTest::newRow("array of 40000 integers") << false;
    QTest::newRow("struct of 40000 members") << true;
}

void TstDriver::simulatedDriverParsesLongArrays()
{
    QFETCH(bool, structs);
    constexpr int kItems = 40000;
    QVariant value;
    if (structs) {
        QVariantMap m;
        for (int i = 0; i < kItems; ++i)
            m.insert(QStringLiteral("m%1").arg(i), i);
        value = m;
    } else {
        QVariantList l;
        for (int i = 0; i < kItems; ++i)
            l << i;
        value = l;
    }
    // A single FreeCmd call whose Cmd is the long array or struct, as the simulator's XML-RPC
    // text.
    const QByteArray body = sim::simRpcCallText(QStringLiteral("FreeCmd"), {QVariantMap{{QStringLiteral("Cmd"), value}}});
    // The XML reader's own pass over the same text is the yardstick: the
    // machine's load and the build's instrumentation weigh on both alike.
    QElapsedTimer t;
    t.start();
    QXmlStreamReader xml(body);
    while (!xml.atEnd())
        xml.readNext();
    // restart() returns the time of the plain read and starts timing the simulator's parse.
    const qint64 reader = t.restart();
    const auto call = sim::simRpcReadCall(body);
    const qint64 ms = t.elapsed();
    QVERIFY(call);
    const QVariant got = call->params.value(0).toMap().value(QStringLiteral("Cmd"));
    if (structs) {
        QCOMPARE(got.toMap().size(), kItems);
        QCOMPARE(got.toMap().value(QStringLiteral("m39999")).toInt(), 39999);
    } else {
        QCOMPARE(got.toList().size(), kItems);
        QCOMPARE(got.toList().last().toInt(), kItems - 1);
    }
    // Read in one pass, a few times the reader's own time; a copy of the
    // whole list or struct per item took seconds at this size.
    QVERIFY2(ms < 5 * reader + 500, qPrintable(QStringLiteral("%1 ms, the reader alone %2 ms").arg(ms).arg(reader)));
}

void TstDriver::simulatedDriverBoundsItsConnections()
{
    sim::SimBus bus;
    sim::SimDriver service(bus);
    // At most four connections, and a connection that sends nothing for 1000 ms is dropped.
    service.maxConnections = 4;
    service.idleMs = 1000;
    QVERIFY(service.listen(0));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    int closed = 0;
    for (int i = 0; i < 6; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        connect(held.back().get(), &QTcpSocket::disconnected, [&] { ++closed; });
        held.back()->connectToHost(QHostAddress::LocalHost, service.port());
    }
    // Of six connections, the two beyond the limit are closed and four are kept.
    QTRY_COMPARE(closed, 2);
    QCOMPARE(service.connectionCount(), 4);
    // A caller that keeps asking stays; the silent ones go after the idle time.
    QTcpSocket &busy = *held[0];
    QVERIFY(busy.state() == QAbstractSocket::ConnectedState);
    const QByteArray body = sim::simRpcCallText(QStringLiteral("PingDriver"), {QStringLiteral("OK")});
    // A full HTTP POST with Content-Length, so the simulator reads a whole call each time.
    const QByteArray ping = "POST /xml-rpc HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size())
                            + "\r\n\r\n" + body;
    QElapsedTimer t;
    t.start();
    // Pings every 200 ms for 2.2 s, longer than the idle time. readAll drains the replies.
    while (t.elapsed() < 2200) {
        busy.write(ping);
        QTest::qWait(200);
        busy.readAll();
    }
    QCOMPARE(busy.state(), QAbstractSocket::ConnectedState);
    // The three silent connections are dropped for idleness and only the busy one stays. Five
    // closed in all: two refused plus three idle.
    QTRY_COMPARE(service.connectionCount(), 1);
    QCOMPARE(closed, 5);
    // Once the busy caller stops sending, it is dropped as well, within 3 s.
    QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), 0, 3000);
}

// Builds main() around a QCoreApplication with no GUI and runs every slot of TstDriver.
QTEST_GUILESS_MAIN(TstDriver)
#include "tst_driver.moc"
