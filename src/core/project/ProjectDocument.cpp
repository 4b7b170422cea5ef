/*
 * Runs the project commands for the window on top of the shared WorkFileContext. It refuses while
 * an exchange or search runs, asks for paths and answers through the context, and closes work tabs
 * with WorkTabsController. The project work itself goes to projectcommands, and the context's
 * optional hooks are fired after it. "Unsaved" combines the project's comparison with its last
 * saved text and WorkFileSet's view of the work files. The same test drives the question before a
 * project is replaced and the one at close.
 */
#include "ProjectDocument.h"

#include "Operator.h"
#include "Project.h"
#include "ProjectCommands.h"
#include "ProjectTreeModel.h"
#include "Startup.h"
#include "WorkFileContext.h"
#include "WorkFileSet.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "WorkTabsController.h"

#include <QFileInfo>

namespace kelvo {

bool ProjectDocument::askToSaveBeforeReplacing()
{
    // Unlike projectcommands::askToSaveBeforeReplacing, this test counts the work files too.
    if (!unsaved())
        return true;
    const Answer a = m_ctx.op.ask(workfiletexts::kUnsavedBeforeReplace + fileNamePart(m_ctx.project.params().ProjectName) + QLatin1Char('?'), true);
    if (a == Answer::Cancel)
        return false;
    // Yes saves everything the question counted, as closing does.
    return a == Answer::No || saveAll();
}

bool ProjectDocument::createProject()
{
    if (m_ctx.refuseWhileExchanging() || !askToSaveBeforeReplacing())
        return false;
    Project &project = m_ctx.project;
    QString chosen;
    if (!m_ctx.askFile(true, QStringLiteral("ВВЕДИТЕ ИМЯ ПРОЕКТА И НАЖМИТЕ \"ОТКРЫТЬ\""), workfiletexts::kProjectFilter,
                       project.projectDir(), chosen))
        return false;
    // Tabs close only once a path was chosen, but before the directory is made, so a failed
    // creation still leaves them closed.
    m_tabs.closeAllTabs();
    m_ctx.CurrentTab = 0;
    m_ctx.CurrentTabPath.clear();
    if (!projectcommands::createProject(project, m_ctx.op, chosen))
        return false;
    const QString path = project.params().ProjectName;
    // Each hook is optional and called only when set.
    if (m_ctx.hooks.logLine)
        m_ctx.hooks.logLine(path);
    if (m_ctx.hooks.projectCreated)
        m_ctx.hooks.projectCreated();
    m_ctx.forgetCurrentFiles();
    m_ctx.mode = ViewMode::Configuration;
    m_ctx.log(startuptexts::kCreated, path);
    if (m_ctx.hooks.projectReplaced)
        m_ctx.hooks.projectReplaced();
    if (m_ctx.hooks.expandTree)
        m_ctx.hooks.expandTree();
    return true;
}

bool ProjectDocument::openProject()
{
    if (m_ctx.refuseWhileExchanging() || !askToSaveBeforeReplacing())
        return false;
    QString chosen;
    if (!m_ctx.askFile(false, QStringLiteral("Открыть проект"), workfiletexts::kProjectFilter, m_ctx.project.projectDir(), chosen))
        return false;
    return openProjectFile(chosen);
}

bool ProjectDocument::openProjectFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_ctx.op.inform(QStringLiteral("Указанного файла не существует."));
        return false;
    }
    // Tabs and current files are dropped before reading. The replacement hook, the tree collapse
    // and the path check run even after a failed read, on the project that was kept.
    m_tabs.closeAllTabs();
    m_ctx.CurrentTab = 0;
    m_ctx.CurrentTabPath.clear();
    m_ctx.forgetCurrentFiles();
    const bool ok = projectcommands::openProject(m_ctx.project, m_ctx.op, path);
    if (ok)
        m_ctx.log(startuptexts::kOpened, m_ctx.project.params().ProjectName);
    if (m_ctx.hooks.projectReplaced)
        m_ctx.hooks.projectReplaced();
    m_ctx.collapseTree();
    // A set checkPaths hook replaces the direct CheckRathWorkFiles call.
    if (m_ctx.hooks.checkPaths)
        m_ctx.hooks.checkPaths();
    else
        CheckRathWorkFiles(m_ctx.project, m_ctx.op);
    return ok;
}

bool ProjectDocument::saveProject()
{
    if (m_ctx.refuseWhileSearching())
        return false;
    if (!projectcommands::saveProject(m_ctx.project, m_ctx.op))
        return false;
    // Logging and the tree update happen only after a successful save.
    m_ctx.log(startuptexts::kSaved, m_ctx.project.params().ProjectName);
    m_ctx.treeChanged();
    return true;
}

bool ProjectDocument::saveProjectAs()
{
    if (m_ctx.refuseWhileSearching())
        return false;
    const QString name = m_ctx.project.params().ProjectName;
    QString chosen;
    if (!m_ctx.askFile(true, QStringLiteral("Сохранить проект как"), workfiletexts::kProjectFilter,
                       name.isEmpty() ? QStringLiteral("Проект.prj") : name, chosen))
        return false;
    // Project::saveProjectAs asks before overwriting and restores the old name when writing fails.
    if (!m_ctx.project.saveProjectAs(chosen))
        return false;
    m_ctx.log(startuptexts::kSavedAs, m_ctx.project.params().ProjectName);
    m_ctx.treeChanged();
    return true;
}

bool ProjectDocument::saveAll()
{
    bool ok = saveProject();
    for (const int tag : m_ctx.tabs.tags())
        ok = m_files.saveWorkFile(tag) && ok;
    return ok;
}

bool ProjectDocument::unsaved()
{
    // workFilesChanged is not called when updateTableAlarms already reports a change.
    const bool files = m_files.updateTableAlarms() || m_files.workFilesChanged();
    m_ctx.project.params().Alarm_WorkFileChange = files;
    // Evaluated apart from files so that FilePrjChange always updates its alarm bit too.
    const bool project = m_ctx.project.FilePrjChange();
    return project || files;
}

bool ProjectDocument::askToSaveAtClose()
{
    if (!unsaved())
        return true;
    const Answer a = m_ctx.op.ask(workfiletexts::kUnsavedAtClose, true);
    // A failed save keeps the window open: nothing is lost by closing.
    return a == Answer::No || (a == Answer::Yes && saveAll());
}

} // namespace kelvo
