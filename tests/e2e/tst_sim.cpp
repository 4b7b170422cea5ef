/*
 * Tests the simulator and the Ardax command layer together in-process through ArdaxSimRig, then
 * runs outside clients against a `kelvo-cli simulate` process. Each in-process test builds its own
 * Rig: cmd sends commands, zelvar and bus expose the simulated devices, line.written and monitor
 * record traffic, and counters() sums the errors seen. Faults and scenarios are loaded as JSON
 * onto a bus and change how the devices answer. The last tests start a simulator on a
 * pseudo-terminal and talk to it with kelvo-cli, a Python Modbus client and mbpoll, so the
 * simulator is checked against real serial peers as well.
 */
#include "TestSupport.h"
#include "SimProcess.h"
#include "SimRig.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimFrames.h"
#include "SimLine.h"
#include "SimModbusDevice.h"
#include "SimZelvar.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kelvo;
using namespace kelvo::sim;

namespace {

using Rig = test::ArdaxSimRig;

// `kelvo-cli simulate` on a pseudo-terminal for peers outside this process.
using test::SimProcess;

} // namespace

// Each slot is one test, and QtTest runs them in declaration order. faults and realModbusPeers
// take their rows from the matching _data slots.
class TstSim : public QObject
{
    Q_OBJECT

private slots:
    void ownCheckCodes();
    void controllerAnswersEveryCommand();
    void linkKeyMasksAnswers();
    void switchToModbusAndBack();
    void transitToSlaves();
    void faults_data();
    void faults();
    void faultRangeAndCount();
    void scenarioFile();
    void cliAgainstSimulatedController();
    void cliConfigurationTransfer();
    void realModbusPeers_data();
    void realModbusPeers();
    void mbpollReadsTheDorvik();
};

// Fixes the checksum functions on known inputs before anything depends on them.
void TstSim::ownCheckCodes()
{
    // "123456789" is the common check string for checksums. The second case feeds a single high
    // byte.
    QCOMPARE(ardaxCheck("123456789"), quint8(0xA1));
    QCOMPARE(ardaxCheck(QByteArray("\xF9", 1)), quint8(0xFC));
    // The Modbus RTU CRC of a read of one holding register at address 0 from unit 1.
    QCOMPARE(crc16(QByteArray::fromHex("010300000001")), quint16(0x0A84));
    // The LRC is the two's complement of the byte sum: 01+03+00+00+00+01 = 0x05, and -0x05 = 0xFB.
    QCOMPARE(lrc(QByteArray::fromHex("010300000001")), quint8(0xFB));
    // The ASCII frame is a colon, the unit and PDU in hex, the LRC in hex, and then CR LF.
    QCOMPARE(asciiFrame(1, QByteArray::fromHex("0300000001")), QByteArray(":010300000001FB\r\n"));
}

// Calls each command of the Ardax layer once against the default simulated controller, checking
// each answer or the simulator state it changed.
void TstSim::controllerAnswersEveryCommand()
{
    Rig r;
    ArdaxCommands &c = r.cmd;
    const auto id = c.ReadDeviceIdentity(0);
    QVERIFY(id);
    QCOMPARE(int(id->type), 32);
    QCOMPARE(int(id->version), 201);
    // Identity 0 and identity 1 answer with different versions: 201 for the controller, 105 for
    // the second one.
    QCOMPARE(int(c.ReadDeviceIdentity(1)->version), 105);
    QCOMPARE(c.ReadVersionSuffix(0)->second, quint8(4));
    QCOMPARE(c.ReadDeviceStatus(), std::optional<quint8>(0));
    QCOMPARE(c.ReadDeviceMemory(1192, 2), std::optional<QByteArray>(QByteArray("\xC8\x00", 2)));
    // 0x10000 + 346 is also the 0x1015A that the kelvo-cli memory test below writes to.
    QVERIFY(c.WriteDeviceMemory(0x10000 + 346, QByteArray("\x00\x00\xC0\x41", 4)));
    QCOMPARE(c.ReadDeviceMemory(0x10000 + 346, 4), std::optional<QByteArray>(QByteArray("\x00\x00\xC0\x41", 4)));
    // The simulator logs every memory write. The loop at the end of this test checks all of them.
    QCOMPARE(r.zelvar->memoryWrites.size(), 1);
    QCOMPARE(r.zelvar->memoryWrites[0].address, quint32(0x10000 + 346));
    QVERIFY(c.WriteReplyDelay(15));
    QCOMPARE(c.ReadReplyDelay(), std::optional<quint16>(15));
    // Six clock values are written. Only indexes 0, 1, 3, 4 and 5 are compared on read-back; index
    // 2 is left out.
    QVERIFY(c.WriteDeviceClock({14, 5, 9, 7, 3, 25}));
    const auto t = c.ReadDeviceClock();
    QVERIFY(t);
    QCOMPARE((QList<int>{(*t)[0], (*t)[1], (*t)[3], (*t)[4], (*t)[5]}), (QList<int>{14, 5, 7, 3, 25}));
    QVERIFY(c.SetDiscreteVariable(3, true));
    QVERIFY(c.SetFloatVariable(1, 42.5f));
    // After the group read, ArrKod holds the answer. The float set above sits at offset 4 and is
    // copied out with memcpy to avoid an unaligned cast.
    QVERIFY(c.ReadVariableGroup(5, 3, QByteArray("\x01", 1)));
    float f;
    std::memcpy(&f, c.ArrKod().data() + 4, 4);
    QCOMPARE(f, 42.5f);
    // A one-byte group answer; its value at offset 4 is 1.
    QVERIFY(c.ReadVariableGroup(0x0C, 1, QByteArray("\x03", 1)));
    QCOMPARE(int(c.ArrKod()[4]), 1);
    // The notice: collected and acknowledged, then none.
    QCOMPARE(c.PollNotice()->kind, 1);
    // The notice was acknowledged when it was collected, so a second poll finds none.
    QCOMPARE(c.PollNotice()->kind, 0);
    QVERIFY(c.ChangeArdaxAddress(9));
    // Changing the device's address does not update the command object, so the test points it at 9
    // itself. Otherwise every later command would go to the old address.
    c.address = 9;
    QVERIFY(c.RestartDevice());
    QCOMPARE(c.ReadDeviceIdentity(0)->type, quint8(32));
    // All three error counters are still zero after every command above.
    QCOMPARE(r.counters(), QStringLiteral("f0 a0 c0"));
    // The memory the program must never write: the factory calibration.
    for (const MemoryWrite &w : r.zelvar->memoryWrites)
        QVERIFY(w.address + quint32(w.data.size()) <= 6 || w.address >= 66);
}

// After a link key is sent, answers come back masked, and the command layer must still read them
// in one exchange each.
void TstSim::linkKeyMasksAnswers()
{
    Rig r;
    // 0x5C is the key used for the masked answers that follow.
    QVERIFY(r.cmd.SendLinkKey(0x5C));
    const int before = int(r.line.written.size());
    QVERIFY(r.cmd.ReadDeviceMemory(1192, 2));
    QVERIFY(r.cmd.ReadDeviceStatus());
    // Two commands produce exactly two writes, so no command was retried because of the masking.
    QCOMPARE(r.line.written.size(), before + 2);
    QVERIFY(r.monitor.text().contains(QStringLiteral("\r\nFF06"))); // the masked status answer went by
    // A second rig shows the other path: a controller that masks every answer even though no key
    // was ever sent.
    Rig fresh;
    fresh.zelvar->alwaysMask = true; // masked with the key 0
    QCOMPARE(fresh.cmd.ReadDeviceMemory(1192, 2), std::optional<QByteArray>(QByteArray("\xC8\x00", 2)));
}

// Writing 0x55 to configuration byte 4 and restarting moves the simulated controller to Modbus. A
// Modbus write then switches it back, after which Ardax commands work again.
void TstSim::switchToModbusAndBack()
{
    Rig r;
    QVERIFY(r.cmd.WriteDeviceMemory(4, QByteArray("\x55", 1)));
    QVERIFY(r.cmd.RestartDevice());
    QVERIFY(r.zelvar->modbusMode);
    // While in Modbus mode the controller gives no valid Ardax answer, so the status read fails.
    QVERIFY(!r.cmd.ReadDeviceStatus()); // no Ardax any more
    // Modbus RTU at the address in byte 5 of the configuration: identification, then back to Ardax.
    Reply rep = r.bus.request(rtuFrame(100, QByteArray::fromHex("03EA610003")));
    // A read of three holding registers from 0xEA61 returns a byte count of 6 and three registers.
    QCOMPARE(rep.bytes().toHex(), rtuFrame(100, QByteArray::fromHex("030600200" "0C90069")).toHex());
    // The write of 0x55AA to register 0xEA60 is echoed, as Modbus function 6 answers are. It is
    // also what ends Modbus mode.
    rep = r.bus.request(rtuFrame(100, QByteArray::fromHex("06EA6055AA")));
    QCOMPARE(rep.bytes(), rtuFrame(100, QByteArray::fromHex("06EA6055AA")));
    QVERIFY(!r.zelvar->modbusMode);
    QVERIFY(r.cmd.ReadDeviceStatus());
}

// Slave transit passes an inner frame through the controller to a slave and leaves the slave's
// answer in ArrKod.
void TstSim::transitToSlaves()
{
    Rig r;
    QVERIFY(r.cmd.SlaveTransit(ArdaxCommands::innerReadMemory(2, 1192, 2)));
    // Four bytes of the answer are checked, including the slave's number 2 and the first byte
    // read, 0xC8.
    QCOMPARE((QList<int>{r.cmd.ArrKod()[0], r.cmd.ArrKod()[2], r.cmd.ArrKod()[3], r.cmd.ArrKod()[4]}), (QList<int>{2, 0x44, 2, 0xC8}));
    QString why;
    r.clock.now += 1000;
    // The write and read at 192 go to slave 2 and must read back the same two bytes. The reason
    // string is filled only on failure.
    QVERIFY(r.cmd.WriteSlaveMemory(2, 192, QByteArray("\x01\x02", 2), &why));
    QCOMPARE(r.cmd.ReadSlaveMemory(2, 192, 2, &why), std::optional<QByteArray>(QByteArray("\x01\x02", 2)));
    // The loop controller: device types of eight loop addresses.
    QByteArray inner = QByteArray::fromHex("0857010000") + QByteArray::fromHex("0102030405060708");
    QVERIFY(r.cmd.SlaveTransitTimed(inner, &why));
    QCOMPARE(int(r.cmd.ArrKod()[3]), 1);
    // A slave that is not there: accepted, never ready.
    QVERIFY(!r.cmd.SlaveTransit(ArdaxCommands::innerReadMemory(5, 0, 2)));
    QVERIFY(!r.cmd.ReadSlaveMemory(5, 0, 2, &why));
    QCOMPARE(why, QStringLiteral("данные не получены"));
}

// Each row holds a JSON fault list, whether the read at 1192 must succeed, the three error
// counters afterwards, and a trace message to look for.
void TstSim::faults_data()
{
    QTest::addColumn<QString>("fault"); // a faults JSON array
    QTest::addColumn<bool>("readOk");
    // Three counters: the first counts bad or missing answers (silence, cut), the second a foreign
    // address, the third a bad check byte, as the rows show.
    QTest::addColumn<QString>("counters");
    QTest::addColumn<QString>("trace");
    QTest::newRow("silence") << R"([{"kind": "silence"}])" << false << "f1 a0 c0" << "<!!!>Ответа нет. ";
    QTest::newRow("cut") << R"([{"kind": "cut", "k": 4}])" << false << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    QTest::newRow("pause inside") << R"([{"kind": "pause", "k": 3, "pauseMs": 300}])" << false << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    // A 50 ms pause inside the answer is tolerated, while the 300 ms row above fails. The reader's
    // gap limit lies between the two.
    QTest::newRow("short pause is fine") << R"([{"kind": "pause", "k": 3, "pauseMs": 50}])" << true << "f0 a0 c0" << "";
    QTest::newRow("foreign address") << R"([{"kind": "foreign-address"}])" << false << "f0 a1 c0" << "<!!!>Адрес 5 не мой. ";
    QTest::newRow("bad check byte") << R"([{"kind": "bad-check"}])" << false << "f0 a0 c1" << "<!!!>CRC ошибочна. ";
    // Empty trace: these failing rows do not check the monitor text.
    QTest::newRow("wrong code") << R"([{"kind": "wrong-code"}])" << false << "f0 a0 c0" << "";
    QTest::newRow("short answer") << R"([{"kind": "short-answer"}])" << false << "f0 a0 c0" << "";
    QTest::newRow("length byte 0") << R"([{"kind": "length-byte", "k": 0}])" << false << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    QTest::newRow("length byte 1") << R"([{"kind": "length-byte", "k": 1}])" << false << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    // Of the length-byte faults, only the value 2 is accepted, with no counter raised.
    QTest::newRow("length byte 2") << R"([{"kind": "length-byte", "k": 2}])" << false << "f0 a0 c0" << "";
    // Faults compose: one that reworks the frame leaves an answer already cut short alone.
    QTest::newRow("cut, then wrong code") << R"([{"kind": "cut", "k": 1}, {"kind": "wrong-code"}, {"kind": "bad-check"}])" << false
                                          << "f1 a0 c0" << "<!!!>Ответ не верен. ";
    // At rate 1.0 every bit of the answer is inverted; this counts as a bad answer, not a check
    // byte error.
    QTest::newRow("every bit flipped") << R"([{"kind": "bit-errors", "rate": 1.0}])" << false << "f1 a0 c0" << "<!!!>Ответ не верен. ";
}

// Each row gets a fresh rig, so faults never carry over between rows.
void TstSim::faults()
{
    QFETCH(QString, fault);
    QFETCH(bool, readOk);
    QFETCH(QString, counters);
    QFETCH(QString, trace);
    Rig r;
    QString error;
    // loadFaults returns false and fills the error text on bad JSON. The text is shown if the load
    // fails.
    QVERIFY2(loadFaults(fault, r.bus, &error), qPrintable(error));
    QCOMPARE(r.cmd.ReadDeviceMemory(1192, 2).has_value(), readOk);
    QCOMPARE(r.counters(), counters);
    // An empty trace skips the monitor check; a non-empty one must appear in the monitor text.
    if (!trace.isEmpty())
        QVERIFY2(r.monitor.text().contains(trace), qPrintable(r.monitor.text()));
}

// Checks the count and range limits of faults, how out-of-range numbers load, and the Modbus
// exception fault on a plain bus.
void TstSim::faultRangeAndCount()
{
    Rig r;
    // fail-range hits only reads that touch 2048..2100, and only twice. transit-never-ready on
    // device 127 makes transits through the controller there never complete.
    QVERIFY(loadFaults(R"([{"kind": "fail-range", "from": 2048, "to": 2100, "count": 2},
                           {"kind": "transit-never-ready", "device": 127}])", r.bus, nullptr));
    QVERIFY(r.cmd.ReadDeviceMemory(1192, 2));  // outside the range
    // Both reads lie in the range and use up the count of 2, so the third read succeeds.
    QVERIFY(!r.cmd.ReadDeviceMemory(2048, 9)); // inside: twice
    QVERIFY(!r.cmd.ReadDeviceMemory(2057, 9));
    QVERIFY(r.cmd.ReadDeviceMemory(2048, 9));  // then healed
    QVERIFY(!r.cmd.SlaveTransit(ArdaxCommands::innerReadMemory(2, 0, 2)));

    // Numbers beyond an int: the nearest one, a count of 1e30 for ever; "nan" is the default.
    Rig huge;
    // A count too large for an int and a code given as a string are both accepted.
    QVERIFY(loadFaults(R"([{"kind": "silence", "count": 1e30, "code": "nan"}])", huge.bus, nullptr));
    // 1e30 is clamped to the largest int, so in practice the fault never runs out.
    QCOMPARE(huge.bus.faults.value(0).count, std::numeric_limits<int>::max());
    // "nan" is not a number, so the code takes its default of -1.
    QCOMPARE(huge.bus.faults.value(0).code, -1);
    QVERIFY(!huge.cmd.ReadDeviceMemory(1192, 2));

    SimBus bus;
    addDefaultDevices(bus);
    // A plain bus with the default devices, without a rig: the fault makes unit 16 answer with
    // exception 3.
    QVERIFY(loadFaults(R"([{"kind": "modbus-exception", "device": 16, "exception": 3}])", bus, nullptr));
    const Reply rep = bus.request(rtuFrame(16, QByteArray::fromHex("03EA610003")));
    // The exception answer is the function with its top bit set (0x03 | 0x80 = 0x83), followed by
    // the exception code 3.
    QCOMPARE(rep.bytes(), rtuFrame(16, QByteArray::fromHex("8303")));
}

// Reads the whole configuration from a simulator process into a file and writes it back. Then, on
// a controller with an older configuration version, the read is refused and the write needs --yes.
void TstSim::cliConfigurationTransfer()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("site.bin"));
    // The lambda only saves repeating the CLI path; each call starts a new kelvo-cli process.
    auto cli = [](const QStringList &args) { return test::run(test::cliPath(), args); };
    {
        // Each block has its own simulator. The process ends when the block closes.
        SimProcess sim;
        QVERIFY(!sim.pty.isEmpty());
        test::ProcessResult r = cli({u"read-config"_qs, u"--port"_qs, sim.pty, u"--out"_qs, file});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(1), u"Чтение данных из прибора"_qs);
        // The read takes 13 request lines and produces a file of 1153 bytes; the write takes 12
        // request lines.
        QCOMPARE(lines.filter(u"Запрос 1"_qs).size(), 13);
        QCOMPARE(QFileInfo(file).size(), 1153);
        r = cli({u"write-config"_qs, u"--port"_qs, sim.pty, u"--in"_qs, file});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.err.contains("Конфигурация записана!"));
        QCOMPARE(QString::fromUtf8(r.out).split(u'\n').filter(u"Запрос 1"_qs).size(), 12);
        // Failures: no file, nobody at the address, bad arguments.
        r = cli({u"write-config"_qs, u"--port"_qs, sim.pty, u"--in"_qs, dir.filePath(u"none.bin"_qs)});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("не существует"));
        // With no controller at Ardax address 9, the read fails with exit 1 and leaves no output
        // file behind.
        r = cli({u"read-config"_qs, u"--port"_qs, sim.pty, u"--address"_qs, u"9"_qs, u"--out"_qs, dir.filePath(u"x.bin"_qs)});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!QFile::exists(dir.filePath(u"x.bin"_qs)));
        // Without --out, the command is a usage error (exit 2).
        QCOMPARE(cli({u"read-config"_qs, u"--port"_qs, sim.pty}).exitCode, 2);
    }
    {
        // A controller holding a configuration of another version: not read;
        // written only when the questions are answered with --yes.
        const QString scenario = dir.filePath(u"old.json"_qs);
        // The only change from the default is the word at 1192, 96 00. Read low byte first, that
        // is 150, reported below as version 1,50. The default controller's C8 00 is 200, shown by
        // identify as 2,00.
        QVERIFY(test::writeAll(scenario, R"({"devices": [{"type": "Zelvar", "address": 127,
            "memory": [{"bank": 0, "address": 1192, "hex": "9600"}]}]})"));
        SimProcess sim({u"--scenario"_qs, scenario});
        QVERIFY(!sim.pty.isEmpty());
        test::ProcessResult r = cli({u"read-config"_qs, u"--port"_qs, sim.pty, u"--out"_qs, dir.filePath(u"old.bin"_qs)});
        // Reading a configuration of another version fails with exit 1, and the error names that
        // version.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("version 1,50"), r.err.constData());
        r = cli({u"write-config"_qs, u"--port"_qs, sim.pty, u"--in"_qs, file});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("--yes"));
        // With --yes the write goes through, replacing the old configuration.
        r = cli({u"write-config"_qs, u"--port"_qs, sim.pty, u"--in"_qs, file, u"--yes"_qs});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        r = cli({u"read-config"_qs, u"--port"_qs, sim.pty, u"--out"_qs, dir.filePath(u"new.bin"_qs)});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // What was written reads back, but for the season years, which go to the device as 0.
        QByteArray written = test::readAll(file);
        // Bytes 271 and 277 hold the season years, which the device stores as 0. They are zeroed
        // in the expected copy before comparing.
        written[271] = written[277] = 0;
        QCOMPARE(test::readAll(dir.filePath(u"new.bin"_qs)), written);
    }
}

// Loads a scenario with pacing, a controller with a slave, a second device and a fault, and checks
// what landed on the bus. Malformed scenarios must be refused.
void TstSim::scenarioFile()
{
    SimBus bus;
    QString error;
    // The scenario puts the controller at address 5, with reply delay 7, an empty notice, C9 at
    // 1192 and a Rilko slave at 8. It adds a Ferrel at 33 and a silence fault that fires once.
    QVERIFY2(loadScenario(R"({"paceBaud": 9600, "devices": [
        {"type": "Zelvar", "address": 5, "replyDelay": 7, "notice": "",
         "memory": [{"bank": 0, "address": 1192, "hex": "C900"}], "slaves": [{"type": "Rilko", "address": 8}]},
        {"type": "Ferrel", "address": 33}], "faults": [{"kind": "silence", "code": 67, "count": 1}]})",
                          bus, &error),
             qPrintable(error));
    // The Rilko is the controller's slave, not a bus device, so the bus holds two devices.
    QCOMPARE(bus.devices().size(), 2);
    auto *z = static_cast<SimZelvar *>(bus.devices()[0]);
    QCOMPARE(int(z->address), 5);
    QCOMPARE(z->replyDelayMs(), 7);
    QCOMPARE(quint8(z->bank0[1192]), quint8(0xC9));
    QVERIFY(z->notice.isEmpty());
    QCOMPARE(bus.faults.size(), 1);
    // Broken JSON, an unknown device type and an unknown fault kind are each refused. The same bus
    // is reused, so a refused load must not disturb the check.
    for (const char *bad : {"[", R"({"devices": [{"type": "Boiler"}]})", R"({"faults": [{"kind": "gremlins"}]})"})
        QVERIFY(!loadScenario(QString::fromLatin1(bad), bus, &error));
}

// Runs kelvo-cli identify, mem write, mem read with trace, and reset against a simulator process.
void TstSim::cliAgainstSimulatedController()
{
    SimProcess sim;
    QVERIFY(!sim.pty.isEmpty());
    test::ProcessResult r = test::run(test::cliPath(), {QStringLiteral("identify"), QStringLiteral("--port"), sim.pty});
    QCOMPARE(r.exitCode, 0);
    // The identify line reports the controller, panel and configuration versions with comma
    // decimal separators.
    QVERIFY2(r.out.startsWith(QStringLiteral("Zelvar вер.2,01:3(4), панель вер. 1,05(2), конфигурация вер. 2,00\n").toUtf8()), r.out.constData());
    // 0x1015A is 0x10000 + 0x15A, and 0x15A = 346: the same place the in-process test writes.
    r = test::run(test::cliPath(), {QStringLiteral("mem"), QStringLiteral("write"), QStringLiteral("--from"), QStringLiteral("0x1015A"),
                                    QStringLiteral("0000C041"), QStringLiteral("--port"), sim.pty});
    QCOMPARE(r.exitCode, 0);
    r = test::run(test::cliPath(), {QStringLiteral("mem"), QStringLiteral("read"), QStringLiteral("--from"), QStringLiteral("0x1015A"),
                                    QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--port"), sim.pty, QStringLiteral("--trace")});
    QCOMPARE(r.exitCode, 0);
    // The address is printed with six hex digits, followed by the bytes in hex.
    QCOMPARE(r.out, QByteArray("01015A: 00 00 C0 41\n"));
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("<ТО = 67>")));
    // No controller answers at address 9, so reset fails with exit 1 and names the address.
    r = test::run(test::cliPath(), {QStringLiteral("reset"), QStringLiteral("--port"), sim.pty, QStringLiteral("--address"), QStringLiteral("9")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("no valid answer from a controller at Ardax address 9"));
}

// The same Python client runs once in Modbus RTU form and once in ASCII form.
void TstSim::realModbusPeers_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("rtu") << "rtu";
    QTest::newRow("ascii") << "ascii";
}

// The Python client talks to unit 16 on the simulator's pseudo-terminal and prints one line per
// check. The line list must match exactly, in order.
void TstSim::realModbusPeers()
{
    QFETCH(QString, form);
    SimProcess sim;
    QVERIFY(!sim.pty.isEmpty());
    const test::ProcessResult r = test::runPython(QStringLiteral("modbus_client.py"), {sim.pty, form, QStringLiteral("16")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Empty lines are dropped before comparing, so a trailing newline does not count.
    QCOMPARE(QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"id 62 105 100", "timeout 1234", "coils 000001", "mask 32", "input ok", "missing 2"}));
}

// mbpoll, a standalone Modbus client, reads two registers from unit 127 and writes one register on
// unit 16 over RTU at 9600 baud without parity.
void TstSim::mbpollReadsTheDorvik()
{
    SimProcess sim;
    QVERIFY(!sim.pty.isEmpty());
    // -0 makes register numbers zero-based, so 60001 is sent as given; -1 polls once instead of
    // repeating.
    test::ProcessResult r = test::run(QStringLiteral("mbpoll"), {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"),
                                                                 QStringLiteral("127"), QStringLiteral("-r"), QStringLiteral("60001"),
                                                                 QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-0"),
                                                                 QStringLiteral("-1"), QStringLiteral("-b"), QStringLiteral("9600"),
                                                                 QStringLiteral("-P"), QStringLiteral("none"), sim.pty});
    QVERIFY2(r.exitCode == 0, r.out.constData());
    // mbpoll prints each register as its bracketed number, a colon, a tab and the value.
    QVERIFY(r.out.contains("[60001]: \t64"));
    QVERIFY(r.out.contains("[60002]: \t103"));
    // The trailing 77 is the value written to register 28680 of unit 16.
    r = test::run(QStringLiteral("mbpoll"), {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"), QStringLiteral("16"),
                                             QStringLiteral("-r"), QStringLiteral("28680"), QStringLiteral("-0"), QStringLiteral("-1"),
                                             QStringLiteral("-b"), QStringLiteral("9600"), QStringLiteral("-P"), QStringLiteral("none"),
                                             sim.pty, QStringLiteral("77")});
    QVERIFY2(r.exitCode == 0, r.out.constData());
    // mbpoll confirms the single register write.
    QVERIFY(r.out.contains("Written 1 references"));
}

QTEST_GUILESS_MAIN(TstSim)
#include "tst_sim.moc"
