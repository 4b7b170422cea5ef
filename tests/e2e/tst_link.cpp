/*
 * End-to-end tests of the serial link on pseudo-terminals, timed against the wall clock with
 * tolerances. They also cover the format-to-LineParams table, the Monitor trace buffer, the port
 * map and the command-line tool's "line" command. Most link tests build a Bench: a fresh pty, a
 * Monitor switched on with a counter for stop-exchange calls, and a SerialLink set up as COM3 on
 * the pty's path. A link must be opened with OpenSerialLink before setup, read or write. Reads
 * block but keep the event loop running, which several tests check with timers that fire during a
 * read.
 */
#include "Pty.h"
#include "TestSupport.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kelvo;

namespace {

// A link on a fresh pseudo-terminal with the monitor on.
struct Bench
{
    test::Pty pty;
    Monitor monitor;
    test::ScriptedOperator op;
    // The link holds the monitor, operator and clock given here, so it is declared after them and
    // built after them.
    SerialLink link{monitor, op, systemClock()};
    // Counts calls of the monitor's stop-exchange handler, used to see which failures switch the
    // exchange off.
    int stops = 0;

    Bench()
    {
        monitor.setOn(true);
        monitor.setStopExchangeHandler([this] { ++stops; });
        // The number is what the trace and messages call the port ("COM3"); the path is the device
        // actually opened.
        link.portNumber = 3;
        link.portPath = pty.path();
    }
};

struct Timed
{
    Line::ReadResult result;
    qint64 ms;
};

// Times one blocking read from start to return, in wall-clock milliseconds.
Timed timedRead(Line &line, int count)
{
    QElapsedTimer t;
    t.start();
    Line::ReadResult r = line.read(count);
    return {r, t.elapsed()};
}

} // namespace

class TstLink : public QObject
{
    Q_OBJECT

private slots:
    void formatsGiveLineParams_data();
    void formatsGiveLineParams();

    void silentLineCostsTheBudget_data();
    void silentLineCostsTheBudget();
    void gapEndsAPartialRead();
    void fullCountReturnsAtOnce();
    void windowKeepsRunningWhileWaiting();
    void pauseServesTheWindowAndEndsOnTime();
    void oversizedReadIsRefused();
    void writeReachesTheDevice();
    void setupForEveryFormatOnAPty_data();
    void setupForEveryFormatOnAPty();
    void openAndCloseAreTraced();
    void busyOrMissingPortIsReported();
    void vanishedPortIsClosedAndOpenedAgain();
    void setupErrorLine();

    void monitorOffKeepsNothing();
    void stopOnErrorSwitchesExchangeOff();
    void monitorKeepsTheNewestLines();
    void monitorSavesTrace();
    void monitorLinesReadBackAsWritten();
    void monitorTraceAtItsCapIsSmall();

    void portMapDefaultsAndTypedPaths();
    void cliLineTalksAndTraces();
    void anotherProcessCannotTakeThePort();
};

void TstLink::formatsGiveLineParams_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("baud");
    // From the rows: parity 0 is none, 1 odd, 2 even; stop 0 is one stop bit, 2 is two. ARDAX
    // takes 9600 whatever baud is given. A baud outside the known set (9601) or an unknown format
    // gives nullopt.
    QTest::addColumn<QList<int>>("params"); // data bits, baud, parity, stop; empty: refused
    QTest::newRow("ardax ignores the baud rate") << "ARDAX 8N1" << "19200" << QList<int>{8, 9600, 0, 0};
    QTest::newRow("rtu 8E1") << "MODBUS RTU 8E1" << "19200" << QList<int>{8, 19200, 2, 0};
    QTest::newRow("rtu 8O1 14400") << "MODBUS RTU 8O1" << "14400" << QList<int>{8, 14400, 1, 0};
    QTest::newRow("rtu 8N2 28800") << "MODBUS RTU 8N2" << "28800" << QList<int>{8, 28800, 0, 2};
    QTest::newRow("ascii 7E1") << "MODBUS ASCII 7E1" << "115200" << QList<int>{7, 115200, 2, 0};
    QTest::newRow("ascii 7N2") << "MODBUS ASCII 7N2" << "1200" << QList<int>{7, 1200, 0, 2};
    QTest::newRow("unknown baud") << "MODBUS RTU 8N1" << "9601" << QList<int>{};
    QTest::newRow("unknown format") << "MODBUS TCP" << "9600" << QList<int>{};
}

void TstLink::formatsGiveLineParams()
{
    QFETCH(QString, format);
    QFETCH(QString, baud);
    QFETCH(QList<int>, params);
    const auto p = lineParamsFor(format, baud);
    QCOMPARE(p.has_value(), !params.isEmpty());
    // All four fields are compared as one list, so a failure shows every value at once.
    if (p)
        QCOMPARE((QList<int>{p->dataBits, p->baudRate, p->parity, p->stopBits}), params);
}

void TstLink::silentLineCostsTheBudget_data()
{
    QTest::addColumn<bool>("ardax");
    QTest::addColumn<int>("expected");
    QTest::newRow("ardax") << true << 702;
    QTest::newRow("modbus") << false << 502;
}

// A 2-byte read on a line where nothing arrives must return empty data with no errors after the
// format's full budget. The check allows 5 ms early and 250 ms late for scheduling.
void TstLink::silentLineCostsTheBudget()
{
    QFETCH(bool, ardax);
    QFETCH(int, expected);
    Bench b;
    QVERIFY(b.pty.ok());
    QVERIFY(b.link.OpenSerialLink());
    QCOMPARE(ardax ? b.link.SetupArdaxLine() : b.link.SetupModbusLine(8, 19200, 0, 0), 0);
    const Timed t = timedRead(b.link, 2);
    QVERIFY(t.result.data.isEmpty());
    QCOMPARE(t.result.errors, 0u);
    QVERIFY2(t.ms >= expected - 5 && t.ms < expected + 250, qPrintable(QString::number(t.ms)));
}

void TstLink::gapEndsAPartialRead()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    QCOMPARE(b.link.SetupArdaxLine(), 0);
    // The single shot fires while read blocks, which works only because read keeps serving the
    // event loop.
    QTimer::singleShot(50, [&] { b.pty.send("\x01\x02\x03"); });
    const Timed t = timedRead(b.link, 10);
    QCOMPARE(t.result.data, QByteArray("\x01\x02\x03"));
    // 50 ms until the bytes, then the 100 ms interval - far below the 710 ms budget.
    QVERIFY2(t.ms >= 140 && t.ms < 450, qPrintable(QString::number(t.ms)));
}

// Bytes already queued satisfy a read at once. The surplus stays buffered for the next read until
// purgeReceive discards it, after which a 1-byte read gets nothing.
void TstLink::fullCountReturnsAtOnce()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    QCOMPARE(b.link.SetupArdaxLine(), 0);
    b.pty.send("ABCDEFGH");
    QTest::qWait(30);
    Timed t = timedRead(b.link, 5);
    QCOMPARE(t.result.data, QByteArray("ABCDE"));
    QVERIFY2(t.ms < 50, qPrintable(QString::number(t.ms)));
    t = timedRead(b.link, 3); // the rest stays for the next read
    QCOMPARE(t.result.data, QByteArray("FGH"));
    QVERIFY2(t.ms < 50, qPrintable(QString::number(t.ms)));
    b.pty.send("XYZ");
    QTest::qWait(30);
    b.link.purgeReceive();
    t = timedRead(b.link, 1);
    QVERIFY(t.result.data.isEmpty());
}

void TstLink::windowKeepsRunningWhileWaiting()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    QCOMPARE(b.link.SetupModbusLine(8, 9600, 0, 0), 0);
    int ticks = 0;
    QTimer timer;
    // The ticks prove the event loop runs during a read on a silent line; at least 6 ticks at 50
    // ms need some 300 ms of serviced waiting.
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // A second exchange from another window is refused while one waits.
        QVERIFY(b.link.read(1).refused);
    });
    timer.start(50);
    timedRead(b.link, 4);
    QVERIFY2(ticks >= 6, qPrintable(QString::number(ticks)));
}

void TstLink::pauseServesTheWindowAndEndsOnTime()
{
    // The pause before a transaction never ends early, whatever its length
    // (the last stretch is slept, not left to the event loop's timers), and
    // the window's events are served while it lasts.
    int served = 0;
    // One zero-delay single shot is queued per length, five in all. For 1 and 2 ms it may not run
    // during the wait, so only longer waits must have served it; QTRY_COMPARE then lets the rest
    // run.
    for (int ms : {1, 2, 3, 21, 100}) {
        const int before = served;
        QTimer::singleShot(0, [&] { ++served; });
        QElapsedTimer t;
        t.start();
        systemClock().wait(ms);
        const qint64 ns = t.nsecsElapsed();
        QVERIFY2(ns >= qint64(ms) * 1000000, qPrintable(QStringLiteral("%1 ms took %2 ns").arg(ms).arg(ns)));
        if (ms > 2)
            QVERIFY(served > before);
    }
    QTRY_COMPARE(served, 5);
}

// Read counts run from 1 to 255: 256 and 0 are refused, 255 returns 255 of the 300 queued bytes,
// and a link never opened refuses any read.
void TstLink::oversizedReadIsRefused()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    b.pty.send(QByteArray(300, 'x'));
    QVERIFY(b.link.read(256).refused);
    QVERIFY(b.link.read(0).refused);
    const Line::ReadResult r = b.link.read(255);
    QVERIFY(!r.refused);
    QCOMPARE(r.data.size(), 255);
    SerialLink closed(b.monitor, b.op, systemClock());
    QVERIFY(closed.read(1).refused);
}

void TstLink::writeReachesTheDevice()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    // The length is given explicitly because the bytes contain a zero, which would otherwise end
    // the QByteArray.
    QVERIFY(b.link.write(QByteArray("\x7F\x06\x00\x01\x02\xAA", 6)));
    QCOMPARE(b.pty.receive(6), QByteArray("\x7F\x06\x00\x01\x02\xAA", 6));
}

void TstLink::setupForEveryFormatOnAPty_data()
{
    QTest::addColumn<QString>("format");
    for (const char *f : {"ARDAX 8N1", "MODBUS RTU 8N1", "MODBUS RTU 8O1", "MODBUS RTU 8E1", "MODBUS RTU 8N2",
                          "MODBUS ASCII 7O1", "MODBUS ASCII 7E1", "MODBUS ASCII 7N2"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TstLink::setupForEveryFormatOnAPty()
{
    QFETCH(QString, format);
    Bench b;
    // The pty must be recognised as a pseudo-terminal, the case the setup calls here rely on.
    QVERIFY(SerialLink::isPseudoTerminal(b.pty.path()));
    QVERIFY(b.link.OpenSerialLink());
    // Every listed format is known to lineParamsFor, so dereferencing the optional is expected to
    // hold. ARDAX formats go through SetupArdaxLine, all others through SetupModbusLine with the
    // parsed values.
    const LineParams p = *lineParamsFor(format, QStringLiteral("19200"));
    const int code = isArdaxFormat(format) ? b.link.SetupArdaxLine()
                                           : b.link.SetupModbusLine(p.dataBits, p.baudRate, p.parity, p.stopBits);
    QCOMPARE(code, 0);
    QCOMPARE(b.link.lineParams(), p);
    QCOMPARE(b.link.timeouts(), isArdaxFormat(format) ? ArdaxLineTimeouts : ModbusLineTimeouts);
    // The setup writes the line settings into the trace; Flags is 1 for ARDAX and 16385 for the
    // Modbus formats.
    QVERIFY(b.monitor.text().contains(QStringLiteral("   Parity=%1\r\n   StopBits=%2\r\n   Flags=%3")
                                          .arg(p.parity)
                                          .arg(p.stopBits)
                                          .arg(isArdaxFormat(format) ? 1 : 16385)));
}

void TstLink::openAndCloseAreTraced()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    // A second open of an open link succeeds but adds nothing to the trace, and a second close
    // returns false. The trace must then match exactly: each banner is framed by rule lines, all
    // ending in CRLF.
    QVERIFY(b.link.OpenSerialLink()); // already open: nothing more
    QVERIFY(b.link.CloseSerialLink());
    QVERIFY(!b.link.isOpen());
    QVERIFY(!b.link.CloseSerialLink());
    const QString rule = QStringLiteral("================================");
    QCOMPARE(b.monitor.text(), rule + QStringLiteral("\r\n<<< ОТКРЫТИЕ COM3 >>>\r\n") + rule + QStringLiteral("\r\n") + rule
                                   + QStringLiteral("\r\n<<< ЗАКРЫТИЕ \u0421\u041E\u041C3 >>>\r\n") + rule + QStringLiteral("\r\n"));
    b.link.linkKind = QStringLiteral("CONFIG");
    // With this link kind, open fails and the operator gets no message.
    QVERIFY(!b.link.OpenSerialLink()); // this link kind opens nothing
    QVERIFY(b.op.messages.isEmpty());
}

void TstLink::vanishedPortIsClosedAndOpenedAgain()
{
    // Held by pointer so the terminal can be destroyed mid-test, as if the adapter were unplugged.
    auto pty = std::make_unique<test::Pty>();
    Monitor monitor;
    monitor.setOn(true);
    int stops = 0;
    monitor.setStopExchangeHandler([&] { ++stops; });
    test::ScriptedOperator op;
    SerialLink link{monitor, op, systemClock()};
    QStringList said;
    // Called with the loss text when the port vanishes and with an empty string once it opens
    // again.
    link.portLostChanged = [&](const QString &text) { said << text; };
    link.portNumber = 3;
    link.portPath = pty->path();
    QVERIFY(link.OpenSerialLink());
    pty.reset(); // the adapter is unplugged
    // Loss is noticed while the event loop runs, so QTRY_VERIFY polls until the link has closed
    // itself.
    QTRY_VERIFY(!link.isOpen());
    QVERIFY(link.portLost());
    QCOMPARE(said, QStringList{QStringLiteral("COM3 недоступен")});
    QVERIFY(monitor.text().contains(QStringLiteral("<!!!> COM3 недоступен, порт закрыт (")));
    QVERIFY(link.read(5).refused); // nothing is read from the void
    // While it is gone, opening fails without a word and the exchange stays on.
    QVERIFY(!link.OpenSerialLink());
    QVERIFY(op.messages.isEmpty());
    QCOMPARE(stops, 0);
    // Back again (a new terminal stands in for the same adapter): it opens.
    test::Pty back;
    link.portPath = back.path();
    QVERIFY(link.OpenSerialLink());
    QVERIFY(!link.portLost());
    QCOMPARE(said.last(), QString());
    QVERIFY(link.write("\x01\x02"));
    QCOMPARE(back.receive(2), QByteArray("\x01\x02"));
}

// Opening a port already held fails. It calls the stop handler once and shows one operator message
// with the path and the system's error text between "( " and " )". A path that does not exist is
// reported the same way under its own number.
void TstLink::busyOrMissingPortIsReported()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    SerialLink second(b.monitor, b.op, systemClock());
    second.portNumber = 3;
    second.portPath = b.pty.path();
    QVERIFY(!second.OpenSerialLink());
    QCOMPARE(b.stops, 1);
    QCOMPARE(b.op.messages.size(), 1);
    QVERIFY2(b.op.messages[0].startsWith(QStringLiteral("COM3 занят или не существует! \r\n( ") + b.pty.path() + QStringLiteral(": ")),
             qPrintable(b.op.messages[0]));
    QVERIFY(b.op.messages[0].endsWith(QStringLiteral(" )")));

    SerialLink missing(b.monitor, b.op, systemClock());
    missing.portNumber = 12;
    missing.portPath = QStringLiteral("/dev/kelvo-no-such-port");
    QVERIFY(!missing.OpenSerialLink());
    QCOMPARE(b.stops, 2);
    QVERIFY(b.op.messages[1].startsWith(QStringLiteral("COM12 занят или не существует! \r\n( /dev/kelvo-no-such-port: ")));
}

void TstLink::setupErrorLine()
{
    // The line shows the time as dd.MM.yyyy hh:mm:ss, the error code, the port number and the
    // system text in parentheses.
    QCOMPARE(SerialLink::setupErrorLine(QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1)), 2, 7, QStringLiteral("Ошибка")),
             QStringLiteral("04.05.2026 03:02:01 ошибка 2 применения настроек \u0421\u041E\u041C7 ( Ошибка )"));
    Monitor m;
    test::ScriptedOperator op;
    SerialLink closed(m, op, systemClock());
    // Setup on a link that was never opened returns a non-zero code: 1 for ARDAX, 128 for Modbus.
    QCOMPARE(closed.SetupArdaxLine(), 1);
    QCOMPARE(closed.SetupModbusLine(8, 9600, 0, 0), 128);
}

// With the monitor off, error lines keep nothing and do not stop the exchange, yet the error
// counters still count.
void TstLink::monitorOffKeepsNothing()
{
    Bench b;
    b.monitor.setOn(false);
    QVERIFY(b.link.OpenSerialLink());
    b.monitor.errorLine(QStringLiteral("Ответа нет. 700"));
    ++b.monitor.FrameErrorCount;
    QCOMPARE(b.monitor.lineCount(), 0);
    QCOMPARE(b.monitor.FrameErrorCount, 1u);
    QCOMPARE(b.stops, 0);
}

// errorLine stops the exchange only once stop-on-error is set, even with the monitor off. It also
// adds the "<!!!>" prefix when the text lacks it, as the second stored line shows.
void TstLink::stopOnErrorSwitchesExchangeOff()
{
    Monitor m;
    int stops = 0;
    m.setStopExchangeHandler([&] { ++stops; });
    m.setOn(true);
    m.errorLine(QStringLiteral("<!!!>Ответа нет. 702"));
    QCOMPARE(stops, 0);
    m.setStopOnError(true);
    m.errorLine(QStringLiteral("Ответа нет. 702"));
    QCOMPARE(stops, 1);
    QCOMPARE(m.line(1), QStringLiteral("<!!!>Ответа нет. 702"));
    m.setOn(false);
    m.errorLine(QStringLiteral("CRC ошибочна. 3")); // the box acts with the trace off as well
    QCOMPARE(stops, 2);
}

void TstLink::monitorKeepsTheNewestLines()
{
    Monitor m;
    m.setOn(true);
    // The monitor keeps only the newest kCapacity lines: after kCapacity+5 lines the first five
    // ("0" to "4") are gone and line(0) is "5".
    for (int i = 0; i < Monitor::kCapacity + 5; ++i)
        m.MonitorLine(QString::number(i));
    QCOMPARE(m.lineCount(), Monitor::kCapacity);
    QCOMPARE(m.line(0), QStringLiteral("5"));
    QCOMPARE(m.line(m.lineCount() - 1), QString::number(Monitor::kCapacity + 4));
    m.FrameErrorCount = 3;
    m.CrcErrorCount = 2;
    m.AddressErrorCount = 1;
    // clearAll empties the lines and resets all three error counters.
    m.clearAll();
    QCOMPARE(m.lineCount(), 0);
    QCOMPARE(m.FrameErrorCount + m.CrcErrorCount + m.AddressErrorCount, 0u);
}

void TstLink::monitorSavesTrace()
{
    Monitor m;
    QStringList echoed;
    // The echo callback receives each line as stored; hexLine writes uppercase hex without
    // separators.
    m.setEcho([&](const QString &l) { echoed << l; });
    m.setOn(true);
    m.MonitorLine(QStringLiteral("Запрос:"));
    m.hexLine(QByteArray("\x7F\x06\xAB\x1b\x00\x4d", 6));
    m.charsLine(":010300000001FB");
    m.MonitorLine(QString());
    QCOMPARE(echoed, (QStringList{"Запрос:", "7F06AB1B004D", ":010300000001FB", ""}));
    QTemporaryDir dir;
    // The saved file is UTF-8 with every line ending in CRLF, an empty line included.
    QVERIFY(m.saveTo(dir.filePath(QStringLiteral("trace.txt"))));
    QCOMPARE(test::readAll(dir.filePath(QStringLiteral("trace.txt"))),
             QStringLiteral("Запрос:\r\n7F06AB1B004D\r\n:010300000001FB\r\n\r\n").toUtf8());
}

void TstLink::monitorLinesReadBackAsWritten()
{
    // Texts are packed with their trailing number apart; each reads back as it went in.
    const QStringList texts = {QStringLiteral("Время: 25"), QStringLiteral("Время: 26"), QStringLiteral("Время: 007"),
                               QStringLiteral("0"), QString(), QStringLiteral("x 1234567890"), QStringLiteral("4294967296"),
                               QStringLiteral("-5"), QStringLiteral("<!!!>Адрес 5 не мой. 12"), QStringLiteral("Задержка: 21"),
                               QString(300, QChar(0x416)) + QStringLiteral("1"), QStringLiteral("Время: 25")};
    Monitor m;
    m.setOn(true);
    // With the time column on, plain lines read back behind 10 blank characters. The hex and
    // character lines carry a time stamp, so their expected column is copied from what the monitor
    // shows.
    m.setTimeColumn(true);
    QStringList expected;
    for (int round = 0; round < 3; ++round) {
        for (const QString &t : texts) {
            m.MonitorLine(t);
            expected << QString(10, QLatin1Char(' ')) + t;
        }
        m.hexLine(QByteArray("\x01\x03\x00\x00\x00\x01\x84\x0A", 8));
        expected << m.line(m.lineCount() - 1).left(10) + QStringLiteral("010300000001840A"); // the time column as shown
        m.charsLine(QByteArray(":010300000001FB"));
        expected << m.line(m.lineCount() - 1).left(10) + QStringLiteral(":010300000001FB");
    }
    QStringList lines;
    for (int i = 0; i < m.lineCount(); ++i)
        lines << m.line(i);
    QCOMPARE(lines, expected);
    // Past the cap the oldest go, a whole block at a time underneath, and the rest still read right.
    for (int i = 0; i < Monitor::kCapacity; ++i)
        m.MonitorLine(QStringLiteral("Время: %1").arg(i));
    m.setTimeColumn(false);
    QCOMPARE(m.line(0), QStringLiteral("Время: 0"));
    QCOMPARE(m.line(Monitor::kCapacity - 1), QStringLiteral("Время: %1").arg(Monitor::kCapacity - 1));
}

void TstLink::monitorTraceAtItsCapIsSmall()
{
    // Modbus transactions as the link traces them, until the trace is full.
    Monitor m;
    m.setOn(true);
    const QByteArray request = QByteArray::fromHex("100300000002C68A");
    const QByteArray answer = QByteArray::fromHex("1003043FC00000BE0F");
    // Each round adds six lines. The loop runs until the trace is full and at least 1000 rounds
    // have passed, so the trace wraps.
    for (int i = 0; m.lineCount() < Monitor::kCapacity || i < 1000; ++i) {
        m.MonitorLine(QStringLiteral("Задержка: %1").arg(21 + i % 2));
        m.MonitorLine(QStringLiteral("Запрос:"));
        m.hexLine(request);
        m.MonitorLine(QStringLiteral("Ответ:"));
        m.hexLine(answer);
        m.MonitorLine(QStringLiteral("Время: %1").arg(10 + i % 7));
    }
    QCOMPARE(m.lineCount(), Monitor::kCapacity);
    // A full trace of such transactions must stay within 3,000,000 bytes. Another 50000 lines may
    // grow it by no more than 64 KiB.
    QVERIFY2(m.traceBytes() <= 3'000'000, QByteArray::number(m.traceBytes()).constData());
    // Steady: a further round of the same adds nothing.
    const qint64 full = m.traceBytes();
    for (int i = 0; i < 50000; ++i)
        m.MonitorLine(QStringLiteral("Время: %1").arg(i % 50));
    QVERIFY(m.traceBytes() <= full + 64 * 1024);
}

void TstLink::portMapDefaultsAndTypedPaths()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    // With no Ports.ini, COMn maps to /dev/ttyS(n-1), so COM1 is ttyS0 and COM10 is ttyS9.
    PortMap map = PortMap::load(appDir);
    QCOMPARE(map.pathFor(1), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(map.pathFor(10), QStringLiteral("/dev/ttyS9"));
    // A path another number already names returns that number. An unknown path is bound to the
    // current number given.
    QCOMPARE(map.numberForPath(QStringLiteral("/dev/ttyS4"), 7), 5); // already named by COM5
    QCOMPARE(map.numberForPath(QStringLiteral("/dev/pts/7"), 7), 7);  // typed: the current number takes it
    QCOMPARE(map.pathFor(7), QStringLiteral("/dev/pts/7"));
    QVERIFY(map.save(appDir));
    // Only the entry that differs from the defaults is saved, in INI form with CRLF line endings.
    QCOMPARE(test::readAll(appDir + QStringLiteral("Ports.ini")), QByteArray("[Ports]\r\nCOM7=/dev/pts/7\r\n"));
    QCOMPARE(PortMap::load(appDir).pathFor(7), QStringLiteral("/dev/pts/7"));
    for (const QString &p : PortMap::ListSerialPorts())
        QVERIFY(p.startsWith(QLatin1String("/dev/")));
}

void TstLink::cliLineTalksAndTraces()
{
    test::Pty pty;
    QProcess cli;
    // The hex arguments "7F0600" and "01" are written as one 4-byte request, and the tool then
    // waits for 3 reply bytes.
    cli.start(test::cliPath(), {QStringLiteral("line"), QStringLiteral("7F0600"), QStringLiteral("01"),
                                QStringLiteral("--port"), pty.path(), QStringLiteral("--read"), QStringLiteral("3"),
                                QStringLiteral("--trace")});
    QVERIFY(cli.waitForStarted());
    QByteArray request;
    // The request is collected in 100 ms slices, at most 50 of them, since it may arrive in
    // pieces.
    for (int i = 0; i < 50 && request.size() < 4; ++i)
        request += pty.receive(4, 100);
    QCOMPARE(request, QByteArray("\x7F\x06\x00\x01", 4));
    pty.send("\x7F\x02\x07");
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 0);
    // The reply goes to stdout as hex with a newline; --trace sends the trace to stderr, where the
    // port is named COM1.
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("7F0207\n"));
    const QString trace = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(trace.contains(QStringLiteral("<<< ОТКРЫТИЕ COM1 >>>")), qPrintable(trace));
    QVERIFY(trace.contains(QStringLiteral("   ReadTotalTimeoutConstant=700")));

    // Silence: the bytes that did not come are reported and the status is 1.
    const test::ProcessResult silent = test::run(test::cliPath(), {QStringLiteral("line"), QStringLiteral("--port"), pty.path(),
                                                                   QStringLiteral("--read"), QStringLiteral("2"),
                                                                   QStringLiteral("--protocol"), QStringLiteral("MODBUS RTU 8E1"),
                                                                   QStringLiteral("--baud"), QStringLiteral("19200")});
    QCOMPARE(silent.exitCode, 1);
    QVERIFY(silent.err.contains("0 of 2 bytes arrived"));
}

// The pty is held open by this process's link, so the tool must fail with the busy message, exit
// with 1 and write nothing to the line.
void TstLink::anotherProcessCannotTakeThePort()
{
    Bench b;
    QVERIFY(b.link.OpenSerialLink());
    const test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("line"), QStringLiteral("00"),
                                                              QStringLiteral("--port"), b.pty.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).startsWith(QStringLiteral("COM1 занят или не существует!")), r.err.constData());
    QVERIFY(b.pty.receive(1, 100).isEmpty()); // nothing reached the line
}

// The GUI-less main still runs an event loop, which the timers and QTRY checks above need.
QTEST_GUILESS_MAIN(TstLink)
#include "tst_link.moc"
