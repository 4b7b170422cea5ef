/*
 * Unit tests for the device type registry and its three built-in types. They cover the static
 * variable tables, the conversion between raw device values and the text shown to the user, the
 * Modbus action sequences run against a fake master, and the line byte and float word order
 * helpers. Each data-driven case builds a fresh type by name or takes one from devicetypes, feeds
 * it raw bytes or register contents through FakeModbusMaster, and checks the result against the
 * fake's request log. The fake keeps a register map, a failAt request index and a text log, and
 * its state persists across calls within one test, so failAt counts every request it has seen.
 */
#include "TestSupport.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "text/Cp1251.h"

#include <QTest>

#include <bit>
#include <cstring>

using namespace kelvo;
using test::FakeModbusMaster;

namespace {

// Builds a RawValue byte by byte, narrowing each int to char; the tests give 16-bit values low
// byte first, so raw({0x39, 0x30}) is read as 0x3039 = 12345.
RawValue raw(std::initializer_list<int> bytes)
{
    RawValue r;
    for (int b : bytes)
        r.append(char(b));
    return r;
}

// Every request checked in companionWriteSequences must carry this format string and slave 17.
ModbusTarget targetOf(FakeModbusMaster &m)
{
    return {&m, QStringLiteral("MODBUS RTU 8E1"), 17};
}

} // namespace

// Slots fall into four groups: static tables, value and text conversion, device actions against
// the fake master, and line byte and float word order helpers; each *_data slot feeds rows to the
// slot of the same name.
class TstDevices : public QObject
{
    Q_OBJECT

private slots:
    void registryOrderAndIdentity();
    void tableRows_data();
    void tableRows();
    void tableFlags_data();
    void tableFlags();
    void runningOffsets();
    void unknownNameGivesEmptyType();

    void valueToImage_data();
    void valueToImage();
    void valueFromImage_data();
    void valueFromImage();
    void decimalPointFollowsDevice();

    void companionWriteSequences_data();
    void companionWriteSequences();
    void stateLogicWrite();
    void ferrelFormatWrite_data();
    void ferrelFormatWrite();
    void ferrelFormatRead_data();
    void ferrelFormatRead();
    void ferrelEvents_data();
    void ferrelEvents();
    void dorvikPollPreparation_data();
    void dorvikPollPreparation();
    void displayReadUsesPreparedAddress();

    void modbusLineByte_data();
    void modbusLineByte();
    void modbusLineByteKeepsTheDevicesOwnBits();
    void floatWordOrder_data();
    void floatWordOrder();
};

void TstDevices::registryOrderAndIdentity()
{
    // The registry holds exactly three types in a fixed order, and the expected table below is
    // indexed by that order.
    const QList<TSpaceVar *> &types = devicetypes::all();
    QCOMPARE(types.size(), 3);
    const struct
    {
        const char *name;
        int code;
        int rows;
        int ardax;
        int mb;
        const char *format;
        bool events;
        int limit;
    } expected[] = {{"Zelvarv2.00", 32, 236, 127, 100, "ARDAX 8N1", true, 1},
                    {"Dorvik_v1.00", 62, 193, 0, 16, "MODBUS RTU 8N1", false, 3},
                    {"Ferrelv1.00", 64, 134, 0, 127, "MODBUS RTU 8N1", false, 3}};
    // For each type, FValue size and FCountValue must agree, and byCode must return the very
    // pointer held in the registry.
    for (int i = 0; i < 3; ++i) {
        const TSpaceVar &t = *types[i];
        QCOMPARE(t.FSVName, QString::fromLatin1(expected[i].name));
        QCOMPARE(t.FTypePrib, expected[i].code);
        QCOMPARE(t.FValue.size(), expected[i].rows);
        QCOMPARE(t.FCountValue, expected[i].rows);
        QCOMPARE(int(t.FAddressArdaxDef), expected[i].ardax);
        QCOMPARE(int(t.FMBAddressDef), expected[i].mb);
        QCOMPARE(t.FProtocolAndFormatDef, QString::fromLatin1(expected[i].format));
        // Every type reports modes {true, events, true}, and only the controller has events set.
        QCOMPARE(t.FRegims, (TRegims{true, expected[i].events, true}));
        QCOMPARE(int(t.FLimitSingle), expected[i].limit);
        QVERIFY(t.FViewPrib.Single && !t.FViewPrib.Master && !t.FViewPrib.Slave);
        QCOMPARE(t.FTypeFormat, (QStringList{"bool", "float", "signed", "string", "unsigned"}));
        QCOMPARE(devicetypes::byCode(t.FTypePrib), types[i]);
    }
    // The controller exposes all seven area prefixes, Ferrel only VD and VW.
    QCOMPARE(types[0]->FTypeID, (QStringList{"AIn", "AOut", "DIn", "DOut", "VB", "VD", "VW"}));
    QCOMPARE(types[2]->FTypeID, (QStringList{"VD", "VW"}));
    // Device-side codes index these lists: their order is the device's.
    QCOMPARE(types[1]->FBaudRate.indexOf(QStringLiteral("14400")), 4);
    // Dorvik's first format entry is the one its device code 1 maps to (see valueToImage); the
    // controller's list starts with its own Ardax line.
    QCOMPARE(types[1]->FProtocolAndFormat.first(), QStringLiteral("MODBUS ASCII 7O1"));
    QCOMPARE(types[0]->FProtocolAndFormat.first(), QStringLiteral("ARDAX 8N1"));
    // FPrName is the type name without the dot.
    QCOMPARE(types[2]->FPrName, QStringLiteral("Ferrelv100"));
    // The lowercase short name finds Dorvik, while a bare prefix such as "Do" finds nothing.
    QCOMPARE(devicetypes::byShortName(QStringLiteral("dorvik")), types[1]);
    QVERIFY(!devicetypes::byShortName(QStringLiteral("Do")));
}

// Rows are taken at block edges: the first or last row of an area, the row right after a VD, and a
// default that wraps. Any shift in table order or numbering therefore breaks a case.
void TstDevices::tableRows_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("variable"); // Name:Ident
    QTest::addColumn<QString>("facts");    // access, format, register, functions, image, bit, default, extra
    const QString z = TSpaceVar::kZelvar, d = TSpaceVar::kDorvik, f = TSpaceVar::kFerrel;
    // Controller analog inputs step the register by 2, so 14 rows run from 40000 to 40026; rows
    // without a Modbus mapping show register 0 and functions 0/0.
    QTest::newRow("Z first AIn") << z << 0 << "СПВ_Тканала:AIn0.0" << "R float 40000 3/0 - 0 - NameOnly n0";
    QTest::newRow("Z last AIn") << z << 13 << "Параметр_А2:AIn0.13" << "R float 40026 3/0 - 0 - NameOnly n13";
    QTest::newRow("Z first AOut") << z << 14 << "СПВ_КЗР_калорифера:AOut0.0" << "RW float 40028 3/16 - 0 - NameOnly n0";
    // Discrete inputs sit at 10000 plus the bit index, and discrete outputs sit at the bare index
    // with functions 1/5.
    QTest::newRow("Z DIn settable") << z << 50 << "Параметр_Д6:DIn0.30" << "RW bool 10030 2/0 - 0 - NameOnly n30";
    QTest::newRow("Z last DOut") << z << 83 << "Выход_Устройство9:DOut0.31" << "RW bool 31 1/5 - 0 - NameOnly n31";
    QTest::newRow("Z setpoint") << z << 92 << "СОт_К_каск_упр:VD0.378" << "RW float 41016 3/16 - 0 - NameIdent n0";
    QTest::newRow("Z no Modbus") << z << 93 << "Гистерезис_СПВ:VD0.382" << "RW float 0 0/0 - 0 - NameIdent n0";
    QTest::newRow("Z word") << z << 96 << "Время_Тнар_возд_больше:VW0.388" << "RW unsigned 0 0/0 - 0 - NameIdent n0";
    QTest::newRow("Z PID start") << z << 105 << "КП_калориф_день:VD0.494" << "RW float 41100 3/16 - 0 - NameIdent n0";
    QTest::newRow("Z PID period") << z << 109 << "Период_ПИД_калориф_день:VB0.510" << "RW unsigned 41108 3/16 - 0 - NameIdent n0";
    QTest::newRow("Z PID block 2") << z << 110 << "КП_калориф_ночь:VD0.512" << "RW float 41110 3/16 - 0 - NameIdent n0";
    QTest::newRow("Z PID last") << z << 139 << "Период_ПИД_Рекуперация:VB0.618" << "RW unsigned 41168 3/16 - 0 - NameIdent n0";
    // Condition constants are VW areas shown as float through the Notch images; see valueToImage
    // for their /10 scaling.
    QTest::newRow("Z condition 1") << z << 141 << "Условие1_константа_Б1:VW0.632" << "RW float 0 0/0 Notch1 0 - NameIdent n0";
    QTest::newRow("Z condition 32") << z << 235 << "Условие32_константа_Б2:VW0.1130" << "RW float 0 0/0 Notch2 0 - NameIdent n0";

    QTest::newRow("D type") << d << 0 << "Тип_прибора:VW0.0" << "R unsigned 60001 3/6 - 0 - HardNameIdent n0";
    QTest::newRow("D version") << d << 1 << "Версия_прибора:VW0.2" << "R unsigned 60003 3/6 - 0 - HardNameIdent n0";
    QTest::newRow("D MAC") << d << 10 << "MAC_адрес_FF_EE:VW0.20" << "R unsigned 36866 4/0 MAC 0 - HardNameIdent n0";
    QTest::newRow("D DIn2 filter") << d << 23 << "DIn2_Фильтр:VW0.46" << "RW unsigned 130 1/5 - 0 0 HardNameIdent n0";
    // Output status rows share one register per output, 128 apart (4224, 4352, 4480), and pick
    // their value by AdrBit through the Bit image.
    QTest::newRow("D status DOut2") << d << 49 << "DOut2_LogicControl:VW0.98" << "R bool 4224 4/0 Bit 5 - HardNameIdent n0";
    QTest::newRow("D status DOut3 first") << d << 50 << "DOut3_OverCurrent_Bufer:VW0.100" << "R bool 4352 4/0 Bit 0 - HardNameIdent n0";
    QTest::newRow("D status DOut3 active") << d << 53 << "DOut3_Active:VW0.106" << "R bool 4352 4/0 Bit 4 - HardNameIdent n0";
    QTest::newRow("D status DOut4 last") << d << 63 << "DOut4_ShortCircuit:VW0.126" << "R bool 4480 4/0 Bit 15 - HardNameIdent n0";
    QTest::newRow("D sample after words") << d << 68 << "AIn1_Sample:VD0.136" << "RW float 8206 3/6 AInSample 0 0 HardNameIdent n0";
    QTest::newRow("D row after a single") << d << 72 << "AIn1_PointFilter:VW0.152" << "RW unsigned 8216 3/6 - 0 16 HardNameIdent n0";
    QTest::newRow("D by input") << d << 83 << "AIn2_Value10:VW0.174" << "RW signed 8332 3/6 - 0 10000 HardNameIdent n0";
    // Display rows (suffix _D) have register 0 in the table and read function 4; only
    // PrepareDorvikPoll gives them an address.
    QTest::newRow("D display row") << d << 101 << "AIn2_Float_U_D:VD0.214" << "R float 0 4/0 - 0 - HardNameIdent n0";
    QTest::newRow("D display dp image") << d << 102 << "AIn2_Signed_Value_D:VW0.218" << "R float 0 4/0 AIn2_DP 0 - HardNameIdent n0";
    QTest::newRow("D measurement") << d << 140 << "AIn4_Mark_Time_Sample:VW0.320" << "R unsigned 8590 4/0 Mark_Time_Sample 0 - HardNameIdent n0";
    QTest::newRow("D X default") << d << 177 << "DOut3_X:VW0.398" << "RW unsigned 4369 3/6 - 0 3 HardNameIdent n0";
    QTest::newRow("D Y default wraps") << d << 182 << "DOut4_Y:VW0.408" << "RW unsigned 4498 3/6 - 0 1 HardNameIdent n0";
    // The last Dorvik row has an empty access string, which leaves a leading space in the facts
    // string.
    QTest::newRow("D last") << d << 192 << "Calibr_UPower2:VW0.428" << " unsigned 0 0/0 - 0 - HardNameIdent n0";

    // Ferrel's format row is a string whose default value is the default line format; it has no
    // register of its own because its actions go through registers 46141 and 46142.
    QTest::newRow("F format") << f << 10 << "Формат:VW0.20" << "RW string 0 0/0 ProtocolAndFormat 0 MODBUS RTU 8N1 HardNameIdent n0";
    // Event slots are four registers apart, so the last slot sits at 46300 + 4 × 94 = 46676.
    QTest::newRow("F first event") << f << 39 << "БуферСоб_0:VW0.78" << "R string 46300 3/0 Image_Event 0 - HardNameIdent n0";
    QTest::newRow("F last event") << f << 133 << "БуферСоб_94:VW0.266" << "R string 46676 3/0 Image_Event 0 - HardNameIdent n0";
}

void TstDevices::tableRows()
{
    QFETCH(QString, type);
    QFETCH(int, row);
    QFETCH(QString, variable);
    QFETCH(QString, facts);
    const TSpaceVar &t = *devicetypes::byName(type);
    const TVariable v = t.GetValue(row);
    QCOMPARE(v.Variable, variable);
    QCOMPARE(v.Name + QLatin1Char(':') + v.Ident, variable);
    // Each arg call fills the lowest-numbered placeholders left, giving in turn access, format,
    // register, read and write functions, image, bit, default, group and number; an empty image or
    // default prints as "-".
    const QString got = QStringLiteral("%1 %2 %3 %4/%5 %6 %7 %8 %9 n%10")
                            .arg(v.RW, v.DefaultFormat)
                            .arg(v.AdrRegMB)
                            .arg(v.FuncReadMB)
                            .arg(v.FuncWriteMB)
                            .arg(v.Image.isEmpty() ? QStringLiteral("-") : v.Image)
                            .arg(v.AdrBit)
                            .arg(v.DefValue.isEmpty() ? QStringLiteral("-") : v.DefValue, v.Group)
                            .arg(v.Number);
    QCOMPARE(got, facts);
    // No row carries a Format of its own; DefaultFormat is the only format in the tables.
    QVERIFY(v.Format.isEmpty());
    // Only the controller's rows are flagged for the Ardax protocol.
    QCOMPARE(v.ProtoсolArdax, t.isZelvar());
    // The round trip from name back to index relies on names being unique per type, which
    // runningOffsets checks.
    QCOMPARE(t.indexOfName(v.Name), row);
}

void TstDevices::tableFlags_data()
{
    // The flags by which the configuration table and the visualisation pick
    // their rows: shown in the configuration, offered by name, the row's
    // button, the configuration group (tab). No name: every row of the type.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inConfig");
    QTest::addColumn<bool>("inVisible");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("group");
    const QString z = TSpaceVar::kZelvar, d = TSpaceVar::kDorvik, f = TSpaceVar::kFerrel;
    // none is the empty control string used for rows without a button.
    const QString set = QStringLiteral("ControlSetButton"), none;
    const QString system = u"Системные настройки и данные"_qs, network = u"Сетевые настройки и данные"_qs;
    const QString din = u"Дискретные входы"_qs, dout = u"Дискретные выходы"_qs, ain = u"Аналоговые входы"_qs;
    const QString logic = u"Логика управления"_qs, calibration = u"Калибровка"_qs;
    const struct
    {
        const QString &type;
        const char16_t *name;
        bool cfg, vis;
        const QString &control;
        QString group;
    } rows[] = {
        {z, u"", false, true, none, {}}, // the controller's rows are all alike
        {d, u"Тип_прибора", true, false, none, system},
        {d, u"Год", true, true, set, system},
        {d, u"Датчик_вскрытия", false, true, none, system},
        {d, u"MAC_адрес_BB_AA", true, true, none, system},
        {d, u"Счетчик_датчика_вскрытия", false, true, none, system},
        {d, u"Адрес_Прибора", true, false, set, network},
        {d, u"TimeOut", true, false, set, network},
        {d, u"DIn3_Счетчик", false, true, set, din},
        {d, u"DIn2_Фильтр", true, false, set, din},
        {d, u"DIn4", false, true, none, din},
        {d, u"DIn1_Счетчик_Сброс", false, true, set, din},
        {d, u"DOut2_T_PWM", true, true, set, dout},
        {d, u"DOut4_Active", true, true, none, dout},
        {d, u"DOut3_OpenCircuit", true, true, none, dout},
        {d, u"DOut2", false, true, set, din}, // the outputs themselves sit with the inputs
        {d, u"AIn1_Sample", true, false, set, ain},
        {d, u"AIn3", false, true, set, ain},
        {d, u"AIn4_DP", true, false, set, ain},
        {d, u"Display_Image_AIn", false, false, none, ain},
        {d, u"AIn2_Float_Value_D", false, false, none, ain},
        {d, u"AIn1_Code_ADC", false, true, none, ain},
        {d, u"AIn3_50Hz", true, false, set, ain},
        {d, u"AIn_Display_Float_Value", false, false, set, ain},
        {d, u"Power_U1_Signed", false, true, none, {}},
        {d, u"Power_Down", false, true, none, {}},
        {d, u"DOut1_TypeLogic", true, false, set, logic},
        {d, u"DOut3_Delay", true, true, set, logic},
        {d, u"DOut4_Inv", true, false, set, logic},
        {d, u"Calibr_AIn2", true, false, QStringLiteral("ControlCalibrAIn"), calibration},
        {d, u"Calibr_UPower2", true, false, QStringLiteral("ControlCalibrAIn"), calibration},
        {f, u"Тип_прибора", true, false, none, system},
        {f, u"Секунда", true, true, set, system},
        {f, u"Формат", true, false, set, u"Сетевые параметры"_qs},
        {f, u"Реле_Состояние", false, true, set, u"Работа Реле"_qs},
        {f, u"Реле_Тактика", true, false, set, u"Работа Реле"_qs},
        {f, u"Бат_Расч_Время_Тест", true, true, none, u"Батарея"_qs},
        {f, u"Бат_Наработка", true, true, set, u"Батарея"_qs},
        {f, u"Изм_Емкости", true, false, QStringLiteral("ControlStartCap"), u"Емкость Батареи"_qs},
        {f, u"Напряжение_Входное", true, true, none, u"Параметры питания"_qs},
        {f, u"Соб_Авар_Сети_Таймаут", true, false, set, u"Настройка событий"_qs},
        {f, u"БуферСоб_Счетчик", true, true, none, u"Буфер событий"_qs},
        {f, u"БуферСоб_94", true, true, none, u"Буфер событий"_qs},
    };
    // Row titles use the first six characters of the type name plus the variable name, or "every
    // row" for the empty name.
    for (const auto &r : rows)
        QTest::addRow("%s %s", qPrintable(r.type.left(6)), *r.name ? qPrintable(QString::fromUtf16(r.name)) : "every row")
            << r.type << QString::fromUtf16(r.name) << r.cfg << r.vis << r.control << r.group;
}

void TstDevices::tableFlags()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, inConfig);
    QFETCH(bool, inVisible);
    QFETCH(QString, control);
    QFETCH(QString, group);
    const TSpaceVar &t = *devicetypes::byName(type);
    QList<TVariable> rows;
    // An empty name checks every row of the type against the same flags. A name that is not found
    // leaves the list empty, which fails the QVERIFY below instead of passing with nothing
    // checked.
    if (name.isEmpty())
        rows = t.FValue;
    else if (const int row = t.indexOfName(name); row >= 0)
        rows << t.GetValue(row);
    QVERIFY(!rows.isEmpty());
    for (const TVariable &v : std::as_const(rows)) {
        // QVERIFY2 names the offending variable, which matters when all of the controller's rows
        // are checked at once.
        QVERIFY2(v.InConfig == inConfig && v.InVisible == inVisible, qPrintable(v.Name));
        QCOMPARE(v.Control, control);
        QCOMPARE(v.GroupConfig, group);
    }
}

void TstDevices::runningOffsets()
{
    // AdrVarInPrib runs as a byte offset from 0 in table order: each VD row adds 4 and every other
    // row adds 2. Every Dorvik and Ferrel row must also be flagged for Modbus RTU.
    for (const TSpaceVar *t : {devicetypes::byName(TSpaceVar::kDorvik), devicetypes::byName(TSpaceVar::kFerrel)}) {
        int expected = 0;
        for (const TVariable &v : t->FValue) {
            QCOMPARE(v.AdrVarInPrib, expected);
            expected += v.Types == QLatin1String("VD") ? 4 : 2;
            QVERIFY(v.ProtoсolMBRTU);
        }
    }
    const TSpaceVar &f = *devicetypes::byName(TSpaceVar::kFerrel);
    // Exactly two Ferrel rows also speak Modbus ASCII, and they appear in table order.
    QStringList ascii;
    for (const TVariable &v : f.FValue)
        if (v.ProtoсolMBASCII)
            ascii << v.Name;
    QCOMPARE(ascii, (QStringList{"Минута", "Секунда"}));
    // Names are unique within each type, so lookups by name are unambiguous.
    for (const TSpaceVar *t : devicetypes::all()) {
        QSet<QString> names;
        for (const TVariable &v : t->FValue)
            names.insert(v.Name);
        QCOMPARE(names.size(), t->FValue.size());
    }
    // indexOfIdent maps the controller's ident VD0.346 back to row 84.
    QCOMPARE(devicetypes::first()->indexOfIdent(QStringLiteral("VD0.346")), 84);
}

void TstDevices::unknownNameGivesEmptyType()
{
    // An unrecognised name yields a type with no name, no rows and no baud list.
    const TSpaceVar t(QStringLiteral("Other"));
    QVERIFY(t.FSVName.isEmpty());
    QVERIFY(t.FValue.isEmpty());
    QVERIFY(t.FBaudRate.isEmpty());
    // With no baud list, BaudRate falls through to showing the raw bytes as text, so 65, 66 become
    // "AB".
    QCOMPARE(t.ValueToImage(raw({65, 66}), QStringLiteral("BaudRate")), QStringLiteral("AB"));
}

void TstDevices::valueToImage_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("params");
    QTest::addColumn<RawValue>("value");
    QTest::addColumn<QString>("shown");
    const QString z = TSpaceVar::kZelvar, d = TSpaceVar::kDorvik, f = TSpaceVar::kFerrel;
    // Notch images read the bytes as an unsigned word divided by 10, shown with one decimal and a
    // comma: 125 gives 12,5 and 0x7530 = 30000 gives 3000,0. Any length other than two bytes shows
    // as empty.
    QTest::newRow("notch") << z << "Notch1" << 0 << raw({125, 0}) << "12,5";
    QTest::newRow("notch whole") << z << "Notch2" << 0 << raw({0x30, 0x75}) << "3000,0";
    QTest::newRow("notch short") << z << "Notch1" << 0 << raw({125}) << "";
    QTest::newRow("notch long") << z << "Notch1" << 0 << raw({125, 0, 0, 0}) << "";
    QTest::newRow("D baud 1200 is code 0") << d << "BaudRate" << 0 << raw({0, 0}) << "1200";
    QTest::newRow("D baud last") << d << "BaudRate" << 0 << raw({9, 0}) << "115200";
    QTest::newRow("D baud 10") << d << "BaudRate" << 0 << raw({10, 0}) << "???";
    // Dorvik format codes count from 1: code 1 is list entry 0 and code 7 is the last entry, while
    // 0 and 8 fall outside.
    QTest::newRow("D format counts from 1") << d << "ProtocolAndFormat" << 0 << raw({1, 0}) << "MODBUS ASCII 7O1";
    QTest::newRow("D format 7") << d << "ProtocolAndFormat" << 0 << raw({7, 0}) << "MODBUS RTU 8N2";
    QTest::newRow("D format 0") << d << "ProtocolAndFormat" << 0 << raw({0, 0}) << "???";
    QTest::newRow("D format 8") << d << "ProtocolAndFormat" << 0 << raw({8, 0}) << "???";
    // These images divide by 10, so the PWM period 3 gives 0,3, the factor 125 gives 12,5 and the
    // sample 65535 gives 6553,5.
    QTest::newRow("D PWM period") << d << "T_PWM_DOut" << 0 << raw({3, 0}) << "0,3";
    QTest::newRow("D PWM factor") << d << "K_PWM_DOut" << 0 << raw({125, 0}) << "12,5";
    QTest::newRow("D sample max") << d << "AInSample" << 0 << raw({0xFF, 0xFF}) << "6553,5";
    // MAC bytes form a word printed as four uppercase hex digits, high byte first: {0xEE, 0xFF}
    // gives FFEE, and 0x000A is zero-padded.
    QTest::newRow("D MAC") << d << "MAC" << 0 << raw({0xEE, 0xFF}) << "FFEE";
    QTest::newRow("D MAC padded") << d << "MAC" << 0 << raw({0x0A, 0}) << "000A";
    // params is the bit number: 0x10 has bit 4 set and bit 5 clear, and {0, 0x80} is 0x8000 with
    // bit 15 set.
    QTest::newRow("D bit set") << d << "Bit" << 4 << raw({0x10, 0}) << "1";
    QTest::newRow("D bit clear") << d << "Bit" << 5 << raw({0x10, 0}) << "0";
    QTest::newRow("D bit 15") << d << "Bit" << 15 << raw({0, 0x80}) << "1";
    // Mark time is shown times ten, so 7 gives 70.
    QTest::newRow("D mark time") << d << "Mark_Time_Sample" << 0 << raw({7, 0}) << "70";
    // Before any poll the decimal-point images read a signed word with three decimals: 0x3039 =
    // 12345 gives 12,345, and 0xFC18 = -1000 shows as -1.
    QTest::newRow("D decimal point") << d << "AIn1_DP" << 0 << raw({0x39, 0x30}) << "12,345";
    QTest::newRow("D decimal point negative") << d << "AIn4_DP" << 0 << raw({0x18, 0xFC}) << "-1";
    // A single byte is too short for a coded image.
    QTest::newRow("D short raw") << d << "BaudRate" << 0 << raw({5}) << "???";
    // An image with no conversion shows the bytes as Windows-1251 text: 0xC0 is the Cyrillic А and
    // 0x41 the Latin A.
    QTest::newRow("D other image") << d << "Image_Event" << 0 << raw({0xC0, 0x41}) << "АA";
    QTest::newRow("F baud") << f << "BaudRate" << 0 << raw({8, 0}) << "57600";
    QTest::newRow("F baud bad") << f << "BaudRate" << 0 << raw({3, 0}) << "???";
    QTest::newRow("F bit") << f << "Bit" << 1 << raw({2, 0}) << "1";
    // Relay time counts eighths and is shown as its whole part: 12 / 8 = 1,5 shows as 1, and 65535
    // / 8 shows as 8191.
    QTest::newRow("F relay time") << f << "RelayTime" << 0 << raw({12, 0}) << "1";
    QTest::newRow("F relay time max") << f << "RelayTime" << 0 << raw({0xFF, 0xFF}) << "8191";
    // IntToFloat divides by 256, so 0x0C80 = 3200 gives 12,5. Hours and minutes sit in the high
    // and low byte, so 2 h 30 min gives 2,5.
    QTest::newRow("F int to float") << f << "IntToFloat" << 0 << raw({0x80, 0x0C}) << "12,5";
    QTest::newRow("F hours and minutes") << f << "Image_HourMinToFloat" << 0 << raw({30, 2}) << "2,5";
}

void TstDevices::valueToImage()
{
    QFETCH(QString, type);
    QFETCH(QString, image);
    QFETCH(int, params);
    QFETCH(RawValue, value);
    QFETCH(QString, shown);
    // Each row builds a fresh type, so no decimal point prepared by a poll carries over between
    // cases.
    QCOMPARE(TSpaceVar(type).ValueToImage(value, image, params), shown);
}

void TstDevices::valueFromImage_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<RawValue>("value"); // empty: refused
    const QString z = TSpaceVar::kZelvar, d = TSpaceVar::kDorvik, f = TSpaceVar::kFerrel;
    // Notch input truncates past one decimal (12,59 gives 125) and must fit an unsigned word:
    // 6553,5 gives 0xFFFF, while 6553,6, negatives and non-numbers are refused.
    QTest::newRow("notch") << z << "Notch1" << "12,5" << raw({125, 0});
    QTest::newRow("notch extra digits dropped") << z << "Notch2" << "12,59" << raw({125, 0});
    QTest::newRow("notch 0,7 stays 7 tenths") << z << "Notch1" << "0,7" << raw({7, 0});
    QTest::newRow("notch max") << z << "Notch1" << "6553,5" << raw({0xFF, 0xFF});
    QTest::newRow("notch too big") << z << "Notch1" << "6553,6" << RawValue();
    QTest::newRow("notch negative") << z << "Notch1" << "-1" << RawValue();
    QTest::newRow("notch not a number") << z << "Notch1" << "abc" << RawValue();
    // Baud and format text map back to their device codes. 1200 gives a real code 0, so refusal is
    // signalled by an empty result and never by a zero.
    QTest::newRow("D baud 1200 is a valid 0") << d << "BaudRate" << "1200" << raw({0, 0});
    QTest::newRow("D baud") << d << "BaudRate" << "9600" << raw({3, 0});
    QTest::newRow("D baud unknown") << d << "BaudRate" << "1234" << RawValue();
    QTest::newRow("D format first") << d << "ProtocolAndFormat" << "MODBUS ASCII 7O1" << raw({1, 0});
    QTest::newRow("D format last") << d << "ProtocolAndFormat" << "MODBUS RTU 8N2" << raw({7, 0});
    // ARDAX 8N1 is in the controller's list, not Dorvik's, so it is refused.
    QTest::newRow("D format unknown") << d << "ProtocolAndFormat" << "ARDAX 8N1" << RawValue();
    QTest::newRow("D sample max") << d << "AInSample" << "6553,5" << raw({0xFF, 0xFF});
    QTest::newRow("D sample too big") << d << "AInSample" << "6553,6" << RawValue();
    // Dorvik's tenths round half to even: 0,25 gives 2,5 and rounds to 2, while 0,75 gives 7,5 and
    // rounds to 8.
    QTest::newRow("D tie to even down") << d << "DOutDelay" << "0,25" << raw({2, 0});
    QTest::newRow("D tie to even up") << d << "K_PWM_DOut" << "0,75" << raw({8, 0});
    QTest::newRow("D negative") << d << "T_PWM_DOut" << "-0,1" << RawValue();
    // Only the comma is accepted as the decimal separator.
    QTest::newRow("D point instead of comma") << d << "T_PWM_DOut" << "1.5" << RawValue();
    // An empty image passes the typed text through unchanged as bytes.
    QTest::newRow("D other image passes text") << d << "" << "12" << RawValue("12");
    // Ferrel codes: 38400 gives 4 and 57600 gives 8, while 115200 is not in its list.
    QTest::newRow("F baud") << f << "BaudRate" << "38400" << raw({4, 0});
    QTest::newRow("F baud 57600") << f << "BaudRate" << "57600" << raw({8, 0});
    QTest::newRow("F baud unknown") << f << "BaudRate" << "115200" << RawValue();
    // Ferrel format codes count from 0, unlike Dorvik's.
    QTest::newRow("F format") << f << "ProtocolAndFormat" << "MODBUS RTU 8N2" << raw({3, 0});
    QTest::newRow("F format 0 is valid") << f << "ProtocolAndFormat" << "MODBUS RTU 8N1" << raw({0, 0});
    QTest::newRow("F format unknown") << f << "ProtocolAndFormat" << "MODBUS ASCII 7E1" << RawValue();
    // Relay time is stored in eighths: 1,5 × 8 = 12 and 8191,875 × 8 = 65535, while 8192 would
    // need 65536 and is refused.
    QTest::newRow("F relay time") << f << "RelayTime" << "1,5" << raw({12, 0});
    QTest::newRow("F relay time max") << f << "RelayTime" << "8191,875" << raw({0xFF, 0xFF});
    QTest::newRow("F relay time too big") << f << "RelayTime" << "8192" << RawValue();
    QTest::newRow("F relay time negative") << f << "RelayTime" << "-1" << RawValue();
    QTest::newRow("F relay time text") << f << "RelayTime" << "???" << RawValue();
}

void TstDevices::valueFromImage()
{
    QFETCH(QString, type);
    QFETCH(QString, image);
    QFETCH(QString, typed);
    QFETCH(RawValue, value);
    const TSpaceVar t(type);
    const RawValue got = t.ValueFromImage(image, typed);
    QCOMPARE(got, value);
    if (!got.isEmpty() && !image.isEmpty()) // what is written shows back as typed (up to the device's precision)
        QVERIFY(!t.ValueToImage(got, image).isEmpty());
}

void TstDevices::decimalPointFollowsDevice()
{
    TSpaceVar d(TSpaceVar::kDorvik);
    FakeModbusMaster m;
    m.registers[8205] = 1;     // input 1: one decimal
    m.registers[8333] = 40000; // input 2: nonsense from the device
    // The poll reads each input's decimal-point register (8205, then 128 further per input) before
    // the display mask.
    QVERIFY(d.PrepareDorvikPoll(targetOf(m)));
    // Input 1 now has one decimal, so 12345 shows as 1234,5.
    QCOMPARE(d.ValueToImage(raw({0x39, 0x30}), QStringLiteral("AIn1_DP")), QStringLiteral("1234,5"));
    QCOMPARE(d.ValueToImage(raw({0x39, 0x30}), QStringLiteral("AIn2_DP")), QStringLiteral("???"));
    // Input 3's register holds no value in the fake, and the poll leaves it with 0 decimals.
    QCOMPARE(d.decimalPoint(3), 0);
}

void TstDevices::companionWriteSequences_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("ok");
    // DOut2: logic type register 4240, X register 4241; the logic type was 5.
    const QStringList all{"f3 r4240 x1", "f6 r4240 =0", "f6 r4241 =7", "f6 r4240 =5"};
    // failAt is the index of the request the fake refuses; the refused request still appears in
    // the log.
    QTest::newRow("all steps") << "DOut2_X" << -1 << all << true;
    // When saving the old logic type fails, nothing is written.
    QTest::newRow("saving fails: nothing written") << "DOut2_X" << 0 << all.mid(0, 1) << false;
    // A failure after saving skips the value write but still restores the saved logic type; every
    // failing case returns false.
    QTest::newRow("switch-off fails: still restored") << "DOut2_X" << 1 << QStringList{all[0], all[1], all[3]} << false;
    QTest::newRow("write fails: still restored") << "DOut2_X" << 2 << all << false;
    QTest::newRow("restore fails") << "DOut2_X" << 3 << all << false;
    // DOut4's logic type register is 4496 = 4240 + 2 × 128 and its Delay is at 4500; the restored
    // value is 0 because the fake holds nothing at 4496.
    QTest::newRow("delay of DOut4")
        << "DOut4_Delay" << -1 << QStringList{"f3 r4496 x1", "f6 r4496 =0", "f6 r4500 =7", "f6 r4496 =0"} << true;
}

void TstDevices::companionWriteSequences()
{
    QFETCH(QString, name);
    QFETCH(int, failAt);
    QFETCH(QStringList, requests);
    QFETCH(bool, ok);
    TSpaceVar d(TSpaceVar::kDorvik);
    FakeModbusMaster m;
    m.registers[4240] = 5;
    m.failAt = failAt;
    // Writing X or Delay runs four steps: save the logic type, switch it to 0, write the value,
    // then restore the saved type.
    QCOMPARE(d.ActionsByWrite(QStringLiteral("7"), name, targetOf(m)), ok);
    QCOMPARE(m.log(), requests);
    for (const auto &r : m.requests) {
        QCOMPARE(r.format, QStringLiteral("MODBUS RTU 8E1"));
        QCOMPARE(r.slave, 17u);
    }
    // Unless saving or restoring failed, register 4240 holds 5 again.
    if (failAt != 3 && failAt != 0 && name == QLatin1String("DOut2_X"))
        QCOMPARE(m.registers.value(4240), qint16(5)); // the output's logic is back
}

void TstDevices::stateLogicWrite()
{
    TSpaceVar d(TSpaceVar::kDorvik);
    {
        FakeModbusMaster m;
        // Writing a logic type sends 0 to the type register and then the new value, with no read
        // beforehand.
        QVERIFY(d.ActionsByWrite(QStringLiteral("3"), QStringLiteral("DOut1_TypeLogic"), targetOf(m)));
        QCOMPARE(m.log(), (QStringList{"f6 r4112 =0", "f6 r4112 =3"}));
    }
    {
        FakeModbusMaster m;
        m.failAt = 0;
        // If the first write fails, the second is not sent.
        QVERIFY(!d.ActionsByWrite(QStringLiteral("3"), QStringLiteral("DOut1_TypeLogic"), targetOf(m)));
        QCOMPARE(m.log().size(), 1);
    }
    // Non-numbers, empty text, fractions and values past a 16-bit register are refused both for
    // the logic type and for Y.
    for (const char *bad : {"x", "", "70000", "1,5"}) {
        // A bad value is refused before anything reaches the device.
        FakeModbusMaster m;
        QVERIFY(!d.ActionsByWrite(QString::fromLatin1(bad), QStringLiteral("DOut1_TypeLogic"), targetOf(m)));
        QVERIFY(!d.ActionsByWrite(QString::fromLatin1(bad), QStringLiteral("DOut3_Y"), targetOf(m)));
        QVERIFY(m.requests.isEmpty());
    }
    FakeModbusMaster m;
    // Rows with no write action and unknown names return false, and the controller type has no
    // write actions at all.
    QVERIFY(!d.ActionsByWrite(QStringLiteral("1"), QStringLiteral("DOut1_Inv"), targetOf(m))); // no action
    QVERIFY(!d.ActionsByWrite(QStringLiteral("1"), QStringLiteral("Nothing"), targetOf(m)));
    QVERIFY(!devicetypes::first()->ActionsByWrite(QStringLiteral("1"), QStringLiteral("СПВ_Тканала"), targetOf(m)));
    QVERIFY(m.requests.isEmpty());
}

void TstDevices::ferrelFormatWrite_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("ok");
    // The position in Ferrel's format list picks the parity written to 46141 (0 none, 8 odd, 4
    // even) and the stop value written to 46142 (1 only for 8N2). Parity is written first.
    QTest::newRow("8N1") << "0" << -1 << QStringList{"f6 r46141 =0", "f6 r46142 =0"} << true;
    QTest::newRow("8O1") << "1" << -1 << QStringList{"f6 r46141 =8", "f6 r46142 =0"} << true;
    QTest::newRow("8E1") << "2" << -1 << QStringList{"f6 r46141 =4", "f6 r46142 =0"} << true;
    QTest::newRow("8N2") << "3" << -1 << QStringList{"f6 r46141 =0", "f6 r46142 =1"} << true;
    // Text that is not a number counts as position 0, while 4 lies past the list and sends
    // nothing.
    QTest::newRow("not a number is 8N1") << "x" << -1 << QStringList{"f6 r46141 =0", "f6 r46142 =0"} << true;
    QTest::newRow("out of the list") << "4" << -1 << QStringList{} << false;
    // A failed parity write stops before the stop bits; a failed stop-bit write also returns
    // false.
    QTest::newRow("parity fails") << "3" << 0 << QStringList{"f6 r46141 =0"} << false;
    QTest::newRow("stop bits fail") << "3" << 1 << QStringList{"f6 r46141 =0", "f6 r46142 =1"} << false;
}

void TstDevices::ferrelFormatWrite()
{
    QFETCH(QString, position);
    QFETCH(int, failAt);
    QFETCH(QStringList, requests);
    QFETCH(bool, ok);
    TSpaceVar f(TSpaceVar::kFerrel);
    FakeModbusMaster m;
    m.failAt = failAt;
    // The format row is written by its position in the list, not by its text.
    QCOMPARE(f.ActionsByWrite(position, QStringLiteral("Формат"), targetOf(m)), ok);
    QCOMPARE(m.log(), requests);
}

void TstDevices::ferrelFormatRead_data()
{
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QString>("shown"); // empty: the action fails
    // Reading decodes the same two registers: parity 0, 4 and 8 give N, E and O, stop 0 gives one
    // stop bit and 2 gives two. Odd parity with stop 1, and an unknown parity code, both fail.
    QTest::newRow("8N1") << 0 << 0 << -1 << "MODBUS RTU 8N1";
    QTest::newRow("8E1") << 4 << 0 << -1 << "MODBUS RTU 8E1";
    QTest::newRow("8O1") << 8 << 0 << -1 << "MODBUS RTU 8O1";
    QTest::newRow("8N2") << 0 << 2 << -1 << "MODBUS RTU 8N2";
    QTest::newRow("odd with two stops") << 8 << 1 << -1 << "";
    QTest::newRow("parity 3") << 3 << 0 << -1 << "";
    // A failed read of either register fails the action.
    QTest::newRow("first read fails") << 0 << 0 << 0 << "";
    QTest::newRow("second read fails") << 0 << 0 << 1 << "";
}

void TstDevices::ferrelFormatRead()
{
    QFETCH(int, parity);
    QFETCH(int, stop);
    QFETCH(int, failAt);
    QFETCH(QString, shown);
    TSpaceVar f(TSpaceVar::kFerrel);
    FakeModbusMaster m;
    m.registers[46141] = qint16(parity);
    m.registers[46142] = qint16(stop);
    m.failAt = failAt;
    // text starts non-empty to show that a failed read replaces it with empty text.
    QString text = QStringLiteral("old");
    QCOMPARE(f.ActionsByRead(f.GetValue(f.indexOfName(QStringLiteral("Формат"))), text, targetOf(m)), !shown.isEmpty());
    QCOMPARE(text, shown);
    // In every case the parity register is read first.
    QCOMPARE(m.log().mid(0, 1), QStringList{"f3 r46141 x1"});
}

void TstDevices::ferrelEvents_data()
{
    QTest::addColumn<QList<int>>("registers");
    QTest::addColumn<QString>("shown");
    // register k: high byte, low byte. h0 code; h1:l1 hour:minute; h2 second, l2 day; h3 month, l3 year - 2000
    QTest::newRow("event") << QList<int>{0x0200, 0x0A05, 0x0714, 0x0319} << "2 Авария сети 220В <20.03.2025 10:05:07>";
    QTest::newRow("last known") << QList<int>{0xD300, 0x1700, 0x0001, 0x0C63} << "211 АКБ разряжена <01.12.2099 23:00:00>";
    // A code with no known text still prints its number and date.
    QTest::newRow("unknown code") << QList<int>{0x0300, 0x0A05, 0x0714, 0x0319} << "3 Неизвестное сообщение <20.03.2025 10:05:07>";
    // An out-of-range month or hour replaces the whole date with an error text but keeps the code.
    QTest::newRow("month 13") << QList<int>{0xC300, 0x0A05, 0x0714, 0x0D19} << "195 Устранена перегрузка Феррел <Ошибка Даты/Времени>";
    QTest::newRow("hour 24") << QList<int>{0x0100, 0x1805, 0x0714, 0x0319} << "1 Восстановление сети 220В <Ошибка Даты/Времени>";
    // An erased slot shows only the empty-slot text, with no code or date.
    QTest::newRow("empty slot") << QList<int>{0x00FF, 0xFFFF, 0xFFFF, 0xFFFF} << "Пустое сообщение";
}

void TstDevices::ferrelEvents()
{
    QFETCH(QList<int>, registers);
    QFETCH(QString, shown);
    TSpaceVar f(TSpaceVar::kFerrel);
    FakeModbusMaster m;
    // Slot 3 starts at 46300 + 3 × 4 = 46312 and is read as four registers in one request.
    const TVariable slot = f.GetValue(f.indexOfName(QStringLiteral("БуферСоб_3")));
    for (int k = 0; k < 4; ++k)
        m.registers[quint32(slot.AdrRegMB + k)] = qint16(quint16(registers[k]));
    QString text;
    QVERIFY(f.ActionsByRead(slot, text, targetOf(m)));
    QCOMPARE(text, shown);
    QCOMPARE(m.log(), QStringList{"f3 r46312 x4"});

    // failAt counts requests over the fake's lifetime, so 1 is the next read; the failed read
    // empties text.
    m.failAt = 1;
    QVERIFY(!f.ActionsByRead(slot, text, targetOf(m)));
    QVERIFY(text.isEmpty());
}

void TstDevices::dorvikPollPreparation_data()
{
    // mask is the device's display selection at 40043, where bit n selects item n for every input.
    QTest::addColumn<int>("mask");
    QTest::addColumn<QList<int>>("input1"); // six item addresses of input 1
    QTest::addColumn<QList<int>>("input4");
    QTest::newRow("nothing shown") << 0 << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0};
    // Selected items get consecutive addresses from 40024, input by input; items 2 and 4 take two
    // registers and the others one. With 0x14 each input takes 4, so input 4 starts at 40024 + 3 ×
    // 4 = 40036.
    QTest::newRow("two floats") << 0x14 << QList<int>{0, 0, 40024, 0, 40026, 0} << QList<int>{0, 0, 40036, 0, 40038, 0};
    // All six items take 1 + 1 + 2 + 1 + 2 + 1 = 8 registers per input, so input 4 starts at
    // 40048.
    QTest::newRow("all six") << 0x3F << QList<int>{40024, 40025, 40026, 40028, 40029, 40031}
                             << QList<int>{40048, 40049, 40050, 40052, 40053, 40055};
    // Items 0 and 5 take one register each, so input 4 starts at 40024 + 3 × 2 = 40030.
    QTest::newRow("code and mark") << 0x21 << QList<int>{40024, 0, 0, 0, 0, 40025} << QList<int>{40030, 0, 0, 0, 0, 40031};
}

void TstDevices::dorvikPollPreparation()
{
    QFETCH(int, mask);
    QFETCH(QList<int>, input1);
    QFETCH(QList<int>, input4);
    TSpaceVar d(TSpaceVar::kDorvik);
    FakeModbusMaster m;
    m.registers[40043] = qint16(mask);
    QVERIFY(d.PrepareDorvikPoll(targetOf(m)));
    // The poll reads the four decimal-point registers, 128 apart, and then the mask.
    QCOMPARE(m.log(), (QStringList{"f3 r8205 x1", "f3 r8333 x1", "f3 r8461 x1", "f3 r8589 x1", "f3 r40043 x1"}));
    QList<int> got1, got4;
    // Unselected items report address 0.
    for (int item = 0; item < TSpaceVar::DisplayItems; ++item) {
        got1 << d.displayAddress(1, item);
        got4 << d.displayAddress(4, item);
    }
    QCOMPARE(got1, input1);
    QCOMPARE(got4, input4);

    QList<TVariable> rows = d.FValue;
    // rows is a copy of the table, and applyDisplayAddresses changes only its display rows.
    d.applyDisplayAddresses(rows);
    QCOMPARE(rows[d.indexOfName(QStringLiteral("AIn4_Float_Value_D"))].AdrRegMB, input4[4]);
    QCOMPARE(rows[d.indexOfName(QStringLiteral("AIn1_Code_ADC_D"))].AdrRegMB, input1[0]);
    QCOMPARE(rows[d.indexOfName(QStringLiteral("AIn1_Code_ADC"))].AdrRegMB, 8196); // not a display row

    // A failed mask read leaves no stale address behind.
    m.failAt = int(m.requests.size()) + 4;
    // requests.size() + 4 points at the fifth request of the new poll, the mask read after the
    // four decimal-point reads.
    QVERIFY(!d.PrepareDorvikPoll(targetOf(m)));
    QCOMPARE(d.displayAddress(1, 4), 0);
    QCOMPARE(d.displayAddress(4, 2), 0);
}

void TstDevices::displayReadUsesPreparedAddress()
{
    TSpaceVar d(TSpaceVar::kDorvik);
    FakeModbusMaster m;
    const TVariable row = d.GetValue(d.indexOfName(QStringLiteral("AIn2_Float_U_D")));
    QString text = QStringLiteral("kept");
    // A display row whose address is still 0 sends no request and returns false.
    QVERIFY(!d.ActionsByRead(row, text, targetOf(m))); // nothing on display yet: nothing read
    QVERIFY(m.requests.isEmpty());
    m.registers[40043] = 0x14;
    // With mask 0x14, input 1 takes 40024 to 40027, so input 2's item 2 lands at 40028.
    QVERIFY(d.PrepareDorvikPoll(targetOf(m)));
    m.requests.clear();
    // The read succeeds and leaves text as it was, with one function 4 request at the prepared
    // address.
    QVERIFY(d.ActionsByRead(row, text, targetOf(m)));
    QCOMPARE(text, QStringLiteral("kept"));
    QCOMPARE(m.log(), QStringList{"f4 r40028 x1"});
}

// Every line byte the program writes: the system page and the communication
// window choose one of four rates, four frames and two word orders; the
// device's own bits 2, 3 and 6 come back as the device gave them.
void TstDevices::modbusLineByte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("order");
    // The controller's table: bits 0-1 the rate, bits 4-5 the frame, bit 7 the order.
    const char *const bauds[] = {"4800", "9600", "19200", "38400"};
    const char *const frames[] = {"MODBUS RTU 8N1", "MODBUS RTU 8O1", "MODBUS RTU 8E1", "MODBUS RTU 8N2"};
    for (int order = 0; order < 2; ++order)
        for (int f = 0; f < 4; ++f)
            for (int b = 0; b < 4; ++b) {
                // For example, order 1, frame 2 and rate 1 give 0x80 | 0x20 | 0x01 = 0xA1; the 32
                // generated bytes keep bits 2, 3 and 6 clear.
                const int byte = (order ? 0x80 : 0) | (f << 4) | b;
                QTest::addRow("0x%02X", byte) << byte << QString::fromLatin1(bauds[b]) << QString::fromLatin1(frames[f])
                                               << QString::fromLatin1(order ? "ord_mant" : "mant_ord");
            }
    // A device's own bits ride along with a line the page rewrites.
    QTest::addRow("0xCE") << 0xCE << "19200" << "MODBUS RTU 8N1" << "ord_mant";
    // 0x7D has bit 7 clear (mant_ord), bits 4-5 = 3 (8N2) and bits 0-1 = 1 (9600), with bits 2, 3
    // and 6 also set.
    QTest::addRow("0x7D") << 0x7D << "9600" << "MODBUS RTU 8N2" << "mant_ord";
}

void TstDevices::modbusLineByte()
{
    QFETCH(int, byte);
    QFETCH(QString, baud);
    QFETCH(QString, frame);
    QFETCH(QString, order);
    const ModbusLineParams read = ModbusLineParams::decode(quint8(byte));
    QCOMPARE(read.baud(), baud);
    QCOMPARE(read.frame(), frame);
    QCOMPARE(floatOrderName(read.order), order);
    // Decoding and then encoding gives back the same byte.
    QCOMPARE(int(read.encode()), byte);

    // Chosen by name, as the page and the search choose it, onto a byte that
    // held something else: the same byte.
    ModbusLineParams chosen = ModbusLineParams::decode(quint8(byte & 0x4C) | 0x23);
    QVERIFY(chosen.setLine(baud, frame));
    chosen.order = *floatOrderNamed(order);
    QCOMPARE(int(chosen.encode()), byte);
    // withFloatOrder rewrites only bit 7, so flipping that bit and then setting the order gives
    // the byte back.
    QCOMPARE(int(withFloatOrder(quint8(byte ^ 0x80), *floatOrderNamed(order))), byte);

    // The device record gives the word order the cycle reads floats in.
    DeviceAddress at{1, 2, quint8(byte)};
    // floatOrder takes bit 7 from the line byte passed as the record's third field.
    QCOMPARE(floatOrderName(at.floatOrder()), order);
}

void TstDevices::modbusLineByteKeepsTheDevicesOwnBits()
{
    // All 256 bytes round-trip, including the device's own bits.
    for (int byte = 0; byte < 256; ++byte)
        QCOMPARE(int(ModbusLineParams::decode(quint8(byte)).encode()), byte);
    // A rate or frame the byte cannot hold changes nothing.
    ModbusLineParams p = ModbusLineParams::decode(0xA2);
    QVERIFY(!p.setLine(QStringLiteral("57600"), QStringLiteral("MODBUS RTU 8N1")));
    QVERIFY(!p.setLine(QStringLiteral("9600"), QStringLiteral("MODBUS ASCII 7E1")));
    // A refused setLine leaves the byte as it was.
    QCOMPARE(int(p.encode()), 0xA2);
    // Order names are matched exactly, so a hyphen instead of the underscore finds nothing.
    QVERIFY(!floatOrderNamed(QStringLiteral("mant-ord")));
}

// A value and the two registers that carry it, in each word order.
void TstDevices::floatWordOrder_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    // 1.5f is 0x3FC00000. ord_mant puts the high word first as it is, while mant_ord puts the low
    // word first and byte-swaps each word, so 0x3FC0 becomes the second register 0xC03F.
    QTest::newRow("1.5 ord_mant") << 1.5f << "ord_mant" << 0x3FC0 << 0x0000;
    QTest::newRow("1.5 mant_ord") << 1.5f << "mant_ord" << 0x0000 << 0xC03F;
    QTest::newRow("-7.25 mant_ord") << -7.25f << "mant_ord" << 0x0000 << 0xE8C0;
    QTest::newRow("-7.25 ord_mant") << -7.25f << "ord_mant" << 0xC0E8 << 0x0000;
    QTest::newRow("21 ord_mant") << 21.0f << "ord_mant" << 0x41A8 << 0x0000;
    // 0x12345678 makes the layout visible: ord_mant gives 0x1234, 0x5678 and mant_ord gives
    // 0x7856, 0x3412.
    QTest::newRow("bytes apart ord_mant") << std::bit_cast<float>(quint32(0x12345678)) << "ord_mant" << 0x1234 << 0x5678;
    QTest::newRow("bytes apart mant_ord") << std::bit_cast<float>(quint32(0x12345678)) << "mant_ord" << 0x7856 << 0x3412;
}

void TstDevices::floatWordOrder()
{
    QFETCH(float, value);
    QFETCH(QString, order);
    QFETCH(int, first);
    QFETCH(int, second);
    const FloatOrder o = *floatOrderNamed(order);
    // The expected bytes are the float's own in-memory representation, so the checks compare raw
    // bytes, not float values.
    QByteArray bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    // valueFromRegisters rebuilds those bytes from the two registers, and registersFromValue
    // splits them back into the same two registers.
    QCOMPARE(valueFromRegisters(quint16(first), quint16(second), o).toHex(), bytes.toHex());
    quint16 r1 = 0, r2 = 0;
    registersFromValue(bytes, o, r1, r2);
    QCOMPARE(int(r1), first);
    QCOMPARE(int(r2), second);
}

// Runs the tests without a GUI application; the moc output is included because the QObject class
// is declared in this source file.
QTEST_GUILESS_MAIN(TstDevices)
#include "tst_devices.moc"
