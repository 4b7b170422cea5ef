#include "Startup.h"

#include "Project.h"
#include "text/Numbers.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

QString actionLogLine(const QDateTime &when, const QString &action, const QString &path)
{
    return dateTimeText(when) + QLatin1Char(' ') + action + path;
}

QString testProjectPath(const QString &appDir)
{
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

StartupResult openLastOrTestProject(Project &project, const QString &lastProject, const QString &appDir)
{
    if (QFileInfo::exists(lastProject) && project.ParseFileProject(lastProject))
        return {true, startuptexts::kOpened};
    buildTestProject(project, appDir);
    return {false, startuptexts::kTestProject};
}

} // namespace kelvo
