// The work files made of tables: a Dorvik's or Ferrel's configuration table
// and every device's visualisation file. Their tables live in the device
// object; these commands attach, open, create and save them.
#include "WorkFiles.h"

#include "Operator.h"
#include "Project.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "graphs/GraphOps.h"
#include "text/Cp1251.h"
#include "text/SafeSave.h"
#include "DeviceTables.h"
#include "TableFiles.h"

#include <QFileInfo>

namespace kelvo {
namespace {

using vars::tablefiles::Kind;

Kind kindOf(int tag)
{
    return tags::decode(tag).node == tags::Node::Config ? Kind::Configuration : Kind::Visualisation;
}

vars::DeviceTables::Snapshot &snapshotOf(vars::DeviceTables &t, Kind kind)
{
    return kind == Kind::Configuration ? t.configSaved : t.visualSaved;
}

// The tables as the file would hold them now, remembered as what is saved.
void remember(TPribor &device, Kind kind, bool fromFile)
{
    vars::DeviceTables &t = device.tables();
    snapshotOf(t, kind) = {vars::tablefiles::documentText(t, kind), fromFile};
}

} // namespace

bool visualTablesPass(vars::VariablesSide &v)
{
    v.tableVar->CheckTableVar();
    if (v.tableVar->FFillError)
        return false;
    v.tableVis->CheckTableVis();
    if (v.tableVis->FFillError)
        return false;
    v.tableGraph->CheckTableTrack();
    return !v.tableGraph->FFillError;
}

bool WorkFiles::isConfigTableTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && p->FSpaceVar && !p->FSpaceVar->isZelvar() && tags::decode(tag).node == tags::Node::Config
           && workFileBuilt(tags::Node::Config, p->FSpaceVar);
}

bool WorkFiles::isVisualTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && tags::decode(tag).node == tags::Node::Visual && workFileBuilt(tags::Node::Visual, p->FSpaceVar);
}

bool WorkFiles::tablesUnsaved(TPribor &device, tags::Node node)
{
    const Kind kind = node == tags::Node::Config ? Kind::Configuration : Kind::Visualisation;
    vars::DeviceTables &t = device.tables();
    const vars::DeviceTables::Snapshot &saved = snapshotOf(t, kind);
    return !saved.text || *saved.text != vars::tablefiles::documentText(t, kind);
}

bool WorkFiles::updateTableAlarms()
{
    bool any = false;
    for (const int tag : m_tabs.tags()) {
        if (!isConfigTableTag(tag) && !isVisualTag(tag))
            continue;
        TPribor *device = deviceOfTag(tag);
        const bool changed = tablesUnsaved(*device, tags::decode(tag).node);
        qint32 &alarm = device->FParamsPrib->*workFileKind(tag)->alarm;
        alarm = changed ? (alarm | 2) : (alarm & ~2);
        any = any || changed;
    }
    return any;
}

void WorkFiles::tablesShown(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    TParamsPrib &rec = *device->FParamsPrib;
    const WorkFileKind *kind = workFileKind(tag);
    rec.*kind->path = path;
    rec.*kind->tabTag = tag;
    if (kindOf(tag) == Kind::Visualisation) {
        device->tables().visual().ctx.workFile = path;
        if (subRegimVis)
            *subRegimVis = 0;
    }
    treeChanged();
    m_tabs.open(tag, path);
    viewWorkFile(tag);
}

bool WorkFiles::readTableFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    const Kind kind = kindOf(tag);
    const bool config = kind == Kind::Configuration;
    QString error;
    const std::optional<QByteArray> bytes = vars::tablefiles::readFileBytes(path, &error);
    vars::tablefiles::ReadOutcome out;
    QString &workFile = device->tables().visual().ctx.workFile;
    const QString previousWorkFile = workFile;
    if (bytes) {
        // The track table's reader places the archives of the graphs it makes beside the file.
        if (!config)
            workFile = path;
        out = vars::tablefiles::readDocument(device->tables(), kind, *bytes, device->FSpaceVar->FSVName);
    } else {
        out.messages << error;
    }
    for (const QString &m : out.messages)
        m_op.inform(m);
    if (!out.ok) {
        // A refused file is not the device's work file: new graphs keep their archives where they were.
        workFile = previousWorkFile;
        m_op.inform(config ? vars::tablefiles::texts::kConfigParse : vars::tablefiles::texts::kVisualParse);
        return false;
    }
    // What was read is what the file holds, unless a table of it did not read.
    remember(*device, kind, true);
    if (!out.messages.isEmpty())
        snapshotOf(device->tables(), kind).text.reset();
    log(workfiletexts::kOpenedFile, path);
    tablesShown(tag, path);
    return true;
}

bool WorkFiles::openTableFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib || path == kNoFile || refuseWhileExchanging())
        return false;
    TParamsPrib &rec = *device->FParamsPrib;
    const WorkFileKind *kind = workFileKind(tag);
    // What the device's tables hold unsaved would be replaced.
    if (rec.*kind->tabTag != 0 && tablesUnsaved(*device, kind->node)) {
        const QString current = rec.*kind->path;
        const Answer a = m_op.ask(workfiletexts::kUnsavedBeforeReplace + fileNamePart(current) + QLatin1Char('?'), true);
        if (a == Answer::Cancel || (a == Answer::Yes && !saveTableFile(tag, current)))
            return false;
    }
    if (!QFileInfo::exists(path)) {
        m_op.inform(QStringLiteral("Файла \"") + path + QStringLiteral("\" не существует или он несохранен на диске!"));
        return false;
    }
    const int previous = m_project.pribors().currentIndex();
    m_project.DefineCurrentPribTree(tag);
    if (readTableFile(tag, path))
        return true;
    m_project.pribors().setCurrent(previous);
    return false;
}

bool WorkFiles::chooseAndOpenTableFile(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    const int previous = m_project.pribors().currentIndex();
    m_project.DefineCurrentPribTree(tag);
    const QString current = device->FParamsPrib->*workFileKind(tag)->path;
    const bool config = kindOf(tag) == Kind::Configuration;
    QString chosen;
    if (askFile(false, QStringLiteral("Открыть файл"), config ? workfiletexts::kConfigTableFilter : workfiletexts::kVisualFilter,
                current != kNoFile ? current : m_project.projectDir(), chosen)
        && openTableFile(tag, chosen))
        return true;
    m_project.pribors().setCurrent(previous);
    return false;
}

bool WorkFiles::saveTableFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib || path == kNoFile)
        return false;
    const Kind kind = kindOf(tag);
    QStringList messages;
    const QString text = vars::tablefiles::documentText(device->tables(), kind, &messages);
    for (const QString &m : messages)
        m_op.inform(m);
    QString error;
    const bool ok = saveFileSafely(path, cp1251::encode(text), &error);
    log(workfiletexts::kSavedFile, path);
    if (!ok) {
        m_op.inform(vars::tablefiles::texts::kWriteError);
        m_op.inform(workfiletexts::kSaveFailed + path);
        return false;
    }
    if (path == device->FParamsPrib->*workFileKind(tag)->path)
        snapshotOf(device->tables(), kind) = {text, true};
    return true;
}

bool WorkFiles::saveTableFileAs(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    const int previous = m_project.pribors().currentIndex();
    m_project.DefineCurrentPribTree(tag);
    TParamsPrib &rec = *device->FParamsPrib;
    const WorkFileKind *kind = workFileKind(tag);
    const bool config = kindOf(tag) == Kind::Configuration;
    const QString current = rec.*kind->path;
    QString chosen;
    if (!askFile(true, QStringLiteral("Сохранить файл как..."), config ? workfiletexts::kConfigTableFilter : workfiletexts::kVisualFilter,
                 current != kNoFile ? current : m_project.projectDir(), chosen)
        || (chosen != current && QFileInfo::exists(chosen) && m_op.ask(workfiletexts::kReplaceSaveAs) != Answer::Yes)) {
        m_project.pribors().setCurrent(previous);
        return false;
    }
    // The project names the new file only once it is written.
    rec.*kind->path = chosen;
    QString &workFile = device->tables().visual().ctx.workFile;
    const QString previousWorkFile = workFile;
    if (!config)
        workFile = chosen;
    if (!saveTableFile(tag, chosen)) {
        rec.*kind->path = current;
        workFile = previousWorkFile;
        m_project.pribors().setCurrent(previous);
        return false;
    }
    tablesShown(tag, chosen);
    expandNode(tag);
    return true;
}

bool WorkFiles::createTableFile(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib || refuseWhileExchanging())
        return false;
    const int previous = m_project.pribors().currentIndex();
    m_project.DefineCurrentPribTree(tag);
    const bool config = kindOf(tag) == Kind::Configuration;
    QString chosen;
    if (!askFile(true, QStringLiteral("Создать файл"), config ? workfiletexts::kConfigTableFilter : workfiletexts::kVisualFilter,
                 m_project.projectDir(), chosen)
        || (QFileInfo::exists(chosen)
            && m_op.ask(config ? workfiletexts::kReplaceChosen : workfiletexts::kReplaceChosenVisual) != Answer::Yes)) {
        m_project.pribors().setCurrent(previous);
        return false;
    }
    // The new tables are written first; the device and the project change
    // only when the file is there.
    vars::DeviceTables probe(device->FSpaceVar, &device->VarConfig);
    if (config)
        probe.buildConfigEmpty();
    else
        probe.buildVisualEmpty(chosen);
    const QString text = vars::tablefiles::documentText(probe, kindOf(tag));
    QString error;
    if (!saveFileSafely(chosen, cp1251::encode(text), &error)) {
        m_op.inform(workfiletexts::kSaveFailed + chosen + QStringLiteral("\r\n") + error);
        m_project.pribors().setCurrent(previous);
        return false;
    }
    log(workfiletexts::kSavedFile, chosen);
    if (config)
        device->tables().buildConfigEmpty();
    else
        device->tables().buildVisualEmpty(chosen);
    remember(*device, kindOf(tag), true);
    if (!config) {
        // The new file is opened again as a work file, as the tables read it.
        device->FParamsPrib->NameVisual = chosen;
        return readTableFile(tag, chosen);
    }
    tablesShown(tag, chosen);
    expandNode(tag);
    return true;
}

void WorkFiles::attachTableFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return;
    m_project.DefineCurrentPribTree(tag);
    if (kindOf(tag) == Kind::Configuration)
        device->tables().buildConfigEmpty();
    else
        device->tables().buildVisualEmpty(path);
    // Nothing is on disk yet: unsaved once the tables hold more than was built.
    remember(*device, kindOf(tag), false);
    tablesShown(tag, path);
    expandNode(tag);
}

bool WorkFiles::startVisualisation()
{
    TPribor *device = m_project.CurrentPribor();
    if (!device || !device->FParamsPrib || !device->FSpaceVar)
        return false;
    TParamsPrib &rec = *device->FParamsPrib;
    const tags::Ref ref = tags::decode(tags::deviceTagOf(m_project.params(), &rec));
    const int tag = tags::tagOf(ref.kind, ref.index, tags::Node::Visual);
    if (rec.BrenchVisualTab != 0) {
        viewWorkFile(rec.BrenchVisualTab);
    } else if (rec.NameVisual != kNoFile && QFileInfo::exists(rec.NameVisual)) {
        if (!openTableFile(tag, rec.NameVisual))
            return false;
    } else {
        attachTableFile(tag, m_project.projectDir() + workFileName(QStringLiteral("Виз_"), rec.NamePrib, QStringLiteral(".vsl")));
    }
    vars::VariablesSide &v = device->tables().visual();
    if (!visualTablesPass(v)) {
        m_op.inform(workfiletexts::kTableErrors);
        return false;
    }
    // Each start polls afresh: nothing of an earlier run stays on show, and
    // the graphs that record begin new recordings.
    v.distrib.Clear();
    v.distrib.FStale = false;
    v.poll.FSetValue = false;
    graphs::ClearAllData(v.graphs);
    return true;
}

void WorkFiles::raiseTableWrite()
{
    TPribor *device = m_project.CurrentPribor();
    if (!device || !device->hasTables())
        return;
    vars::TTabless &table = *device->tables().config().tableVis;
    if (!table.FWriteFileConfig)
        return;
    table.FWriteFileConfig = false;
    m_tasks.ask(DeviceTask::writeConfig(table.FCodeOp));
}

} // namespace kelvo
