/*
 * Tests the Ardax protocol layer against a scripted line and a fake clock. Request frames built by
 * the commands are compared with fixed hex strings, and scripted answers check how replies are
 * accepted, counted as frame, address or check-byte errors, and written to the monitor trace. Each
 * test builds a fresh Bench, which wires the monitor, link context, link and commands together and
 * fixes the random mask byte, so every frame is reproducible. Answers must be scripted on the line
 * before the commands that read them, in the order they are read; an empty entry stands for
 * silence.
 */
#include "TestSupport.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxCrc.h"
#include "protocols/ArdaxLink.h"

#include <QTest>

using namespace kelvo;

namespace {

// One Zelvar at address 127 behind a scripted line, mask bytes fixed at 0x5A.
struct Bench
{
    // Shared by the line and the context, so waits move this clock instead of real time;
    // transitTimed measures the time waited through clock.now.
    test::FakeClock clock;
    // Records each frame written (written, writtenHex) and each read size (reads), and plays back
    // the scripted answers.
    test::ScriptedLine line{&clock};
    Monitor monitor;
    // Members are built in declaration order, so the monitor and clock must stay above the
    // context, and the context above the link and commands that use it.
    LinkContext ctx{monitor, clock};
    ArdaxLink link{ctx};
    ArdaxCommands commands{link};
    // Counts calls of the stop-exchange handler; noLineIsAFrameError expects one after a frame
    // error with stop-on-error set.
    int stops = 0;

    Bench()
    {
        // With the monitor off there would be no trace text for the tests to compare.
        monitor.setOn(true);
        monitor.setStopExchangeHandler([this] { ++stops; });
        ctx.setLine(&line);
        // A fixed mask makes the third byte of every request 0x5A, as the golden frames and
        // identityOfSevenOrEightBytes expect.
        commands.setRandom([] { return quint8(0x5A); });
    }
    // For example, one frame error and nothing else gives "f1 a0 c0".
    QString counters() const
    {
        return QStringLiteral("f%1 a%2 c%3").arg(monitor.FrameErrorCount).arg(monitor.AddressErrorCount).arg(monitor.CrcErrorCount);
    }
    // Substring search over the whole trace, so one line can be checked without matching the rest.
    bool traceHas(const QString &line) const { return monitor.text().contains(line); }
};

} // namespace

class TstArdax : public QObject
{
    Q_OBJECT

private slots:
    void checkByte();
    void goldenRequests_data();
    void goldenRequests();
    void answers_data();
    void answers();
    void exchangeTrace();
    void exchangeOffSendsNothing();
    void noLineIsAFrameError();
    void acknowledgementReadsNothing();
    void identityOfSevenOrEightBytes();
    void addressChangeAnswersFromTheNewAddress();
    void linkKeyUnmasksLaterAnswers();
    void memoryReadLimits();
    void pollNotice();
    void transitPolled();
    void transitTimed();
    void secondCommandIsRefusedWhileOneWaits();
};

// Covers a standard check string, single bytes, and empty input, which gives 0.
void TstArdax::checkByte()
{
    QCOMPARE(ArdaxCrc8(QByteArray("123456789")), quint8(0xA1));
    QCOMPARE(ArdaxCrc8(QByteArray("\xF9", 1)), quint8(0xFC)); // a standard 1-Wire table gives 0xE8
    QCOMPARE(ArdaxCrc8(QByteArray("\x01\xA7", 2)), quint8(0xFC)); // passes through entry 249 on its second byte
    QCOMPARE(ArdaxCrc8(QByteArray()), quint8(0));
}

// The row index is the command number used by the switch in goldenRequests, so frames, names and
// case labels must stay in the same order; a new row needs a matching case.
void TstArdax::goldenRequests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("frame");
    const char *frames[] = {"7F065A01FF0197",   "7F065A03000007",     "7F065A0D0000F3",     "7F065A0D0001AD",
                            "7F065A0F05057C",   "7F065A11333326",     "7F065A15030197",     "7F0A5A1504800000C03F50",
                            "7F065A170000D3",   "7F065A19000027",     "7F0A5A290E050907031961", "7F065A35000008",
                            "7F075A3D142C01EF", "7F065A3F1400B5",     "7F095A41030201AABB62", "7F085A43000800409B",
                            "7F065A53000122",   "7F095A5704030001029D", "7F0A5AFD05433402010801"};
    const char *names[] = {"notice poll", "acknowledge", "identity main", "identity panel", "address change", "link key",
                           "set discrete", "set float", "restart", "status", "write clock", "read clock",
                           "write delay", "read delay", "write memory", "read memory", "version suffix",
                           "variable group", "transit read of 0x1F234"};
    // The loop count comes from frames, so names must have at least as many entries; both hold 19.
    for (int i = 0; i < int(std::size(frames)); ++i)
        QTest::newRow(names[i]) << i << QString::fromLatin1(frames[i]);
}

void TstArdax::goldenRequests()
{
    QFETCH(int, command);
    QFETCH(QString, frame);
    Bench b;
    b.link.ArdaxMaskByte = 0x5A; // identity and suffix queries reuse the last mask byte
    ArdaxCommands &c = b.commands;
    // Nothing is scripted on the line, so any command that waits for an answer hears silence; only
    // the request matters here.
    switch (command) {
    case 0: c.PollNotice(); break;
    case 1: c.Acknowledge(); break;
    case 2: c.ReadDeviceIdentity(0); break;
    case 3: c.ReadDeviceIdentity(1); break;
    case 4: c.ChangeArdaxAddress(5); break;
    case 5: c.SendLinkKey(0x33); break;
    case 6: c.SetDiscreteVariable(3, true); break;
    case 7: c.SetFloatVariable(4, 1.5f); break;
    case 8: c.RestartDevice(); break;
    case 9: c.ReadDeviceStatus(); break;
    case 10: c.WriteDeviceClock({14, 5, 9, 7, 3, 25}); break;
    case 11: c.ReadDeviceClock(); break;
    case 12: c.WriteReplyDelay(300); break;
    case 13: c.ReadReplyDelay(); break;
    case 14: c.WriteDeviceMemory(0x010203, QByteArray("\xAA\xBB", 2)); break;
    case 15: c.ReadDeviceMemory(0x0800, 64); break;
    case 16: c.ReadVersionSuffix(1); break;
    case 17: c.ReadVariableGroup(4, 3, QByteArray("\x01\x02", 2)); break;
    case 18: c.SlaveTransit(ArdaxCommands::innerReadMemory(5, 0x1F234, 8)); break;
    }
    QVERIFY(!b.line.written.isEmpty());
    // Only the first frame written is compared with the golden string.
    QCOMPARE(b.line.writtenHex().first(), frame);
}

void TstArdax::answers_data()
{
    // Each row scripts one answer to a status read, made with link key 0x33.
    QTest::addColumn<QString>("answer"); // hex; empty: silence
    QTest::addColumn<int>("status");     // -1: the command fails
    QTest::addColumn<QString>("counters");
    QTest::addColumn<QString>("trace"); // a line the monitor must show; empty: no "<!!!>" line
    QTest::newRow("full") << "7F041A0598" << 5 << "f0 a0 c0" << "7F041A0598";
    QTest::newRow("masked with key xor mask") << "FF04736C50" << 5 << "f0 a0 c0" << "";
    // The check byte is computed at run time, so the bytes are otherwise well formed; the read
    // fails while all three error counters stay at zero.
    QTest::newRow("masked bytes without the mask bit") << "7F04736C" + QStringLiteral("%1").arg(ArdaxCrc8(QByteArray::fromHex("7F04736C")), 2, 16, QLatin1Char('0')).toUpper()
                                                       << -1 << "f0 a0 c0" << "";
    QTest::newRow("truncated") << "7F061A05" << -1 << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    QTest::newRow("one byte") << "7F" << -1 << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    QTest::newRow("silence") << "" << -1 << "f1 a0 c0" << "<!!!>Ответа нет. ";
    QTest::newRow("length byte 0") << "7F00AABBCC" << -1 << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    QTest::newRow("length byte 1") << "7F01AABBCC" << -1 << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    QTest::newRow("length byte 2, good check byte") << "7F0212" << -1 << "f0 a0 c0" << "";
    QTest::newRow("foreign address") << "05041A052B" << -1 << "f0 a1 c0" << "<!!!>Адрес 5 не мой. ";
    QTest::newRow("bad check byte") << "7F041A0599" << -1 << "f0 a0 c1" << "<!!!>CRC ошибочна. ";
    QTest::newRow("wrong answer code") << "7F041B055C" << -1 << "f0 a0 c0" << "";
    QTest::newRow("short answer, valid check byte") << "7F031A06" << -1 << "f0 a0 c0" << "";
}

void TstArdax::answers()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, counters);
    QFETCH(QString, trace);
    Bench b;
    // Only the masked rows depend on this key.
    b.link.ArdaxLinkKey = 0x33;
    b.line.script({answer});
    const auto got = b.commands.ReadDeviceStatus();
    // A failed read is mapped to -1 so it can be compared with the status column.
    QCOMPARE(got.has_value() ? int(*got) : -1, status);
    QCOMPARE(b.counters(), counters);
    if (!trace.isEmpty())
        QVERIFY2(b.traceHas(trace), qPrintable(b.monitor.text()));
    else
        QVERIFY(!b.traceHas(QStringLiteral("<!!!>")));
    // A length byte below 2 is refused without reading on.
    if (answer.startsWith(QLatin1String("7F00")) || answer.startsWith(QLatin1String("7F01")))
        QCOMPARE(b.line.reads, QList<int>{2});
}

void TstArdax::exchangeTrace()
{
    Bench b;
    b.line.script({QStringLiteral("7F041A0598")});
    QVERIFY(b.commands.ReadDeviceStatus());
    // The pause line comes before the request, and the timeout and elapsed time come from the fake
    // clock, so the whole trace can be compared exactly.
    QCOMPARE(b.monitor.text(), QStringLiteral("Задержка: 21\r\nЗапрос:\r\n<ТО = 25>\r\n7F065A19000027\r\nОтвет:\r\n"
                                              "7F041A0598\r\nВремя: 6\r\n"));
    // The five answer bytes are read as two, then three.
    QCOMPARE(b.line.reads, (QList<int>{2, 3}));
}

void TstArdax::exchangeOffSendsNothing()
{
    Bench b;
    // With exchange switched off through the callback, the command fails before anything is
    // written.
    b.ctx.setExchangeOn([] { return false; });
    QVERIFY(!b.commands.RestartDevice());
    QVERIFY(b.line.written.isEmpty());
    QCOMPARE(b.monitor.text(), QStringLiteral("Задержка: 21\r\n")); // the pause still comes first
    QCOMPARE(b.counters(), QStringLiteral("f0 a0 c0"));
}

void TstArdax::noLineIsAFrameError()
{
    Bench b;
    b.ctx.setLine(nullptr); // the configurator link kind opens no line
    // With stop-on-error set, the missing line also calls the stop handler once.
    b.monitor.setStopOnError(true);
    QVERIFY(!b.commands.RestartDevice());
    QCOMPARE(b.counters(), QStringLiteral("f1 a0 c0"));
    QCOMPARE(b.stops, 1);
}

void TstArdax::acknowledgementReadsNothing()
{
    Bench b;
    // Acknowledge expects no answer: it reads nothing and leaves the answer length at 0.
    QVERIFY(b.commands.Acknowledge());
    QVERIFY(b.line.reads.isEmpty());
    QCOMPARE(b.link.ArdaxAnswerLength, 0);
    QVERIFY(b.traceHas(QStringLiteral("Ответа не ожидается.")));
}

void TstArdax::identityOfSevenOrEightBytes()
{
    Bench b;
    // Three answers, taken in turn by two identity reads and one suffix read; the second identity
    // answer is one byte longer and carries the extra byte 7.
    b.line.script({QStringLiteral("7F060020C900B2"), QStringLiteral("7F070020C900073A"), QStringLiteral("7F0554030452")});
    auto id = b.commands.ReadDeviceIdentity(0);
    QVERIFY(id);
    QCOMPARE(int(id->type), 32);
    QCOMPARE(int(id->version), 201);
    QCOMPARE(int(id->extra), 0);
    id = b.commands.ReadDeviceIdentity(0);
    QCOMPARE(int(id->extra), 7);
    QCOMPARE(b.commands.ReadVersionSuffix(0), (std::optional<std::pair<quint8, quint8>>{{3, 4}}));
    // The identity and suffix queries keep the mask byte drawn last.
    b.line.script({QString(), QString()});
    b.commands.RestartDevice(); // draws 0x5A
    // Changing the generator afterwards must not change the mask of the next identity query.
    b.commands.setRandom([] { return quint8(0x11); });
    b.commands.ReadDeviceIdentity(1);
    QCOMPARE(quint8(b.line.written.last()[2]), quint8(0x5A));
}

void TstArdax::addressChangeAnswersFromTheNewAddress()
{
    Bench b;
    // After the change the link expects answers from address 5, so the second answer, from the
    // bench's first address, counts as one address error.
    b.line.script({QStringLiteral("0505100505D9"), QStringLiteral("7F0510050509")});
    QVERIFY(b.commands.ChangeArdaxAddress(5));
    QVERIFY(!b.commands.ChangeArdaxAddress(5)); // answered from the old address
    QCOMPARE(b.counters(), QStringLiteral("f0 a1 c0"));
}

void TstArdax::linkKeyUnmasksLaterAnswers()
{
    Bench b;
    // The echo gets a valid check byte from ArdaxCrc8, so the key command succeeds.
    QByteArray echo = QByteArray::fromHex("7F05123333");
    echo.append(char(ArdaxCrc8(echo)));
    b.line.script({QString::fromLatin1(echo.toHex()), QStringLiteral("FF04736C50")});
    // Once the key is accepted the link keeps it, and the next masked answer is read as in the
    // "masked with key xor mask" row.
    QVERIFY(b.commands.SendLinkKey(0x33));
    QCOMPARE(b.link.ArdaxLinkKey, quint8(0x33));
    QCOMPARE(b.commands.ReadDeviceStatus(), std::optional<quint8>(5));
}

void TstArdax::memoryReadLimits()
{
    Bench b;
    // Reads of 252 or 0 bytes and a write of 249 bytes are refused before any frame is written.
    QVERIFY(!b.commands.ReadDeviceMemory(0, 252));
    QVERIFY(!b.commands.ReadDeviceMemory(0, 0));
    QVERIFY(!b.commands.WriteDeviceMemory(0, QByteArray(249, 'x')));
    QVERIFY(b.line.written.isEmpty());
    // A shorter answer with a valid check byte never hands back stale bytes.
    b.line.script({QStringLiteral("7F08440401020304FC"), QStringLiteral("7F064404010228")});
    QCOMPARE(b.commands.ReadDeviceMemory(0x800, 4), std::optional<QByteArray>(QByteArray("\x01\x02\x03\x04", 4)));
    QVERIFY(!b.commands.ReadDeviceMemory(0x800, 4));
}

void TstArdax::pollNotice()
{
    Bench b;
    // Appends the check byte and returns the frame as hex, the form line.script takes.
    auto answer = [](QByteArray f) {
        f.append(char(ArdaxCrc8(f)));
        return QString::fromLatin1(f.toHex());
    };
    // Empty entries are silences; the scripted order must match every frame the polls write,
    // acknowledgements included.
    b.line.script({answer(QByteArray::fromHex("7F05020102")), answer(QByteArray::fromHex("7F040201")),
                   answer(QByteArray::fromHex("7F060C010203")), QString(), answer(QByteArray::fromHex("7F060E010203")),
                   QString()});
    auto n = b.commands.PollNotice();
    QVERIFY(n);
    QCOMPARE(n->kind, 0);
    QCOMPARE(n->data, QByteArray("\x01\x02", 2));
    QCOMPARE(b.line.written.size(), 1);
    QVERIFY(!b.commands.PollNotice()); // a "no notice" answer of the wrong length
    n = b.commands.PollNotice();
    QCOMPARE(n->kind, 1);
    QCOMPARE(n->data.toHex(), QByteArray::fromHex(answer(QByteArray::fromHex("7F060C010203")).toLatin1()).toHex());
    QCOMPARE(quint8(b.line.written.last()[3]), quint8(0x03)); // acknowledged at once
    n = b.commands.PollNotice();
    QCOMPARE(n->kind, 2);
    QCOMPARE(n->data, QByteArray("\x01\x02\x03", 3));
}

void TstArdax::transitPolled()
{
    Bench b;
    // The transit request is followed by three not-ready status answers, then a ready one, then
    // the data, so five frames are written in all.
    b.line.script({"7F05FE0000FA", "7F04FC0078", "7F04FC0078", "7F04FC559C", "7F0FFA050C4408010203040506070837"});
    QVERIFY(b.commands.SlaveTransit(ArdaxCommands::innerReadMemory(5, 0x1F234, 8)));
    QCOMPARE(b.line.written.size(), 5);
    const auto &k = b.commands.ArrKod();
    QCOMPARE((QList<int>{k[0], k[1], k[2], k[3], k[4], k[11], k[12]}), (QList<int>{5, 12, 0x44, 8, 1, 8, 0}));

    Bench never;
    never.line.script({"7F05FE0000FA"});
    // Twelve not-ready answers are scripted; the transit gives up after eleven status polls, so
    // the last answer is never read.
    for (int i = 0; i < 12; ++i)
        never.line.script({"7F04FC0078"});
    QVERIFY(!never.commands.SlaveTransit(ArdaxCommands::innerReadMemory(5, 0, 8)));
    QCOMPARE(never.line.written.size(), 1 + 11);
}

void TstArdax::transitTimed()
{
    Bench b;
    b.line.script({"7F05FE0000FA", "7F04FC559C", "7F0FFA050C4408010203040506070837"});
    QString why;
    // Taken from the fake clock, which the transit's waits move forward.
    const qint64 start = b.clock.now;
    const auto data = b.commands.ReadSlaveMemory(5, 0x1F234, 8, &why);
    QVERIFY2(data, qPrintable(why));
    QCOMPARE(*data, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    QVERIFY(b.clock.now - start >= 650); // 600 ms before the status query, 50 before the fetch

    Bench notReady;
    notReady.line.script({"7F05FE0000FA", "7F04FC0078"});
    // In timed mode one not-ready status answer ends the read, with its reason written into why.
    QVERIFY(!notReady.commands.ReadSlaveMemory(5, 0, 8, &why));
    QCOMPARE(why, QStringLiteral("данные не получены"));
    // The transit request and a single status query; nothing is retried.
    QCOMPARE(notReady.line.written.size(), 2);

    Bench silent;
    // Nothing is scripted, so the first exchange gets no answer and the write fails with the
    // reason checked below.
    QVERIFY(!silent.commands.WriteSlaveMemory(5, 0, QByteArray("\x01", 1), &why));
    QCOMPARE(why, QStringLiteral("нет raOk 1"));
}

void TstArdax::secondCommandIsRefusedWhileOneWaits()
{
    Bench b;
    LinkContext::Lock first(b.ctx); // a command of another window waits for its answer
    QVERIFY(first);
    // While the lock lives, the command fails without writing and the trace notes that the line is
    // busy.
    QVERIFY(!b.commands.RestartDevice());
    QVERIFY(b.line.written.isEmpty());
    QVERIFY(b.traceHas(QStringLiteral("Линия занята")));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstArdax)
#include "tst_ardax.moc"
