#include "WorkFiles.h"

#include "Operator.h"
#include "Project.h"
#include "ProjectCommands.h"
#include "ProjectTreeModel.h"
#include "Startup.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "devices/SpaceVar.h"
#include "EventCommands.h"
#include "tasks/DeviceTasks.h"
#include "link/LineParams.h"

#include <QFileInfo>

namespace kelvo {

const std::array<WorkFileKind, 3> &workFileKinds()
{
    static const std::array<WorkFileKind, 3> kinds{{
        {tags::Node::Config, "NameConfig", &TParamsPrib::NameConfig, &TParamsPrib::BrenchConfigTab,
         &TParamsPrib::BrenchConfig, &TParamsPrib::AlarmFilesConf, u"Конф_", u".bin"},
        {tags::Node::Event, "NameEvent", &TParamsPrib::NameEvent, &TParamsPrib::BrenchEventTab,
         &TParamsPrib::BrenchEvent, &TParamsPrib::AlarmFilesEvent, u"Соб_", u".blb"},
        {tags::Node::Visual, "NameVisual", &TParamsPrib::NameVisual, &TParamsPrib::BrenchVisualTab,
         &TParamsPrib::BrenchVisual, &TParamsPrib::AlarmFilesVisual, u"Виз_", u".vsl"},
    }};
    return kinds;
}

const WorkFileKind *workFileKind(int tag)
{
    const tags::Node node = tags::decode(tag).node;
    for (const WorkFileKind &k : workFileKinds())
        if (k.node == node)
            return &k;
    return nullptr;
}

bool workFileBuilt(tags::Node node, const TSpaceVar *type)
{
    // Every kind is kept now: a controller's configuration image, the
    // configuration tables of the other types, every type's visualisation
    // file, and the event files of the types that keep an event log.
    if (!type)
        return false;
    switch (node) {
    case tags::Node::Config:
        return type->FRegims.Config;
    case tags::Node::Event:
        return type->FRegims.Event;
    case tags::Node::Visual:
        return type->FRegims.Visual;
    default:
        return false;
    }
}

WorkFiles::WorkFiles(Project &project, Operator &op, WorkTabs &tabs, DeviceTasks &tasks, int &regim)
    : m_project(project), m_op(op), m_tabs(tabs), m_tasks(tasks), m_regim(regim)
{
}

// --- helpers ---

void WorkFiles::log(const QString &action, const QString &path)
{
    if (hooks.logLine)
        hooks.logLine(actionLogLine(QDateTime::currentDateTime(), action, path));
}

void WorkFiles::treeChanged()
{
    if (hooks.treeChanged)
        hooks.treeChanged();
}

void WorkFiles::expandNode(int tag)
{
    if (hooks.expandNode)
        hooks.expandNode(tag);
}

bool WorkFiles::askFile(bool save, const QString &title, const QString &filter, const QString &initial, QString &chosen)
{
    const auto answer = m_op.askFileName(save ? FileDialog::Save : FileDialog::Open, title, filter, initial);
    if (!answer || answer->isEmpty())
        return false;
    chosen = *answer;
    return true;
}

bool WorkFiles::refuseWhileExchanging()
{
    if (!busy())
        return false;
    m_op.inform(workfiletexts::kWaitExchange);
    return true;
}

bool WorkFiles::refuseWhileSearching()
{
    // The search holds the project's line settings until it puts them back.
    if (!hooks.searching || !hooks.searching())
        return false;
    m_op.inform(workfiletexts::kWaitExchange);
    return true;
}

TPribor *WorkFiles::deviceOfTag(int tag) const
{
    const int device = tags::ssPriborFromBranch(tag);
    return device ? m_project.DefinePribBrench(device) : nullptr;
}

bool WorkFiles::isEventTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && tags::decode(tag).node == tags::Node::Event && workFileBuilt(tags::Node::Event, p->FSpaceVar);
}

bool WorkFiles::isZelvarConfigTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FParamsPrib && p->FSpaceVar && p->FSpaceVar->isZelvar() && tags::decode(tag).node == tags::Node::Config;
}

void WorkFiles::attach(TParamsPrib &rec, int fileTag, const QString &path)
{
    const WorkFileKind *kind = workFileKind(fileTag);
    if (!kind)
        return;
    rec.*kind->path = path;
    rec.*kind->tabTag = fileTag;
    m_tabs.open(fileTag, path);
}

// --- the project ---

bool WorkFiles::askToSaveBeforeReplacing()
{
    if (!unsaved())
        return true;
    const Answer a = m_op.ask(workfiletexts::kUnsavedBeforeReplace + fileNamePart(m_project.params().ProjectName) + QLatin1Char('?'), true);
    if (a == Answer::Cancel)
        return false;
    // Yes saves everything the question counted, as closing does.
    return a == Answer::No || saveAll();
}

bool WorkFiles::createProject()
{
    if (refuseWhileExchanging() || !askToSaveBeforeReplacing())
        return false;
    QString chosen;
    if (!askFile(true, QStringLiteral("ВВЕДИТЕ ИМЯ ПРОЕКТА И НАЖМИТЕ \"ОТКРЫТЬ\""), workfiletexts::kProjectFilter,
                 m_project.projectDir(), chosen))
        return false;
    closeAllTabs();
    CurrentTab = 0;
    CurrentTabPath.clear();
    if (!projectcommands::createProject(m_project, m_op, chosen))
        return false;
    const QString path = m_project.params().ProjectName;
    if (hooks.logLine)
        hooks.logLine(path);
    if (hooks.projectCreated)
        hooks.projectCreated();
    CurrentConfigFile = CurrentEventFile = CurrentVisualFile = kNoFile;
    m_regim = 0;
    log(startuptexts::kCreated, path);
    if (hooks.projectReplaced)
        hooks.projectReplaced();
    if (hooks.expandTree)
        hooks.expandTree();
    return true;
}

bool WorkFiles::openProject()
{
    if (refuseWhileExchanging() || !askToSaveBeforeReplacing())
        return false;
    QString chosen;
    if (!askFile(false, QStringLiteral("Открыть проект"), workfiletexts::kProjectFilter, m_project.projectDir(), chosen))
        return false;
    return openProjectFile(chosen);
}

bool WorkFiles::openProjectFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_op.inform(QStringLiteral("Указанного файла не существует."));
        return false;
    }
    closeAllTabs();
    CurrentTab = 0;
    CurrentTabPath.clear();
    CurrentConfigFile = CurrentEventFile = CurrentVisualFile = kNoFile;
    const bool ok = projectcommands::openProject(m_project, m_op, path);
    if (ok)
        log(startuptexts::kOpened, m_project.params().ProjectName);
    if (hooks.projectReplaced)
        hooks.projectReplaced();
    if (hooks.collapseTree)
        hooks.collapseTree();
    if (hooks.checkPaths)
        hooks.checkPaths();
    else
        CheckRathWorkFiles(m_project, m_op);
    return ok;
}

bool WorkFiles::saveProject()
{
    if (refuseWhileSearching())
        return false;
    if (!projectcommands::saveProject(m_project, m_op))
        return false;
    log(startuptexts::kSaved, m_project.params().ProjectName);
    treeChanged();
    return true;
}

bool WorkFiles::saveProjectAs()
{
    if (refuseWhileSearching())
        return false;
    const QString name = m_project.params().ProjectName;
    QString chosen;
    if (!askFile(true, QStringLiteral("Сохранить проект как"), workfiletexts::kProjectFilter,
                 name.isEmpty() ? QStringLiteral("Проект.prj") : name, chosen))
        return false;
    if (!m_project.saveProjectAs(chosen))
        return false;
    log(startuptexts::kSavedAs, m_project.params().ProjectName);
    treeChanged();
    return true;
}

bool WorkFiles::saveAll()
{
    bool ok = saveProject();
    for (const int tag : m_tabs.tags())
        ok = saveWorkFile(tag) && ok;
    return ok;
}

bool WorkFiles::configUnsaved(const TPribor &device)
{
    // Never saved, or edited, read or repaired since it was.
    return !device.ConfigFileImage || *device.ConfigFileImage != configpacking::fileImage(device.VarConfig);
}

bool WorkFiles::workFilesChanged() const
{
    for (const int tag : m_tabs.tags()) {
        if (isZelvarConfigTag(tag) && configUnsaved(*deviceOfTag(tag)))
            return true;
        if ((isConfigTableTag(tag) || isVisualTag(tag)) && tablesUnsaved(*deviceOfTag(tag), tags::decode(tag).node))
            return true;
    }
    return false;
}

bool WorkFiles::unsaved()
{
    const bool files = updateTableAlarms() || workFilesChanged();
    m_project.params().Alarm_WorkFileChange = files;
    const bool project = m_project.FilePrjChange();
    return project || files;
}

bool WorkFiles::askToSaveAtClose()
{
    if (!unsaved())
        return true;
    const Answer a = m_op.ask(workfiletexts::kUnsavedAtClose, true);
    // A failed save keeps the window open: nothing is lost by closing.
    return a == Answer::No || (a == Answer::Yes && saveAll());
}

// --- devices ---

void WorkFiles::command(const PopupItem &item)
{
    const QString &c = item.command;
    if (c == QLatin1String("AddSingle")) {
        addSingleDevice(item.tag);
    } else if (c == QLatin1String("AddMaster") || c == QLatin1String("AddSlave")) {
        const bool master = c == QLatin1String("AddMaster");
        if (m_op.ask(master ? QStringLiteral("Добавить мастер прибор?") : QStringLiteral("Добавить ведомый прибор?")) != Answer::Yes)
            return;
        // No device type can be a master or a slave: the add ends at the limit.
        const TParamsProject &p = m_project.params();
        if (master && p.FMaster.size() >= p.LimitPribMaster)
            m_op.inform(QStringLiteral("В проекте не может быть больше %1 мастер приборов!").arg(p.FMaster.size()));
        else if (!master && p.FSlave.size() >= p.LimitPribSlave)
            m_op.inform(QStringLiteral("В проекте не может быть больше %1 ведомых приборов!").arg(p.FSlave.size()));
        if (hooks.collapseTree)
            hooks.collapseTree();
    } else if (c == QLatin1String("Delete")) {
        deleteDevice(item.tag);
    } else if (c == QLatin1String("ReadConfig")) {
        m_project.DefineCurrentPribTree(item.tag);
        readConfigFromDevice(item.tag);
    } else if (c == QLatin1String("WriteConfig")) {
        writeConfigToDevice(item.tag);
    } else if (c == QLatin1String("DeleteFile")) {
        removeWorkFile(item.tag);
    } else if (c == QLatin1String("OpenConfig") && isZelvarConfigTag(item.tag)) {
        chooseAndOpenConfigFile(item.tag);
    } else if (c == QLatin1String("SaveConfigAs") && isZelvarConfigTag(item.tag)) {
        saveConfigFileAs(item.tag);
    } else if (c == QLatin1String("CreateConfig") && isZelvarConfigTag(item.tag)) {
        createConfigFile(item.tag);
    } else if (c == QLatin1String("OpenEvents") && isEventTag(item.tag)) {
        chooseAndOpenEventFile(item.tag);
    } else if (c == QLatin1String("SaveEventsAs") && isEventTag(item.tag)) {
        saveEventFileAs(item.tag);
    } else if (c == QLatin1String("ReadEvents") && isEventTag(item.tag) && hooks.readEvents) {
        hooks.readEvents(item.tag);
    } else if ((c == QLatin1String("OpenConfig") && isConfigTableTag(item.tag)) || (c == QLatin1String("OpenVisual") && isVisualTag(item.tag))) {
        chooseAndOpenTableFile(item.tag);
    } else if ((c == QLatin1String("SaveConfigAs") && isConfigTableTag(item.tag))
               || (c == QLatin1String("SaveVisualAs") && isVisualTag(item.tag))) {
        saveTableFileAs(item.tag);
    } else if ((c == QLatin1String("CreateConfig") && isConfigTableTag(item.tag))
               || (c == QLatin1String("CreateVisual") && isVisualTag(item.tag))) {
        createTableFile(item.tag);
    }
}

TParamsPrib *WorkFiles::addSingleDevice(int typeIndex)
{
    const QList<TSpaceVar *> &types = devicetypes::all();
    if (typeIndex < 0 || typeIndex >= types.size())
        return nullptr;
    if (m_op.ask(QStringLiteral("Добавить одиночный прибор?")) != Answer::Yes)
        return nullptr;
    TParamsPrib *rec = m_project.addSingleDevice(types[typeIndex]);
    if (!rec) {
        m_op.inform(QStringLiteral("В проекте не может быть больше %1 одиночных приборов!").arg(tags::kMaxPerKind));
        return nullptr;
    }
    TPribor *device = m_project.CurrentPribor();
    // A default configuration file already on disk is never replaced without
    // a Yes: No attaches it as it is and reads it into the new device.
    if (device->FSpaceVar->isZelvar() && rec->NameConfig != kNoFile && QFileInfo::exists(rec->NameConfig)) {
        if (m_op.ask(workfiletexts::kExists) != Answer::Yes) {
            TVarConf fresh = device->VarConfig;
            QString error;
            if (configfile::ReadConfigFile(fresh, rec->NameConfig, &error)) {
                device->VarConfig = fresh;
                device->ConfigFileImage = configpacking::fileImage(fresh);
            } else {
                m_op.inform(error);
                rec->NameConfig = kNoFile; // it is not ours to attach, nor to replace
            }
        }
    }
    if (hooks.devicesChanged)
        hooks.devicesChanged();
    treeChanged();
    // Its configuration opens in a tab when this program keeps that kind of file.
    const int configTag = tags::tagOf(tags::Kind::Single, int(m_project.params().FSingle.size()) - 1, tags::Node::Config);
    if (rec->NameConfig != kNoFile && isZelvarConfigTag(configTag)) {
        attach(*rec, configTag, rec->NameConfig);
        CurrentConfigFile = rec->NameConfig;
    }
    // The tables' files: the visualisation file, then the configuration table,
    // whose tab stays in front.
    const int visualTag = tags::tagOf(tags::Kind::Single, int(m_project.params().FSingle.size()) - 1, tags::Node::Visual);
    for (const int tag : {visualTag, configTag}) {
        const WorkFileKind *kind = workFileKind(tag);
        const QString path = rec->*kind->path;
        if (path == kNoFile || !(isVisualTag(tag) || isConfigTableTag(tag)))
            continue;
        // A file already on disk is never replaced without a Yes: No opens it.
        if (QFileInfo::exists(path) && m_op.ask(workfiletexts::kExists) != Answer::Yes) {
            if (!readTableFile(tag, path))
                rec->*kind->path = kNoFile;
            continue;
        }
        attachTableFile(tag, path);
    }
    if (rec->BrenchConfigTab != 0)
        viewWorkFile(rec->BrenchConfigTab);
    m_regim = 0;
    if (hooks.collapseTree)
        hooks.collapseTree();
    return rec;
}

bool WorkFiles::deleteDevice(int deviceTag)
{
    if (refuseWhileExchanging())
        return false;
    TParamsPrib *rec = tags::recordOf(m_project.params(), deviceTag);
    if (!rec || tags::decode(deviceTag).node != tags::Node::Device)
        return false;
    const bool master = tags::decode(deviceTag).kind == tags::Kind::Master;
    if (m_op.ask(QStringLiteral("Удалить ") + rec->NamePrib + (master ? QStringLiteral("  ?") : QStringLiteral(" ?"))) != Answer::Yes)
        return false;
    // Its open work-file tabs close with it.
    for (const WorkFileKind &k : workFileKinds())
        if (const int t = rec->*k.tabTag)
            for (int i = m_tabs.indexOfTag(t); i >= 0; i = m_tabs.indexOfTag(t))
                closeTab(i, true);
    for (const auto &[from, to] : m_project.deleteDevice(deviceTag))
        m_tabs.retag(from, to);
    // The work area follows the tab left in front, whatever kind of file it holds.
    if (m_tabs.count() > 0)
        viewWorkFile(m_tabs.activeTag());
    if (hooks.devicesChanged)
        hooks.devicesChanged();
    if (hooks.collapseTree)
        hooks.collapseTree();
    return true;
}

// --- work files and tabs ---

bool WorkFiles::openWorkFile(int tag)
{
    TParamsPrib *rec = tags::recordOf(m_project.params(), tag);
    const WorkFileKind *kind = workFileKind(tag);
    if (!rec || !kind || rec->*kind->path == kNoFile)
        return false;
    if (kind->node == tags::Node::Event && workFileBuilt(tags::Node::Event, devicetypes::byName(rec->TypePribStr)))
        return openEventFile(tag, rec->*kind->path);
    if (isConfigTableTag(tag) || isVisualTag(tag)) {
        // Open tables with unsaved data are shown as they are.
        if (m_tabs.indexOfTag(tag) >= 0 && tablesUnsaved(*deviceOfTag(tag), kind->node)) {
            viewWorkFile(tag);
            return true;
        }
        return openTableFile(tag, rec->*kind->path);
    }
    if (!isZelvarConfigTag(tag))
        return false;
    // An open configuration with unsaved data is shown as it is: reading its
    // file again would drop what was read from the device or edited.
    if (m_tabs.indexOfTag(tag) >= 0 && configUnsaved(*deviceOfTag(tag))) {
        viewWorkFile(tag);
        return true;
    }
    const int previous = m_project.pribors().currentIndex();
    m_project.DefineCurrentPribTree(tag);
    if (loadConfigFile(tag, rec->*kind->path))
        return true;
    m_project.pribors().setCurrent(previous);
    return false;
}

void WorkFiles::viewWorkFile(int tag)
{
    TParamsPrib *rec = tags::recordOf(m_project.params(), tag);
    const WorkFileKind *kind = workFileKind(tag);
    if (!rec || !kind)
        return;
    m_project.DefineCurrentPribTree(tag);
    const QString path = rec->*kind->path;
    if (path == kNoFile)
        return;
    switch (kind->node) {
    case tags::Node::Config:
        CurrentConfigFile = path;
        m_regim = 0;
        break;
    case tags::Node::Event:
        CurrentEventFile = path;
        m_regim = 1;
        if (hooks.eventsShown)
            hooks.eventsShown(path);
        break;
    default:
        CurrentVisualFile = path;
        m_regim = 2;
        break;
    }
    CurrentTab = tag;
    CurrentTabPath = path;
    if (const int i = m_tabs.indexOfTag(tag); i >= 0)
        m_tabs.setActive(i);
    expandNode(tag);
}

bool WorkFiles::closeTab(int index, bool bulk)
{
    if (index < 0 || index >= m_tabs.count())
        return false;
    if (!bulk) {
        if (m_project.params().LocationMark != 0) {
            m_op.inform(workfiletexts::kMarkedTabClose);
            return false;
        }
        if (m_op.ask(workfiletexts::kTabCloseQuestion) != Answer::Yes)
            return false;
    }
    const int tag = m_tabs.tagAt(index);
    m_tabs.remove(index);
    if (TParamsPrib *rec = tags::recordOf(m_project.params(), tag))
        if (const WorkFileKind *kind = workFileKind(tag))
            rec->*kind->tabTag = 0;
    if (m_tabs.count() == 0) {
        CurrentConfigFile = CurrentEventFile = CurrentVisualFile = kNoFile;
    } else if (!bulk) {
        viewWorkFile(m_tabs.activeTag());
    }
    return true;
}

void WorkFiles::closeAllTabs()
{
    while (m_tabs.count() > 0)
        closeTab(m_tabs.count() - 1, true);
    CurrentConfigFile = CurrentEventFile = CurrentVisualFile = kNoFile;
}

bool WorkFiles::tabAllowed(int index) const
{
    const int mark = m_project.params().LocationMark;
    return mark == 0 || tags::BrenchInPribor(m_tabs.tagAt(index), mark);
}

bool WorkFiles::activateTab(int index)
{
    if (index < 0 || index >= m_tabs.count())
        return false;
    if (!tabAllowed(index)) {
        m_op.inform(workfiletexts::kTabOfOtherDevice);
        keepTabAllowed();
        return false;
    }
    m_tabs.setActive(index);
    viewWorkFile(m_tabs.tagAt(index));
    return true;
}

void WorkFiles::keepTabAllowed()
{
    if (m_tabs.count() == 0)
        return;
    if (m_tabs.activeIndex() < 0)
        m_tabs.setActive(0);
    if (tabAllowed(m_tabs.activeIndex()))
        return;
    for (int i = 0; i < m_tabs.count(); ++i) {
        if (tabAllowed(i)) {
            m_tabs.setActive(i);
            viewWorkFile(m_tabs.tagAt(i));
            return;
        }
    }
}

void WorkFiles::restoreTabs(const QList<int> &tagList, int activeTag)
{
    // The project file's current addresses went to the device current after
    // the open; the tabs make another device current, and they go with it, so
    // that a project reopened and left alone is still the file it was.
    const TPribor *opened = m_project.CurrentPribor();
    const quint8 ardax = opened ? opened->VarConfig.AddressArdax : 0;
    const quint8 modbus = opened ? opened->VarConfig.MB_Address : 0;
    const DeviceAddress reached = opened ? opened->address : DeviceAddress{};
    for (const int tag : tagList)
        openWorkFile(tag);
    if (const int i = m_tabs.indexOfTag(activeTag); i >= 0 && activeTag > 0) {
        m_tabs.setActive(i);
        viewWorkFile(activeTag);
    }
    if (TPribor *now = m_project.CurrentPribor(); opened && now != opened) {
        now->VarConfig.AddressArdax = ardax;
        now->VarConfig.MB_Address = modbus;
        now->address.ardax = reached.ardax;
        now->address.modbus = reached.modbus;
    }
}

bool WorkFiles::saveWorkFile(int tag)
{
    const TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return true; // the tag names no device any more: nothing of it to save
    if (isZelvarConfigTag(tag))
        return saveConfigFile(tag, device->FParamsPrib->NameConfig);
    if (isConfigTableTag(tag) || isVisualTag(tag))
        return saveTableFile(tag, device->FParamsPrib->*workFileKind(tag)->path);
    return true;
}

bool WorkFiles::saveActiveWorkFile()
{
    return m_tabs.count() == 0 || saveWorkFile(m_tabs.activeTag());
}

void WorkFiles::Delete_File(int tag)
{
    if (tag == 0)
        return;
    for (int i = m_tabs.indexOfTag(tag); i >= 0; i = m_tabs.indexOfTag(tag))
        closeTab(i, true);
    if (TParamsPrib *rec = tags::recordOf(m_project.params(), tag)) {
        if (const WorkFileKind *kind = workFileKind(tag)) {
            if (hooks.workFileRemoved && rec->*kind->path != kNoFile)
                hooks.workFileRemoved(rec->*kind->path);
            rec->*kind->path = kNoFile;
            rec->*kind->tabTag = 0;
            if (kind->node == tags::Node::Config)
                if (TPribor *device = deviceOfTag(tag))
                    device->ConfigFileImage.reset();
        }
    }
    treeChanged();
    expandNode(tag);
    CurrentTab = 0;
    CurrentTabPath.clear();
}

bool WorkFiles::removeWorkFile(int tag)
{
    if (m_op.ask(QStringLiteral("Удалить файл из проекта?"), true) != Answer::Yes)
        return false;
    Delete_File(tag);
    return true;
}

// --- a controller's configuration file ---

bool WorkFiles::chooseAndOpenConfigFile(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    m_project.DefineCurrentPribTree(tag);
    const QString &current = device->FParamsPrib->NameConfig;
    QString chosen;
    if (!askFile(false, QStringLiteral(" Прочитать из файла "), workfiletexts::kConfigFilter,
                 current != kNoFile ? current : m_project.projectDir(), chosen))
        return false;
    return loadConfigFile(tag, chosen);
}

bool WorkFiles::loadConfigFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib || path == kNoFile)
        return false;
    // A transfer fills this record block by block: nothing else may load into it meanwhile.
    if (refuseWhileExchanging())
        return false;
    TVarConf fresh = device->VarConfig;
    QString error;
    if (!configfile::ReadConfigFile(fresh, path, &error)) {
        m_op.inform(error);
        return false;
    }
    device->VarConfig = fresh;
    device->ConfigFileImage = configpacking::fileImage(fresh);
    TParamsPrib &rec = *device->FParamsPrib;
    rec.NameConfig = path;
    rec.BrenchConfigTab = tag;
    log(workfiletexts::kOpenedFile, path);
    treeChanged();
    m_tabs.open(tag, path);
    viewWorkFile(tag);
    if (hooks.recordShown)
        hooks.recordShown(*device);
    return true;
}

bool WorkFiles::saveConfigFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    QString error;
    if (!configfile::WriteConfToFile(device->VarConfig, path, &error)) {
        m_op.inform(workfiletexts::kSaveFailed + path + QStringLiteral("\r\n") + error);
        return false;
    }
    if (path == device->FParamsPrib->NameConfig)
        device->ConfigFileImage = configpacking::fileImage(device->VarConfig);
    log(workfiletexts::kSavedFile, path);
    return true;
}

bool WorkFiles::saveConfigFileAs(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    TParamsPrib &rec = *device->FParamsPrib;
    QString chosen;
    if (!askFile(true, QStringLiteral(" Записать в файл "), workfiletexts::kConfigFilter,
                 rec.NameConfig != kNoFile ? rec.NameConfig : m_project.projectDir(), chosen))
        return false;
    if (chosen != rec.NameConfig && QFileInfo::exists(chosen) && m_op.ask(workfiletexts::kReplaceChosen) != Answer::Yes)
        return false;
    // The project names the new file only once it is written.
    const QString previous = rec.NameConfig;
    rec.NameConfig = chosen;
    if (!saveConfigFile(tag, chosen)) {
        rec.NameConfig = previous;
        return false;
    }
    if (rec.BrenchConfigTab != 0)
        m_tabs.open(rec.BrenchConfigTab, chosen);
    CurrentConfigFile = chosen;
    treeChanged();
    expandNode(tag);
    return true;
}

bool WorkFiles::createConfigFile(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || !device->FParamsPrib || refuseWhileExchanging())
        return false;
    const int previous = m_project.pribors().currentIndex();
    m_project.DefineCurrentPribTree(tag);
    QString chosen;
    if (!askFile(true, QStringLiteral("Создать файл"), workfiletexts::kConfigFilter, m_project.projectDir(), chosen)
        || (QFileInfo::exists(chosen) && m_op.ask(workfiletexts::kReplaceChosen) != Answer::Yes)) {
        m_project.pribors().setCurrent(previous);
        return false;
    }
    // The defaults are written first; the record and the project change only
    // when the file is there.
    TVarConf fresh = device->VarConfig;
    fresh.InitialParamsEEPROM();
    QString error;
    if (!configfile::WriteConfToFile(fresh, chosen, &error)) {
        m_op.inform(workfiletexts::kSaveFailed + chosen + QStringLiteral("\r\n") + error);
        m_project.pribors().setCurrent(previous);
        return false;
    }
    log(workfiletexts::kSavedFile, chosen);
    device->VarConfig = fresh;
    device->ConfigFileImage = configpacking::fileImage(fresh);
    TParamsPrib &rec = *device->FParamsPrib;
    rec.NameConfig = chosen;
    rec.BrenchConfigTab = tag;
    treeChanged();
    m_tabs.open(tag, chosen);
    viewWorkFile(tag);
    if (hooks.recordShown)
        hooks.recordShown(*device);
    return true;
}

// --- a controller's event files ---

bool WorkFiles::chooseAndOpenEventFile(int tag)
{
    const std::optional<QString> chosen = eventcommands::chooseEventFile(m_project, m_op, tag);
    return chosen && openEventFile(tag, *chosen);
}

bool WorkFiles::openEventFile(int tag, const QString &path)
{
    const int previous = m_project.pribors().currentIndex();
    const std::optional<QList<events::TEventRecord>> records = eventcommands::OpenEventFile(m_project, m_op, tag, path);
    TParamsPrib *rec = tags::recordOf(m_project.params(), tag);
    if (!records || !rec) {
        m_project.pribors().setCurrent(previous);
        return false;
    }
    m_project.DefineCurrentPribTree(tag);
    rec->BrenchEventTab = tag;
    m_tabs.open(tag, path);
    CurrentEventFile = path;
    CurrentTab = tag;
    CurrentTabPath = path;
    m_regim = 1;
    if (hooks.eventsOpened)
        hooks.eventsOpened(path, *records);
    log(workfiletexts::kOpenedFile, path);
    treeChanged();
    expandNode(tag);
    return true;
}

bool WorkFiles::saveEventFileAs(int tag)
{
    const std::optional<QString> saved = eventcommands::saveEventFileAs(m_project, m_op, tag);
    if (!saved)
        return false;
    log(workfiletexts::kSavedFile, *saved);
    if (const TParamsPrib *rec = tags::recordOf(m_project.params(), tag); rec && rec->BrenchEventTab != 0)
        m_tabs.open(rec->BrenchEventTab, *saved);
    if (hooks.eventsShown)
        hooks.eventsShown(*saved);
    treeChanged();
    expandNode(tag);
    return true;
}

void WorkFiles::eventFileRead(const QString &path)
{
    TPribor *cur = m_project.CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    TParamsPrib &rec = *cur->FParamsPrib;
    attach(rec, rec.BrenchEvent, path);
    viewWorkFile(rec.BrenchEvent);
    treeChanged();
}

// --- commands that raise device tasks ---

void WorkFiles::readConfigFromDevice(int configTag)
{
    TPribor *cur = m_project.CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    TParamsPrib &rec = *cur->FParamsPrib;
    const int tag = configTag ? configTag : rec.BrenchConfig;
    if (rec.BrenchConfigTab != 0 && rec.NameConfig != kNoFile) {
        const Answer a = m_op.ask(QStringLiteral("При чтении из прибора несохраненные данные будут потеряны!\n\rСохранить файл ")
                                      + fileNamePart(rec.NameConfig) + QStringLiteral("?"),
                                  true);
        if (a == Answer::Cancel || (a == Answer::Yes && !saveWorkFile(rec.BrenchConfigTab)))
            return;
    }
    if (rec.BrenchConfigTab == 0 && isZelvarConfigTag(tag)) {
        QString path = rec.NameConfig;
        if (path == kNoFile) {
            path = m_project.projectDir() + workFileName(QStringLiteral("Конф_"), rec.NamePrib, QStringLiteral(".bin"));
            // What is read is saved to this file later: it is not replaced without a Yes.
            if (QFileInfo::exists(path) && m_op.ask(workfiletexts::kExists) != Answer::Yes)
                return;
            cur->ConfigFileImage.reset();
        }
        attach(rec, tag, path);
        treeChanged();
    } else if (rec.BrenchConfigTab == 0 && isConfigTableTag(tag)) {
        QString path = rec.NameConfig;
        if (path == kNoFile) {
            path = m_project.projectDir() + workFileName(QStringLiteral("Конф_"), rec.NamePrib, QStringLiteral(".bin"));
            if (QFileInfo::exists(path) && m_op.ask(workfiletexts::kExists) != Answer::Yes)
                return;
        }
        attachTableFile(tag, path);
    }
    m_tasks.ReadConfig = true;
    m_regim = 0;
    if (rec.NameConfig != kNoFile)
        CurrentConfigFile = rec.NameConfig;
    if (const int i = m_tabs.indexOfTag(rec.BrenchConfigTab); i >= 0 && rec.BrenchConfigTab != 0)
        m_tabs.setActive(i);
}

void WorkFiles::writeConfigToDevice(int configTag)
{
    TPribor *cur = m_project.CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    if (const int i = m_tabs.indexOfTag(configTag ? configTag : cur->FParamsPrib->BrenchConfigTab); i >= 0)
        m_tabs.setActive(i);
    m_tasks.WriteConfig = true;
    m_tasks.WriteConfigIndex = -1;
}

void WorkFiles::resetDevice()
{
    const TPribor *cur = m_project.CurrentPribor();
    if (!cur || !cur->FSpaceVar)
        return;
    if (cur->FSpaceVar->isZelvar() && isArdaxFormat(m_project.params().ProtocolAndFormatCurrent))
        m_tasks.ResetArdax = true;
    else
        m_tasks.ResetModbus = true;
}

} // namespace kelvo
