#pragma once

#include "devices/SpaceVar.h"
#include "text/ActionLog.h"

#include <QString>

#include <memory>
#include <vector>

namespace kelvo {

// One device of the project, as the project file keeps it.
struct TParamsPrib
{
    quint8 Protocol = 0;
    QString NamePrib;
    QString NamePribDef = QStringLiteral("Имя прибора ");
    quint8 TypePrib = 0;
    TRegims Regims;
    QString TypePribStr;
    quint8 AddressArdax = 0;
    quint8 MBAddress = 0;
    quint8 MBParams = 0;
    QString BaudRate;
    QString ProtocolAndFormat;
    QString NameConfig = kNoFile;
    QString NameEvent = kNoFile;
    QString NameVisual = kNoFile;
    // Not saved: bit 1 = path not found, bit 2 = open work file differs from disk.
    qint32 AlarmFilesConf = 0;
    qint32 AlarmFilesEvent = 0;
    qint32 AlarmFilesVisual = 0;
    // Tree tags, recomputed whenever the tree is drawn; not saved.
    qint32 TreeData = 0;
    qint32 BrenchPribor = 0;
    qint32 BrenchConfigTab = 0;
    qint32 BrenchEventTab = 0;
    qint32 BrenchVisualTab = 0;
    qint32 BrenchConfig = 0;
    qint32 BrenchEvent = 0;
    qint32 BrenchVisual = 0;

    // The initial values of a new device of type T (name not yet unique).
    static std::unique_ptr<TParamsPrib> initial(const TSpaceVar &t);
};

using PribRecords = std::vector<std::unique_ptr<TParamsPrib>>;

// The open project: three owning lists of devices and the line to the marked one.
struct TParamsProject
{
    QString ProjectName; // full path of the project file
    quint8 TypeProject = 0;
    quint8 TypeConnect = 0;
    quint8 Protoсol_Current = 0; // the fifth letter is the Cyrillic "с", as in the file key
    QString BaudRateCurrent;
    QString ProtocolAndFormatCurrent;
    PribRecords FMaster;
    PribRecords FSlave;
    PribRecords FSingle;
    quint8 LimitPribMaster = 0;
    quint8 LimitPribSlave = 0;
    quint8 LimitPribSingle = 0;
    quint8 Alarm_NameProject = 0; // bit value 4: the project differs from its file
    bool Alarm_WorkFileChange = false;
    qint32 LocationMark = 0; // tree tag of the marked device, 0 = none
    qint32 LocationMark_Old = 0;
    bool LocationMark_Change = false;

    static constexpr quint8 kAlarmProjectChanged = 4;

    int deviceCount() const { return int(FMaster.size() + FSlave.size() + FSingle.size()); }
};

// The Modbus line byte of a new device: the type's default baud rate and
// frame in the configuration image's layout, with the image's default float
// word order (bit 7).
quint8 defaultMBParams(const TSpaceVar &t);

// A default work-file name made from a device name; characters that cannot
// stand in a file name are replaced, so the file always lands in the project
// directory.
QString workFileName(const QString &prefix, const QString &deviceName, const QString &extension);

} // namespace kelvo
