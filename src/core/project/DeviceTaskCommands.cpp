/*
 * Turns the tree's device commands into tasks for the current device. Reading the configuration
 * first offers to save an open configuration file. When no tab is attached yet, it attaches the
 * configuration to its file, or to a default name in the project folder, before asking for the
 * read task and switching to the configuration view. Writes and resets only choose the task.
 * raiseTableWrite turns a pending write flag on the configuration table into a write task that
 * carries its operation code.
 */
#include "DeviceTaskCommands.h"

#include "DeviceTables.h"
#include "Operator.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkFileSet.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "devices/SpaceVar.h"
#include "link/LineParams.h"
#include "tasks/DeviceTasks.h"
#include "variables/Tabless.h"

#include <QFileInfo>

namespace kelvo {

DeviceTaskCommands::DeviceTaskCommands(WorkFileContext &ctx, WorkFileSet &files) : m_ctx(ctx), m_files(files), m_tasks(ctx.tasks)
{
}

void DeviceTaskCommands::readConfigFromDevice(int configTag)
{
    Project &project = m_ctx.project;
    TPribor *cur = project.CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    TParamsPrib &rec = *cur->FParamsPrib;
    // A zero tag falls back to the record's configuration node.
    const int tag = configTag ? configTag : rec.BrenchConfig;
    if (rec.BrenchConfigTab != 0 && rec.NameConfig != kNoFile) {
        const Answer a = m_ctx.op.ask(QStringLiteral("При чтении из прибора несохраненные данные будут потеряны!\n\rСохранить файл ")
                                          + fileNamePart(rec.NameConfig) + QStringLiteral("?"),
                                      true);
        // Cancel stops the read, and so does Yes when the save fails. No reads over the unsaved
        // data.
        if (a == Answer::Cancel || (a == Answer::Yes && !m_files.saveWorkFile(rec.BrenchConfigTab)))
            return;
    }
    // Controllers attach the record's image; the other types attach a configuration table.
    if (rec.BrenchConfigTab == 0 && m_files.configImages().handles(tag)) {
        QString path = rec.NameConfig;
        if (path == kNoFile) {
            path = project.projectDir() + workFileName(QStringLiteral("Конф_"), rec.NamePrib, QStringLiteral(".bin"));
            // What is read is saved to this file later: it is not replaced without a Yes.
            if (QFileInfo::exists(path) && m_ctx.op.ask(workfiletexts::kExists) != Answer::Yes)
                return;
            // Dropping the image makes the record count as unsaved after the read, because no file
            // holds it yet.
            cur->ConfigFileImage.reset();
        }
        m_ctx.attach(rec, tag, path);
        m_ctx.treeChanged();
    } else if (rec.BrenchConfigTab == 0 && m_files.configTables().handles(tag)) {
        QString path = rec.NameConfig;
        if (path == kNoFile) {
            path = project.projectDir() + workFileName(QStringLiteral("Конф_"), rec.NamePrib, QStringLiteral(".bin"));
            if (QFileInfo::exists(path) && m_ctx.op.ask(workfiletexts::kExists) != Answer::Yes)
                return;
        }
        m_files.configTables().attach(tag, path);
    }
    m_tasks.ask(TaskKind::ReadConfig);
    m_ctx.mode = ViewMode::Configuration;
    if (rec.NameConfig != kNoFile)
        m_ctx.CurrentConfigFile = rec.NameConfig;
    // BrenchConfigTab is read again here, after any attach above.
    if (const int i = m_ctx.tabs.indexOfTag(rec.BrenchConfigTab); i >= 0 && rec.BrenchConfigTab != 0)
        m_ctx.tabs.setActive(i);
}

void DeviceTaskCommands::writeConfigToDevice(int configTag)
{
    TPribor *cur = m_ctx.project.CurrentPribor();
    if (!cur || !cur->FParamsPrib)
        return;
    if (const int i = m_ctx.tabs.indexOfTag(configTag ? configTag : cur->FParamsPrib->BrenchConfigTab); i >= 0)
        m_ctx.tabs.setActive(i);
    m_tasks.ask(DeviceTask::writeConfig());
}

void DeviceTaskCommands::resetDevice()
{
    const TPribor *cur = m_ctx.project.CurrentPribor();
    if (!cur || !cur->FSpaceVar)
        return;
    // The Ardax reset is used only for a Zelvar type under an Ardax protocol format; every other
    // case resets over Modbus.
    if (cur->FSpaceVar->isZelvar() && isArdaxFormat(m_ctx.project.params().ProtocolAndFormatCurrent))
        m_tasks.ask(TaskKind::ResetArdax);
    else
        m_tasks.ask(TaskKind::ResetModbus);
}

void DeviceTaskCommands::raiseTableWrite()
{
    TPribor *device = m_ctx.project.CurrentPribor();
    if (!device || !device->hasTables())
        return;
    vars::TTabless &table = *device->tables().config().tableVis;
    if (!table.FWriteFileConfig)
        return;
    // The flag is cleared before asking, so each raised write yields one task.
    table.FWriteFileConfig = false;
    m_tasks.ask(DeviceTask::writeConfig(table.FCodeOp));
}

} // namespace kelvo
