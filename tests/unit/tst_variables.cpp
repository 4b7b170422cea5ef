// The variable lists and tables without a window: conversions, identifiers,
// the checks and resolvers, the table JSON, the configuration table, the
// page and row commands, and what a second click opens.
#include "TestSupport.h"
#include "config/VarConf.h"
#include "devices/SpaceVar.h"
#include "project/DeviceTables.h"
#include "variables/Identifiers.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using namespace kelvo::vars;

namespace {

// Looks up a device type by its short name. The tests pass the result straight to the code under
// test, so a name the table of types does not hold reaches that code unchanged.
const TSpaceVar *type(const QString &name)
{
    return devicetypes::byShortName(name);
}

// A device's visualisation tables built empty, with helpers to fill rows.
struct Tables
{
    // The configuration image the tables are built against. It is declared before t, so it is
    // constructed first and already exists when t's constructor receives its address.
    // zelvarResolvers writes input assignments into it before checking.
    TVarConf image;
    DeviceTables t;
    // Zelvar is the default type. buildVisualEmpty gives the fresh tables that pageAndRowCommands
    // measures: two watch pages, 14 rows on page 0, four track rows and two graphs.
    explicit Tables(const QString &typeName = QStringLiteral("Zelvar")) : t(type(typeName), &image) { t.buildVisualEmpty({}); }
    // The three accessors return the variable table (tableVar), the watch table (tableVis) and the
    // track table (tableGraph) of the same visual side, so a check on one table can see what the
    // others hold.
    VariablesSide &v() { return t.visual(); }
    TTabless &var() { return *v().tableVar; }
    TTabless &watch() { return *v().tableVis; }
    TTabless &tracks() { return *v().tableGraph; }
    // Writes only the two cells. Nothing is checked or resolved until the test calls
    // CheckTableVar.
    void declare(int page, int row, const QString &name, const QString &ident)
    {
        var().setCell(page, row, col::Name, name);
        var().setCell(page, row, col::Ident, ident);
    }
    // An empty format is the default. The check then either takes the variable's own format or
    // marks the cell, as watchTableCheckAndDisplayMode expects.
    void watchRow(int page, int row, const QString &variable, const QString &format = {})
    {
        watch().setCell(page, row, col::Variable, variable);
        watch().setCell(page, row, col::Format, format);
    }
    // Walks pages, then rows, then columns, so the list is in page-major order and the expected
    // lists must follow it. For example, a mark on page 1, row 3, column 1 reads "1.3.1" and comes
    // after every page 0 mark.
    QStringList marks(TTabless &table) const
    {
        QStringList out;
        for (int p = 0; p < table.pageCount(); ++p)
            for (int r = 0; r < table.rowCount(p); ++r)
                for (int c = 0; c < table.columnCount(); ++c)
                    if (table.marked(p, r, c))
                        out << QStringLiteral("%1.%2.%3").arg(p).arg(r).arg(c);
        return out;
    }
};

// Decodes hex text into raw bytes. An empty string gives an empty array, which is the "nothing
// read" case of bytesToString.
QByteArray hex(const QString &h)
{
    return QByteArray::fromHex(h.toLatin1());
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows of QTest's data-driven
// test of the same name.
class TstVariables : public QObject
{
    Q_OBJECT

private slots:
    void stringToBytes_data();
    void stringToBytes();
    void bytesToString_data();
    void bytesToString();
    void identifiers_data();
    void identifiers();
    void names_data();
    void names();
    void variableTableMarks();
    void zelvarResolvers_data();
    void zelvarResolvers();
    void variableListCompletedFromType();
    void watchTableCheckAndDisplayMode();
    void watchTableSavedWhileValuesShow();
    void listsAddAndSort();
    void configurationTableFromType_data();
    void configurationTableFromType();
    void configurationTableSavesDefaultsOfReadOnly();
    void tableJsonReadsWholeOrNothing();
    void pageAndRowCommands();
    void secondClick_data();
    void secondClick();
    void choiceBoxFillsFormatAndComment();
    void pollListFromActivePageAndTracks();
    void setRequestsFromTheTable();
};

// The columns are the device type's short name, the typed text, the format, the variable's type
// letters, the image name (empty for a plain variable), whether conversion succeeds, and the
// expected bytes in hex.
void TstVariables::stringToBytes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("data");
    // The comma is the decimal separator. 0000c03f is the little-endian IEEE single for 1.5.
    QTest::newRow("1,5 float") << "Zelvar" << "1,5" << "float" << "VD" << "" << true << "0000c03f";
    QTest::newRow("a point is not a decimal") << "Zelvar" << "1.5" << "float" << "VD" << "" << false << "";
    // The sign does not decide acceptance: -1 as unsigned and 65535 as signed both fill the two
    // bytes of a VW with ffff. Only the width limits the value.
    QTest::newRow("-1 unsigned VW") << "Zelvar" << "-1" << "unsigned" << "VW" << "" << true << "ffff";
    QTest::newRow("65535 signed VW") << "Zelvar" << "65535" << "signed" << "VW" << "" << true << "ffff";
    // 70000 is above 65535, the largest two-byte value.
    QTest::newRow("70000 does not fit VW") << "Zelvar" << "70000" << "unsigned" << "VW" << "" << false << "";
    // A one-byte VB holds -128 at the lowest.
    QTest::newRow("-129 does not fit VB") << "Zelvar" << "-129" << "signed" << "VB" << "" << false << "";
    QTest::newRow("4294967295 VD") << "Zelvar" << "4294967295" << "unsigned" << "VD" << "" << true << "ffffffff";
    // A numeric format is refused on a DIn point.
    QTest::newRow("unsigned on a point") << "Zelvar" << "1" << "unsigned" << "DIn" << "" << false << "";
    // bool stores the number in one byte, so 2 gives 02 rather than being clamped to 01.
    QTest::newRow("bool 1") << "Zelvar" << "1" << "bool" << "DOut" << "" << true << "01";
    QTest::newRow("bool 2") << "Zelvar" << "2" << "bool" << "DOut" << "" << true << "02";
    QTest::newRow("bool text") << "Zelvar" << "да" << "bool" << "DOut" << "" << false << "";
    QTest::newRow("string never") << "Zelvar" << "abc" << "string" << "VD" << "" << false << "";
    // 1e39 is above the largest single-precision value, about 3.4e38.
    QTest::newRow("too big for a single") << "Zelvar" << "1e39" << "float" << "VD" << "" << false << "";
    // The Notch1 image stores tenths: 12,5 becomes 125, which is 7d00 as a little-endian word.
    QTest::newRow("notch tenths") << "Zelvar" << "12,5" << "float" << "VW" << "Notch1" << true << "7d00";
    // BaudRate accepts only rates from its list, so 1920 fails while 19200 converts.
    QTest::newRow("baud rate in the list") << "Dorvik" << "19200" << "unsigned" << "VW" << "BaudRate" << true << "0500";
    QTest::newRow("baud rate typo") << "Dorvik" << "1920" << "unsigned" << "VW" << "BaudRate" << false << "";
    QTest::newRow("protocol typo") << "Dorvik" << "MODBUS RTU 8N3" << "unsigned" << "VW" << "ProtocolAndFormat" << false << "";
    // AInSample yields two bytes even though the type is VD. 6553,5 is 65535 tenths (ffff), and
    // 6553,6 would need 65536, which does not fit.
    QTest::newRow("sample 6553,5") << "Dorvik" << "6553,5" << "float" << "VD" << "AInSample" << true << "ffff";
    QTest::newRow("sample 6553,6") << "Dorvik" << "6553,6" << "float" << "VD" << "AInSample" << false << "";
    QTest::newRow("relay time 1,5") << "Ferrel" << "1,5" << "unsigned" << "VW" << "RelayTime" << true << "0c00";
    // RelayTime has an upper limit that 9000 exceeds.
    QTest::newRow("relay time too long") << "Ferrel" << "9000" << "unsigned" << "VW" << "RelayTime" << false << "";
    // An empty text fails even when an image would convert it.
    QTest::newRow("empty image value") << "Dorvik" << "" << "unsigned" << "VW" << "AInSample" << false << "";
}

// The local QString named type hides the helper, so the call below has to use ::type.
void TstVariables::stringToBytes()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, format);
    QFETCH(QString, types);
    QFETCH(QString, image);
    QFETCH(bool, ok);
    QFETCH(QString, data);
    RawValue raw;
    QCOMPARE(StringToBytes(value, format, types, image, ::type(type), raw), ok);
    // The raw bytes are compared only on success. The test expects nothing of them after a
    // failure.
    if (ok)
        QCOMPARE(raw.toHex(), data.toLatin1());
}

void TstVariables::bytesToString_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("config");
    QTest::addColumn<QString>("text");
    QTest::newRow("1,5") << "0000c03f" << "float" << false << "1,5";
    QTest::newRow("-1 signed") << "ffff" << "signed" << false << "-1";
    QTest::newRow("65535 unsigned") << "ffff" << "unsigned" << false << "65535";
    QTest::newRow("signed byte") << "80" << "signed" << false << "-128";
    // Three bytes match no integer width.
    QTest::newRow("3 bytes") << "010203" << "unsigned" << false << "???";
    QTest::newRow("float of 2 bytes") << "0000" << "float" << false << "???";
    QTest::newRow("nothing read") << "" << "unsigned" << false << "???";
    QTest::newRow("no format") << "01" << "" << false << "???";
    QTest::newRow("bool 2 watched") << "02" << "bool" << false << "1";
    QTest::newRow("bool 2 configured") << "02" << "bool" << true << "???";
    QTest::newRow("bool 1 configured") << "01" << "bool" << true << "1";
    // bool also accepts a two-byte word, but not four bytes.
    QTest::newRow("bool word") << "0001" << "bool" << false << "1";
    QTest::newRow("bool 4 bytes") << "00000000" << "bool" << false << "???";
    // 0000c07f has all exponent bits set and a nonzero mantissa, so it is a NaN.
    QTest::newRow("not a number") << "0000c07f" << "float" << false << "???";
}

void TstVariables::bytesToString()
{
    QFETCH(QString, raw);
    QFETCH(QString, format);
    QFETCH(bool, config);
    QFETCH(QString, text);
    QCOMPARE(BytesToString(hex(raw), format, config ? Side::Configuration : Side::Visualisation), text);
}

// The parts column joins Types, AdrPrib and AdrVarInPrb with spaces. It shows what CheckVarIdent
// leaves in IdentParts even when the identifier is rejected.
void TstVariables::identifiers_data()
{
    QTest::addColumn<QString>("ident");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("parts");
    QTest::newRow("VD0.346") << "VD0.346" << true << "VD 0 346";
    // A missing device address is filled with 255, and the identifier is still valid.
    QTest::newRow("no device address") << "VD.346" << true << "VD 255 346";
    QTest::newRow("no address") << "VD0." << false << "VD 0 ";
    QTest::newRow("letters in the address") << "VD0.3a" << false << "VD 0 3a";
    // Lower-case letters fail the type, so Types keeps AIn while both numbers are still parsed.
    QTest::newRow("types are case-sensitive") << "vd0.1" << false << "AIn 0 1";
    // Without a dot neither address is filled.
    QTest::newRow("no dot") << "VD0346" << false << "AIn  ";
    // An empty identifier is valid and leaves the defaults AIn, 255 and 0.
    QTest::newRow("empty") << "" << true << "AIn 255 0";
    QTest::newRow("a point") << "AIn12.3" << true << "AIn 12 3";
    // A point address above 255 and a device address of 256 are both refused.
    QTest::newRow("point 256") << "DOut0.256" << false << "DOut 0 256";
    QTest::newRow("device 256") << "VB256.0" << false << "VB 256 0";
    // A VD takes four bytes, so 65532 is its last start inside the bank: bytes 65532 to 65535.
    // 65533 would run past it.
    QTest::newRow("last dword of the bank") << "VD0.65532" << true << "VD 0 65532";
    QTest::newRow("past the bank") << "VD0.65533" << false << "VD 0 65533";
    // With device address 5 the address is limited to 12 bits, so 4096 fails. A VW at 4094 ends
    // exactly at 4096.
    QTest::newRow("transit carries 12 bits") << "VD5.4096" << false << "VD 5 4096";
    QTest::newRow("transit within") << "VW5.4094" << true << "VW 5 4094";
    // A number too long to parse is refused, and the parts keep the digits as typed.
    QTest::newRow("long digits") << "VD0.99999999999999999999" << false << "VD 0 99999999999999999999";
}

void TstVariables::identifiers()
{
    QFETCH(QString, ident);
    QFETCH(bool, valid);
    QFETCH(QString, parts);
    IdentParts p;
    // Identifiers are checked against the Zelvar type's FTypeID.
    QCOMPARE(CheckVarIdent(ident, type(QStringLiteral("Zelvar"))->FTypeID, p), valid);
    QCOMPARE(p.Types + QLatin1Char(' ') + p.AdrPrib + QLatin1Char(' ') + p.AdrVarInPrb, parts);
}

// The rows suggest names allow Latin and Cyrillic letters (with ё and Ё), digits and underscores.
// ö and ß are refused, and an empty name passes.
void TstVariables::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("a dot") << "СПВ_Перепад_на_вытяжн_вент." << false;
    QTest::newRow("ё of the built-in names") << "Счётчик_импульсов1" << true;
    QTest::newRow("Ё") << "Ёмкость_2" << true;
    QTest::newRow("a blank") << "a b" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("latin") << "Name_1" << true;
    QTest::newRow("other alphabet") << "Größe" << false;
}

void TstVariables::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(CheckVarName(name), valid);
}

// The expected marks cover each fault once: the dot in the name (column 0), the repeated
// identifier on both pages (column 1), the missing name, the missing identifier, and the unknown
// type VX.
void TstVariables::variableTableMarks()
{
    Tables f;
    // The device type offers this name, and still a dot is not allowed.
    f.declare(0, 1, QStringLiteral("СПВ_Перепад_на_вытяжн_вент."), QStringLiteral("DIn0.5"));
    // The same identifier on two pages: both marked.
    f.declare(0, 2, QStringLiteral("Первая"), QStringLiteral("VW0.600"));
    f.declare(1, 3, QStringLiteral("Вторая"), QStringLiteral("VW0.600"));
    f.declare(0, 4, QString(), QStringLiteral("VB0.1"));       // an identifier without a name
    f.declare(0, 5, QStringLiteral("Без_ид"), QString());      // a name without an identifier
    f.declare(0, 6, QStringLiteral("Неверный"), QStringLiteral("VX0.1"));
    // The check marks cells, sets FFillError, and fills varList only when the whole table passes.
    f.var().CheckTableVar();
    QCOMPARE(f.marks(f.var()), (QStringList{"0.1.0", "0.2.1", "0.4.0", "0.5.1", "0.6.1", "1.3.1"}));
    QVERIFY(f.var().FFillError);
    QCOMPARE(f.v().varList.Count(), 0); // not filled while the table is wrong
    // The reason is stored per cell and can be read back with markReason.
    QCOMPARE(f.var().markReason(1, 3, col::Ident), QStringLiteral("Повтор идентификатора"));

    // Clearing rows re-runs the check with no further CheckTableVar call. Once the last bad row is
    // gone, FFillError drops and varList holds the one remaining row as "Name:Ident".
    f.var().clearRow(0, 1);
    f.var().clearRow(1, 3);
    f.var().clearRow(0, 4);
    f.var().clearRow(0, 5);
    f.var().clearRow(0, 6);
    QVERIFY(!f.var().FFillError);
    QCOMPARE(f.v().varList.FVarIdent, QStringList{QStringLiteral("Первая:VW0.600")});
}

// The resolved column is the name and identifier after CheckTableVar, joined by a colon.
void TstVariables::zelvarResolvers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("resolved");
    // The _Адр5 suffix takes the built-in setpoint's address 346, with device 5 taken from the
    // name, so VD5.0 becomes VD5.346.
    QTest::newRow("a setpoint of slave 5") << "Уставка_Тканальная_Адр5" << "VD5.0" << "Уставка_Тканальная_Адр5:VD5.346";
    // Without the suffix, the name gains _Адр0 from the identifier's device address 0.
    QTest::newRow("the controller's own setpoint") << "Уставка_Тканальная" << "VD0.346" << "Уставка_Тканальная_Адр0:VD0.346";
    // An input point takes its address from the image: TargetAInputs[1] = {0, 7} turns AIn0.0 into
    // AIn0.7.
    QTest::newRow("an I/O point by the assignment") << "СПВ_Тобр_воды" << "AIn0.0" << "СПВ_Тобр_воды:AIn0.7";
    // A point that the image does not assign gets device address 255.
    QTest::newRow("an unassigned point") << "СОт_Насос_РЕЗЕРВ" << "DOut0.0" << "СОт_Насос_РЕЗЕРВ:DOut255.0";
    QTest::newRow("a memory variable of our own") << "Моя_переменная" << "VW0.900" << "Моя_переменная:VW0.900";
    // An identifier that fails its own check is left as typed, and so is the name.
    QTest::newRow("an invalid identifier is not resolved") << "Уставка_Тканальная" << "VD0." << "Уставка_Тканальная:VD0.";
}

void TstVariables::zelvarResolvers()
{
    QFETCH(QString, name);
    QFETCH(QString, ident);
    QFETCH(QString, resolved);
    Tables f;
    // This must be set before CheckTableVar, because the resolver reads the image during the
    // check.
    f.image.TargetAInputs[1] = {0, 7}; // the return water sensor on the controller's input 7
    f.declare(0, 1, name, ident);
    f.var().CheckTableVar();
    QCOMPARE(f.var().cell(0, 1, col::Name) + QLatin1Char(':') + f.var().cell(0, 1, col::Ident), resolved);
    // Only rows resolved to an address-suffixed name get the built-in comment. In these rows that
    // is always the Уставка_Тканальная entry of the type.
    if (resolved.contains(QLatin1String("Адр")))
        QCOMPARE(f.var().cell(0, 1, col::VarRem), type(QStringLiteral("Zelvar"))->FValue[type(QStringLiteral("Zelvar"))->indexOfName(QStringLiteral("Уставка_Тканальная"))].Rem);
}

void TstVariables::variableListCompletedFromType()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Уставка_Тканальная_Адр5"), QStringLiteral("VD5.346"));
    f.declare(0, 2, QStringLiteral("Моя"), QStringLiteral("VB0.1000"));
    f.var().CheckTableVar();
    TVarList &l = f.v().varList;
    QCOMPARE(l.Count(), 2);
    // lastIndexOfName finds the entry, so the checks read the list entry itself rather than the
    // table cells.
    const TVariable &setpoint = l.FValue[l.lastIndexOfName(QStringLiteral("Уставка_Тканальная_Адр5"))];
    // The slave's setpoint takes the access, format and Modbus fields of the built-in row.
    QCOMPARE(setpoint.RW, QStringLiteral("RW"));
    QCOMPARE(setpoint.DefaultFormat, QStringLiteral("float"));
    QCOMPARE(setpoint.AdrPrib, 5);
    QCOMPARE(setpoint.AdrVarInPrib, 346);
    // The Modbus register comes from the built-in row, not from the identifier.
    QCOMPARE(setpoint.AdrRegMB, 41000);
    const TVariable &own = l.FValue[l.lastIndexOfName(QStringLiteral("Моя"))];
    QCOMPARE(own.Types, QStringLiteral("VB"));
    // A variable unknown to the type gets its type letters from the identifier but no access and
    // no default format.
    QVERIFY(own.RW.isEmpty() && own.DefaultFormat.isEmpty());

    // The Dorvik's resolver gives its rows their comment, name and identifier kept.
    Tables d(QStringLiteral("Dorvik"));
    d.declare(0, 1, QStringLiteral("AIn1_Float_U"), QStringLiteral("VW0.1"));
    d.var().setCell(0, 1, col::VarRem, QStringLiteral("своё"));
    d.var().CheckTableVar();
    QCOMPARE(d.var().cell(0, 1, col::Ident), QStringLiteral("VW0.1"));
    QCOMPARE(d.var().cell(0, 1, col::VarRem), type(QStringLiteral("Dorvik"))->FValue[type(QStringLiteral("Dorvik"))->indexOfName(QStringLiteral("AIn1_Float_U"))].Rem);
    QCOMPARE(d.v().varList.FValue.first().AdrRegMB, 8199);
}

void TstVariables::watchTableCheckAndDisplayMode()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Уставка_Тканальная"), QStringLiteral("VD0.346"));
    f.declare(0, 2, QStringLiteral("Моя"), QStringLiteral("VW0.900"));
    f.var().CheckTableVar();
    // The typed "unsigned" is expected to be replaced by float, the variable's own format.
    f.watchRow(0, 1, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"), QStringLiteral("unsigned"));
    f.watchRow(0, 2, QStringLiteral("Моя:VW0.900"));
    f.watchRow(0, 3, QStringLiteral("Нет_такой"), QStringLiteral("float"));
    f.watchRow(0, 4, QString(), QStringLiteral("float"));
    f.watch().setCell(0, 1, col::Value, QStringLiteral("12"));
    f.watch().CheckTableVis();
    // The variable's own format wins; a variable without one needs it typed.
    QCOMPARE(f.watch().cell(0, 1, col::Format), QStringLiteral("float"));
    // The marks are the missing format of Моя (column 1), the unknown variable Нет_такой, and a
    // format with no variable (both column 0).
    QCOMPARE(f.marks(f.watch()), (QStringList{"0.2.1", "0.3.0", "0.4.0"}));
    QVERIFY(f.watch().cell(0, 1, col::Value).isEmpty()); // emptied when not running

    // Name only: the cells and the comments follow the variable list.
    f.t.setImageVariable(1);
    f.t.tableTick();
    QCOMPARE(f.watch().cell(0, 1, col::Variable), QStringLiteral("Уставка_Тканальная_Адр0"));
    QCOMPARE(f.watch().cell(0, 1, col::VisRem), f.v().varList.FValue[0].Rem);
    f.t.setImageVariable(2);
    f.t.tableTick();
    QCOMPARE(f.watch().cell(0, 2, col::Variable), QStringLiteral("Моя:VW0.900"));
}

// While values are showing, the table keeps them on screen but saves neither the value nor the set
// text.
void TstVariables::watchTableSavedWhileValuesShow()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Уставка_Тканальная"), QStringLiteral("VD0.346"));
    f.var().CheckTableVar();
    f.watchRow(0, 1, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"), QStringLiteral("float"));
    f.t.setVisualisationRunning(true);
    f.watch().setCell(0, 1, col::Value, QStringLiteral("21,5"));
    f.watch().setCell(0, 1, col::Set, QStringLiteral("22"));
    const JsonValue json = *f.watch().TableToJSON();
    // The path goes from page 0, through its single member (caption and row array), to row 1, then
    // through that row's single member to its cell array.
    const QList<JsonValue> &cells = json.items()[0].members()[0].second.items()[1].members()[0].second.items();
    QCOMPARE(cells.size(), 5);
    QCOMPARE(cells[0].text(), QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"));
    QCOMPARE(cells[1].text(), QStringLiteral("float"));
    // Cells 2 and 3 hold the value and the set text, and both are stored empty.
    QVERIFY(cells[2].text().isEmpty() && cells[3].text().isEmpty());
    QCOMPARE(f.watch().cell(0, 1, col::Value), QStringLiteral("21,5")); // the table itself keeps showing it
}

void TstVariables::listsAddAndSort()
{
    TVarList vars(type(QStringLiteral("Zelvar")));
    TVariable v;
    v.Name = QStringLiteral("Б");
    v.Ident = QStringLiteral("VW0.10");
    // The same variable is added twice, and the list keeps both copies.
    vars.Add(v);
    vars.Add(v);
    v.Name = QStringLiteral("А");
    vars.Add(v);
    QCOMPARE(vars.Count(), 3); // a variable list keeps duplicates
    // After SortName, А comes first. Add has already split VW0.10 into the type VW and address 10.
    vars.SortName();
    QCOMPARE(vars.FValue.first().Name, QStringLiteral("А"));
    QCOMPARE(vars.FValue.first().Types, QStringLiteral("VW"));
    QCOMPARE(vars.FValue.first().AdrVarInPrib, 10);

    TVisList watch;
    // After sorting, entries 1 and 2 are the two Б copies. They share Name:Ident, so the watch
    // list keeps only one.
    watch.Add(TVarVisual::fromVariable(vars.FValue[1]));
    watch.Add(TVarVisual::fromVariable(vars.FValue[2]));
    QCOMPARE(watch.Count(), 1); // a watch list keeps one per Name:Ident
}

// The columns are the type, the caption of the first page, a row name, and the exact text of that
// row's control cell, trailing spaces included.
void TstVariables::configurationTableFromType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("control");
    QTest::newRow("Dorvik") << "Dorvik" << "Сетевые настройки и данные" << "BaudRate" << "Запиcать        ";
    QTest::newRow("Dorvik calibration") << "Dorvik" << "Сетевые настройки и данные" << "Calibr_AIn1" << "Калибровка        ";
    QTest::newRow("Ferrel") << "Ferrel" << "Сетевые параметры" << "Изм_Емкости" << "Емкость        ";
}

void TstVariables::configurationTableFromType()
{
    QFETCH(QString, type);
    QFETCH(QString, first);
    QFETCH(QString, row);
    QFETCH(QString, control);
    // The configuration table is built without an image.
    DeviceTables t(::type(type), nullptr);
    t.buildConfigEmpty();
    TTabless &c = *t.config().tableVis;
    QCOMPARE(c.page(0).caption, first);
    QCOMPARE(c.activePage(), 0);
    // Row 0 of the first page repeats the group caption in the comment column.
    QCOMPARE(c.cell(0, 0, col::CfgRem), first);
    // The other groups follow in alphabetical order.
    QStringList rest;
    for (int p = 1; p < c.pageCount(); ++p)
        rest << c.page(p).caption;
    QStringList sorted = rest;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(rest, sorted);
    // findRow gives a page and a row, and a negative page means the name was not found.
    const auto [p, r] = c.findRow(row);
    QVERIFY(p >= 0);
    QCOMPARE(c.cell(p, r, col::Control), control);
    // A fresh table shows each variable's DefValue from the type.
    QCOMPARE(c.cell(p, r, col::CfgValue), ::type(type)->FValue[::type(type)->indexOfName(row)].DefValue);
    // Every configuration variable has one row, and three spare rows end each page.
    int rows = 0;
    for (const TVariable &v : ::type(type)->FValue)
        rows += v.InConfig;
    int found = 0;
    for (int q = 0; q < c.pageCount(); ++q) {
        int last = 0;
        for (int k = 1; k < c.rowCount(q); ++k)
            if (!c.cell(q, k, col::CfgVariable).isEmpty())
                ++found, last = k;
        QVERIFY(c.rowCount(q) - 1 - last >= 3);
    }
    QCOMPARE(found, rows);

    // The write button asks for that variable only while buttons are enabled.
    QSignalSpy spy(&c, &TTabless::writeRequested);
    const auto [bp, br] = c.findRow(QStringLiteral("Год"));
    // While FControlView is false, pressing a control emits nothing.
    c.pressControl(bp, br);
    QCOMPARE(spy.size(), 0);
    c.FControlView = true;
    c.pressControl(bp, br);
    QCOMPARE(spy.size(), 1);
    // After the write request, FWriteFileConfig is set and FCodeOp holds the variable's index in
    // the type.
    QVERIFY(c.FWriteFileConfig);
    QCOMPARE(c.FCodeOp, ::type(type)->indexOfName(QStringLiteral("Год")));
}

void TstVariables::configurationTableSavesDefaultsOfReadOnly()
{
    DeviceTables t(type(QStringLiteral("Dorvik")), nullptr);
    t.buildConfigEmpty();
    TTabless &c = *t.config().tableVis;
    // The read-only value is saved as its default "-" even though the cell shows 105. The writable
    // year is saved as typed.
    const auto [p, r] = c.findRow(QStringLiteral("Версия_ПО")); // read-only, default "-"
    const auto [yp, yr] = c.findRow(QStringLiteral("Год"));     // read and write
    c.setCell(p, r, col::CfgValue, QStringLiteral("105"));
    c.setCell(yp, yr, col::CfgValue, QStringLiteral("2030"));
    const JsonValue json = *c.TableToJSON();
    auto stored = [&](int page, int row) {
        // The path goes from a page's single member to its rows, then from a row's single member
        // to its cells, indexed by col::CfgValue.
        return json.items()[page].members()[0].second.items()[row].members()[0].second.items()[col::CfgValue].text();
    };
    QCOMPARE(stored(p, r), QStringLiteral("-"));
    QCOMPARE(stored(yp, yr), QStringLiteral("2030"));
}

// The JSON is an array of pages, each an object with one caption key whose array holds row objects
// of cells.
void TstVariables::tableJsonReadsWholeOrNothing()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Старое"), QStringLiteral("VW0.10"));
    auto parse = [](const char *text) { return *json::parse(QString::fromUtf8(text)); };
    // Columns come from the table's kind: extra cells are ignored, missing ones empty.
    QVERIFY(f.var().JSONToTable(parse(R"([{"Группа": [{"Row0": ["А", "VW0.1", "к", "лишнее"]}, {"Row7": ["Б"]}]}])")));
    QCOMPARE(f.var().pageCount(), 1);
    QCOMPARE(f.var().page(0).caption, QStringLiteral("Группа"));
    QCOMPARE(f.var().page(0).rows, (QList<QStringList>{{"А", "VW0.1", "к"}, {"Б", "", ""}}));
    // The table is checked right after loading, so Б without an identifier is marked in column 1.
    QCOMPARE(f.marks(f.var()), QStringList{"0.1.1"}); // checked as it came

    // The rejected inputs are an empty array, an object, a page with two keys, rows that are not
    // objects, and a cell that is an array.
    for (const char *bad : {"[]", R"({"a": 1})", R"([{"A": [{"Row0": ["x"]}], "B": []}])", R"([{"A": [["x"]]}])",
                            R"([{"A": [{"Row0": [["x"]]}]}])"}) {
        QVERIFY2(!f.var().JSONToTable(parse(bad)), bad);
        // A failed read leaves the earlier page, caption included, in place.
        QCOMPARE(f.var().page(0).caption, QStringLiteral("Группа")); // what it had stays
    }
}

void TstVariables::pageAndRowCommands()
{
    Tables f;
    TTabless &w = f.watch();
    QCOMPARE(w.pageCount(), 2);
    QCOMPARE(w.page(1).caption, QStringLiteral("Визуализация1"));
    QCOMPARE(w.cell(1, 0, col::VisRem), QStringLiteral("ВИЗУАЛИЗАЦИЯ Визуализация1"));
    QCOMPARE(w.rowCount(0), 14);
    QCOMPARE(f.tracks().rowCount(0), 4);
    QCOMPARE(f.v().graphs.FCount(), 2);

    // A new group is named with the next number after Визуализация1.
    w.addGroup();
    QCOMPARE(w.page(2).caption, QStringLiteral("Визуализация2"));
    w.setCell(0, 5, col::VisRem, QStringLiteral("пятая"));
    // Inserting at row 5 pushes the old row 5 down to row 6 and adds one row to the page. Deleting
    // row 5 then brings it back.
    w.insertRow(0, 5, false);
    QCOMPARE(w.cell(0, 6, col::VisRem), QStringLiteral("пятая"));
    QCOMPARE(w.rowCount(0), 15);
    w.deleteRow(0, 5);
    QCOMPARE(w.cell(0, 5, col::VisRem), QStringLiteral("пятая"));
    // moveGroup moves page 2 to the front.
    w.moveGroup(2, 0);
    QCOMPARE(w.page(0).caption, QStringLiteral("Визуализация2"));
    w.renameGroup(0, QStringLiteral("Мои"));
    QCOMPARE(w.page(0).caption, QStringLiteral("Мои"));

    // Graph pages keep their graphs in step.
    f.tracks().addGroup();
    QCOMPARE(f.v().graphs.FCount(), 3);
    f.tracks().deleteGroup(0);
    QCOMPARE(f.v().graphs.FCount(), 2);

    QString message;
    TTabless &v = f.var();
    // The variable table refuses to delete its last page, and it reports the reason through the
    // message pointer.
    QVERIFY(v.deleteGroup(1, &message));
    QVERIFY(!v.deleteGroup(0, &message));
    QCOMPARE(message, tabletexts::kLastPage);
    QCOMPARE(v.pageCount(), 1);
    // The last data row of a grid stays.
    while (v.rowCount(0) > 1)
        QVERIFY(v.deleteRow(0, 0));
    QVERIFY(!v.deleteRow(0, 0));
}

void TstVariables::secondClick_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("column");
    // The expected value is the editor kind, a colon, and then the message for Message editors or
    // the first item otherwise. It is empty when there is no item.
    QTest::addColumn<QString>("expected"); // kind:message or kind:first item
    // The name box lists the type's built-in names, and the identifier panel starts its types with
    // AIn.
    QTest::newRow("name box") << "var" << false << 0 << "NameBox:СПВ_Тканала";
    QTest::newRow("identifier panel") << "var" << false << 1 << "IdentPanel:AIn";
    // While running, the variable table and the watch format refuse with kStopFirst, but the set
    // column is edited in place.
    QTest::newRow("variable table while running") << "var" << true << 2 << QString("Message:" + tabletexts::kStopFirst);
    // An empty variable list blocks choosing a watch variable, and an empty watch list blocks
    // choosing a track name.
    QTest::newRow("watch variable, list empty") << "watch" << false << 0 << QString("Message:" + tabletexts::kFillVariables);
    QTest::newRow("watch format, no variable") << "watch" << false << 1 << QString("Message:" + tabletexts::kEnterVariable);
    QTest::newRow("set while running") << "watch" << true << 3 << "InPlace:";
    QTest::newRow("format while running") << "watch" << true << 1 << QString("Message:" + tabletexts::kStopFirst);
    // The value and comment columns open no editor at all.
    QTest::newRow("value never") << "watch" << false << 2 << "None:";
    QTest::newRow("track name, list empty") << "track" << false << 1 << QString("Message:" + tabletexts::kFillWatch);
    QTest::newRow("colour") << "track" << false << 0 << "Colour:";
    // On the configuration table, a read-only value refuses and BaudRate offers its list starting
    // at 1200. A writable value is edited in place.
    QTest::newRow("read-only configuration value") << "config:Версия_ПО" << false << 1 << QString("Message:" + tabletexts::kReadOnly);
    QTest::newRow("baud rate list") << "config:BaudRate" << false << 1 << "ValueList:1200";
    QTest::newRow("configuration value") << "config:Год" << false << 1 << "InPlace:";
    QTest::newRow("comment never") << "config:Год" << false << 3 << "None:";
}

void TstVariables::secondClick()
{
    QFETCH(QString, table);
    QFETCH(bool, running);
    QFETCH(int, column);
    QFETCH(QString, expected);
    // Configuration rows use Dorvik, and every other table uses Zelvar.
    Tables f(table.startsWith(QLatin1String("config")) ? QStringLiteral("Dorvik") : QStringLiteral("Zelvar"));
    f.t.setVisualisationRunning(running);
    // Configuration rows start on the track table here and are switched to the configuration table
    // below.
    TTabless *t = table == QLatin1String("var") ? &f.var() : table == QLatin1String("watch") ? &f.watch() : &f.tracks();
    int page = 0, row = 1;
    if (table.startsWith(QLatin1String("config"))) {
        f.t.buildConfigEmpty();
        t = f.t.config().tableVis.get();
        // mid(7) drops the seven characters of "config:", leaving the row name for findRow. Other
        // tables use page 0, row 1.
        std::tie(page, row) = t->findRow(table.mid(7));
    }
    const CellEditor e = t->secondClick(page, row, column);
    // The names are indexed by e.kind, so they must follow CellEditor's enumerators in order.
    static const char *const kinds[] = {"None", "InPlace", "Message", "NameBox", "IdentPanel", "VariableChoice", "FormatChoice",
                                        "TrackChoice", "ValueList", "Colour"};
    QCOMPARE(QString::fromLatin1(kinds[e.kind]) + QLatin1Char(':') + (e.kind == CellEditor::Message ? e.message : e.items.value(0)),
             expected);
}

void TstVariables::choiceBoxFillsFormatAndComment()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Уставка_Тканальная"), QStringLiteral("VD0.346"));
    f.declare(0, 2, QStringLiteral("Моя"), QStringLiteral("VW0.900"));
    f.var().CheckTableVar();
    const CellEditor e = f.watch().secondClick(0, 1, col::Variable);
    QCOMPARE(e.kind, CellEditor::VariableChoice);
    // The choice lists "Name:Ident" entries in name order.
    QCOMPARE(e.items, (QStringList{"Моя:VW0.900", "Уставка_Тканальная_Адр0:VD0.346"}));
    // A choice picked from the list (index 1) also fills the format and the comment from that list
    // entry.
    f.watch().commitChoice(0, 1, col::Variable, e.items[1], 1);
    QCOMPARE(f.watch().cell(0, 1, col::Format), QStringLiteral("float"));
    QCOMPARE(f.watch().cell(0, 1, col::VisRem), f.v().varList.FValue[1].Rem);
    // Typed by hand: only the cell.
    f.watch().commitChoice(0, 2, col::Variable, QStringLiteral("Моя:VW0.900"), -1);
    QVERIFY(f.watch().cell(0, 2, col::Format).isEmpty());
    QVERIFY(f.watch().marked(0, 2, col::Format));
    // The name box: a built-in name brings its identifier and comment, another empties them.
    f.var().commitNameBox(0, 3, QStringLiteral("Гистерезис_СПВ"));
    QCOMPARE(f.var().cell(0, 3, col::Name), QStringLiteral("Гистерезис_СПВ_Адр0"));
    QCOMPARE(f.var().cell(0, 3, col::Ident), QStringLiteral("VD0.382"));
    f.var().commitNameBox(0, 3, QStringLiteral("Своя"));
    QVERIFY(f.var().cell(0, 3, col::Ident).isEmpty());
}

void TstVariables::pollListFromActivePageAndTracks()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Уставка_Тканальная"), QStringLiteral("VD0.346"));
    f.declare(0, 2, QStringLiteral("Гистерезис_СПВ"), QStringLiteral("VD0.382"));
    f.declare(0, 3, QStringLiteral("Моя"), QStringLiteral("VW0.900"));
    f.var().CheckTableVar();
    f.watchRow(0, 1, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"), QStringLiteral("float"));
    f.watchRow(1, 1, QStringLiteral("Моя:VW0.900"), QStringLiteral("unsigned"));
    f.tracks().setCell(0, 0, col::TrackName, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"));
    f.tracks().setCell(1, 0, col::TrackName, QStringLiteral("Гистерезис_СПВ_Адр0:VD0.382"));
    f.watch().CheckTableVis();
    f.tracks().CheckTableTrack();
    // Each call refills the poll list from the active watch page and the tracks, so entries from
    // earlier calls do not linger.
    auto polled = [&] {
        f.watch().FillVisList(f.v().poll);
        QStringList names;
        for (const TVarVisual &v : f.v().poll.FValue)
            names << v.Name;
        return names.join(QLatin1Char(' '));
    };
    // A variable both watched and plotted is read once; the list is in name order.
    QCOMPARE(polled(), QStringLiteral("Гистерезис_СПВ_Адр0 Уставка_Тканальная_Адр0"));
    // Page 1 watches Моя, which joins the list, while the tracks still add their two variables.
    f.watch().setActivePage(1);
    QCOMPARE(polled(), QStringLiteral("Гистерезис_СПВ_Адр0 Моя Уставка_Тканальная_Адр0"));
    // An unknown track name fails the track check, and then none of the tracks are polled.
    f.tracks().setCell(0, 1, col::TrackName, QStringLiteral("Чужая"));
    f.tracks().CheckTableTrack();
    QCOMPARE(polled(), QStringLiteral("Моя")); // a wrong track table adds none of its tracks
}

void TstVariables::setRequestsFromTheTable()
{
    Tables f;
    f.declare(0, 1, QStringLiteral("Уставка_Тканальная"), QStringLiteral("VD0.346"));
    f.var().CheckTableVar();
    f.watchRow(0, 1, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"), QStringLiteral("float"));
    f.watchRow(1, 4, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"), QStringLiteral("float"));
    f.watch().CheckTableVis();
    // Both watch rows name the same variable, so the poll list holds a single entry.
    f.watch().FillVisList(f.v().poll);
    // A text that is no value of the format is never pending, and its cell says so.
    f.watch().setCell(0, 1, col::Set, QStringLiteral("тепло"));
    f.v().poll.SetFieldList(f.watch(), f.t.type());
    QVERIFY(!f.v().poll.FValue[0].Sets);
    QVERIFY(f.watch().marked(0, 1, col::Set));
    f.watch().setCell(0, 1, col::Set, QStringLiteral("22,5"));
    f.v().poll.SetFieldList(f.watch(), f.t.type());
    QVERIFY(f.v().poll.FValue[0].Sets);
    // 0000b441 is the little-endian IEEE single for 22.5. The valid text also clears the mark.
    QCOMPARE(f.v().poll.FValue[0].SetValue.toHex(), QByteArray("0000b441"));
    QVERIFY(!f.watch().marked(0, 1, col::Set));
    // Finishing a request empties every "Установить" cell of the variable, on every page.
    f.watch().setCell(1, 4, col::Set, QStringLiteral("1"));
    f.v().poll.finishRequest(0, &f.watch());
    QVERIFY(f.watch().cell(0, 1, col::Set).isEmpty() && f.watch().cell(1, 4, col::Set).isEmpty());
    QVERIFY(!f.v().poll.FValue[0].Sets);
}

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TstVariables)
#include "tst_variables.moc"
