/*
 * Drives ModbusLink end to end in four settings. A scripted line on a fake clock checks exact
 * frames, read sizes and result texts. Real pymodbus and libmodbus slaves answer on a
 * pseudo-terminal pair. The simulated device bus and the command-line identify command are
 * exercised too. The scripted tests build their expected answers with the same rtuFrame and
 * asciiFrame helpers they test, after vectors pins those helpers to fixed CRC and LRC values. Each
 * ModBusAction call takes a TMBStruct built by request, fills its Bufer with read values or an
 * exception code, and returns an empty string on success or a result text.
 */
#include "Scenario.h"
#include "SimBus.h"
#include "SimLine.h"
#include "SimModbusDevice.h"
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "protocols/ModbusFrames.h"
#include "protocols/ModbusLink.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

// Members are built in declaration order, so the clock and monitor exist before the line and
// context that take them, and the context exists before the link that takes it.
struct Scripted
{
    test::FakeClock clock;
    // Answers queued with script are used one per exchange in order (badAnswersAreTraced uses
    // three in turn); reads and written record what the link read and sent.
    test::ScriptedLine line{&clock};
    Monitor monitor;
    LinkContext ctx{monitor, clock};
    ModbusLink link{ctx};
    // Hands the line to the context and turns the monitor on, so exchanges are traced into
    // monitor.text().
    Scripted()
    {
        ctx.setLine(&line);
        monitor.setOn(true);
        line.timeouts = ModbusLineTimeouts;
    }
};

// Slave 17 is 0x11, the first byte of every scripted answer, so an answer starting 12 comes from a
// foreign address (18). For reads the answer replaces values in Bufer; for writes they are what is
// sent.
TMBStruct request(const char *format, quint8 func, quint32 reg, quint32 count, QList<qint16> values = {})
{
    TMBStruct mb;
    mb.TypeModBus = QString::fromLatin1(format);
    mb.SlaveAddress = 17;
    mb.Func = func;
    mb.RegAddress = reg;
    mb.NumberPoints = count;
    mb.Bufer = values;
    return mb;
}

// Frames a payload given in hex with its CRC and returns it as hex text, the form the scripted
// line takes; "010300000001" gives "010300000001840a".
QString rtu(const char *hex)
{
    return QString::fromLatin1(modbus::rtuFrame(QByteArray::fromHex(hex)).toHex());
}

// Same for ASCII: each frame character becomes two hex digits, so ':' shows as 3a and the text is
// twice the character count long.
QString ascii(const char *hex)
{
    return QString::fromLatin1(modbus::asciiFrame(QByteArray::fromHex(hex)).toHex());
}

using PtyPair = test::SocatPair;

// A peer process serving on a pty, until the test ends.
struct Peer
{
    QProcess p;
    bool ready = false; // it said "ready": its port is open
    // Waits up to 10 s for the first output; ready only when that trimmed line is exactly "ready",
    // so a peer that prints nothing or something else first fails the test's QVERIFY.
    Peer(const QString &program, const QStringList &args)
    {
        p.start(program, args);
        ready = p.waitForReadyRead(10000) && p.readLine().trimmed() == "ready";
    }
    // Killed and reaped, so the peer never outlives its test, even when a failed check returns
    // from the test early.
    ~Peer()
    {
        p.kill();
        p.waitForFinished();
    }
};

// Our master on a real serial line.
struct Master
{
    Monitor monitor;
    test::ScriptedOperator op;
    SerialLink line{monitor, op, systemClock()};
    LinkContext ctx{monitor, systemClock()};
    ModbusLink link{ctx};
    explicit Master(const QString &path)
    {
        line.portPath = path;
        // Setup runs only after a successful open; the context gets the line either way, so a
        // failed open shows up as failed exchanges in the test's checks.
        if (line.OpenSerialLink())
            line.SetupModbusLine(8, 9600, 0, 0);
        ctx.setLine(&line);
    }
};

} // namespace

// Each private slot is one QtTest case; a slot named X_data supplies the rows that QFETCH reads in
// X.
class TstModbus : public QObject
{
    Q_OBJECT

private slots:
    void vectors();
    void floatOrdersAgreeWithPymodbus_data();
    void floatOrdersAgreeWithPymodbus();
    void resultTexts_data();
    void resultTexts();
    void answersCompleteWithoutWaiting_data();
    void answersCompleteWithoutWaiting();
    void sizesAreRefusedBeforeSending_data();
    void sizesAreRefusedBeforeSending();
    void badAnswersAreTraced();
    void pymodbusSlave_data();
    void pymodbusSlave();
    void libmodbusSlave();
    void simulatedDevices();
    void cliIdentifiesAFerrelByTwoRegisters();
};

// The CRC of 01 03 00 00 00 01 is 84 0A, and the LRC is the two's complement of the byte sum:
// 0x01+0x03+0x01 = 5, and 0x100-5 = 0xFB.
void TstModbus::vectors()
{
    QCOMPARE(modbus::rtuFrame(QByteArray::fromHex("010300000001")).toHex(), QByteArray("010300000001840a"));
    QCOMPARE(modbus::rtuFrame(QByteArray::fromHex("1103006B0003")).right(2).toHex(), QByteArray("7687"));
    QCOMPARE(modbus::lrc(QByteArray::fromHex("010300000001")), quint8(0xFB));
    const QByteArray a = modbus::asciiFrame(QByteArray::fromHex("010300000001"));
    // The frame is ':', 12 digits, the LRC digits FB, then CR LF: 1+12+2+2 = 17 characters.
    QCOMPARE(a, QByteArray(":010300000001FB\r\n"));
    QCOMPARE(a.size(), 17);
    // Ten holding registers: 25 bytes in RTU, 51 characters in ASCII
    // (':', 24 bytes as 48 digits, CR LF); each read ends on its last byte.
    QCOMPARE(modbus::asciiFrameChars(25), 51);
    // Address 0x11, function 3, byte count 0x14 = 20, then 20 data bytes: 23 bytes, or 25 with the
    // CRC.
    const QByteArray ten = QByteArray::fromHex("110314") + QByteArray(20, '\x01');
    QCOMPARE(modbus::asciiFrame(ten).size(), 51);
    Scripted s;
    s.line.script({QString::fromLatin1(modbus::rtuFrame(ten).toHex())});
    TMBStruct mb = request("MODBUS RTU 8N1", 3, 0, 10);
    QCOMPARE(s.link.ModBusAction(mb), QString());
    // A 2-byte head (address and function) tells whether the answer is an exception; then the
    // other 25-2 = 23 bytes come in one read.
    QCOMPARE(s.line.reads, (QList<int>{2, 23}));
    QCOMPARE(s.link.lastReadEnd, ModbusLink::ReadEnd::Count);
    Scripted t;
    t.line.script({QString::fromLatin1(modbus::asciiFrame(ten).toHex())});
    mb = request("MODBUS ASCII 7E1", 3, 0, 10);
    QCOMPARE(t.link.ModBusAction(mb), QString());
    // In ASCII the head is 5 characters, ':' and the four digits of address and function; then
    // 51-5 = 46 characters, ending on the LF rather than on a count.
    QCOMPARE(t.line.reads, (QList<int>{5, 46}));
    QCOMPARE(t.link.lastReadEnd, ModbusLink::ReadEnd::LineFeed);
}

void TstModbus::floatOrdersAgreeWithPymodbus_data()
{
    QTest::addColumn<float>("value");
    QTest::newRow("1.5") << 1.5f;
    QTest::newRow("-274.55") << -274.55f;
    QTest::newRow("tiny") << 3.0e-5f;
}

// Each order must round-trip through the project's own functions. The Python script must also
// decode it: it prints the ord_mant and mant_ord readings of the same two registers, separated by
// a space, so each order checks only its own field.
void TstModbus::floatOrdersAgreeWithPymodbus()
{
    QFETCH(float, value);
    quint16 r1, r2;
    modbus::floatToRegisters(value, modbus::FloatOrder::OrdMant, r1, r2);
    QCOMPARE(modbus::floatFromRegisters(r1, r2, modbus::FloatOrder::OrdMant), value);
    const test::ProcessResult py = test::runPython(QStringLiteral("float_orders.py"), {QString::number(r1), QString::number(r2)});
    QCOMPARE(py.exitCode, 0);
    const QList<QByteArray> both = py.out.trimmed().split(' ');
    QCOMPARE(both[0].toFloat(), value); // "ord_mant" is the usual big-endian float
    modbus::floatToRegisters(value, modbus::FloatOrder::MantOrd, r1, r2);
    QCOMPARE(modbus::floatFromRegisters(r1, r2, modbus::FloatOrder::MantOrd), value);
    const test::ProcessResult py2 = test::runPython(QStringLiteral("float_orders.py"), {QString::number(r1), QString::number(r2)});
    QCOMPARE(py2.out.trimmed().split(' ')[1].toFloat(), value); // "mant_ord": every byte least significant first
    // A fixed vector: 0x3FC00000 is the IEEE single 1.5, high register first in OrdMant.
    QCOMPARE(modbus::floatFromRegisters(0x3FC0, 0x0000, modbus::FloatOrder::OrdMant), 1.5f);
}

// Each row gives an answer and the expected text ("" for success) plus the Bufer expected
// afterwards, which is checked only when non-empty. Exception rows expect the exception code (2 or
// 3) in Bufer.
void TstModbus::resultTexts_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QList<int>>("bufer");
    const char *rtuFmt = "MODBUS RTU 8E1", *asciiFmt = "MODBUS ASCII 7O1";
    // FFFE is kept as a signed register: -2.
    QTest::newRow("read holding") << rtuFmt << 3 << rtu("1103040102FFFE") << "" << QList<int>{0x0102, -2};
    QTest::newRow("read holding ascii") << asciiFmt << 3 << ascii("1103040102FFFE") << "" << QList<int>{0x0102, -2};
    QTest::newRow("read coils") << rtuFmt << 1 << rtu("11010105") << "" << QList<int>{5};
    QTest::newRow("write register echoed") << rtuFmt << 6 << rtu("110600070309") << "" << QList<int>{0x0309};
    // A write is accepted only when the echo repeats the value sent (0x0309); an echo of 0000 gets
    // this text.
    QTest::newRow("value not set") << rtuFmt << 6 << rtu("110600070000") << "Значение не установлено" << QList<int>{0x0309};
    QTest::newRow("exception") << rtuFmt << 3 << rtu("118302") << "Получено исключение." << QList<int>{2};
    QTest::newRow("exception ascii") << asciiFmt << 3 << ascii("118303") << "Получено исключение." << QList<int>{3};
    // Two registers need 4 data bytes, but the answer counts 2.
    QTest::newRow("wrong length") << rtuFmt << 3 << rtu("1103020102") << "Ожидаемое количество байт неверно." << QList<int>{};
    QTest::newRow("wrong function") << rtuFmt << 3 << rtu("1104040102FFFE") << "Функция ответа неверна." << QList<int>{};
    // Silence, a foreign address, a bad CRC and each broken ASCII form all give the same text;
    // only the trace tells them apart.
    QTest::newRow("silence") << rtuFmt << 3 << "" << "Ответ отсутствует или неверен." << QList<int>{};
    QTest::newRow("foreign address") << rtuFmt << 3 << rtu("1203040102FFFE") << "Ответ отсутствует или неверен." << QList<int>{};
    // toHex gives lower case, so "fffe" is found; the last data byte changes while the CRC stays
    // that of FFFE.
    QTest::newRow("bad crc") << rtuFmt << 3 << rtu("1103040102FFFE").replace(QLatin1String("fffe"), QLatin1String("fffd"))
                             << "Ответ отсутствует или неверен." << QList<int>{};
    // Hex position 0 is the first character, ':' (3a), which 3b replaces.
    QTest::newRow("ascii without colon") << asciiFmt << 3 << ascii("1103040102FFFE").replace(0, 2, QStringLiteral("3b"))
                                         << "Ответ отсутствует или неверен." << QList<int>{};
    // Digits 12-13 are the seventh character, the '4' of the byte count; 47 is 'G', not a hex
    // digit.
    QTest::newRow("ascii bad digit") << asciiFmt << 3 << ascii("1103040102FFFE").replace(12, 2, QStringLiteral("47"))
                                     << "Ответ отсутствует или неверен." << QList<int>{};
    // 4646 is the text "FF"; it becomes "FE", so the data reads FEFE against the LRC of FFFE.
    QTest::newRow("ascii bad lrc") << asciiFmt << 3 << ascii("1103040102FFFE").replace(QLatin1String("4646"), QLatin1String("4645"))
                                   << "Ответ отсутствует или неверен." << QList<int>{};
    // These rows script no answer; the text comes from the request's protocol or function alone.
    QTest::newRow("unknown protocol") << "ARDAX 8N1" << 3 << "" << "Текущий протокол не поддерживается." << QList<int>{};
    QTest::newRow("unknown function") << rtuFmt << 8 << "" << "Функция не поддерживается." << QList<int>{};
    QTest::newRow("write coils is not offered") << asciiFmt << 15 << "" << "Функция не поддерживается." << QList<int>{};
}

void TstModbus::resultTexts()
{
    QFETCH(QString, format);
    QFETCH(int, func);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    QFETCH(QList<int>, bufer);
    Scripted s;
    s.line.script({answer});
    // Coil reads ask for 8 coils (one byte), a single register write for 1 register, and the rest
    // for 2, to match the answers in the rows. Register 7 and the value 0x0309 match the write
    // echoes.
    const quint32 count = func == 1 ? 8 : func == 6 ? 1 : 2;
    TMBStruct mb = request(format.toLatin1().constData(), quint8(func), 7, count, {0x0309});
    QCOMPARE(s.link.ModBusAction(mb), result);
    if (!bufer.isEmpty()) {
        QList<int> got;
        // qint16 to int keeps the sign, so FFFE compares as -2.
        for (qint16 v : mb.Bufer)
            got << v;
        QCOMPARE(got, bufer);
    }
}

void TstModbus::answersCompleteWithoutWaiting_data()
{
    // Every answer is read to its last byte - in ASCII to its LF - as a head
    // that tells an exception, then the rest; only a short answer waits.
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("reads");
    QTest::addColumn<QString>("result");
    // rtuBytes is the whole RTU answer with its CRC; 11 01 01 55 is 4 bytes, 6 with the CRC.
    const struct
    {
        const char *name;
        int func, count;
        const char *answer; // address, function, data
        int rtuBytes;
        const char *result;
    } rows[] = {
        {"read coils", 1, 8, "11010155", 6, ""},
        {"read 12 discrete inputs", 2, 12, "1102028901", 7, ""},
        {"read 10 holding registers", 3, 10, "110314000100020003000400050006000700080009000A", 25, ""},
        {"read input registers", 4, 2, "110404000700FF", 9, ""},
        {"write coil", 5, 1, "11050007FF00", 8, ""},
        {"write register", 6, 1, "110600070309", 8, ""},
        {"write registers", 16, 2, "111000070002", 8, ""},
        {"exception", 3, 10, "118302", 5, "Получено исключение."},
        {"write exception", 16, 2, "119003", 5, "Получено исключение."},
    };
    for (const auto &r : rows) {
        // The expected reads are the 2-byte head, then the rest: 6-2 = 4 for the coil answer.
        QTest::addRow("rtu %s", r.name) << "MODBUS RTU 8N1" << r.func << r.count << rtu(r.answer) << QList<int>{2, r.rtuBytes - 2}
                                        << QString::fromUtf8(r.result);
        // For the coil answer, 4 bytes plus the LRC make 5; as 10 digits with ':' and CR LF that
        // is 13 characters, read as 5 then 8. The exception gives 11, read as 5 then 6.
        const int chars = modbus::asciiFrameChars(r.rtuBytes);
        QCOMPARE(ascii(r.answer).size() / 2, chars); // the frame as hexadecimal text: two digits a character
        QTest::addRow("ascii %s", r.name) << "MODBUS ASCII 7E1" << r.func << r.count << ascii(r.answer) << QList<int>{5, chars - 5}
                                          << QString::fromUtf8(r.result);
    }
}

void TstModbus::answersCompleteWithoutWaiting()
{
    QFETCH(QString, format);
    QFETCH(int, func);
    QFETCH(int, count);
    QFETCH(QString, answer);
    QFETCH(QList<int>, reads);
    QFETCH(QString, result);
    const bool isAscii = format.contains(u"ASCII"_qs);
    Scripted s;
    s.line.script({answer});
    // The register block write needs as many values as count (2 here); the single register write
    // needs one.
    TMBStruct mb = request(format.toLatin1().constData(), quint8(func), 7, quint32(count), func == 6 ? QList<qint16>{0x0309} : QList<qint16>{1, 2});
    QCOMPARE(s.link.ModBusAction(mb), result);
    QCOMPARE(s.line.reads, reads);
    QCOMPARE(s.link.lastReadEnd, isAscii ? ModbusLink::ReadEnd::LineFeed : ModbusLink::ReadEnd::Count);
    QCOMPARE(s.clock.now - 1000, qint64(21 + 3 + 3)); // the pause and two complete reads: no interval waited out

    // An answer short of its length is the one that ends by time-out.
    Scripted cut;
    // Byte count 2 with 2 data bytes is whole in itself, but 2 registers need 4 data bytes, so the
    // rest of the expected length never comes and the read ends on the time-out.
    cut.line.script({isAscii ? ascii("1103020102") : rtu("1103020102")});
    mb = request(format.toLatin1().constData(), 3, 7, 2);
    QCOMPARE(cut.link.ModBusAction(mb), QStringLiteral("Ожидаемое количество байт неверно."));
    QCOMPARE(cut.link.lastReadEnd, ModbusLink::ReadEnd::TimeOut);
}

// sent tells whether anything reaches the line. For reads, 125 registers answer in 3+250+2 = 255
// RTU bytes and 126 in 257; in ASCII, 61 registers answer in 126 bytes, 255 characters, and 62 in
// 259.
void TstModbus::sizesAreRefusedBeforeSending_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("sent");
    QTest::newRow("rtu 125 registers") << "MODBUS RTU 8N1" << 3 << 125 << true;
    QTest::newRow("rtu 126 registers") << "MODBUS RTU 8N1" << 3 << 126 << false;
    QTest::newRow("ascii 60 registers") << "MODBUS ASCII 7E1" << 3 << 60 << true;
    QTest::newRow("ascii 61 registers") << "MODBUS ASCII 7E1" << 3 << 61 << true; // 255 characters
    QTest::newRow("ascii 62 registers") << "MODBUS ASCII 7E1" << 3 << 62 << false;
    QTest::newRow("rtu write 60 registers") << "MODBUS RTU 8N1" << 16 << 60 << true;
    QTest::newRow("rtu write 61 registers") << "MODBUS RTU 8N1" << 16 << 61 << false;
    // An ASCII write of 59 registers is 7+118 bytes plus the LRC, 126 bytes, 255 characters; 60
    // registers make 259.
    QTest::newRow("ascii write 59 registers") << "MODBUS ASCII 7N2" << 16 << 59 << true;
    QTest::newRow("ascii write 60 registers") << "MODBUS ASCII 7N2" << 16 << 60 << false;
    // Only two values are given for three registers.
    QTest::newRow("write with too few values") << "MODBUS RTU 8N1" << 16 << 3 << false;
}

void TstModbus::sizesAreRefusedBeforeSending()
{
    QFETCH(QString, format);
    QFETCH(int, func);
    QFETCH(int, count);
    QFETCH(bool, sent);
    Scripted s;
    // Writes meant to go out get one value per register; every other row gets min(count, 2)
    // values, so the 3-register write has 2.
    QList<qint16> values(func == 16 && sent ? count : std::min(count, 2), 1);
    TMBStruct mb = request(format.toLatin1().constData(), quint8(func), 0, quint32(count), values);
    const QString result = s.link.ModBusAction(mb);
    // A refused request writes nothing to the line. One that goes out gets no scripted answer, so
    // only its written size is checked.
    QCOMPARE(!s.line.written.isEmpty(), sent);
    if (!sent)
        QCOMPARE(result, QStringLiteral("Ответ отсутствует или неверен."));
    else
        QVERIFY(s.line.written.first().size() <= 256);
}

// With stopOnError set, each failed exchange calls the stop handler, so three bad answers count
// three stops; the empty scripted entry is the silent third exchange.
void TstModbus::badAnswersAreTraced()
{
    Scripted s;
    int stops = 0;
    s.monitor.setStopExchangeHandler([&] { ++stops; });
    s.monitor.setStopOnError(true);
    s.line.script({rtu("1203040102FFFE"), ascii("1103040102FFFE").replace(QLatin1String("4646"), QLatin1String("4645")), QString()});
    TMBStruct mb = request("MODBUS RTU 8N1", 3, 0, 2);
    s.link.ModBusAction(mb);
    mb = request("MODBUS ASCII 7E1", 3, 0, 2);
    s.link.ModBusAction(mb);
    mb = request("MODBUS RTU 8N1", 3, 0, 2);
    s.link.ModBusAction(mb);
    const QString trace = s.monitor.text();
    // The foreign address 0x12 is named as 18 in the trace.
    QVERIFY2(trace.contains(QStringLiteral("<!!!>Адрес 18 не мой. ")), qPrintable(trace));
    QVERIFY(trace.contains(QStringLiteral("<!!!>LRC ошибочна. ")));
    QVERIFY(trace.contains(QStringLiteral("Нет ответа.\r\nВремя ")));
    QCOMPARE(stops, 3);
    QCOMPARE(s.link.errorCode, 512u);
}

void TstModbus::pymodbusSlave_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("rtu") << "rtu";
    QTest::newRow("ascii") << "ascii";
}

// The peer serves on one end of the pty pair and the master opens the other; unit 17 matches the
// slave address that request sets.
void TstModbus::pymodbusSlave()
{
    QFETCH(QString, form);
    PtyPair pty;
    QVERIFY(pty.ok);
    Peer peer(QStringLiteral(KELVO_PYTHON), {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), pty.a, form, QStringLiteral("17")});
    QVERIFY(peer.ready);
    Master m(pty.b);
    const char *format = form == QLatin1String("rtu") ? "MODBUS RTU 8N1" : "MODBUS ASCII 7E1";
    // Against a real peer too, every answer ends on its last byte, never by time-out.
    QList<ModbusLink::ReadEnd> ends;
    // Records how each read ended and shows Bufer unsigned, so a written -1 reads back as 65535.
    auto act = [&](TMBStruct mb) {
        const QString r = m.link.ModBusAction(mb);
        ends << m.link.lastReadEnd;
        QList<int> values;
        for (qint16 v : mb.Bufer)
            values << quint16(v);
        return std::pair{r, values};
    };
    // Called outside act, so its read end is not in ends; the expected type and panel are the
    // values the script serves.
    const auto id = m.link.identify(QString::fromLatin1(format), 17, ModbusLink::identityRegisters(true));
    QVERIFY(id);
    QCOMPARE(id->type, quint16(62));
    QCOMPARE(id->panel, quint16(100));
    QCOMPARE(act(request(format, 3, 0, 3)), (std::pair{QString(), QList<int>{100, 101, 102}}));
    QCOMPARE(act(request(format, 4, 1, 2)), (std::pair{QString(), QList<int>{8, 9}}));
    QCOMPARE(act(request(format, 1, 0, 8)), (std::pair{QString(), QList<int>{0x55}}));
    QCOMPARE(act(request(format, 2, 0, 8)), (std::pair{QString(), QList<int>{0x89}}));
    QCOMPARE(act(request(format, 6, 5, 1, {555})).first, QString());
    QCOMPARE(act(request(format, 16, 6, 2, {7, -1})).first, QString());
    // Registers 5 to 7 read back the single write of 555 and the block write of 7 and -1.
    QCOMPARE(act(request(format, 3, 5, 3)), (std::pair{QString(), QList<int>{555, 7, 65535}}));
    QCOMPARE(act(request(format, 5, 3, 1, {1})).first, QString());
    // Switching coil 3 on sets bit 3: 0x55 | 0x08 = 0x5D.
    QCOMPARE(act(request(format, 1, 0, 8)), (std::pair{QString(), QList<int>{0x5D}}));
    // Read directly rather than through act, so it adds nothing to ends.
    TMBStruct f = request(format, 3, 100, 2);
    QCOMPARE(m.link.ModBusAction(f), QString());
    QCOMPARE(modbus::floatFromRegisters(quint16(f.Bufer[0]), quint16(f.Bufer[1]), modbus::FloatOrder::OrdMant), 1.5f);
    // Register 500 draws an exception, and its code 2 lands in Bufer.
    QCOMPARE(act(request(format, 3, 500, 1)), (std::pair{QStringLiteral("Получено исключение."), QList<int>{2}}));
    const ModbusLink::ReadEnd complete = form == QLatin1String("rtu") ? ModbusLink::ReadEnd::Count : ModbusLink::ReadEnd::LineFeed;
    // Every read recorded by act must have ended the complete way: on the byte count in RTU, on
    // the LF in ASCII.
    QCOMPARE(ends, QList<ModbusLink::ReadEnd>(ends.size(), complete));
}

// The same kind of exchanges, RTU only, against the libmodbus_server peer found relative to the
// binary directory.
void TstModbus::libmodbusSlave()
{
    PtyPair pty;
    QVERIFY(pty.ok);
    Peer peer(QStringLiteral(KELVO_BIN_DIR "/../peers/libmodbus_server"), {pty.a, QStringLiteral("17")});
    QVERIFY(peer.ready);
    Master m(pty.b);
    auto act = [&](TMBStruct mb) {
        const QString r = m.link.ModBusAction(mb);
        QList<int> values;
        for (qint16 v : mb.Bufer)
            values << quint16(v);
        return std::pair{r, values};
    };
    const char *f = "MODBUS RTU 8N1";
    QCOMPARE(act(request(f, 3, 10, 2)), (std::pair{QString(), QList<int>{1010, 1011}}));
    QCOMPARE(act(request(f, 4, 99, 1)), (std::pair{QString(), QList<int>{2099}}));
    QCOMPARE(act(request(f, 1, 0, 8)), (std::pair{QString(), QList<int>{0x49}}));
    QCOMPARE(act(request(f, 2, 0, 8)), (std::pair{QString(), QList<int>{0xAA}}));
    QCOMPARE(act(request(f, 5, 1, 1, {1})).first, QString());
    // The -2 written to register 0 reads back below as 65534, because act shows values unsigned.
    QCOMPARE(act(request(f, 6, 0, 1, {-2})).first, QString());
    QCOMPARE(act(request(f, 16, 1, 3, {1, 2, 3})).first, QString());
    // Register 0 holds the -2 written above, and registers 1 to 3 hold the block write.
    QCOMPARE(act(request(f, 3, 0, 4)), (std::pair{QString(), QList<int>{65534, 1, 2, 3}}));
    QCOMPARE(act(request(f, 3, 150, 1)), (std::pair{QStringLiteral("Получено исключение."), QList<int>{2}}));
}

// The link runs over the simulated bus on a fake clock, so no port or peer process is needed.
void TstModbus::simulatedDevices()
{
    sim::SimBus bus;
    sim::addDefaultDevices(bus);
    sim::SimLine line(bus);
    test::FakeClock clock;
    Monitor monitor;
    LinkContext ctx(monitor, clock);
    ctx.setLine(&line);
    ModbusLink link(ctx);
    const struct
    {
        const char *type;
        quint8 unit;
        quint16 code;
    } devices[] = {{"Dorvik_v1.00", 16, 62}, {"Ferrelv1.00", 127, 64}};
    for (const auto &d : devices) {
        for (const char *format : {"MODBUS RTU 8N1", "MODBUS ASCII 7E1"}) {
            // Each device must be identified in RTU and in ASCII at its unit address.
            const auto id = link.identify(QString::fromLatin1(format), d.unit, ModbusLink::identityRegisters(false));
            QVERIFY(id);
            QCOMPARE(id->type, d.code);
            QCOMPARE(id->panel, quint16(0));
        }
        // A configuration-table style read of every readable variable.
        const TSpaceVar type(QString::fromLatin1(d.type));
        int read = 0;
        for (const TVariable &v : type.FValue) {
            // Skips variables with no read function, and those at register 0 that carry a read
            // action.
            if (!v.FuncReadMB || (v.AdrRegMB == 0 && !v.ActionByRead.isEmpty()))
                continue;
            // VD variables span two registers and the rest one; every read is RTU at the device's
            // unit.
            TMBStruct mb = request("MODBUS RTU 8N1", v.FuncReadMB, quint32(v.AdrRegMB), v.Types == QLatin1String("VD") ? 2 : 1);
            mb.SlaveAddress = d.unit;
            QVERIFY2(link.ModBusAction(mb).isEmpty(), qPrintable(v.Name));
            ++read;
        }
        // Requiring over 100 reads keeps the loop from passing by skipping almost every variable.
        QVERIFY(read > 100);
        QCOMPARE(link.ResetModBus(QString::fromLatin1(d.type), QStringLiteral("MODBUS RTU 8N1"), d.unit), QString());
        // The bus is searched by the first six characters of the type name, "Dorvik" or "Ferrel";
        // the reset must have restarted that device exactly once.
        auto *device = static_cast<sim::SimModbusDevice *>(bus.find(QString::fromLatin1(d.type).left(6)));
        QCOMPARE(device->restarts, 1);
    }
}

void TstModbus::cliIdentifiesAFerrelByTwoRegisters()
{
    // A slave that holds the power unit's two identification registers and
    // nothing after them, as the unit itself does.
    PtyPair pty;
    QVERIFY(pty.ok);
    // Unit 127 in RTU; the last argument selects the two-register layout described above.
    Peer peer(QStringLiteral(KELVO_PYTHON),
              {QStringLiteral(KELVO_TEST_SCRIPTS "/modbus_server.py"), pty.a, QStringLiteral("rtu"), QStringLiteral("127"), QStringLiteral("ferrel")});
    QVERIFY(peer.ready);
    // Runs the command-line identify against the other end of the pty, with the given type options
    // added.
    auto identify = [&](const QStringList &type) {
        return test::run(test::cliPath(), QStringList{QStringLiteral("modbus"), QStringLiteral("identify")} + type +
                                              QStringList{QStringLiteral("--address"), QStringLiteral("127"), QStringLiteral("--port"), pty.b});
    };
    const test::ProcessResult ferrel = identify({QStringLiteral("--type"), QStringLiteral("Ferrel")});
    QVERIFY2(ferrel.exitCode == 0, ferrel.err.constData());
    // Three non-empty lines: the type with its name, the version, and the panel shown as "-".
    QCOMPARE(QString::fromUtf8(ferrel.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{u"type 64 (Ferrelv100)"_qs, u"version 1,03"_qs, u"panel -"_qs}));
    // Asked as a controller (three registers), the unit answers an exception.
    const test::ProcessResult zelvar = identify({});
    QCOMPARE(zelvar.exitCode, 1);
    QVERIFY(zelvar.err.contains("Ответ отсутствует или неверен."));
}

// Runs the cases without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstModbus)
#include "tst_modbus.moc"
