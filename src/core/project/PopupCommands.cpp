/*
 * Builds the popup command table once and dispatches chosen items through it. Each row holds a
 * command word, an optional test on the node's tag and an action. The lambdas hold references to
 * the context, device list, file set and transfer commands, so all of these must outlive the
 * table.
 */
#include "PopupCommands.h"

#include "DeviceList.h"
#include "DeviceTaskCommands.h"
#include "Project.h"
#include "ProjectTreeModel.h"
#include "WorkFileContext.h"
#include "WorkFileSet.h"

namespace kelvo {

PopupCommands::PopupCommands(WorkFileContext &ctx, DeviceList &devices, WorkFileSet &files, DeviceTaskCommands &transfers)
{
    using Item = const PopupItem &;
    // The fixed rows come first. The ReadEvents row is offered only on event nodes and only while
    // the readEvents hook is set, so its action never calls an empty hook.
    m_rows = {
        {QStringLiteral("AddSingle"), {}, [&devices](Item i) { devices.addSingleDevice(i.tag); }},
        {QStringLiteral("AddMaster"), {}, [&devices](Item) { devices.addMasterOrSlave(true); }},
        {QStringLiteral("AddSlave"), {}, [&devices](Item) { devices.addMasterOrSlave(false); }},
        {QStringLiteral("Delete"), {}, [&devices](Item i) { devices.deleteDevice(i.tag); }},
        {QStringLiteral("ReadConfig"), {},
         [&ctx, &transfers](Item i) {
             // The node's device becomes current before the read is asked for.
             ctx.project.DefineCurrentPribTree(i.tag);
             transfers.readConfigFromDevice(i.tag);
         }},
        {QStringLiteral("WriteConfig"), {}, [&transfers](Item i) { transfers.writeConfigToDevice(i.tag); }},
        {QStringLiteral("DeleteFile"), {}, [&files](Item i) { files.removeWorkFile(i.tag); }},
        {QStringLiteral("ReadEvents"), [&ctx, &files](int tag) { return files.events().handles(tag) && bool(ctx.hooks.readEvents); },
         [&ctx](Item i) { ctx.hooks.readEvents(i.tag); }},
    };
    // The file commands of each kind, on the nodes of devices that keep it.
    const struct
    {
        // A null create means the kind has no create command, so the event kind adds no
        // "CreateEvents" row.
        const char *open, *saveAs, *create;
        WorkFileHandler &handler;
    } kinds[] = {
        {"OpenConfig", "SaveConfigAs", "CreateConfig", files.configuration()},
        {"OpenEvents", "SaveEventsAs", nullptr, files.events()},
        {"OpenVisual", "SaveVisualAs", "CreateVisual", files.visual()},
    };
    for (const auto &k : kinds) {
        // The handler pointer is copied into each lambda, because k and kinds end with the
        // constructor.
        WorkFileHandler *h = &k.handler;
        const auto offered = [h](int tag) { return h->handles(tag); };
        m_rows.append({QLatin1String(k.open), offered, [h](Item i) { h->chooseAndOpen(i.tag); }});
        m_rows.append({QLatin1String(k.saveAs), offered, [h](Item i) { h->saveAs(i.tag); }});
        if (k.create)
            m_rows.append({QLatin1String(k.create), offered, [h](Item i) { h->create(i.tag); }});
    }
}

const PopupCommands::Row *PopupCommands::rowFor(const PopupItem &item) const
{
    for (const Row &r : m_rows)
        if (r.command == item.command && (!r.offered || r.offered(item.tag)))
            return &r;
    return nullptr;
}

bool PopupCommands::run(const PopupItem &item) const
{
    const Row *r = rowFor(item);
    if (!r)
        return false;
    r->run(item);
    return true;
}

} // namespace kelvo
