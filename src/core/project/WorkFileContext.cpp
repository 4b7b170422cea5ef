/*
 * Holds the references the work-file commands share and turns the optional window hooks into calls
 * that do nothing when a hook is unset. Tag questions go from the tag to its device tag to the
 * device object, then test the tag's node against what the device's type keeps. attach writes a
 * file's path and tab tag into a device record through the kind's member pointers before the tab
 * opens.
 */
#include "WorkFileContext.h"

#include "Operator.h"
#include "Project.h"
#include "text/ActionLog.h"
#include "WorkFileKinds.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "devices/SpaceVar.h"

namespace kelvo {

WorkFileContext::WorkFileContext(Project &project_, Operator &op_, WorkTabs &tabs_, DeviceTasks &tasks_, ViewMode &mode_)
    : project(project_), op(op_), tabs(tabs_), tasks(tasks_), mode(mode_)
{
}

void WorkFileContext::log(const QString &action, const QString &path)
{
    // The line is stamped with the current time here, not by the hook.
    if (hooks.logLine)
        hooks.logLine(actionLogLine(QDateTime::currentDateTime(), action, path));
}

void WorkFileContext::treeChanged()
{
    if (hooks.treeChanged)
        hooks.treeChanged();
}

void WorkFileContext::collapseTree()
{
    if (hooks.collapseTree)
        hooks.collapseTree();
}

void WorkFileContext::expandNode(int tag)
{
    if (hooks.expandNode)
        hooks.expandNode(tag);
}

bool WorkFileContext::askFile(bool save, const QString &title, const QString &filter, const QString &initial, QString &chosen)
{
    const auto answer = op.askFileName(save ? FileDialog::Save : FileDialog::Open, title, filter, initial);
    // A cancelled dialog and an empty name both give false and leave chosen unchanged.
    if (!answer || answer->isEmpty())
        return false;
    chosen = *answer;
    return true;
}

bool WorkFileContext::refuseWhileExchanging()
{
    // True means the command is refused, after the message is shown.
    if (!busy())
        return false;
    op.inform(workfiletexts::kWaitExchange);
    return true;
}

bool WorkFileContext::refuseWhileSearching()
{
    // The search holds the project's line settings until it puts them back.
    if (!hooks.searching || !hooks.searching())
        return false;
    // The same waiting message as for an exchange is shown.
    op.inform(workfiletexts::kWaitExchange);
    return true;
}

TPribor *WorkFileContext::deviceOfTag(int tag) const
{
    const int device = tags::ssPriborFromBranch(tag);
    // Link tags and unknown tags give device tag 0, so the project is not searched.
    return device ? project.DefinePribBrench(device) : nullptr;
}

bool WorkFileContext::isEventTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && tags::decode(tag).node == tags::Node::Event && workFileBuilt(tags::Node::Event, p->FSpaceVar);
}

bool WorkFileContext::isZelvarConfigTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    // Only isZelvar tells a controller's configuration apart from the configuration tables. Unlike
    // isConfigTableTag, this does not consult workFileBuilt.
    return p && p->FParamsPrib && p->FSpaceVar && p->FSpaceVar->isZelvar() && tags::decode(tag).node == tags::Node::Config;
}

bool WorkFileContext::isConfigTableTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && p->FSpaceVar && !p->FSpaceVar->isZelvar() && tags::decode(tag).node == tags::Node::Config
           && workFileBuilt(tags::Node::Config, p->FSpaceVar);
}

bool WorkFileContext::isVisualTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && tags::decode(tag).node == tags::Node::Visual && workFileBuilt(tags::Node::Visual, p->FSpaceVar);
}

void WorkFileContext::attach(TParamsPrib &rec, int fileTag, const QString &path)
{
    const WorkFileKind *kind = workFileKind(fileTag);
    // Tags other than Config, Event or Visual are ignored: nothing is written and no tab opens.
    if (!kind)
        return;
    rec.*kind->path = path;
    rec.*kind->tabTag = fileTag;
    tabs.open(fileTag, path);
}

} // namespace kelvo
