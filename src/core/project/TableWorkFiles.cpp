/*
 * Opens, saves, creates and attaches a device's table work files (the configuration table and the
 * visualisation file) and starts visualisation. Each device keeps one snapshot per kind: the
 * document text last known to match the file. A kind is unsaved when that text is absent or
 * differs from what documentText would produce now, so every successful read, save, create or
 * attach refreshes the snapshot. Operations that pick a file first make the tag's device current
 * and put the previous current device back on failure. shown is their common last step: it records
 * the path in the device record and opens the work tab.
 */
#include "TableWorkFiles.h"

#include "Operator.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "WorkTabsController.h"
#include "devices/SpaceVar.h"
#include "graphs/GraphOps.h"
#include "text/Cp1251.h"
#include "text/SafeSave.h"
#include "DeviceTables.h"
#include "TableFiles.h"

#include <QFileInfo>

namespace kelvo {
namespace {

using vars::tablefiles::Kind;

// Config nodes map to the configuration kind; every other node maps to visualisation.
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
    // The snapshot stores the text and whether it matches a file on disk; attach passes false
    // because nothing has been written yet.
    snapshotOf(t, kind) = {vars::tablefiles::documentText(t, kind), fromFile};
}

} // namespace

// Checks the variable, watch and track tables in that order and stops at the first one that sets
// FFillError, leaving later tables unchecked.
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

// Called after the device record changes. It does nothing while visualisation runs or before the
// variable table has pages. If the tables matched their snapshot before the check, the snapshot is
// taken again afterwards, so cells rewritten by the check do not count as unsaved edits.
void followConfigRecord(TPribor &device)
{
    if (!device.hasTables())
        return;
    vars::DeviceTables &t = device.tables();
    vars::VariablesSide &v = t.visual();
    if (v.ctx.visualisationRunning || v.tableVar->pageCount() == 0)
        return;
    const bool saved = !TableWorkFiles::unsaved(device, tags::Node::Visual);
    // The check resolves the names against the record and rewrites the watch and track cells.
    v.tableVar->CheckTableVar();
    if (saved)
        remember(device, Kind::Visualisation, t.visualSaved.fromFile);
}

bool TableWorkFiles::handles(int tag) const
{
    return m_node == tags::Node::Config ? m_ctx.isConfigTableTag(tag) : m_ctx.isVisualTag(tag);
}

bool TableWorkFiles::unsaved(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    return device && unsaved(*device, tags::decode(tag).node);
}

// Returns true without reading when the tab is shown from memory; otherwise it falls through to
// open, which reads the file.
bool TableWorkFiles::openAttached(int tag, const QString &path)
{
    // Open tables with unsaved data are shown as they are.
    if (m_ctx.tabs.indexOfTag(tag) >= 0 && unsaved(*m_ctx.deviceOfTag(tag), tags::decode(tag).node)) {
        m_tabs.viewWorkFile(tag);
        return true;
    }
    return open(tag, path);
}

// A snapshot with no text, as after a read that reported table errors, always counts as unsaved.
bool TableWorkFiles::unsaved(TPribor &device, tags::Node node)
{
    const Kind kind = node == tags::Node::Config ? Kind::Configuration : Kind::Visualisation;
    vars::DeviceTables &t = device.tables();
    const vars::DeviceTables::Snapshot &saved = snapshotOf(t, kind);
    return !saved.text || *saved.text != vars::tablefiles::documentText(t, kind);
}

// Expects a device for the tag. Stores the path and the tab tag in the record. For visualisation
// it also points workFile at the path and sets *subRegimVis to 0 when the context holds one. It
// then refreshes the tree and opens and shows the tab.
void TableWorkFiles::shown(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    TParamsPrib &rec = *device->FParamsPrib;
    const WorkFileKind *kind = workFileKind(tag);
    rec.*kind->path = path;
    rec.*kind->tabTag = tag;
    if (kindOf(tag) == Kind::Visualisation) {
        device->tables().visual().ctx.workFile = path;
        if (m_ctx.subRegimVis)
            *m_ctx.subRegimVis = 0;
    }
    m_ctx.treeChanged();
    m_ctx.tabs.open(tag, path);
    m_tabs.viewWorkFile(tag);
}

// An unreadable or refused file shows each message, then a parse-failure message, and returns
// false with the record untouched.
bool TableWorkFiles::read(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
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
        m_ctx.op.inform(m);
    if (!out.ok) {
        // A refused file is not the device's work file: new graphs keep their archives where they were.
        workFile = previousWorkFile;
        m_ctx.op.inform(config ? vars::tablefiles::texts::kConfigParse : vars::tablefiles::texts::kVisualParse);
        return false;
    }
    // What was read is what the file holds, unless a table of it did not read.
    remember(*device, kind, true);
    // Any message means some table was rebuilt, so the snapshot text is dropped and the tables
    // stay unsaved until written.
    if (!out.messages.isEmpty())
        snapshotOf(device->tables(), kind).text.reset();
    m_ctx.log(workfiletexts::kOpenedFile, path);
    shown(tag, path);
    return true;
}

// Refused for a missing device, for kNoFile, or while an exchange is running.
bool TableWorkFiles::open(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib || path == kNoFile || m_ctx.refuseWhileExchanging())
        return false;
    TParamsPrib &rec = *device->FParamsPrib;
    const WorkFileKind *kind = workFileKind(tag);
    // What the device's tables hold unsaved would be replaced.
    if (rec.*kind->tabTag != 0 && unsaved(*device, kind->node)) {
        const QString current = rec.*kind->path;
        const Answer a = m_ctx.op.ask(workfiletexts::kUnsavedBeforeReplace + fileNamePart(current) + QLatin1Char('?'), true);
        if (a == Answer::Cancel || (a == Answer::Yes && !save(tag, current)))
            return false;
    }
    if (!QFileInfo::exists(path)) {
        m_ctx.op.inform(QStringLiteral("Файла \"") + path + QStringLiteral("\" не существует или он несохранен на диске!"));
        return false;
    }
    // The tag's device is made current for the read, and the previous one is restored if the read
    // fails.
    const int previous = m_ctx.project.pribors().currentIndex();
    m_ctx.project.DefineCurrentPribTree(tag);
    if (read(tag, path))
        return true;
    m_ctx.project.pribors().setCurrent(previous);
    return false;
}

bool TableWorkFiles::chooseAndOpen(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    const int previous = m_ctx.project.pribors().currentIndex();
    m_ctx.project.DefineCurrentPribTree(tag);
    const QString current = device->FParamsPrib->*workFileKind(tag)->path;
    const bool config = kindOf(tag) == Kind::Configuration;
    QString chosen;
    // The dialog starts at the attached file, or at the project directory when there is none. A
    // cancelled dialog or a failed open restores the previous current device.
    if (m_ctx.askFile(false, QStringLiteral("Открыть файл"), config ? workfiletexts::kConfigTableFilter : workfiletexts::kVisualFilter,
                current != kNoFile ? current : m_ctx.project.projectDir(), chosen)
        && open(tag, chosen))
        return true;
    m_ctx.project.pribors().setCurrent(previous);
    return false;
}

bool TableWorkFiles::save(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib || path == kNoFile)
        return false;
    const Kind kind = kindOf(tag);
    QStringList messages;
    // Messages about tables that could not be produced are shown, but the file is still written
    // without those tables.
    const QString text = vars::tablefiles::documentText(device->tables(), kind, &messages);
    for (const QString &m : messages)
        m_ctx.op.inform(m);
    QString error;
    const bool ok = saveFileSafely(path, cp1251::encode(text), &error);
    m_ctx.log(workfiletexts::kSavedFile, path);
    if (!ok) {
        m_ctx.op.inform(vars::tablefiles::texts::kWriteError);
        m_ctx.op.inform(workfiletexts::kSaveFailed + path);
        return false;
    }
    // The snapshot is updated only when the path is the one the record names, so writing a copy
    // elsewhere leaves the tables unsaved against their own file. saveAs sets the record to the
    // chosen path before calling save, so its snapshot is updated.
    if (path == device->FParamsPrib->*workFileKind(tag)->path)
        snapshotOf(device->tables(), kind) = {text, true};
    return true;
}

bool TableWorkFiles::saveAs(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    const int previous = m_ctx.project.pribors().currentIndex();
    m_ctx.project.DefineCurrentPribTree(tag);
    TParamsPrib &rec = *device->FParamsPrib;
    const WorkFileKind *kind = workFileKind(tag);
    const bool config = kindOf(tag) == Kind::Configuration;
    const QString current = rec.*kind->path;
    QString chosen;
    if (!m_ctx.askFile(true, QStringLiteral("Сохранить файл как..."), config ? workfiletexts::kConfigTableFilter : workfiletexts::kVisualFilter,
                 current != kNoFile ? current : m_ctx.project.projectDir(), chosen)
        || (chosen != current && QFileInfo::exists(chosen) && m_ctx.op.ask(workfiletexts::kReplaceSaveAs) != Answer::Yes)) {
        m_ctx.project.pribors().setCurrent(previous);
        return false;
    }
    // The project names the new file only once it is written.
    rec.*kind->path = chosen;
    QString &workFile = device->tables().visual().ctx.workFile;
    const QString previousWorkFile = workFile;
    if (!config)
        workFile = chosen;
    if (!save(tag, chosen)) {
        rec.*kind->path = current;
        workFile = previousWorkFile;
        m_ctx.project.pribors().setCurrent(previous);
        return false;
    }
    shown(tag, chosen);
    m_ctx.expandNode(tag);
    return true;
}

bool TableWorkFiles::create(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib || m_ctx.refuseWhileExchanging())
        return false;
    const int previous = m_ctx.project.pribors().currentIndex();
    m_ctx.project.DefineCurrentPribTree(tag);
    const bool config = kindOf(tag) == Kind::Configuration;
    QString chosen;
    if (!m_ctx.askFile(true, QStringLiteral("Создать файл"), config ? workfiletexts::kConfigTableFilter : workfiletexts::kVisualFilter,
                 m_ctx.project.projectDir(), chosen)
        || (QFileInfo::exists(chosen)
            && m_ctx.op.ask(config ? workfiletexts::kReplaceChosen : workfiletexts::kReplaceChosenVisual) != Answer::Yes)) {
        m_ctx.project.pribors().setCurrent(previous);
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
        m_ctx.op.inform(workfiletexts::kSaveFailed + chosen + QStringLiteral("\r\n") + error);
        m_ctx.project.pribors().setCurrent(previous);
        return false;
    }
    m_ctx.log(workfiletexts::kSavedFile, chosen);
    if (config)
        device->tables().buildConfigEmpty();
    else
        device->tables().buildVisualEmpty(chosen);
    // For a visualisation this snapshot is replaced by the read below.
    remember(*device, kindOf(tag), true);
    if (!config) {
        // The new file is opened again as a work file, as the tables read it.
        device->FParamsPrib->NameVisual = chosen;
        return read(tag, chosen);
    }
    shown(tag, chosen);
    m_ctx.expandNode(tag);
    return true;
}

// Builds empty tables for a file not yet on disk and shows them under `path`; the snapshot has no
// file behind it.
void TableWorkFiles::attach(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return;
    m_ctx.project.DefineCurrentPribTree(tag);
    if (kindOf(tag) == Kind::Configuration)
        device->tables().buildConfigEmpty();
    else
        device->tables().buildVisualEmpty(path);
    // Nothing is on disk yet: unsaved once the tables hold more than was built.
    remember(*device, kindOf(tag), false);
    shown(tag, path);
    m_ctx.expandNode(tag);
}

// Works on the current device. It shows the open visual tab if there is one; otherwise it opens
// the attached file when that exists; otherwise it attaches a new name in the project directory
// built from the device's name. Returns false if the open fails or any table check fails.
bool VisualWorkFiles::startVisualisation()
{
    TPribor *device = m_ctx.project.CurrentPribor();
    if (!device || !device->FParamsPrib || !device->FSpaceVar)
        return false;
    TParamsPrib &rec = *device->FParamsPrib;
    const tags::Ref ref = tags::decode(tags::deviceTagOf(m_ctx.project.params(), &rec));
    const int tag = tags::tagOf(ref.kind, ref.index, tags::Node::Visual);
    if (rec.BrenchVisualTab != 0) {
        m_tabs.viewWorkFile(rec.BrenchVisualTab);
    } else if (rec.NameVisual != kNoFile && QFileInfo::exists(rec.NameVisual)) {
        if (!open(tag, rec.NameVisual))
            return false;
    } else {
        attach(tag, m_ctx.project.projectDir() + workFileName(QStringLiteral("Виз_"), rec.NamePrib, QStringLiteral(".vsl")));
    }
    vars::VariablesSide &v = device->tables().visual();
    if (!visualTablesPass(v)) {
        m_ctx.op.inform(workfiletexts::kTableErrors);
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

} // namespace kelvo
