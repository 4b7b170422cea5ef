/*
 * Describes the three supported device types and keeps one shared instance of each. The
 * constructor picks a type by its full name, fills its defaults and link lists, and then loads the
 * type's built-in variable table. Loading assigns Dorvik and Ferrel rows running byte offsets and
 * builds each row's Ident and Variable. Lookups by name, Ident or Variable are linear and return
 * the first match. The devicetypes functions create the instances once, on first use, and find
 * them by full name, numeric code or name prefix.
 */
#include "SpaceVar.h"

#include "BuiltinTables.h"

#include <memory>

namespace kelvo {

// The isZelvar, isDorvik and isFerrel checks compare FSVName against these. FPrName holds a
// different, shorter name.
const QString TSpaceVar::kZelvar = QStringLiteral("Zelvarv2.00");
const QString TSpaceVar::kDorvik = QStringLiteral("Dorvik_v1.00");
const QString TSpaceVar::kFerrel = QStringLiteral("Ferrelv1.00");

namespace {

// The list is taken by value and returned sorted, ignoring case.
QStringList sorted(QStringList l)
{
    l.sort(Qt::CaseInsensitive);
    return l;
}

// These RTU formats are shared by all three types and follow each type's own formats. Their
// position matters because device codes index these lists.
const QStringList kRtuFormats = {QStringLiteral("MODBUS RTU 8N1"), QStringLiteral("MODBUS RTU 8O1"),
                                 QStringLiteral("MODBUS RTU 8E1"), QStringLiteral("MODBUS RTU 8N2")};
const QStringList kFormats = {QStringLiteral("float"), QStringLiteral("string"), QStringLiteral("bool"),
                              QStringLiteral("signed"), QStringLiteral("unsigned")};

} // namespace

TSpaceVar::TSpaceVar(const QString &name)
{
    QList<TVariable> table;
    if (name == kZelvar) {
        FPrName = kZelvar;
        table = builtin::zelvarTable();
        FGroupConfigActive = QStringLiteral("Сетевые настройки и данные");
        FTypePrib = 32;
        FAddressArdaxDef = 127;
        FMBAddressDef = 100;
        FBaudRate = {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")};
        // For Zelvar, Ardax is position 0, so the four RTU formats take positions 1..4.
        FProtocolAndFormat = QStringList{QStringLiteral("ARDAX 8N1")} + kRtuFormats;
        FProtocolAndFormatDef = QStringLiteral("ARDAX 8N1");
        FTypeID = sorted({QStringLiteral("DIn"), QStringLiteral("DOut"), QStringLiteral("AIn"), QStringLiteral("AOut"),
                          QStringLiteral("VD"), QStringLiteral("VW"), QStringLiteral("VB")});
        // The controller keeps an event log that the project tree reaches.
        FRegims = {true, true, true};
        FLimitSingle = 1;
    } else if (name == kDorvik) {
        FPrName = QStringLiteral("Dorvik");
        table = builtin::dorvikTable();
        FGroupConfigActive = QStringLiteral("Сетевые настройки и данные");
        FTypePrib = 62;
        FMBAddressDef = 16;
        FBaudRate = {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"), QStringLiteral("9600"),
                     QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("28800"), QStringLiteral("38400"),
                     QStringLiteral("57600"), QStringLiteral("115200")};
        FProtocolAndFormat = QStringList{QStringLiteral("MODBUS ASCII 7O1"), QStringLiteral("MODBUS ASCII 7E1"),
                                         QStringLiteral("MODBUS ASCII 7N2")}
                             + kRtuFormats;
        FProtocolAndFormatDef = QStringLiteral("MODBUS RTU 8N1");
        FTypeID = sorted({QStringLiteral("VD"), QStringLiteral("VW")});
        FRegims = {true, false, true};
        FLimitSingle = 3;
    } else if (name == kFerrel) {
        FPrName = QStringLiteral("Ferrelv100");
        table = builtin::ferrelTable();
        FGroupConfigActive = QStringLiteral("Сетевые параметры");
        FTypePrib = 64;
        FMBAddressDef = 127;
        FBaudRate = {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")};
        FProtocolAndFormat = kRtuFormats;
        FProtocolAndFormatDef = QStringLiteral("MODBUS RTU 8N1");
        FTypeID = sorted({QStringLiteral("VD"), QStringLiteral("VW")});
        FRegims = {true, false, true};
        FLimitSingle = 3;
    } else {
        // An unknown name returns before FSVName is set. The type's checks are then all false and
        // its variable table stays empty.
        return; // an empty type with empty lists
    }
    FSVName = name;
    FViewPrib = {false, false, true};
    FBaudRateDef = QStringLiteral("9600");
    FTypeFormat = sorted(kFormats);
    // This must come after FSVName is assigned, because loadTable calls isDorvik and isFerrel.
    loadTable(table);
}

void TSpaceVar::loadTable(const QList<TVariable> &table)
{
    FValue.clear();
    const bool runningOffset = isDorvik() || isFerrel();
    for (const TVariable &source : table) {
        // A row whose non-empty Variable already names a loaded row is skipped. Rows with an empty
        // Variable are always kept.
        if (indexOfVariable(source.Variable) >= 0 && !source.Variable.isEmpty())
            continue;
        TVariable v = source;
        if (runningOffset) {
            // A running byte offset over the table: it names the variable, the
            // Modbus transfer does not use it.
            if (FValue.isEmpty()) {
                v.AdrVarInPrib = 0;
            } else {
                const TVariable &prev = FValue.last();
                // The offset grows by the previous row's width. For example, VD rows at 0 then 4,
                // and a VW after them at 8. Any type other than VD or VW adds 0.
                v.AdrVarInPrib = prev.AdrVarInPrib + (prev.Types == QLatin1String("VD") ? 4 : prev.Types == QLatin1String("VW") ? 2 : 0);
            }
        }
        // AdrPrib 0 with address 346 on a VD row gives "VD0.346".
        v.Ident = v.Types + QString::number(v.AdrPrib) + QLatin1Char('.') + QString::number(v.AdrVarInPrib);
        v.Variable = v.Name + QLatin1Char(':') + v.Ident;
        FValue << v;
    }
    // FCountValue is kept equal to the number of loaded rows.
    FCountValue = int(FValue.size());
}

void TSpaceVar::SetValue(int index, const TVariable &value)
{
    // An index out of range is ignored.
    if (index >= 0 && index < FValue.size())
        FValue[index] = value;
}

int TSpaceVar::indexOfName(const QString &name) const
{
    for (int i = 0; i < FValue.size(); ++i)
        if (FValue[i].Name == name)
            return i;
    return -1;
}

int TSpaceVar::indexOfIdent(const QString &ident) const
{
    for (int i = 0; i < FValue.size(); ++i)
        if (FValue[i].Ident == ident)
            return i;
    return -1;
}

int TSpaceVar::indexOfVariable(const QString &variable) const
{
    for (int i = 0; i < FValue.size(); ++i)
        if (FValue[i].Variable == variable)
            return i;
    return -1;
}

namespace devicetypes {
namespace {

struct Registry
{
    // Members are built in declaration order, so list always holds them in the order Zelvar,
    // Dorvik, Ferrel.
    TSpaceVar zelvar{TSpaceVar::kZelvar};
    TSpaceVar dorvik{TSpaceVar::kDorvik};
    TSpaceVar ferrel{TSpaceVar::kFerrel};
    // The pointers refer to members of the same object. They stay valid for as long as the single
    // static Registry exists.
    QList<TSpaceVar *> list{&zelvar, &dorvik, &ferrel};
};

Registry &registry()
{
    // Built on the first call to any devicetypes function. The language guarantees this
    // initialisation runs once.
    static Registry r;
    return r;
}

} // namespace

const QList<TSpaceVar *> &all()
{
    return registry().list;
}

TSpaceVar *byName(const QString &svName)
{
    // Requires an exact full type name.
    for (TSpaceVar *t : all())
        if (t->FSVName == svName)
            return t;
    return nullptr;
}

TSpaceVar *byCode(int typePrib)
{
    // For example, 62 finds Dorvik. When codes are equal, the earlier type in the list wins.
    for (TSpaceVar *t : all())
        if (t->FTypePrib == typePrib)
            return t;
    return nullptr;
}

TSpaceVar *byShortName(const QString &name)
{
    // Names shorter than three characters are refused. Otherwise the first type whose full name
    // starts with the given text, ignoring case, is returned, so "dor" finds "Dorvik_v1.00".
    if (name.size() < 3)
        return nullptr;
    for (TSpaceVar *t : all())
        if (t->FSVName.startsWith(name, Qt::CaseInsensitive))
            return t;
    return nullptr;
}

} // namespace devicetypes
} // namespace kelvo
