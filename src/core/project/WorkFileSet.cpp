#include "WorkFileSet.h"

#include "Operator.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkTabs.h"
#include "WorkTabsController.h"
#include "devices/SpaceVar.h"

namespace kelvo {

WorkFileSet::WorkFileSet(WorkFileContext &ctx, WorkTabsController &tabs)
    : m_ctx(ctx), m_tabs(tabs), m_image(ctx, tabs), m_configTables(ctx, tabs, tags::Node::Config), m_visual(ctx, tabs),
      m_events(ctx, tabs)
{
}

WorkFileHandler *WorkFileSet::handlerOf(int tag)
{
    switch (tags::decode(tag).node) {
    case tags::Node::Config:
        return &m_configuration;
    case tags::Node::Event:
        return &m_events;
    case tags::Node::Visual:
        return &m_visual;
    default:
        return nullptr;
    }
}

bool WorkFileSet::openWorkFile(int tag)
{
    TParamsPrib *rec = tags::recordOf(m_ctx.project.params(), tag);
    const WorkFileKind *kind = workFileKind(tag);
    if (!rec || !kind || rec->*kind->path == kNoFile)
        return false;
    // An event file opens by the type the record names, as the project file has it.
    if (kind->node == tags::Node::Event)
        return workFileBuilt(tags::Node::Event, devicetypes::byName(rec->TypePribStr)) && m_events.open(tag, rec->*kind->path);
    WorkFileHandler *handler = handlerOf(tag);
    return handler && handler->handles(tag) && handler->openAttached(tag, rec->*kind->path);
}

void WorkFileSet::restoreTabs(const QList<int> &tagList, int activeTag)
{
    // The project file's current addresses went to the device current after
    // the open; the tabs make another device current, and they go with it, so
    // that a project reopened and left alone is still the file it was.
    const TPribor *opened = m_ctx.project.CurrentPribor();
    const quint8 ardax = opened ? opened->VarConfig.AddressArdax : 0;
    const quint8 modbus = opened ? opened->VarConfig.MB_Address : 0;
    const DeviceAddress reached = opened ? opened->address : DeviceAddress{};
    for (const int tag : tagList)
        openWorkFile(tag);
    if (const int i = m_ctx.tabs.indexOfTag(activeTag); i >= 0 && activeTag > 0) {
        m_ctx.tabs.setActive(i);
        m_tabs.viewWorkFile(activeTag);
    }
    if (TPribor *now = m_ctx.project.CurrentPribor(); opened && now != opened) {
        now->VarConfig.AddressArdax = ardax;
        now->VarConfig.MB_Address = modbus;
        now->address.ardax = reached.ardax;
        now->address.modbus = reached.modbus;
    }
}

bool WorkFileSet::saveWorkFile(int tag)
{
    const TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return true; // the tag names no device any more: nothing of it to save
    WorkFileHandler *handler = handlerOf(tag);
    if (!handler || !handler->handles(tag))
        return true;
    return handler->save(tag, device->FParamsPrib->*workFileKind(tag)->path);
}

bool WorkFileSet::saveActiveWorkFile()
{
    return m_ctx.tabs.count() == 0 || saveWorkFile(m_ctx.tabs.activeTag());
}

bool WorkFileSet::workFilesChanged()
{
    for (const int tag : m_ctx.tabs.tags()) {
        WorkFileHandler *handler = handlerOf(tag);
        if (handler && handler->handles(tag) && handler->unsaved(tag))
            return true;
    }
    return false;
}

bool WorkFileSet::updateTableAlarms()
{
    bool any = false;
    for (const int tag : m_ctx.tabs.tags()) {
        if (!m_configTables.handles(tag) && !m_visual.handles(tag))
            continue;
        TPribor *device = m_ctx.deviceOfTag(tag);
        const bool changed = TableWorkFiles::unsaved(*device, tags::decode(tag).node);
        qint32 &alarm = device->FParamsPrib->*workFileKind(tag)->alarm;
        alarm = changed ? (alarm | 2) : (alarm & ~2);
        any = any || changed;
    }
    return any;
}

void WorkFileSet::Delete_File(int tag)
{
    if (tag == 0)
        return;
    m_tabs.closeTabsOf(tag);
    // The tab left in front shows its file, as after a click on a tab's "X"
    // (a tab of the marked device's when another is in front).
    m_tabs.keepTabAllowed();
    if (m_ctx.tabs.count() > 0 && m_tabs.tabAllowed(m_ctx.tabs.activeIndex()))
        m_tabs.viewWorkFile(m_ctx.tabs.activeTag());
    if (TParamsPrib *rec = tags::recordOf(m_ctx.project.params(), tag)) {
        if (const WorkFileKind *kind = workFileKind(tag)) {
            if (m_ctx.hooks.workFileRemoved && rec->*kind->path != kNoFile)
                m_ctx.hooks.workFileRemoved(rec->*kind->path);
            rec->*kind->path = kNoFile;
            rec->*kind->tabTag = 0;
            if (kind->node == tags::Node::Config)
                if (TPribor *device = m_ctx.deviceOfTag(tag))
                    device->ConfigFileImage.reset();
        }
    }
    m_ctx.treeChanged();
    m_ctx.expandNode(tag);
    m_ctx.CurrentTab = 0;
    m_ctx.CurrentTabPath.clear();
}

bool WorkFileSet::removeWorkFile(int tag)
{
    if (m_ctx.op.ask(QStringLiteral("Удалить файл из проекта?"), true) != Answer::Yes)
        return false;
    Delete_File(tag);
    return true;
}

} // namespace kelvo
