#include "ProjectCommands.h"

#include "CliOperator.h"
#include "project/Project.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::cli {
namespace {

QString usageLine()
{
    return QStringLiteral("usage: kelvo-cli project new FILE [--device Zelvar|Dorvik|Ferrel]... [--force]\n"
                          "       kelvo-cli project show FILE");
}

int usageError(const QString &why)
{
    printErr(why);
    printErr(usageLine());
    return 2;
}

int projectNew(const QStringList &args)
{
    QString file;
    bool force = false;
    QList<const TSpaceVar *> types;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--device")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--device needs a device type"));
            const TSpaceVar *t = devicetypes::byShortName(args[++i]);
            if (!t)
                return usageError(QStringLiteral("unknown device type: ") + args[i]);
            types << t;
        } else if (a == QLatin1String("--force")) {
            force = true;
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usageError(QStringLiteral("unexpected argument: ") + a);
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("project new needs a FILE"));

    const QFileInfo info(file);
    if (info.exists() && !force) {
        printErr(QStringLiteral("%1 exists; add --force to replace it").arg(file));
        return 1;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        printErr(QStringLiteral("cannot create the directory %1").arg(info.absolutePath()));
        return 1;
    }

    CliOperator op;
    Project project(op);
    project.params().ProjectName = info.absoluteFilePath();
    project.InitParPrj(project.CurrentPribor()->FSpaceVar);
    for (const TSpaceVar *t : types)
        project.addSingleDevice(t);
    if (!project.SaveFileProject(project.params().ProjectName))
        return 1;
    printOut(project.params().ProjectName);
    return 0;
}

QString or_(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("-") : s;
}

int projectShow(const QStringList &args)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("project show needs exactly one FILE"));
    CliOperator op;
    Project project(op);
    if (!project.ParseFileProject(args[0])) {
        op.inform(projecttexts::kOpenFailed);
        return 1;
    }
    const TParamsProject &p = project.params();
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

QString projectUsage()
{
    return usageLine();
}

int projectCommand(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("project needs a sub-command"));
    const QString sub = args[0];
    if (sub == QLatin1String("new"))
        return projectNew(args.mid(1));
    if (sub == QLatin1String("show"))
        return projectShow(args.mid(1));
    return usageError(QStringLiteral("unknown project sub-command: ") + sub);
}

} // namespace kelvo::cli
