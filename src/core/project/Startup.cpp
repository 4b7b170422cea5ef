/*
 * Prepares the projects used at start. The last project is opened when it reads; otherwise an
 * unsaved test project is built with one single device of each type. A separate demonstration
 * project is written to disk once, together with its controller configuration files.
 */
#include "Startup.h"

#include "Project.h"
#include "config/ConfigImageFile.h"
#include "text/Numbers.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

QString testProjectPath(const QString &appDir)
{
    // appDir is joined without a separator, so it must already end with one.
    return appDir + QStringLiteral("Project/Test/Имя_проекта_1.prj");
}

void buildTestProject(Project &project, const QString &appDir)
{
    project.params().ProjectName = testProjectPath(appDir);
    QDir().mkpath(project.projectDir());
    project.InitParPrj(project.CurrentPribor()->FSpaceVar);
    project.forgetSaved();
    for (const TSpaceVar *type : devicetypes::all())
        project.addSingleDevice(type);
}

QString ensureDemoProject(const QString &demoDir, Operator &op, const TVarConf &config)
{
    const QString path = demoDir + QStringLiteral("Демо/Демо.prj");
    // An existing demo project is returned unchanged, so later runs keep the person's edits to it.
    if (QFileInfo::exists(path))
        return path;
    Project project(op);
    project.params().ProjectName = path;
    if (!QDir().mkpath(project.projectDir()))
        return {};
    project.InitParPrj(project.CurrentPribor()->FSpaceVar);
    const QString names[] = {QStringLiteral("Котельная"), QStringLiteral("Модуль_входов"), QStringLiteral("Блок_питания")};
    int i = 0;
    for (const TSpaceVar *type : devicetypes::all()) {
        TParamsPrib *rec = project.addSingleDevice(type);
        // The three names repeat in turn when there are more device types than names.
        rec->NamePrib = names[i++ % 3];
        rec->NameVisual = kNoFile;
        // Only types whose isZelvar is true get a configuration file written beside the project.
        // Any write failure abandons the demo and returns an empty path.
        rec->NameConfig = type->isZelvar() ? project.projectDir() + workFileName(QStringLiteral("Конф_"), rec->NamePrib, QStringLiteral(".bin"))
                                           : kNoFile;
        if (type->isZelvar() && !configfile::WriteConfToFile(config, rec->NameConfig))
            return {};
    }
    return project.SaveFileProject(path) ? path : QString();
}

StartupResult openLastOrTestProject(Project &project, const QString &lastProject, const QString &appDir)
{
    if (QFileInfo::exists(lastProject) && project.ParseFileProject(lastProject))
        return {true, startuptexts::kOpened};
    buildTestProject(project, appDir);
    return {false, startuptexts::kTestProject};
}

} // namespace kelvo
