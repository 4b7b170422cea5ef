/*
 * Resolves one device of a project file named on the command line: it reads the project, finds the
 * device by name across the master, slave and single groups, and works out its device type and
 * serial line. ProjectDevice::take must run first. It fills the file, the device tag and the type,
 * and record, name, line, modbusLine and isOfType all read through that tag, so they hold only
 * after take answered Found. The free helpers deviceNamed and typeOfRecord print their own failure
 * and return 0 or nullptr, so a caller only has to stop.
 */
#include "ProjectDevice.h"

#include "CommandLine.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "link/LineParams.h"
#include "project/Project.h"
#include "project/TreeTags.h"

namespace kelvo::cli {

QString shortTypeName(const TSpaceVar *type)
{
    // Zelvar is tested before Dorvik, and a type that both tests reject is always printed as
    // Ferrel.
    return type->isZelvar() ? QStringLiteral("Zelvar") : type->isDorvik() ? QStringLiteral("Dorvik") : QStringLiteral("Ferrel");
}

int deviceNamed(const Project &project, const QString &file, const QString &name)
{
    const TParamsProject &p = project.params();
    QStringList names;
    int tag = 0;
    // Every name is collected, even after a match, so that the error below can list all of the
    // project's devices, group by group in master, slave, single order.
    for (const PribRecords *list : {&p.FMaster, &p.FSlave, &p.FSingle}) {
        for (const auto &rec : *list) {
            names << rec->NamePrib;
            // The !tag test keeps the first device of that name, so with duplicate names the
            // earliest one in master, slave, single order is the one found.
            if (rec->NamePrib == name && !tag)
                tag = tags::deviceTagOf(p, rec.get());
        }
    }
    if (!tag)
        printErr(QStringLiteral("%1 has no device \"%2\" (it has: %3)").arg(file, name, names.join(QStringLiteral(", "))));
    return tag;
}

const TSpaceVar *typeOfRecord(const TParamsPrib &rec, const QString &file)
{
    // Looked up by its stored type name first and only then by its numeric code, so a record whose
    // name is unknown but whose code is known still resolves.
    const TSpaceVar *type = devicetypes::byName(rec.TypePribStr);
    if (!type)
        type = devicetypes::byCode(rec.TypePrib);
    if (!type)
        printErr(QStringLiteral("%1: the device \"%2\" is of a type this program does not know (%3)").arg(file, rec.NamePrib, rec.TypePribStr));
    return type;
}

// m_op is declared before m_project, so the operator already exists when the project is built
// around it.
ProjectDevice::ProjectDevice() : m_project(std::make_unique<Project>(m_op)) {}

ProjectDevice::~ProjectDevice() = default;

ProjectDevice::Taken ProjectDevice::take(Args &args)
{
    // A command whose option list has no --project cannot take one; args are left as they were.
    if (!args.command().find(QStringLiteral("--project")))
        return Taken::Absent;
    if (!args.has(QStringLiteral("--project"))) {
        // A device's name means nothing without its project: never ignored.
        const Option *device = args.command().find(QStringLiteral("--device"));
        // Refused only when this command's --device takes a NAME; a command whose --device takes
        // something else keeps the option for its own use.
        if (device && device->value == QLatin1String("NAME") && args.has(QStringLiteral("--device"))) {
            printErr(QStringLiteral("--device NAME goes with --project FILE.prj"));
            return Taken::Refused;
        }
        return Taken::Absent;
    }
    m_file = *args.take(QStringLiteral("--project"));
    const auto name = args.take(QStringLiteral("--device"));
    if (!name || name->isEmpty()) {
        printErr(QStringLiteral("--project needs --device NAME, the name of one of its devices"));
        return Taken::Refused;
    }
    if (!m_project->ParseFileProject(m_file))
        return Taken::Refused; // the program's own message said why
    m_tag = deviceNamed(*m_project, m_file, *name);
    if (!m_tag)
        return Taken::Refused;
    m_type = typeOfRecord(record(), m_file);
    // The tag is reset so that found() stays false after a refusal.
    if (!m_type) {
        m_tag = 0;
        return Taken::Refused;
    }
    return Taken::Found;
}

const TParamsPrib &ProjectDevice::record() const
{
    return *tags::recordOf(m_project->params(), m_tag);
}

QString ProjectDevice::name() const
{
    return record().NamePrib;
}

std::pair<QString, QString> ProjectDevice::line() const
{
    const TParamsProject &p = m_project->params();
    // A single device keeps its own protocol and rate, while master and slave devices share the
    // project's current line.
    if (tags::decode(m_tag).kind == tags::Kind::Single)
        return {record().ProtocolAndFormat, record().BaudRate};
    return {p.ProtocolAndFormatCurrent, p.BaudRateCurrent};
}

std::pair<QString, QString> ProjectDevice::modbusLine() const
{
    const auto own = line();
    // Only a device on an Ardax line takes its Modbus line from MBParams; for a Modbus device its
    // own line already is its Modbus line.
    if (!isArdaxFormat(own.first))
        return own;
    const ModbusLineParams byte = ModbusLineParams::decode(record().MBParams);
    return {byte.frame(), byte.baud()};
}

bool ProjectDevice::isOfType(const QString &type, const QString &command) const
{
    // Types compare by FSVName, after the short name from the command line has been mapped to its
    // type.
    if (m_type->FSVName == devicetypes::byShortName(type)->FSVName)
        return true;
    printErr(QStringLiteral("%1 is for a %2: \"%3\" in %4 is a %5").arg(command, type, name(), m_file, shortTypeName(m_type)));
    return false;
}

} // namespace kelvo::cli
