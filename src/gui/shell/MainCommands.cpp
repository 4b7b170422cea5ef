// The project commands of the main window: menus, toolbars, the tree's popup
// and the work-file tabs.
#include "FormMainIDE.h"

#include "Operator.h"
#include "WorkFileTabs.h"
#include "devices/SpaceVar.h"
#include "link/LineParams.h"
#include "project/Project.h"
#include "project/ProjectCommands.h"
#include "project/Startup.h"
#include "project/TreeTags.h"

#include <QFileInfo>
#include <QPlainTextEdit>

namespace kelvo {
namespace {

const QString kProjectFilter = QStringLiteral("Файл проекта (*.prj)|*.prj");

QString &pathOf(TParamsPrib &rec, tags::Node node)
{
    return node == tags::Node::Visual ? rec.NameVisual : node == tags::Node::Event ? rec.NameEvent : rec.NameConfig;
}

qint32 &tabTagOf(TParamsPrib &rec, tags::Node node)
{
    return node == tags::Node::Visual ? rec.BrenchVisualTab : node == tags::Node::Event ? rec.BrenchEventTab : rec.BrenchConfigTab;
}

} // namespace

void TFormMainIDE::CreateFileProjectClick()
{
    if (refuseWhileExchanging())
        return;
    if (!projectcommands::askToSaveBeforeReplacing(*m_project, *m_op, m_project->params().Alarm_WorkFileChange))
        return;
    closeAllTabs();
    const auto chosen = m_op->askFileName(FileDialog::Save, QStringLiteral("ВВЕДИТЕ ИМЯ ПРОЕКТА И НАЖМИТЕ \"ОТКРЫТЬ\""),
                                          kProjectFilter, m_project->projectDir());
    if (!chosen)
        return;
    if (!projectcommands::createProject(*m_project, *m_op, *chosen))
        return;
    m_log->appendPlainText(QString()); // keeps the memo's lines apart from a failed attempt
    logAction(startuptexts::kCreated, m_project->params().ProjectName);
    m_ide.regim = 0;
    StopExchange();
    redrawTree(false);
    refresh();
}

void TFormMainIDE::OpenProjectClick()
{
    if (refuseWhileExchanging())
        return;
    if (!projectcommands::askToSaveBeforeReplacing(*m_project, *m_op, m_project->params().Alarm_WorkFileChange))
        return;
    const auto chosen = m_op->askFileName(FileDialog::Open, QStringLiteral("Открыть проект"), kProjectFilter, m_project->projectDir());
    if (!chosen)
        return;
    if (!QFileInfo(*chosen).isFile()) {
        m_op->inform(QStringLiteral("Указанного файла не существует."));
        return;
    }
    closeAllTabs();
    if (projectcommands::openProject(*m_project, *m_op, *chosen))
        logAction(startuptexts::kOpened, m_project->params().ProjectName);
    StopExchange();
    redrawTree(true);
    m_tree->CheckRathWorkFiles();
    refresh();
}

void TFormMainIDE::SaveProjectClick()
{
    if (projectcommands::saveProject(*m_project, *m_op))
        logAction(startuptexts::kSaved, m_project->params().ProjectName);
    refresh();
}

void TFormMainIDE::SaveProjectAsClick()
{
    const QString preset = m_project->params().ProjectName.isEmpty() ? m_appDir + QStringLiteral("Проект.prj")
                                                                     : m_project->params().ProjectName;
    const auto chosen = m_op->askFileName(FileDialog::Save, QStringLiteral("Сохранить проект как"), kProjectFilter, preset);
    if (!chosen)
        return;
    if (m_project->saveProjectAs(*chosen)) {
        logAction(startuptexts::kSavedAs, m_project->params().ProjectName);
        m_tree->DrawTreeView();
    }
    refresh();
}

bool TFormMainIDE::saveAll()
{
    bool ok = projectcommands::saveProject(*m_project, *m_op);
    if (ok)
        logAction(startuptexts::kSaved, m_project->params().ProjectName);
    // The controllers' configurations of the open tabs, each to its file;
    // configuration tables and visualisation files are not edited yet.
    for (int i = 0; i < m_tabs->count(); ++i) {
        const int tag = m_tabs->tagAt(i);
        if (isZelvarConfigTag(tag))
            ok = saveConfigFile(tag, deviceOfTag(tag)->FParamsPrib->NameConfig) && ok;
    }
    refresh();
    return ok;
}

void TFormMainIDE::attachWorkFile(TParamsPrib &rec, int fileTag, const QString &kind, const QString &path)
{
    Q_UNUSED(kind);
    pathOf(rec, tags::decode(fileTag).node) = path;
    tabTagOf(rec, tags::decode(fileTag).node) = fileTag;
    m_tabs->openTab(fileTag, path);
}

void TFormMainIDE::addSingleDevice(int typeIndex)
{
    const QList<TSpaceVar *> &types = devicetypes::all();
    if (typeIndex < 0 || typeIndex >= types.size())
        return;
    if (m_op->ask(QStringLiteral("Добавить одиночный прибор?")) != Answer::Yes)
        return;
    TParamsPrib *rec = m_project->addSingleDevice(types[typeIndex]);
    if (!rec) {
        m_op->inform(QStringLiteral("В проекте не может быть больше %1 одиночных приборов!").arg(tags::kMaxPerKind));
        return;
    }
    // A default work file that is already on disk is never replaced silently:
    // No keeps the file as it is, attached to the new device.
    for (const QString &path : {rec->NameConfig, rec->NameVisual})
        if (QFileInfo::exists(path))
            m_op->ask(QStringLiteral("Указанный файл уже существует. Перезаписать?"));
    m_tree->DrawTreeView();
    const int index = int(m_project->params().FSingle.size()) - 1;
    const int config = tags::tagOf(tags::Kind::Single, index, tags::Node::Config);
    attachWorkFile(*rec, config, QStringLiteral("NameConfig"), rec->NameConfig);
    rec->BrenchVisualTab = 0;
    m_currentConfigFile = rec->NameConfig;
    m_ide.regim = 0;
    redrawTree(true);
    refresh();
}

void TFormMainIDE::deleteDevice(int deviceTag)
{
    if (refuseWhileExchanging())
        return;
    TParamsPrib *rec = tags::recordOf(m_project->params(), deviceTag);
    if (!rec)
        return;
    const bool master = tags::decode(deviceTag).kind == tags::Kind::Master;
    if (m_op->ask(QStringLiteral("Удалить ") + rec->NamePrib + (master ? QStringLiteral("  ?") : QStringLiteral(" ?"))) != Answer::Yes)
        return;
    // Its open work-file tabs close with it.
    for (const int t : {rec->BrenchConfigTab, rec->BrenchEventTab, rec->BrenchVisualTab})
        Delete_File(t);
    for (const auto &[from, to] : m_project->deleteDevice(deviceTag))
        m_tabs->retag(from, to);
    redrawTree(true);
    refresh();
}

void TFormMainIDE::Delete_File(int tag)
{
    if (tag == 0)
        return;
    for (int i = m_tabs->indexOfTag(tag); i >= 0; i = m_tabs->indexOfTag(tag))
        closeTab(i, true);
}

void TFormMainIDE::ReadConfFromPrib(int configTag)
{
    TPribor *cur = m_project->CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    TParamsPrib &rec = *cur->FParamsPrib;
    const int tag = configTag ? configTag : rec.BrenchConfig;
    if (rec.BrenchConfigTab != 0 && rec.NameConfig != kNoFile) {
        const Answer a = m_op->ask(QStringLiteral("При чтении из прибора несохраненные данные будут потеряны!\n\rСохранить файл ")
                                       + fileNamePart(rec.NameConfig) + QStringLiteral("?"),
                                   true);
        if (a == Answer::Cancel)
            return;
        if (a == Answer::Yes && isZelvarConfigTag(rec.BrenchConfigTab) && !saveConfigFile(rec.BrenchConfigTab, rec.NameConfig))
            return;
    }
    if (rec.NameConfig == kNoFile)
        rec.NameConfig = m_project->projectDir() + workFileName(QStringLiteral("Конф_"), rec.NamePrib, QStringLiteral(".bin"));
    m_tasks.ReadConfig = true;
    m_ide.regim = 0;
    m_currentConfigFile = rec.NameConfig;
    attachWorkFile(rec, tag, QStringLiteral("NameConfig"), rec.NameConfig);
    refresh();
}

void TFormMainIDE::WriteConfMasterToPribor(int configTag)
{
    TPribor *cur = m_project->CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    if (const int i = m_tabs->indexOfTag(configTag ? configTag : cur->FParamsPrib->BrenchConfigTab); i >= 0)
        m_tabs->setActive(i);
    m_tasks.WriteConfig = true;
    m_tasks.WriteConfigIndex = -1;
    refresh();
}

void TFormMainIDE::ResetBT2Click()
{
    const TPribor *cur = m_project->CurrentPribor();
    if (!cur || !cur->FSpaceVar)
        return;
    if (cur->FSpaceVar->isZelvar() && isArdaxFormat(m_project->params().ProtocolAndFormatCurrent))
        m_tasks.ResetArdax = true;
    else
        m_tasks.ResetModbus = true;
}

void TFormMainIDE::onTreeCommand(const PopupItem &item)
{
    const QString &c = item.command;
    TParamsPrib *rec = tags::recordOf(m_project->params(), item.tag);
    if (c == QLatin1String("AddSingle")) {
        addSingleDevice(item.tag);
    } else if (c == QLatin1String("AddMaster") || c == QLatin1String("AddSlave")) {
        const bool master = c == QLatin1String("AddMaster");
        if (m_op->ask(master ? QStringLiteral("Добавить мастер прибор?") : QStringLiteral("Добавить ведомый прибор?")) != Answer::Yes)
            return;
        const TParamsProject &p = m_project->params();
        if (master && p.FMaster.size() >= p.LimitPribMaster)
            m_op->inform(QStringLiteral("В проекте не может быть больше %1 мастер приборов!").arg(p.FMaster.size()));
        else if (!master && p.FSlave.size() >= p.LimitPribSlave)
            m_op->inform(QStringLiteral("В проекте не может быть больше %1 ведомых приборов!").arg(p.FSlave.size()));
        redrawTree(true);
    } else if (c == QLatin1String("Edit")) {
        m_tree->startEditing(item.tag);
    } else if (c == QLatin1String("Delete")) {
        deleteDevice(item.tag);
    } else if (c == QLatin1String("ReadConfig")) {
        m_project->DefineCurrentPribTree(item.tag);
        ReadConfFromPrib(item.tag);
    } else if (c == QLatin1String("WriteConfig")) {
        WriteConfMasterToPribor(item.tag);
    } else if (c == QLatin1String("DeleteFile")) {
        if (m_op->ask(QStringLiteral("Удалить файл из проекта?"), true) != Answer::Yes || !rec)
            return;
        Delete_File(item.tag);
        pathOf(*rec, tags::decode(item.tag).node) = kNoFile;
        tabTagOf(*rec, tags::decode(item.tag).node) = 0;
        m_tree->DrawTreeView();
        m_tree->ExpandNode(item.tag);
        refresh();
    } else if (rec && isZelvarConfigTag(item.tag) && c == QLatin1String("OpenConfig")) {
        chooseAndOpenConfigFile(item.tag);
    } else if (rec && isZelvarConfigTag(item.tag) && c == QLatin1String("SaveConfigAs")) {
        saveConfigFileAs(item.tag);
    } else if (rec && isZelvarConfigTag(item.tag) && c == QLatin1String("CreateConfig")) {
        Create_File_Config(item.tag);
    } else if (rec && (c.startsWith(QLatin1String("Open")) || c.startsWith(QLatin1String("Create")) || c.startsWith(QLatin1String("Save")))) {
        // Choosing a work file attaches its path; its window reads and writes it.
        const tags::Node node = tags::decode(item.tag).node;
        const QString filter = node == tags::Node::Event ? QStringLiteral("Файл событий (*.blb)|*.blb")
                               : node == tags::Node::Visual ? QStringLiteral("Файл визуализации (*.vsl)|*.vsl")
                                                            : QStringLiteral("Файл конфигурации (*.bin)|*.bin");
        const auto chosen = m_op->askFileName(c.startsWith(QLatin1String("Open")) ? FileDialog::Open : FileDialog::Save,
                                              item.text, filter, m_project->projectDir());
        if (!chosen)
            return;
        m_project->DefineCurrentPribTree(item.tag);
        attachWorkFile(*rec, item.tag, tags::BrenchIsWorkFile(item.tag), *chosen);
        ViewWorkFile(item.tag);
        m_tree->DrawTreeView();
        m_tree->ExpandNode(item.tag);
    }
}

void TFormMainIDE::OpenWorkFile(int tag)
{
    TParamsPrib *rec = tags::recordOf(m_project->params(), tag);
    if (!rec || tags::BrenchIsWorkFile(tag).isEmpty())
        return;
    const tags::Node node = tags::decode(tag).node;
    const QString path = pathOf(*rec, node);
    if (path == kNoFile)
        return;
    m_project->DefineCurrentPribTree(tag);
    // A controller's configuration comes from its file when there is one; a
    // new one that was never saved starts from the defaults it holds.
    if (isZelvarConfigTag(tag) && QFileInfo(path).isFile()) {
        openConfigFile(tag, path);
        return;
    }
    tabTagOf(*rec, node) = tag;
    m_tabs->openTab(tag, path);
    ViewWorkFile(tag);
}

void TFormMainIDE::ViewWorkFile(int tag)
{
    TParamsPrib *rec = tags::recordOf(m_project->params(), tag);
    if (!rec)
        return;
    m_project->DefineCurrentPribTree(tag);
    const tags::Node node = tags::decode(tag).node;
    const QString path = pathOf(*rec, node);
    if (path == kNoFile)
        return;
    if (node == tags::Node::Config) {
        m_currentConfigFile = path;
        m_ide.regim = 0;
    } else if (node == tags::Node::Visual) {
        m_currentVisualFile = path;
        m_ide.regim = 2;
    } else {
        m_ide.regim = 1;
    }
    if (const int i = m_tabs->indexOfTag(tag); i >= 0)
        m_tabs->setActive(i);
    applyView();
}

void TFormMainIDE::closeTab(int index, bool bulk)
{
    if (index < 0 || index >= m_tabs->count())
        return;
    if (!bulk) {
        if (m_project->params().LocationMark != 0) {
            m_op->inform(QStringLiteral("Для закрытия закладки рабочего файла снимите метку с прибора!"));
            return;
        }
        if (m_op->ask(QStringLiteral("При закрытии вкладки несохраненные данные \r\nбудут потеряны! Закрыть вкладку?")) != Answer::Yes)
            return;
    }
    const int tag = m_tabs->tagAt(index);
    const bool wasActive = index == m_tabs->activeIndex();
    m_tabs->removeTab(index);
    if (TParamsPrib *rec = tags::recordOf(m_project->params(), tag); rec && !tags::BrenchIsWorkFile(tag).isEmpty())
        tabTagOf(*rec, tags::decode(tag).node) = 0;
    if (m_tabs->count() > 0) {
        // The tab before the closed one, or the new first.
        if (wasActive)
            m_tabs->setActive(std::max(0, index - 1));
        if (!bulk)
            ViewWorkFile(m_tabs->activeTag());
    }
    applyView();
}

void TFormMainIDE::closeAllTabs()
{
    while (m_tabs->count() > 0)
        closeTab(m_tabs->count() - 1, true);
    m_currentConfigFile = m_currentVisualFile = kNoFile;
}

void TFormMainIDE::onTabActivated(int index)
{
    const int tag = m_tabs->tagAt(index);
    if (!m_tabs->tabAllowed(index)) {
        m_op->inform(QStringLiteral("Переход на закладку с рабочим файлом, не принадлежащему \r\nприбору с установленной меткой невозможен.\r\n"
                                    "Снимите метку с выбранного прибора или установите метку на прибор,\r\nна рабочий файл которого вы хотите перейти."));
        keepTabAllowed();
        return;
    }
    ViewWorkFile(tag);
}

void TFormMainIDE::keepTabAllowed()
{
    const int mark = m_project->params().LocationMark;
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabAllowed(i, mark == 0 || tags::BrenchInPribor(m_tabs->tagAt(i), mark));
    if (m_tabs->count() == 0)
        return;
    if (m_tabs->activeIndex() < 0 || !m_tabs->tabAllowed(m_tabs->activeIndex())) {
        for (int i = 0; i < m_tabs->count(); ++i) {
            if (m_tabs->tabAllowed(i)) {
                m_tabs->setActive(i);
                return;
            }
        }
    }
}

} // namespace kelvo
