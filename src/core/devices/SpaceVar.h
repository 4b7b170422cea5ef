#pragma once

#include "Variable.h"
#include "MBStruct.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kelvo {

// Which work files a device has.
struct TRegims
{
    bool Config = false;
    bool Event = false;
    bool Visual = false;
    bool operator==(const TRegims &) const = default;
};

// Where a device may stand in a project.
struct TViewPrib
{
    bool Master = false;
    bool Slave = false;
    bool Single = false;
};

// A raw value: the device's bytes, lowest address first.
using RawValue = QByteArray;

// A device type: identity, the defaults a new device of it receives, the lists
// its link may use, and its built-in variable space with the conversions
// between raw device bytes and shown text.
class TSpaceVar
{
public:
    static const QString kZelvar; // "Zelvarv2.00"
    static const QString kDorvik; // "Dorvik_v1.00"
    static const QString kFerrel; // "Ferrelv1.00"

    // Builds the type of that name; an unknown name leaves an empty type.
    explicit TSpaceVar(const QString &name);

    QString FGroupConfigActive;
    int FTypePrib = 0;
    QString FSVName;
    QString FPrName;
    TRegims FRegims;
    TViewPrib FViewPrib;
    quint8 FAddressArdaxDef = 0;
    quint8 FMBAddressDef = 0;
    QStringList FBaudRate; // device-side codes index this order
    QString FBaudRateDef;
    QStringList FProtocolAndFormat; // device-side codes index this order
    QString FProtocolAndFormatDef;
    QStringList FTypeFormat; // sorted
    QStringList FTypeID;     // sorted
    int FCountValue = 0;
    QList<TVariable> FValue;
    // How many devices of each kind a project of this type takes.
    quint8 FLimitMaster = 0;
    quint8 FLimitSlave = 0;
    quint8 FLimitSingle = 0;

    bool isZelvar() const { return FSVName == kZelvar; }
    bool isDorvik() const { return FSVName == kDorvik; }
    bool isFerrel() const { return FSVName == kFerrel; }

    TVariable GetValue(int index) const { return FValue.value(index); }
    void SetValue(int index, const TVariable &value);
    int indexOfName(const QString &name) const;         // first match, -1 when none
    int indexOfIdent(const QString &ident) const;       // e.g. "VD0.346"
    int indexOfVariable(const QString &variable) const; // Name:Ident

    // Raw device bytes to the text shown for a conversion; `params` is the
    // row's AdrBit. Failures show "???" (Dorvik, Ferrel) or nothing (Zelvar).
    QString ValueToImage(const RawValue &value, const QString &image, int params = 0) const;
    // Typed text to raw bytes; an empty result means the text is not valid.
    RawValue ValueFromImage(const QString &image, const QString &imageValue) const;

    // Actions that replace a plain write or read; true when one ran and succeeded.
    bool ActionsByWrite(const QString &strValue, const QString &name, const ModbusTarget &target);
    bool ActionsByRead(const TVariable &variable, QString &dataString, const ModbusTarget &target);

    // Dorvik, before each Modbus poll: the inputs' decimal points and the
    // registers of the display items the module currently shows.
    enum DisplayItem { CodeADC, SignedU, FloatU, SignedValue, FloatValue, MarkTimeSample, DisplayItems };
    bool PrepareDorvikPoll(const ModbusTarget &target);
    int decimalPoint(int input) const { return m_decimalPoint.at(size_t(input - 1)); }
    int displayAddress(int input, int item) const { return m_display.at(size_t(input - 1)).at(size_t(item)); }
    // Rows named AIn<n>_<item>_D take their display register (0 when not shown).
    void applyDisplayAddresses(QList<TVariable> &rows) const;

    // The text of a Ferrel event record read as four registers.
    static QString ferrelEventText(const QList<qint16> &registers);
    static QString ferrelEventName(int code); // empty when the code is unknown

private:
    void loadTable(const QList<TVariable> &table);
    bool writeRegister(const ModbusTarget &target, int reg, quint8 func, qint16 value) const;
    std::optional<qint16> readRegisters(const ModbusTarget &target, int reg, quint8 func, int count,
                                        QList<qint16> *all = nullptr) const;
    bool readDisplay(int input, const ModbusTarget &target) const;

    std::array<int, 4> m_decimalPoint = {3, 3, 3, 3};
    std::array<std::array<int, DisplayItems>, 4> m_display{};
};

// The three device types, built once, in their fixed order:
// 0 "Zelvarv2.00", 1 "Dorvik_v1.00", 2 "Ferrelv1.00".
namespace devicetypes {

const QList<TSpaceVar *> &all();
TSpaceVar *byName(const QString &svName); // nullptr when unknown
TSpaceVar *byCode(int typePrib);
// "Zelvar", "Dorvik", "Ferrel" (any case, at least three letters) or a full type name.
TSpaceVar *byShortName(const QString &name);
inline TSpaceVar *first() { return all().first(); }

} // namespace devicetypes
} // namespace kelvo
