/*
 * Opens and saves a device's event files from the tree through the eventcommands functions, then
 * brings the rest of the program in line. On success the device becomes current and the tab shows
 * the file. The shared WorkFileContext then records the file, the tab and the Events view mode
 * before the optional hooks and the tree refresh run.
 */
#include "EventWorkFiles.h"

#include "EventCommands.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "WorkTabsController.h"

namespace kelvo {

bool EventWorkFiles::handles(int tag) const
{
    return m_ctx.isEventTag(tag);
}

bool EventWorkFiles::chooseAndOpen(int tag)
{
    const std::optional<QString> chosen = eventcommands::chooseEventFile(m_ctx.project, m_ctx.op, tag);
    return chosen && open(tag, *chosen);
}

bool EventWorkFiles::open(int tag, const QString &path)
{
    Project &project = m_ctx.project;
    // Taken before the attempt and set back on failure, so a refused open leaves the current
    // device unchanged.
    const int previous = project.pribors().currentIndex();
    const std::optional<QList<events::TEventRecord>> records = eventcommands::OpenEventFile(project, m_ctx.op, tag, path);
    TParamsPrib *rec = tags::recordOf(project.params(), tag);
    if (!records || !rec) {
        project.pribors().setCurrent(previous);
        return false;
    }
    project.DefineCurrentPribTree(tag);
    // Kept so that saveAs can reopen this tab under the new path.
    rec->BrenchEventTab = tag;
    m_ctx.tabs.open(tag, path);
    m_ctx.CurrentEventFile = path;
    m_ctx.CurrentTab = tag;
    m_ctx.CurrentTabPath = path;
    m_ctx.mode = ViewMode::Events;
    // Hooks are optional; each is called only when set.
    if (m_ctx.hooks.eventsOpened)
        m_ctx.hooks.eventsOpened(path, *records);
    m_ctx.log(workfiletexts::kOpenedFile, path);
    m_ctx.treeChanged();
    m_ctx.expandNode(tag);
    return true;
}

bool EventWorkFiles::saveAs(int tag)
{
    const std::optional<QString> saved = eventcommands::saveEventFileAs(m_ctx.project, m_ctx.op, tag);
    if (!saved)
        return false;
    m_ctx.log(workfiletexts::kSavedFile, *saved);
    // Only a device that has an event tab gets it reopened.
    if (const TParamsPrib *rec = tags::recordOf(m_ctx.project.params(), tag); rec && rec->BrenchEventTab != 0)
        m_ctx.tabs.open(rec->BrenchEventTab, *saved);
    if (m_ctx.hooks.eventsShown)
        m_ctx.hooks.eventsShown(*saved);
    m_ctx.treeChanged();
    m_ctx.expandNode(tag);
    return true;
}

void EventWorkFiles::fileRead(const QString &path)
{
    TPribor *cur = m_ctx.project.CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    TParamsPrib &rec = *cur->FParamsPrib;
    // Runs after the read task has written the file: the current device is the marked one, and the
    // path is attached to its event node and shown.
    m_ctx.attach(rec, rec.BrenchEvent, path);
    m_tabs.viewWorkFile(rec.BrenchEvent);
    m_ctx.treeChanged();
}

} // namespace kelvo
