#pragma once

#include <QString>
#include <QStringList>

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

// A device type: its identity, the defaults a new device of it receives and
// the lists its link may use.
class TSpaceVar
{
public:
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
    // How many devices of each kind a project of this type takes.
    quint8 FLimitMaster = 0;
    quint8 FLimitSlave = 0;
    quint8 FLimitSingle = 0;
};

// The three device types, built once, in their fixed order:
// 0 "Zelvarv2.00", 1 "Dorvik_v1.00", 2 "Ferrelv1.00".
namespace devicetypes {

const QList<const TSpaceVar *> &all();
const TSpaceVar *byName(const QString &svName); // nullptr when unknown
const TSpaceVar *byCode(int typePrib);
// Accepts "Zelvar", "Dorvik", "Ferrel" (any case) or a full type name.
const TSpaceVar *byShortName(const QString &name);
inline const TSpaceVar *first() { return all().first(); }

} // namespace devicetypes
} // namespace kelvo
