/*
 * Drives the tab list from the project's device records. Showing a tag reads the file path from
 * its record through the kind's member pointer, makes the device current, sets the window mode and
 * the matching current-file string, then brings the tab forward. Closing a tab clears the record's
 * tab tag and forgets the current files once no tab is left. While LocationMark is set, only tabs
 * whose tag lies in the marked device's branch may come to the front.
 */
#include "WorkTabsController.h"

#include "Operator.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkFileKinds.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"

namespace kelvo {

void WorkTabsController::viewWorkFile(int tag)
{
    TParamsPrib *rec = tags::recordOf(m_ctx.project.params(), tag);
    const WorkFileKind *kind = workFileKind(tag);
    // Tags with no record, or that are not work files, change nothing.
    if (!rec || !kind)
        return;
    // The device becomes current even when the path below turns out to be kNoFile and nothing is
    // shown.
    m_ctx.project.DefineCurrentPribTree(tag);
    const QString path = rec->*kind->path;
    if (path == kNoFile)
        return;
    switch (kind->node) {
    case tags::Node::Config:
        m_ctx.CurrentConfigFile = path;
        m_ctx.mode = ViewMode::Configuration;
        break;
    case tags::Node::Event:
        m_ctx.CurrentEventFile = path;
        m_ctx.mode = ViewMode::Events;
        if (m_ctx.hooks.eventsShown)
            m_ctx.hooks.eventsShown(path);
        break;
    // Every kind other than configuration and events is shown as visualisation.
    default:
        m_ctx.CurrentVisualFile = path;
        m_ctx.mode = ViewMode::Visualisation;
        break;
    }
    m_ctx.CurrentTab = tag;
    m_ctx.CurrentTabPath = path;
    if (const int i = m_ctx.tabs.indexOfTag(tag); i >= 0)
        m_ctx.tabs.setActive(i);
    m_ctx.expandNode(tag);
}

bool WorkTabsController::closeTab(int index, bool bulk)
{
    WorkTabs &tabs = m_ctx.tabs;
    if (index < 0 || index >= tabs.count())
        return false;
    // Closing one tab by hand is refused while a device is marked, and needs a Yes. Bulk closes
    // skip both checks.
    if (!bulk) {
        if (m_ctx.project.params().LocationMark != 0) {
            m_ctx.op.inform(workfiletexts::kMarkedTabClose);
            return false;
        }
        if (m_ctx.op.ask(workfiletexts::kTabCloseQuestion) != Answer::Yes)
            return false;
    }
    // The tag is read before removal, because remove shifts the later indexes.
    const int tag = tabs.tagAt(index);
    tabs.remove(index);
    if (TParamsPrib *rec = tags::recordOf(m_ctx.project.params(), tag))
        if (const WorkFileKind *kind = workFileKind(tag))
            rec->*kind->tabTag = 0;
    // A bulk close leaves the view alone; the caller shows or forgets the files afterwards.
    if (tabs.count() == 0) {
        m_ctx.forgetCurrentFiles();
    } else if (!bulk) {
        viewWorkFile(tabs.activeTag());
    }
    return true;
}

void WorkTabsController::closeAllTabs()
{
    // Closing from the end keeps the lower indexes valid. The final forget also covers a list that
    // was already empty, where the loop never runs.
    while (m_ctx.tabs.count() > 0)
        closeTab(m_ctx.tabs.count() - 1, true);
    m_ctx.forgetCurrentFiles();
}

void WorkTabsController::closeTabsOf(int tag)
{
    // The index is looked up again after each close, since removal shifts the tabs after it.
    for (int i = m_ctx.tabs.indexOfTag(tag); i >= 0; i = m_ctx.tabs.indexOfTag(tag))
        closeTab(i, true);
}

bool WorkTabsController::tabAllowed(int index) const
{
    const int mark = m_ctx.project.params().LocationMark;
    return mark == 0 || tags::BrenchInPribor(m_ctx.tabs.tagAt(index), mark);
}

bool WorkTabsController::activateTab(int index)
{
    WorkTabs &tabs = m_ctx.tabs;
    if (index < 0 || index >= tabs.count())
        return false;
    if (!tabAllowed(index)) {
        m_ctx.op.inform(workfiletexts::kTabOfOtherDevice);
        keepTabAllowed();
        return false;
    }
    tabs.setActive(index);
    viewWorkFile(tabs.tagAt(index));
    return true;
}

void WorkTabsController::keepTabAllowed()
{
    WorkTabs &tabs = m_ctx.tabs;
    if (tabs.count() == 0)
        return;
    // With tabs but none active, the first is made active before the check. If no tab is allowed,
    // the active one stays as it was.
    if (tabs.activeIndex() < 0)
        tabs.setActive(0);
    if (tabAllowed(tabs.activeIndex()))
        return;
    for (int i = 0; i < tabs.count(); ++i) {
        if (tabAllowed(i)) {
            tabs.setActive(i);
            viewWorkFile(tabs.tagAt(i));
            return;
        }
    }
}

} // namespace kelvo
