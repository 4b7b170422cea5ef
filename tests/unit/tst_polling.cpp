// The polling passes and the configuration-table transfer: what goes to the
// device, what comes back into the lists and tables, which requests finish.
#include "SimRig.h"
#include "TestSupport.h"
#include "tasks/DeviceTasks.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "project/MarkParams.h"
#include "link/PortControl.h"
#include "protocols/ModbusFrames.h"
#include "project/Project.h"
#include "settings/ConnectSettings.h"
#include "exchange/ConfigTableTransfer.h"
#include "exchange/MergedReads.h"
#include "exchange/QueryPass.h"
#include "project/DeviceTables.h"

#include <QTest>

#include <cstring>

using namespace kelvo;
using namespace kelvo::vars;

namespace {

// Resolves a device type by the short name the tests use, such as "Zelvar" or "Dorvik"; the result
// goes straight into tables and passes without a check.
TSpaceVar *type(const QString &name)
{
    return devicetypes::byShortName(name);
}

// Visualisation tables with declared and watched variables.
struct Watch
{
    // Declared before t, so the image exists before t's constructor receives its address; members
    // are built in declaration order.
    TVarConf image;
    DeviceTables t;
    // Starts from empty visualisation tables, so a Watch holds only the rows that declare() adds.
    explicit Watch(const QString &typeName) : t(type(typeName), &image) { t.buildVisualEmpty({}); }
    VariablesSide &v() { return t.visual(); }
    // The watched-values table; shown(), set() and finished() all read or change it.
    TTabless &watch() { return *v().tableVis; }
    // NAME:IDENT/FORMAT per row from row 1.
    void declare(const QStringList &vars)
    {
        // For "Год:VW0.1/unsigned" the text before '/' is "Год:VW0.1", which splits on ':' into
        // the name "Год" and the ident "VW0.1"; an entry without ':' gets an empty ident.
        for (int i = 0; i < vars.size(); ++i) {
            const QString nameIdent = vars[i].section(QLatin1Char('/'), 0, 0);
            v().tableVar->setCell(0, i + 1, col::Name, nameIdent.section(QLatin1Char(':'), 0, 0));
            v().tableVar->setCell(0, i + 1, col::Ident, nameIdent.section(QLatin1Char(':'), 1));
        }
        // The table check runs once all names and idents are in, and the watch rows below copy
        // each name back from this table rather than from the input list.
        v().tableVar->CheckTableVar();
        t.setImageVariable(1);
        for (int i = 0; i < vars.size(); ++i) {
            watch().setCell(0, i + 1, col::Variable, v().tableVar->cell(0, i + 1, col::Name));
            // The format is whatever follows '/', empty when the entry has none, as in the
            // register-count test.
            watch().setCell(0, i + 1, col::Format, vars[i].section(QLatin1Char('/'), 1));
        }
        v().tableVar->ImageVarInTable();
        // A fill error in either table stops the run at once, so a wrongly typed entry fails
        // loudly instead of showing up as a polling difference.
        if (v().tableVar->FFillError || watch().FFillError)
            qFatal("the test's tables are wrong");
    }
    // Repeats the display's two steps after a pass: poll results go into the distribution list,
    // then into the watch table, and the row's Value cell is returned.
    QString shown(int row)
    {
        v().distrib.DataToDistribList(v().poll);
        v().distrib.DistribDataToTablesVis(watch());
        return watch().cell(0, row, col::Value);
    }
    // Typing a value alone only leaves it pending; raising FSetValue as well stands for the write
    // button, and failedWritesStayPending relies on the difference.
    void set(int row, const QString &value)
    {
        watch().setCell(0, row, col::Set, value);
        v().poll.FSetValue = true;
    }
    // Lists what the last pass closed, each name followed by "+" if it was written and "-" if it
    // was refused, in the order the poll keeps them.
    QString finished() const
    {
        QStringList out;
        for (const auto &f : t.visual().poll.FFinished)
            out << f.name + (f.written ? QStringLiteral("+") : QStringLiteral("-"));
        return out.join(QLatin1Char(' '));
    }
};

// Every Modbus test reaches the fake master through this target, with the same mode text and
// number.
ModbusTarget target(test::FakeModbusMaster &m)
{
    return {&m, QStringLiteral("MODBUS RTU 8N1"), 16};
}

} // namespace

class TstPolling : public QObject
{
    Q_OBJECT

private slots:
    void modbusFloatOrder_data();
    void modbusFloatOrder();
    void modbusRegisterCounts();
    void requestsThatCannotBeWritten_data();
    void requestsThatCannotBeWritten();
    void failedWritesStayPending();
    void ardaxPassOnTheController();
    void ardaxPassThroughTheTransit();
    void configurationTableRead();
    void configurationTableWrite();
    void staleValuesWhenTheDeviceFallsSilent();
    void mergeSpans_data();
    void mergeSpans();
    void mergedModbusReadBounds_data();
    void mergedModbusReadBounds();
    void mergedModbusPass();
    void mergedDisplayRows();
    void mergedArdaxPassOnTheSimulator();
    void mergedArdaxRunTheControllerDoesNotServe();
};

// Both rows hold the float 1,5: with OrdMant the words are 0x3FC0 then 0x0000, with MantOrd 0x0000
// then 0xC03F, and either way the bytes come out as 00 00 c0 3f.
void TstPolling::modbusFloatOrder_data()
{
    QTest::addColumn<bool>("ordMant");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("ord_mant") << true << 0x3FC0 << 0x0000;
    QTest::newRow("mant_ord") << false << 0x0000 << 0xC03F;
}

void TstPolling::modbusFloatOrder()
{
    QFETCH(bool, ordMant);
    QFETCH(int, first);
    QFETCH(int, second);
    // The same raw bytes as the float layer reads them.
    const QByteArray raw = valueFromRegisters(quint16(first), quint16(second), ordMant ? FloatOrder::OrdMant : FloatOrder::MantOrd);
    // The little-endian IEEE bytes of 1.5f, whichever word order produced them.
    QCOMPARE(raw.toHex(), QByteArray("0000c03f"));
    QCOMPARE(modbus::floatFromRegisters(quint16(first), quint16(second), ordMant ? modbus::FloatOrder::OrdMant : modbus::FloatOrder::MantOrd),
             1.5f);

    Watch w(QStringLiteral("Zelvar"));
    w.declare({QStringLiteral("Уставка_Тканальная:VD0.346/float")});
    test::FakeModbusMaster m;
    // The fake stores signed 16-bit words, so 0xC03F goes through qint16 and the write check below
    // expects it printed negative.
    m.registers[41000] = qint16(first);
    m.registers[41001] = qint16(second);
    // ordMant picks the word order for the whole pass; the log shows the setpoint asked as two
    // holding registers from 41000.
    QueryModBus(w.v(), type(QStringLiteral("Zelvar")), target(m), ordMant);
    // Shown with a decimal comma, as every value in these tables is.
    QCOMPARE(w.shown(1), QStringLiteral("1,5"));
    QCOMPARE(m.log(), QStringList{QStringLiteral("f3 r41000 x2")});

    // Written back in the same order.
    w.set(1, QStringLiteral("1,5"));
    QueryModBus(w.v(), type(QStringLiteral("Zelvar")), target(m), ordMant);
    // One f16 with both words in the order they were read, so a read and write back leave the
    // registers as they were.
    QCOMPARE(m.log().last(), QStringLiteral("f16 r41000 =%1 =%2").arg(qint16(first)).arg(qint16(second)));
    // The finished entry's name ends in "_Адр0" although the declaration gave none.
    QCOMPARE(w.finished(), QStringLiteral("Уставка_Тканальная_Адр0+"));
    // A written request empties its Set cell.
    QVERIFY(w.watch().cell(0, 1, col::Set).isEmpty());
}

void TstPolling::modbusRegisterCounts()
{
    Watch w(QStringLiteral("Dorvik"));
    w.declare({QStringLiteral("AIn1_Sample:VD0.1"), QStringLiteral("AIn2_Float_U:VD0.2"), QStringLiteral("DOut1:VW0.3"),
               QStringLiteral("BaudRate:VW0.4"), QStringLiteral("DOut1_Active:VW0.5")});
    test::FakeModbusMaster m;
    m.registers[8206] = 25;      // AIn1_Sample: 2,5
    m.registers[8207] = 99;      // the next register: never part of it
    m.registers[4096] = 1;       // DOut1 coil
    m.registers[28672] = 5;      // 19200
    m.registers[40043] = 0;      // nothing on the display
    // AIn2_Float_U is read at 8199 + 128 = 8327 with function 4 and two registers; 0x4040 then 0
    // in OrdMant order is the float 3.0, shown as "3".
    m.registers[8199 + 128] = 0x4040;
    m.registers[8200 + 128] = 0;
    QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true);
    // The poll preparation first: four decimal points and the display mask.
    QCOMPARE(m.log().mid(0, 5), (QStringList{"f3 r8205 x1", "f3 r8333 x1", "f3 r8461 x1", "f3 r8589 x1", "f3 r40043 x1"}));
    // Items go in name order, not declaration order: the sample as one register (8207's 99 never
    // joins it), the float as two input registers, BaudRate, then the coil by function 1 and
    // DOut1_Active at the same address by function 4.
    QCOMPARE(m.log().mid(5), (QStringList{"f3 r8206 x1", "f4 r8327 x2", "f3 r28672 x1", "f1 r4096 x1", "f4 r4096 x1"}));
    QCOMPARE(w.shown(1), QStringLiteral("2,5"));
    QCOMPARE(w.shown(2), QStringLiteral("3"));
    QCOMPARE(w.shown(3), QStringLiteral("1"));
    // The register holds 5 and shows as 19200, just as 7 shows as 38400 and 57600 is written as 8
    // in the configuration tests.
    QCOMPARE(w.shown(4), QStringLiteral("19200"));
    // The sample is one register for writing too.
    w.set(1, QStringLiteral("3,5"));
    // Cleared so the filter below sees only this pass's requests.
    m.requests.clear();
    QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true);
    // Function 6 with the single register 35, the same tenths by which 25 was shown as 2,5.
    QCOMPARE(m.log().filter(QStringLiteral("f6")), QStringList{QStringLiteral("f6 r8206 =35")});
}

// Three ways a write is refused: the variable is read-only, its type has no way to write it, or
// its ident names device 5 while the pass talks to device 0.
void TstPolling::requestsThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("var");
    QTest::addColumn<QString>("value");
    QTest::newRow("read-only") << "Версия_ПО:VW0.1/unsigned" << "3";
    QTest::newRow("no write path") << "DIn1:VW0.1/unsigned" << "1";
    QTest::newRow("on another device") << "Год:VW5.1/unsigned" << "2020";
}

void TstPolling::requestsThatCannotBeWritten()
{
    QFETCH(QString, var);
    QFETCH(QString, value);
    Watch w(QStringLiteral("Dorvik"));
    w.declare({var});
    test::FakeModbusMaster m;
    w.set(1, value);
    // set() raised FSetValue, so the pass takes up the request and has to close it one way or the
    // other.
    QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true);
    // Finished unwritten: the cell emptied, nothing sent, nothing pending.
    QVERIFY(w.finished().endsWith(QLatin1Char('-')));
    QVERIFY(w.watch().cell(0, 1, col::Set).isEmpty());
    // No write function (5, 6 or 16) appears in the log.
    QVERIFY(m.log().filter(QRegularExpression(QStringLiteral("^f(5|6|16)"))).isEmpty());
    // Both the poll's flag and the table's button flag drop once nothing is left pending.
    QVERIFY(!w.v().poll.FSetValue);
    QVERIFY(!w.watch().FEnableSetValue);
}

void TstPolling::failedWritesStayPending()
{
    Watch w(QStringLiteral("Dorvik"));
    w.declare({QStringLiteral("Год:VW0.1/unsigned"), QStringLiteral("DOut2_TypeDelay:VW0.2/unsigned")});
    test::FakeModbusMaster m;
    // A value typed but the button not pressed: pending, the button enabled, nothing written.
    w.watch().setCell(0, 1, col::Set, QStringLiteral("2031"));
    QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true);
    // A typed value enables the button even while FSetValue is false, and no f6 goes out.
    QVERIFY(w.watch().FEnableSetValue);
    QVERIFY(m.log().filter(QStringLiteral("f6")).isEmpty());
    // Pressed, but the write is not answered: it stays pending for the next pass.
    w.v().poll.FSetValue = true;
    m.requests.clear();
    m.failAt = 7; // the year's write, after the five preparation reads and two item reads
    QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true);
    // Index 7 is the year's f6 to 60010, the request the fake drops.
    QCOMPARE(m.log().value(7), QStringLiteral("f6 r60010 =2031"));
    QCOMPARE(w.watch().cell(0, 1, col::Set), QStringLiteral("2031"));
    // The unanswered write keeps its text and both flags, so the next pass tries it again.
    QVERIFY(w.v().poll.FSetValue && w.watch().FEnableSetValue);
    // A write action that fails is reported and stays pending too.
    m.failAt = -1;
    m.requests.clear();
    // Both requests are pending now; with the year's write at index 7, index 8 falls in
    // DOut2_TypeDelay's write action.
    m.failAt = 8;
    w.watch().setCell(0, 2, col::Set, QStringLiteral("1"));
    const QString error = QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true);
    // The pass returns the action's error text, yet Год still finishes as written in the same
    // pass.
    QCOMPARE(error, passtexts::kActionFailed);
    QCOMPARE(w.finished(), QStringLiteral("Год+"));
    QCOMPARE(w.watch().cell(0, 2, col::Set), QStringLiteral("1"));
    m.failAt = -1;
    // An empty return means no failure in the pass; the one request left completes and nothing
    // stays pending.
    QVERIFY(QueryModBus(w.v(), type(QStringLiteral("Dorvik")), target(m), true).isEmpty());
    QCOMPARE(w.finished(), QStringLiteral("DOut2_TypeDelay+"));
    QVERIFY(!w.v().poll.FSetValue && !w.watch().FEnableSetValue);
}

void TstPolling::ardaxPassOnTheController()
{
    // The rig holds a simulated controller that the passes reach through rig.cmd.
    test::ArdaxSimRig rig;
    sim::SimZelvar &z = *rig.zelvar;
    Watch w(QStringLiteral("Zelvar"));
    w.declare({QStringLiteral("Уставка_Тканальная:VD0.346/float"), QStringLiteral("Точка:AIn0.20/float"),
               QStringLiteral("Выход:DOut0.5/bool"), QStringLiteral("Своя:VW0.2000/unsigned"),
               QStringLiteral("Условие1_константа_Б2:VW0.634/float")});
    const float setpoint = 19.5f;
    // The setpoint's four bytes go into live bank 1 at offset 346.
    std::memcpy(z.bank1.data() + 346, &setpoint, 4);
    z.bank0[346] = 0x11; // the configuration bank is not the live one
    z.ain[20] = 4.25f; // a point the simulation does not move
    z.dout[5] = 1;
    // Bytes 0x34 and 0x12 at 2000 and 2001 make the little-endian word 0x1234, shown as 4660.
    z.bank1[2000] = char(0x34), z.bank1[2001] = char(0x12);
    // Byte 634 holds the value in tenths: 0xFA is 250, shown as 25,0.
    z.bank1[632] = 1, z.bank1[633] = 2, z.bank1[634] = char(0xFA), z.bank1[635] = 0; // notch 2: 25,0
    QueryArdax(w.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    QCOMPARE(w.shown(1), QStringLiteral("19,5"));
    QCOMPARE(w.shown(2), QStringLiteral("4,25"));
    QCOMPARE(w.shown(3), QStringLiteral("1"));
    QCOMPARE(w.shown(4), QStringLiteral("4660"));
    QCOMPARE(w.shown(5), QStringLiteral("25,0"));
    // In name order, each read is one request: memory in bank 1, points by 0x57.
    QStringList requests;
    for (const QByteArray &f : z.received)
        requests << QString::number(quint8(f[3]), 16) + QLatin1Char(' ') + f.mid(4, 4).toHex();
    // Five frames, one per variable, sent in name order.
    QCOMPARE(requests, (QStringList{"57 0c010005", "43 d0070102", "57 04030014", "43 7a020102", "43 5a010104"}));

    z.received.clear();
    w.set(1, QStringLiteral("20"));
    w.set(2, QStringLiteral("1"));    // an input has no write
    w.set(3, QStringLiteral("2"));    // a bool 2 on an output can never be written
    w.set(5, QStringLiteral("12,5")); // a notch: two bytes of the four
    QueryArdax(w.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    // dout[5] stays 1 because the 2 was refused.
    QCOMPARE(z.dout[5], quint8(1));
    // Only byte 634 changed, to 0x7d = 125, the tenths of 12,5; bytes 632, 633 and 635 kept their
    // values.
    QCOMPARE(QByteArray(z.bank1.constData() + 632, 4).toHex(), QByteArray("01027d00"));
    float written = 0;
    std::memcpy(&written, z.bank1.constData() + 346, 4);
    QCOMPARE(written, 20.0f);
    // Name order again: the two refused requests, then the two written; row 4 had nothing typed
    // and is absent.
    QCOMPARE(w.finished(), QStringLiteral("Выход- Точка- Условие1_константа_Б2_Адр0+ Уставка_Тканальная_Адр0+"));
    // Every Set cell is emptied, whether its request was refused or written.
    for (int row = 1; row <= 5; ++row)
        QVERIFY(w.watch().cell(0, row, col::Set).isEmpty());
    // A discrete output is set with 0x15.
    w.set(3, QStringLiteral("0"));
    // A 0 is accepted, and dout[5] follows it.
    QueryArdax(w.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    QCOMPARE(z.dout[5], quint8(0));
}

void TstPolling::ardaxPassThroughTheTransit()
{
    test::ArdaxSimRig rig;
    // The slave the controller keeps under 2.
    auto *slave = static_cast<sim::SimZelvar *>(rig.zelvar->slaves.at(2).get());
    const float v = 7.75f;
    std::memcpy(slave->bank1.data() + 350, &v, 4);
    slave->ain[21] = 3.5f;
    Watch w(QStringLiteral("Zelvar"));
    // The ident's offset is 0, yet the first row reads the slave's byte 350 where 7,75 was put; in
    // these passes the _Адр2 name selects the setpoint and the number before '.' the device.
    w.declare({QStringLiteral("Уставка_Тпрогрева_калорифера_Адр2:VD2.0"), QStringLiteral("Вход:AIn2.21/float"),
               QStringLiteral("Никто:VW200.1/unsigned")});
    QueryArdax(w.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    QCOMPARE(w.shown(1), QStringLiteral("7,75"));
    QCOMPARE(w.shown(2), QStringLiteral("3,5"));
    QCOMPARE(w.shown(3), QStringLiteral("???")); // device 200: no way to reach it
    // The first frame the controller receives carries the command byte 0xFD, the transit.
    QCOMPARE(quint8(rig.zelvar->received.first()[3]), quint8(0xFD));
    w.set(1, QStringLiteral("8"));
    QueryArdax(w.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    float back = 0;
    std::memcpy(&back, slave->bank1.constData() + 350, 4);
    // The write also goes through the transit and lands in the slave's bank.
    QCOMPARE(back, 8.0f);
    QCOMPARE(w.finished(), QStringLiteral("Уставка_Тпрогрева_калорифера_Адр2+"));
}

void TstPolling::configurationTableRead()
{
    TSpaceVar dorvik(TSpaceVar::kDorvik);
    // A write-only variable for the test: it shows "-".
    dorvik.FValue[dorvik.indexOfName(QStringLiteral("TimeOut"))].RW = QStringLiteral("W");
    // No image is given for the configuration tables.
    DeviceTables t(&dorvik, nullptr);
    t.buildConfigEmpty();
    TTabless &c = *t.config().tableVis;
    test::FakeModbusMaster m;
    m.registers[28672] = 7;   // 38400
    m.registers[60010] = 2024;
    m.registers[4105] = 55;   // DOut1_Alarm_K_PWM: 5,5
    test::ScriptedOperator op;
    // kRead when every row asked for has answered.
    QCOMPARE(configtable::read(c, dorvik, target(m), nullptr), configtable::kRead);
    auto value = [&](const char *name) {
        const auto [p, r] = c.findRow(QString::fromUtf8(name));
        return c.cell(p, r, col::CfgValue);
    };
    QCOMPARE(value("BaudRate"), QStringLiteral("38400"));
    QCOMPARE(value("Год"), QStringLiteral("2024"));
    QCOMPARE(value("DOut1_Alarm_K_PWM"), QStringLiteral("5,5"));
    QCOMPARE(value("TimeOut"), QStringLiteral("-"));
    QCOMPARE(value("Calibr_AIn1"), QStringLiteral("-")); // a button, no value: not read
    // Each variable is one register; the calibration rows are never asked for.
    for (const auto &r : m.requests)
        QCOMPARE(r.count, 1u);
    QVERIFY(m.log().filter(QStringLiteral("r0 ")).isEmpty());

    // A variable that does not answer four times shows "???" and its page comes forward.
    struct Failing : test::FakeModbusMaster
    {
        // Lets the fake log the request, then swaps in an error text for 60010 only, so every
        // other row still reads.
        QString ModBusAction(TMBStruct &mb) override
        {
            const QString result = FakeModbusMaster::ModBusAction(mb);
            return mb.RegAddress == 60010 ? QStringLiteral("Ответ отсутствует или неверен.") : result;
        }
    } failing;
    // Page 1 is made active so the last check shows the transfer moved it.
    c.setActivePage(1);
    QCOMPARE(configtable::read(c, dorvik, target(failing), nullptr), configtable::kReadFailed);
    QCOMPARE(value("Год"), QStringLiteral("???"));
    QCOMPARE(failing.log().filter(QStringLiteral("r60010")).size(), 4);
    // The active page becomes the one that holds Год.
    QCOMPARE(c.activePage(), c.findRow(QStringLiteral("Год")).first);
}

void TstPolling::configurationTableWrite()
{
    TSpaceVar *dorvik = type(QStringLiteral("Dorvik"));
    DeviceTables t(dorvik, nullptr);
    t.buildConfigEmpty();
    TTabless &c = *t.config().tableVis;
    auto set = [&](const char *name, const QString &text) {
        const auto [p, r] = c.findRow(QString::fromUtf8(name));
        c.setCell(p, r, col::CfgValue, text);
    };
    auto value = [&](const char *name) {
        const auto [p, r] = c.findRow(QString::fromUtf8(name));
        return c.cell(p, r, col::CfgValue);
    };
    test::FakeModbusMaster m;
    // One variable, by the "Запиcать" button's index.
    set("Год", QStringLiteral("2031"));
    // Given an index, the transfer writes just that variable: a single f6.
    QCOMPARE(configtable::write(c, *dorvik, target(m), nullptr, dorvik->indexOfName(QStringLiteral("Год"))), configtable::kWritten);
    QCOMPARE(m.log(), QStringList{QStringLiteral("f6 r60010 =2031")});

    // The whole table: images convert, actions run, bad values are refused with "???".
    m.requests.clear();
    set("BaudRate", QStringLiteral("57600"));
    set("Месяц", QStringLiteral("70000"));
    set("День", QStringLiteral("пятое"));
    // One refused value makes the whole write report kWriteFailed, while the good rows are still
    // sent.
    QCOMPARE(configtable::write(c, *dorvik, target(m), nullptr), configtable::kWriteFailed);
    QVERIFY(m.log().contains(QStringLiteral("f6 r28672 =8")));
    QCOMPARE(value("Месяц"), QStringLiteral("???"));
    QCOMPARE(value("День"), QStringLiteral("???"));
    QVERIFY(m.log().filter(QStringLiteral("r60011")).isEmpty() && m.log().filter(QStringLiteral("r60012")).isEmpty());
    // Read-only rows are not written; the logic of an output is switched off around its delay.
    QVERIFY(m.log().filter(QStringLiteral("r60002")).isEmpty());
    const QStringList delay = m.log().filter(QRegularExpression(QStringLiteral("r4112 |r4116 ")));
    // Among the other rows the delay goes out to 4116 as 5.
    QVERIFY(delay.contains(QStringLiteral("f6 r4116 =5")));

    // A row the device type does not know fails the transfer.
    set("Месяц", QStringLiteral("7"));
    set("День", QStringLiteral("8"));
    // Row 0 of page 0 gets a name the device type does not have; clearing it again lets the same
    // table write through.
    c.setCell(0, 0, col::CfgVariable, QStringLiteral("Чужая"));
    QCOMPARE(configtable::write(c, *dorvik, target(m), nullptr), configtable::kWriteFailed);
    c.setCell(0, 0, col::CfgVariable, QString());
    QCOMPARE(configtable::write(c, *dorvik, target(m), nullptr), configtable::kWritten);
}

void TstPolling::staleValuesWhenTheDeviceFallsSilent()
{
    sim::SimBus bus;
    sim::SimLine line{bus};
    test::SimPort port{line};
    test::FakeClock clock;
    Monitor monitor;
    LinkContext ctx{monitor, clock};
    test::ScriptedOperator op;
    Project project{op};
    ConnectSettings connect;
    // The engine runs its exchange cycle over the simulated port, and the bus's clock follows the
    // fake clock set on the next line.
    Engine engine{project, op, connect, {&ctx, &port}};
    ExchangeCycle &cycle = engine.cycle();
    bus.now = [&] { return clock.now; };
    sim::addDefaultDevices(bus);
    project.InitParPrj(type(QStringLiteral("Dorvik")));
    project.AddVirtPrib();
    project.addSingleDevice(type(QStringLiteral("Dorvik")));
    project.params().LocationMark = 1380;
    adoptMark(project);
    TPribor &device = *project.CurrentPribor();
    DeviceTables &t = device.tables();
    t.buildVisualEmpty({});
    // One watched variable, Год at VW0.6, in row 1 of both tables.
    t.setImageVariable(1);
    t.visual().tableVar->setCell(0, 1, col::Name, QStringLiteral("Год"));
    t.visual().tableVar->setCell(0, 1, col::Ident, QStringLiteral("VW0.6"));
    t.visual().tableVar->CheckTableVar();
    t.visual().tableVis->setCell(0, 1, col::Variable, QStringLiteral("Год"));
    t.visual().tableVis->CheckTableVis();
    // Both the cycle's flag and the tables' own flag are raised before run().
    cycle.VisualisationRunning = true;
    t.setVisualisationRunning(true);

    cycle.run();
    // tableTick() moves the pass's results into the visible table, so Value is read only after it.
    t.tableTick();
    // The default Dorvik on the bus answers 2017, and one pass is counted.
    QCOMPARE(t.visual().tableVis->cell(0, 1, col::Value), QStringLiteral("2017"));
    QCOMPARE(t.visual().distrib.FPasses, 1);
    // The module falls silent: the identification fails, and the value is not kept on show.
    bus.addFault({sim::Fault::Silence});
    cycle.run();
    t.tableTick();
    QVERIFY(!cycle.LinkConnected);
    QVERIFY(t.visual().distrib.FStale);
    QCOMPARE(t.visual().tableVis->cell(0, 1, col::Value), QStringLiteral("???"));
    bus.faults.clear();
    cycle.run();
    t.tableTick();
    // With the faults cleared the next run shows the value again and the stale mark goes.
    QCOMPARE(t.visual().tableVis->cell(0, 1, col::Value), QStringLiteral("2017"));
    QVERIFY(!t.visual().distrib.FStale);
}

void TstPolling::mergeSpans_data()
{
    // Spans "key:first+count" in item order; groups "key:first+count[items]".
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("groups");
    // 10+2, 12+2 and 14+1 touch end to end, so they become one read of 10 through 14, five
    // registers.
    QTest::newRow("side by side") << "3:10+2 3:12+2 3:14+1" << 0 << 125 << 0 << "3:10+5[0,1,2]";
    // The first span ends at 11 and the second starts at 13; the two unread registers between are
    // within gap 2, so the read covers 10 through 13, four registers.
    QTest::newRow("within the gap") << "3:10+1 3:13+1" << 2 << 125 << 0 << "3:10+4[0,1]";
    // Three unread registers, 11 through 13, exceed gap 2.
    QTest::newRow("past the gap") << "3:10+1 3:14+1" << 2 << 125 << 0 << "3:10+1[0] 3:14+1[1]";
    // A different key keeps 4:11 apart even though it adjoins; the two key-3 spans join around it.
    QTest::newRow("functions apart") << "3:10+1 4:11+1 3:11+1" << 0 << 125 << 0 << "3:10+2[0,2] 4:11+1[1]";
    // A span inside another joins it without raising the count.
    QTest::newRow("overlapping") << "3:10+2 3:11+1" << 0 << 125 << 0 << "3:10+2[0,1]";
    // Groups come out by first address, and items are listed by address: item 2 at 10 before item
    // 1 at 11.
    QTest::newRow("any order") << "3:20+1 3:11+1 3:10+1" << 0 << 125 << 0 << "3:10+2[2,1] 3:20+1[0]";
    // With max 5, 0+2 and 2+2 make four registers; adding 4+2 would make six.
    QTest::newRow("one frame at most") << "3:0+2 3:2+2 3:4+2" << 0 << 5 << 0 << "3:0+4[0,1] 3:4+2[2]";
    // A span longer than max, 6 against 4, stays whole as its own group.
    QTest::newRow("too long alone") << "3:0+2 3:2+6 3:8+1" << 0 << 4 << 0 << "3:0+2[0] 3:2+6[1] 3:8+1[2]";
    // The spans run on without a break, yet no group crosses 131072.
    QTest::newRow("bank boundary") << "0:131064+4 0:131068+4 0:131072+2 0:131074+2" << 0 << 131 << 16
                                   << "0:131064+8[0,1] 0:131072+4[2,3]";
    // The span at 131070+4 itself crosses 131072, so it stays alone though gap 4 would reach both
    // neighbours.
    QTest::newRow("astride the boundary alone") << "0:131066+4 0:131070+4 0:131074+2" << 4 << 131 << 16
                                                << "0:131066+4[0] 0:131070+4[1] 0:131074+2[2]";
    // Spans under different keys, devices 0 and 2 here, never share a group.
    QTest::newRow("devices apart") << "0:346+4 2:350+4" << 0 << 131 << 16 << "0:346+4[0] 2:350+4[1]";
}

void TstPolling::mergeSpans()
{
    QFETCH(QString, spans);
    QFETCH(int, gap);
    QFETCH(int, max);
    QFETCH(int, boundary);
    QFETCH(QString, groups);
    QList<ReadSpan> in;
    const QRegularExpression re(QStringLiteral("^(\\d+):(\\d+)\\+(\\d+)$"));
    for (const QString &s : spans.split(QLatin1Char(' '))) {
        const auto m = re.match(s);
        QVERIFY(m.hasMatch());
        in << ReadSpan{int(in.size()), m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    }
    QStringList out;
    for (const ReadGroup &g : vars::mergeSpans(in, gap, max, boundary)) {
        QStringList items;
        for (int i : g.items)
            items << QString::number(i);
        out << QStringLiteral("%1:%2+%3[%4]").arg(g.key).arg(g.first).arg(g.count).arg(items.join(QLatin1Char(',')));
    }
    QCOMPARE(out.join(QLatin1Char(' ')), groups);
}

void TstPolling::mergedModbusReadBounds_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<int>("points");
    // RTU registers: 2 x 125 + 5 = 255 answer bytes; ASCII: 4n + 11 characters in 256.
    QTest::newRow("registers, RTU") << 3 << false << 125;
    // 4 × 61 + 11 = 255 characters fit in 256; 62 registers would need 259.
    QTest::newRow("registers, ASCII") << 4 << true << 61;
    // Coils: Modbus's 2000 in RTU; in ASCII 5 + 122 bytes make 255 characters.
    QTest::newRow("coils, RTU") << 1 << false << 2000;
    // 976 inputs pack into 122 bytes; with 5 more that is 127 bytes, two characters each plus one,
    // 255.
    QTest::newRow("inputs, ASCII") << 2 << true << 976;
}

void TstPolling::mergedModbusReadBounds()
{
    QFETCH(int, func);
    QFETCH(bool, ascii);
    QFETCH(int, points);
    QCOMPARE(maxModbusPoints(quint8(func), ascii), points);
}

void TstPolling::mergedModbusPass()
{
    // A controller over Modbus: setpoints in registers 41000.. (two each),
    // a PID factor at 41130; register 41010 is one the device does not serve.
    struct Refusing : test::FakeModbusMaster
    {
        // Passes each request to the fake, then answers any function-3 read that covers 41010 with
        // Modbus exception 2 and the exception text.
        QString ModBusAction(TMBStruct &mb) override
        {
            const QString result = FakeModbusMaster::ModBusAction(mb);
            if (mb.Func == 3 && mb.RegAddress <= 41010 && mb.RegAddress + mb.NumberPoints > 41010) {
                mb.Bufer = {2};
                return QStringLiteral("Получено исключение.");
            }
            return result;
        }
    } m;
    // Even registers get 0x4100 plus their offset and odd ones 0, so each pair is a float and
    // every pair differs.
    for (quint32 r = 41000; r < 41200; ++r)
        if (r != 41010)
            m.registers[r] = qint16(r % 2 ? 0 : 0x4100 + (r - 41000));
    QStringList vars = {QStringLiteral("Уставка_Тканальная:VD0.346/float"), QStringLiteral("Уставка_Тпрогрева_калорифера:VD0.350/float"),
                        QStringLiteral("Уставка_Тводы_ГВС:VD0.354/float"), QStringLiteral("Уставка_тех_процесса:VD0.358/float"),
                        QStringLiteral("КП_СОт:VD0.548/float")};
    // One pass without merging; its log is the reference the merged passes are compared with.
    auto singlePass = [&](Watch &w) {
        m.requests.clear();
        QueryModBus(w.v(), type(QStringLiteral("Zelvar")), target(m), true);
        return m.log();
    };
    Monitor monitor;
    monitor.setOn(true);
    // Merging switched on, with a monitor to count how often the refusal is reported.
    ReadMerging merge;
    merge.on = true;
    merge.monitor = &monitor;

    // Side by side: one request for the four setpoints, the PID factor alone.
    {
        Watch single(QStringLiteral("Zelvar")), merged(QStringLiteral("Zelvar"));
        single.declare(vars);
        merged.declare(vars);
        singlePass(single);
        m.requests.clear();
        QueryModBus(merged.v(), type(QStringLiteral("Zelvar")), target(m), true, &merge);
        // The four setpoints lie in eight touching registers; the factor at 41130 is too far for
        // gap 0.
        QCOMPARE(m.log(), (QStringList{"f3 r41000 x8", "f3 r41130 x2"}));
        for (int row = 1; row <= vars.size(); ++row)
            QCOMPARE(merged.shown(row), single.shown(row));
    }

    // With a wider gap the group takes in 41010, which the device refuses:
    // this pass and every later one read its variables one by one, said once.
    vars << QStringLiteral("Уставка_корр_ТОтопл:VD0.370/float") << QStringLiteral("СПВ_К_каск_упр:VD0.374/float");
    // Gap 4 lets the group run to 41015, taking in 41010.
    merge.gap = 4;
    Watch single(QStringLiteral("Zelvar")), merged(QStringLiteral("Zelvar"));
    single.declare(vars);
    merged.declare(vars);
    const QStringList oneByOne = singlePass(single);
    // Row 6 is written: 2,5 as a float is 0x40200000, so its words are 16416 and 0.
    merged.set(6, QStringLiteral("2,5"));
    m.requests.clear();
    QueryModBus(merged.v(), type(QStringLiteral("Zelvar")), target(m), true, &merge);
    // The refused group read, then exactly the single pass's reads, then the write.
    QCOMPARE(m.log(), QStringList{"f3 r41000 x16"} + oneByOne + QStringList{"f16 r41012 =16416 =0"});
    for (int row = 1; row <= vars.size(); ++row)
        QCOMPARE(merged.shown(row), single.shown(row));
    m.requests.clear();
    QueryModBus(merged.v(), type(QStringLiteral("Zelvar")), target(m), true, &merge);
    // The next pass skips the group read entirely and reads one by one from the start.
    QCOMPARE(m.log(), oneByOne);
    int said = 0;
    for (int i = 0; i < monitor.lineCount(); ++i)
        said += monitor.line(i).startsWith(QStringLiteral("Групповое чтение"));
    // The refusal is reported once over both passes.
    QCOMPARE(said, 1);
}

void TstPolling::mergedDisplayRows()
{
    // The module shows three items (mask 0b111: code, volts, volts as a
    // float), four registers an input from 40024: the display rows of two
    // inputs are one read after the five of the poll preparation. A row the
    // module does not show stays unread, as in the single-read pass.
    test::FakeModbusMaster m;
    m.registers[40043] = 0b111;
    // The display registers from 40024 hold 100, 101 and so on, so each value shows its own
    // register.
    for (quint32 r = 40024; r < 40032; ++r)
        m.registers[r] = qint16(100 + r - 40024);
    for (int n = 0; n < 4; ++n)
        m.registers[8205 + 128 * n] = 2;
    const TSpaceVar *dorvik = type(QStringLiteral("Dorvik"));
    QStringList vars;
    for (const char *name : {"AIn1_Code_ADC_D", "AIn1_Signed_U_D", "AIn1_Float_U_D", "AIn2_Code_ADC_D", "AIn1_Signed_Value_D"})
        vars << QString::fromLatin1(name) + QLatin1Char(':') + dorvik->FValue[dorvik->indexOfName(QString::fromLatin1(name))].Ident;
    Watch single(QStringLiteral("Dorvik")), merged(QStringLiteral("Dorvik"));
    single.declare(vars);
    merged.declare(vars);
    QueryModBus(single.v(), type(QStringLiteral("Dorvik")), target(m), true);
    m.requests.clear();
    ReadMerging merge;
    merge.on = true;
    QueryModBus(merged.v(), type(QStringLiteral("Dorvik")), target(m), true, &merge);
    // After the preparation, one f4 read of five registers from 40024 serves all the shown rows.
    QCOMPARE(m.log(), (QStringList{"f3 r8205 x1", "f3 r8333 x1", "f3 r8461 x1", "f3 r8589 x1", "f3 r40043 x1", "f4 r40024 x5"}));
    for (int row = 1; row <= vars.size(); ++row)
        QCOMPARE(merged.shown(row), single.shown(row));
    // AIn2's code is the fifth register, 40028, which holds 104.
    QCOMPARE(merged.shown(4), QStringLiteral("104"));
    // Only the item the module does not show is left without a value.
    for (const TVarVisual &item : merged.v().poll.FValue)
        QCOMPARE(item.Value.isEmpty(), item.Name == QStringLiteral("AIn1_Signed_Value_D"));
}

void TstPolling::mergedArdaxPassOnTheSimulator()
{
    test::ArdaxSimRig rig;
    sim::SimZelvar &z = *rig.zelvar;
    auto *slave = static_cast<sim::SimZelvar *>(z.slaves.at(2).get());
    const float values[] = {19.5f, 20.5f, 21.5f};
    // The controller holds 19,5, 20,5 and 21,5 at 346, 350 and 354; the slave holds them the other
    // way round.
    for (int i = 0; i < 3; ++i) {
        std::memcpy(z.bank1.data() + 346 + 4 * i, &values[i], 4);
        std::memcpy(slave->bank1.data() + 346 + 4 * i, &values[2 - i], 4);
    }
    const float hysteresis = 1.25f;
    std::memcpy(z.bank1.data() + 382, &hysteresis, 4);
    z.bank1[386] = 7;
    // The last four bytes of the live bank: the word 1 at 65532 and 0x1234, shown as 4660, at
    // 65534.
    z.bank1[65532] = 1, z.bank1[65533] = 0, z.bank1[65534] = char(0x34), z.bank1[65535] = char(0x12);
    z.ain[20] = 4.25f;
    const QStringList vars = {
        QStringLiteral("Уставка_Тканальная:VD0.346/float"),      QStringLiteral("Уставка_Тпрогрева_калорифера:VD0.350/float"),
        QStringLiteral("Уставка_Тводы_ГВС:VD0.354/float"),       QStringLiteral("Гистерезис_СПВ:VD0.382/float"),
        QStringLiteral("Темп_выкл_насоса_кал:VB0.386/unsigned"), QStringLiteral("Перед_краем:VW0.65532/unsigned"),
        QStringLiteral("Край:VW0.65534/unsigned"),               QStringLiteral("Уставка_Тканальная_Адр2:VD2.0/float"),
        QStringLiteral("Уставка_Тпрогрева_калорифера_Адр2:VD2.0/float"), QStringLiteral("Вход:AIn0.20/float")};
    Watch single(QStringLiteral("Zelvar")), merged(QStringLiteral("Zelvar"));
    single.declare(vars);
    merged.declare(vars);
    QueryArdax(single.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    // The frame count of the pass without merging, for the last check.
    const int singleRequests = int(z.received.size());

    z.received.clear();
    slave->received.clear();
    ReadMerging merge;
    merge.on = true;
    merge.monitor = &rig.monitor;
    QueryArdax(merged.v(), type(QStringLiteral("Zelvar")), rig.cmd, &merge);
    for (int row = 1; row <= vars.size(); ++row)
        QCOMPARE(merged.shown(row), single.shown(row));
    const QStringList expected = {"19,5", "20,5", "21,5", "1,25", "7", "1", "4660", "21,5", "20,5", "4,25"};
    for (int row = 1; row <= vars.size(); ++row)
        QCOMPARE(merged.shown(row), expected[row - 1]);
    // The controller's own runs: three setpoints; the hysteresis with the
    // byte after it; the last two words of the live bank. The slave's two
    // setpoints go through the transit apart from the controller's own.
    QStringList memory;
    for (const QByteArray &f : z.received)
        if (quint8(f[3]) == 0x43)
            memory << f.mid(4, 4).toHex();
    // Exactly three memory reads reach the controller for its own variables.
    QCOMPARE(memory, (QStringList{"5a01010c", "7e010105", "fcff0104"}));
    int transits = 0;
    for (const QByteArray &f : z.received)
        transits += quint8(f[3]) == 0xFD;
    QCOMPARE(transits, 1);
    // One transit frame, and the slave receives a single request that serves both its setpoints.
    QCOMPARE(slave->received.size(), 1);
    QCOMPARE(slave->received.first().mid(3, 5).toHex(), QByteArray("435a010108"));
    // Merging sends fewer frames than reading one by one.
    QVERIFY(int(z.received.size()) < singleRequests);
}

void TstPolling::mergedArdaxRunTheControllerDoesNotServe()
{
    test::ArdaxSimRig rig;
    sim::SimZelvar &z = *rig.zelvar;
    const QStringList vars = {QStringLiteral("Уставка_Тканальная:VD0.346/float"), QStringLiteral("Уставка_Тпрогрева_калорифера:VD0.350/float"),
                              QStringLiteral("Уставка_Тводы_ГВС:VD0.354/float")};
    Watch single(QStringLiteral("Zelvar")), merged(QStringLiteral("Zelvar"));
    single.declare(vars);
    merged.declare(vars);
    ReadMerging merge;
    merge.on = true;
    merge.monitor = &rig.monitor;
    // Counts the frames of one memory request and empties received at the same time, so each call
    // sees only what came since the last one.
    auto runs = [&] {
        int n = 0;
        for (const QByteArray &f : std::exchange(z.received, {}))
            n += quint8(f[3]) == 0x43 && f.mid(4, 4).toHex() == "5a01010c";
        return n;
    };
    // One spoilt answer is no refusal: the next pass asks for the run again.
    sim::Fault once;
    once.kind = sim::Fault::Silence;
    // Only one answer is spoilt; the fault then stops.
    once.count = 1;
    rig.bus.addFault(once);
    QueryArdax(merged.v(), type(QStringLiteral("Zelvar")), rig.cmd, &merge);
    for (int row = 1; row <= vars.size(); ++row)
        QVERIFY(merged.shown(row) != QStringLiteral("???")); // read one by one after the spoilt run
    QueryArdax(merged.v(), type(QStringLiteral("Zelvar")), rig.cmd, &merge);
    // Two passes ask for the run twice, the spoilt one and the retry; merge.single stays empty, so
    // no run was dropped.
    QCOMPARE(runs(), 2);
    QVERIFY(merge.single.isEmpty());
    // Memory reads that start at 346 are never answered: the run fails while
    // the other two come one by one; after three such passes the run is not asked again.
    sim::Fault hole;
    hole.kind = sim::Fault::FailRange;
    // The failing range is a single address, where the run starts.
    hole.from = hole.to = 0x1015A;
    rig.bus.addFault(hole);
    // Five passes, yet the run is asked only three times; after that its variables are read one by
    // one.
    for (int pass = 0; pass < 5; ++pass)
        QueryArdax(merged.v(), type(QStringLiteral("Zelvar")), rig.cmd, &merge);
    QCOMPARE(runs(), 3);
    QueryArdax(single.v(), type(QStringLiteral("Zelvar")), rig.cmd);
    for (int row = 1; row <= vars.size(); ++row)
        QCOMPARE(merged.shown(row), single.shown(row));
    QCOMPARE(merged.shown(1), QStringLiteral("???"));
    int said = 0;
    for (int i = 0; i < rig.monitor.lineCount(); ++i)
        said += rig.monitor.line(i).startsWith(QStringLiteral("Групповое чтение"));
    // The dropped run is reported once however many passes follow.
    QCOMPARE(said, 1);
}

QTEST_GUILESS_MAIN(TstPolling)
#include "tst_polling.moc"
