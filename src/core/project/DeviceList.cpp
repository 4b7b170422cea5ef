#include "DeviceList.h"

#include "Operator.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkFileSet.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "WorkTabsController.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "devices/SpaceVar.h"

#include <QFileInfo>

namespace kelvo {

void DeviceList::addMasterOrSlave(bool master)
{
    if (m_ctx.op.ask(master ? QStringLiteral("Добавить мастер прибор?") : QStringLiteral("Добавить ведомый прибор?")) != Answer::Yes)
        return;
    // No device type can be a master or a slave: the add ends at the limit.
    const TParamsProject &p = m_ctx.project.params();
    if (master && p.FMaster.size() >= p.LimitPribMaster)
        m_ctx.op.inform(QStringLiteral("В проекте не может быть больше %1 мастер приборов!").arg(p.FMaster.size()));
    else if (!master && p.FSlave.size() >= p.LimitPribSlave)
        m_ctx.op.inform(QStringLiteral("В проекте не может быть больше %1 ведомых приборов!").arg(p.FSlave.size()));
    m_ctx.collapseTree();
}

TParamsPrib *DeviceList::addSingleDevice(int typeIndex)
{
    const QList<TSpaceVar *> &types = devicetypes::all();
    if (typeIndex < 0 || typeIndex >= types.size())
        return nullptr;
    Operator &op = m_ctx.op;
    Project &project = m_ctx.project;
    if (op.ask(QStringLiteral("Добавить одиночный прибор?")) != Answer::Yes)
        return nullptr;
    TParamsPrib *rec = project.addSingleDevice(types[typeIndex]);
    if (!rec) {
        op.inform(QStringLiteral("В проекте не может быть больше %1 одиночных приборов!").arg(tags::kMaxPerKind));
        return nullptr;
    }
    TPribor *device = project.CurrentPribor();
    // A default configuration file already on disk is never replaced without
    // a Yes: No attaches it as it is and reads it into the new device.
    if (device->FSpaceVar->isZelvar() && rec->NameConfig != kNoFile && QFileInfo::exists(rec->NameConfig)) {
        if (op.ask(workfiletexts::kExists) != Answer::Yes) {
            TVarConf fresh = device->VarConfig;
            QString error;
            if (configfile::ReadConfigFile(fresh, rec->NameConfig, &error)) {
                device->VarConfig = fresh;
                device->ConfigFileImage = configpacking::fileImage(fresh);
            } else {
                op.inform(error);
                rec->NameConfig = kNoFile; // it is not ours to attach, nor to replace
            }
        }
    }
    if (m_ctx.hooks.devicesChanged)
        m_ctx.hooks.devicesChanged();
    m_ctx.treeChanged();
    // Its configuration opens in a tab when this program keeps that kind of file.
    const int configTag = tags::tagOf(tags::Kind::Single, int(project.params().FSingle.size()) - 1, tags::Node::Config);
    if (rec->NameConfig != kNoFile && m_files.configImages().handles(configTag)) {
        m_ctx.attach(*rec, configTag, rec->NameConfig);
        m_ctx.CurrentConfigFile = rec->NameConfig;
    }
    // The tables' files: the visualisation file, then the configuration table,
    // whose tab stays in front.
    const int visualTag = tags::tagOf(tags::Kind::Single, int(project.params().FSingle.size()) - 1, tags::Node::Visual);
    for (TableWorkFiles *tables : {static_cast<TableWorkFiles *>(&m_files.visual()), &m_files.configTables()}) {
        const int tag = tables == &m_files.visual() ? visualTag : configTag;
        const WorkFileKind *kind = workFileKind(tag);
        const QString path = rec->*kind->path;
        if (path == kNoFile || !tables->handles(tag))
            continue;
        // A file already on disk is never replaced without a Yes: No opens it.
        if (QFileInfo::exists(path) && op.ask(workfiletexts::kExists) != Answer::Yes) {
            if (!tables->read(tag, path))
                rec->*kind->path = kNoFile;
            continue;
        }
        tables->attach(tag, path);
    }
    if (rec->BrenchConfigTab != 0)
        m_tabs.viewWorkFile(rec->BrenchConfigTab);
    m_ctx.mode = ViewMode::Configuration;
    m_ctx.collapseTree();
    return rec;
}

bool DeviceList::deleteDevice(int deviceTag)
{
    if (m_ctx.refuseWhileExchanging())
        return false;
    Project &project = m_ctx.project;
    TParamsPrib *rec = tags::recordOf(project.params(), deviceTag);
    if (!rec || tags::decode(deviceTag).node != tags::Node::Device)
        return false;
    const bool master = tags::decode(deviceTag).kind == tags::Kind::Master;
    if (m_ctx.op.ask(QStringLiteral("Удалить ") + rec->NamePrib + (master ? QStringLiteral("  ?") : QStringLiteral(" ?"))) != Answer::Yes)
        return false;
    // Its open work-file tabs close with it.
    for (const WorkFileKind &k : workFileKinds())
        if (const int t = rec->*k.tabTag)
            m_tabs.closeTabsOf(t);
    for (const auto &[from, to] : project.deleteDevice(deviceTag))
        m_ctx.tabs.retag(from, to);
    // The work area follows the tab left in front, whatever kind of file it holds.
    if (m_ctx.tabs.count() > 0)
        m_tabs.viewWorkFile(m_ctx.tabs.activeTag());
    if (m_ctx.hooks.devicesChanged)
        m_ctx.hooks.devicesChanged();
    m_ctx.collapseTree();
    return true;
}

} // namespace kelvo
