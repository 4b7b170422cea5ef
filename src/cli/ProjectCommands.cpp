/*
 * Implements project new and project show, both through a Project driven by a CliOperator. new
 * checks every --device type and the target file first, creates the directory, and initialises the
 * project from its current device's type. It then adds one single device per --device and saves.
 * show parses a file and prints its parameters as text or as one JSON object, walking the master,
 * slave and single groups in that order with an index counted within each group.
 */
#include "ProjectCommands.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "project/Project.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::cli {
namespace {

// Prints the reason and the project usage; returns exit status 2.
int usageError(const QString &why)
{
    printErr(why);
    printErr(usageOf(QStringLiteral("project")));
    return 2;
}

int projectNew(Args &args)
{
    const bool force = args.takeFlag(QStringLiteral("--force"));
    QList<const TSpaceVar *> types;
    // --device may repeat, one single device each, and every name is checked before the file is
    // touched, so an unknown type leaves the disk unchanged.
    for (const QString &name : args.takeAll(QStringLiteral("--device"))) {
        const TSpaceVar *t = devicetypes::byShortName(name);
        if (!t)
            return usageError(QStringLiteral("unknown device type: ") + name);
        types << t;
    }
    if (args.operands.size() > 1)
        return usageError(QStringLiteral("unexpected argument: ") + args.operands[1]);
    if (args.operands.isEmpty())
        return usageError(QStringLiteral("project new needs a FILE"));
    const QString file = args.operands[0];

    const QFileInfo info(file);
    // An existing file without --force ends with 1, not 2, since the arguments themselves were
    // well formed.
    if (info.exists() && !force) {
        printErr(QStringLiteral("%1 exists; add --force to replace it").arg(file));
        return 1;
    }
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        printErr(QStringLiteral("cannot create the directory %1").arg(info.absolutePath()));
        return 1;
    }

    CliOperator op;
    Project project(op);
    // Stored as an absolute path, so the saved name and the printed one match: "p.prj" run in /tmp
    // gives /tmp/p.prj.
    project.params().ProjectName = info.absoluteFilePath();
    // The project is initialised from its current device's type before the --device types are
    // added.
    project.InitParPrj(project.CurrentPribor()->FSpaceVar);
    for (const TSpaceVar *t : types)
        project.addSingleDevice(t);
    if (!project.SaveFileProject(project.params().ProjectName)) {
        // A failed save can carry no message, and then only the exit status 1 tells of it.
        if (!project.lastSaveError().isEmpty())
            printErr(project.lastSaveError());
        return 1;
    }
    if (jsonout::on())
        jsonout::write({{QStringLiteral("file"), project.params().ProjectName}, {QStringLiteral("devices"), project.params().deviceCount()}});
    else
        printOut(project.params().ProjectName);
    return 0;
}

// Empty texts are shown as "-" so that the fixed text columns keep a value.
QString or_(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("-") : s;
}

// An empty text of the project is null, a rate a number.
int showJson(const TParamsProject &p)
{
    // Rates go through jsonout::number, so "9600" becomes 9600 while a non-numeric rate becomes
    // null; the configuration, event and visualisation file names are written as they are, even
    // when empty.
    const QJsonValue null(QJsonValue::Null);
    auto text = [&](const QString &s) { return s.isEmpty() ? null : QJsonValue(s); };
    auto rate = [&](const QString &s) { return s.isEmpty() ? null : jsonout::number(s); };
    QJsonArray devices;
    const struct
    {
        const char *kind;
        const PribRecords *list;
    } groups[] = {{"master", &p.FMaster}, {"slave", &p.FSlave}, {"single", &p.FSingle}};
    // The JSON index restarts at 0 in each group, as it does in the text output.
    for (const auto &g : groups)
        for (size_t i = 0; i < g.list->size(); ++i) {
            const TParamsPrib &d = *g.list->at(i);
            devices.append(QJsonObject{{QStringLiteral("group"), QLatin1String(g.kind)}, {QStringLiteral("index"), qint64(i)},
                                       {QStringLiteral("name"), d.NamePrib}, {QStringLiteral("type"), d.TypePribStr},
                                       {QStringLiteral("typeCode"), d.TypePrib}, {QStringLiteral("ardaxAddress"), d.AddressArdax},
                                       {QStringLiteral("mbAddress"), d.MBAddress}, {QStringLiteral("mbParams"), d.MBParams},
                                       {QStringLiteral("baud"), rate(d.BaudRate)}, {QStringLiteral("format"), text(d.ProtocolAndFormat)},
                                       {QStringLiteral("configFile"), d.NameConfig}, {QStringLiteral("eventFile"), d.NameEvent},
                                       {QStringLiteral("visualFile"), d.NameVisual}});
        }
    jsonout::write({{QStringLiteral("project"), p.ProjectName},
                    {QStringLiteral("format"), text(p.ProtocolAndFormatCurrent)},
                    {QStringLiteral("baud"), rate(p.BaudRateCurrent)},
                    {QStringLiteral("limits"), QJsonObject{{QStringLiteral("master"), p.LimitPribMaster},
                                                           {QStringLiteral("slave"), p.LimitPribSlave},
                                                           {QStringLiteral("single"), p.LimitPribSingle}}},
                    {QStringLiteral("devices"), devices}});
    return 0;
}

int projectShow(Args &parsed)
{
    const QStringList &args = parsed.operands;
    if (args.size() != 1)
        return usageError(QStringLiteral("project show needs exactly one FILE"));
    CliOperator op;
    Project project(op);
    // On a parse failure the operator reports the project text's open-failed message, and the exit
    // status is 1.
    if (!project.ParseFileProject(args[0])) {
        op.inform(projecttexts::kOpenFailed);
        return 1;
    }
    const TParamsProject &p = project.params();
    // JSON mode replaces the whole text report.
    if (jsonout::on())
        return showJson(p);
    printOut(QStringLiteral("Project: %1").arg(p.ProjectName));
    printOut(QStringLiteral("Line: %1 %2").arg(or_(p.ProtocolAndFormatCurrent), or_(p.BaudRateCurrent)));
    printOut(QStringLiteral("Limits: master %1, slave %2, single %3")
                 .arg(p.LimitPribMaster)
                 .arg(p.LimitPribSlave)
                 .arg(p.LimitPribSingle));
    printOut(QStringLiteral("Devices: %1").arg(p.deviceCount()));
    const struct
    {
        const char *kind;
        const PribRecords *list;
    } groups[] = {{"Master", &p.FMaster}, {"Slave", &p.FSlave}, {"Single", &p.FSingle}};
    for (const auto &g : groups) {
        for (size_t i = 0; i < g.list->size(); ++i) {
            const TParamsPrib &d = *g.list->at(i);
            printOut(QString());
            printOut(QStringLiteral("%1 %2: %3").arg(QLatin1String(g.kind)).arg(i).arg(d.NamePrib));
            printOut(QStringLiteral("  Type:               %1 (code %2)").arg(d.TypePribStr).arg(d.TypePrib));
            printOut(QStringLiteral("  Ardax address:      %1").arg(d.AddressArdax));
            printOut(QStringLiteral("  Modbus address:     %1").arg(d.MBAddress));
            printOut(QStringLiteral("  Modbus parameters:  %1").arg(d.MBParams));
            printOut(QStringLiteral("  Baud rate:          %1").arg(or_(d.BaudRate)));
            printOut(QStringLiteral("  Format:             %1").arg(or_(d.ProtocolAndFormat)));
            printOut(QStringLiteral("  Configuration file: %1").arg(d.NameConfig));
            printOut(QStringLiteral("  Event file:         %1").arg(d.NameEvent));
            printOut(QStringLiteral("  Visualisation file: %1").arg(d.NameVisual));
        }
    }
    return 0;
}

} // namespace

// Both commands use LineUse::None and no project offer, since they only read or write the project
// file.
QList<Command> projectCommands()
{
    return {
        {QStringLiteral("project new"), QStringLiteral("create a project file or print one"), QStringLiteral("FILE"),
         {{"--device", "Zelvar|Dorvik|Ferrel", "a single device of this type", false, true}, {"--force", nullptr, "replace an existing file"}},
         LineUse::None, QString(), &projectNew},
        {QStringLiteral("project show"), QString(), QStringLiteral("FILE"), {}, LineUse::None, QString(), &projectShow},
    };
}

} // namespace kelvo::cli
