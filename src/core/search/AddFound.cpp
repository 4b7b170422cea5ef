#include "AddFound.h"

#include "FoundDevice.h"
#include "Operator.h"
#include "config/VarConf.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "link/LineParams.h"
#include "project/ParamsProject.h"
#include "project/WorkFiles.h"

namespace kelvo::search {
namespace {

// "Zelvar", "Dorvik", "Рилко": the label without its colon.
QString plainLabel(int type)
{
    // Labels ending in a colon lose it, so they can sit inside a sentence.
    QString label = foundTypeLabel(type);
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

} // namespace

const TSpaceVar *projectTypeOf(const FoundDevice &d)
{
    const TSpaceVar *t = devicetypes::byCode(d.type);
    // Only the three project types are returned. A known type of any other kind counts as
    // unsupported.
    return t && (t->isZelvar() || t->isDorvik() || t->isFerrel()) ? t : nullptr;
}

void takeFoundLine(TParamsPrib &rec, const FoundDevice &d)
{
    // Ardax and Modbus keep separate address fields. The Modbus side also updates its packed line
    // byte.
    if (isArdaxFormat(d.format)) {
        rec.AddressArdax = quint8(d.address);
    } else {
        rec.MBAddress = quint8(d.address);
        // A line the controller's byte cannot hold leaves the byte as it was.
        ModbusLineParams line = ModbusLineParams::decode(rec.MBParams);
        if (line.setLine(QString::number(d.rate), d.format))
            rec.MBParams = line.encode();
    }
    rec.BaudRate = QString::number(d.rate);
    rec.ProtocolAndFormat = d.format;
}

QString refusalToAdd(const FoundDevice &d)
{
    const TSpaceVar *type = projectTypeOf(d);
    if (!type)
        return QStringLiteral("Прибор \"%1\" (тип %2) не поддерживается в проектах: в проект добавляются приборы Zelvar, "
                              "Dorvik и Ferrel.")
            .arg(plainLabel(d.type))
            .arg(d.type);
    const QString rate = QString::number(d.rate);
    // Checks run in this order: type, Ardax rate, format, Modbus rate. The first failure is the
    // only reason given.
    if (isArdaxFormat(d.format) && d.rate != 9600)
        return QStringLiteral("Прибор найден по протоколу %1 на скорости %2, а программа работает по этому протоколу только "
                              "на скорости 9600. Прибор не добавлен в проект.")
            .arg(d.format, rate);
    if (!type->FProtocolAndFormat.contains(d.format))
        return QStringLiteral("Прибор %1 не работает в формате %2 (его форматы: %3). Прибор не добавлен в проект.")
            .arg(plainLabel(d.type), d.format, type->FProtocolAndFormat.join(QStringLiteral(", ")));
    // Ardax rates are not checked against the type's list, because only 9600 gets this far.
    if (!isArdaxFormat(d.format) && !type->FBaudRate.contains(rate))
        return QStringLiteral("Прибор %1 не работает на скорости %2 (его скорости: %3). Прибор не добавлен в проект.")
            .arg(plainLabel(d.type), rate, type->FBaudRate.join(QStringLiteral(", ")));
    return {};
}

TParamsPrib *addFoundToProject(WorkFiles &files, Operator &op, const FoundDevice &d)
{
    if (const QString why = refusalToAdd(d); !why.isEmpty()) {
        op.inform(why);
        return nullptr;
    }
    // The project adds a single device by the type's index in the device table.
    const int typeIndex = int(devicetypes::all().indexOf(projectTypeOf(d)));
    TParamsPrib *rec = files.addSingleDevice(typeIndex);
    // A null record means the project declined, and nothing more is said.
    if (!rec)
        return nullptr;
    takeFoundLine(*rec, d);
    if (files.hooks.devicesChanged)
        files.hooks.devicesChanged(); // the communication window shows the new line
    return rec;
}

} // namespace kelvo::search
