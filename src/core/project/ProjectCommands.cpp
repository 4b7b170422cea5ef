/*
 * Carries out the project commands on a Project, talking to the person only through Operator's ask
 * and inform. Each function returns false when the command did not go through. createProject makes
 * the directory and resets the project in memory. openProject and saveProject wrap the Project
 * reader and writer, adding one message of their own.
 */
#include "ProjectCommands.h"

#include "Operator.h"
#include "Project.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::projectcommands {

bool askToSaveBeforeReplacing(Project &project, Operator &op, bool workFilesChanged)
{
    // Nothing is asked when neither the project nor the work files changed. FilePrjChange also
    // updates the project-changed alarm bit.
    if (!project.FilePrjChange() && !workFilesChanged)
        return true;
    const Answer a = op.ask(QStringLiteral("При открытии файла несохраненные данные будут потеряны!\n\rСохранить файл ")
                                + fileNamePart(project.params().ProjectName) + QLatin1Char('?'),
                            true);
    if (a == Answer::Cancel)
        return false;
    // No goes on without saving; Yes goes on only if the save succeeded.
    return a == Answer::No || saveProject(project, op);
}

bool createProject(Project &project, Operator &op, const QString &chosenPath)
{
    const QFileInfo chosen(chosenPath);
    // completeBaseName drops only the last suffix: "D:/x/New.prj" gives the directory "D:/x/New".
    // A directory that already exists, even empty, is refused like a failed mkpath.
    const QString dir = chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName();
    if (QFileInfo::exists(dir) || !QDir().mkpath(dir)) {
        op.inform(QStringLiteral("Ошибка в создании директории!"));
        return false;
    }
    QString fileName = chosen.fileName();
    // The extension test ignores case: "New" becomes "New.prj" and "New.PRJ" is kept, giving
    // ProjectName "D:/x/New/New.prj".
    if (!fileName.endsWith(QLatin1String(".prj"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".prj");
    // The device objects point into the lists about to go: they go first.
    project.ClearNoVirtPrib();
    project.params() = TParamsProject{};
    // With no saved text, FilePrjChange reports a change until the first save.
    project.forgetSaved();
    project.params().ProjectName = dir + QLatin1Char('/') + fileName;
    project.InitParPrj(project.CurrentPribor()->FSpaceVar);
    // The same value goes into the configuration image and the object's address.
    project.CurrentPribor()->VarConfig.MB_Params = 128;
    project.CurrentPribor()->address.params = 128;
    // The new lists are empty, so only the virtual device stays, and it becomes current.
    project.FullPriborsList();
    return true;
}

bool openProject(Project &project, Operator &op, const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        op.inform(QStringLiteral("Указанного файла не существует."));
        return false;
    }
    // On failure the person sees the reader's own message and then this one.
    if (!project.ParseFileProject(path)) {
        op.inform(QStringLiteral("Ошибка открытия файла проекта!"));
        return false;
    }
    return true;
}

bool saveProject(Project &project, Operator &op)
{
    if (project.SaveFileProject(project.params().ProjectName))
        return true;
    // The failure message adds the full path to the writer's own message.
    op.inform(QStringLiteral("Ошибка сохранения файла ") + project.params().ProjectName);
    return false;
}

} // namespace kelvo::projectcommands
