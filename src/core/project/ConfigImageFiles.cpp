/*
 * Reads and writes a controller's configuration file and keeps the device's ConfigFileImage as the
 * packed image of its record at the last read or write. unsaved compares that image with a fresh
 * packing of VarConfig. load and create replace VarConfig only after the file has been read or
 * written successfully; they then name the file in the device's parameters, open and show its tab
 * and follow the record. saveAs points NameConfig at the new path before calling save, so that
 * save refreshes the image, and restores the old name if the write fails.
 */
#include "ConfigImageFiles.h"

#include "Operator.h"
#include "Project.h"
#include "WorkFileContext.h"
#include "WorkFileTexts.h"
#include "WorkTabs.h"
#include "TableWorkFiles.h"
#include "WorkTabsController.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"

#include <QFileInfo>

namespace kelvo {

bool ConfigImageFiles::handles(int tag) const
{
    return m_ctx.isZelvarConfigTag(tag);
}

bool ConfigImageFiles::unsaved(const TPribor &device)
{
    // Never saved, or edited, read or repaired since it was.
    return !device.ConfigFileImage || *device.ConfigFileImage != configpacking::fileImage(device.VarConfig);
}

bool ConfigImageFiles::unsaved(int tag)
{
    const TPribor *device = m_ctx.deviceOfTag(tag);
    // A tag with no device counts as saved.
    return device && unsaved(*device);
}

bool ConfigImageFiles::openAttached(int tag, const QString &path)
{
    // An open configuration with unsaved data is shown as it is: reading its
    // file again would drop what was read from the device or edited.
    if (m_ctx.tabs.indexOfTag(tag) >= 0 && unsaved(*m_ctx.deviceOfTag(tag))) {
        m_tabs.viewWorkFile(tag);
        return true;
    }
    // The current device is remembered so that a failed load puts the selection back; load itself
    // leaves the device untouched on failure.
    const int previous = m_ctx.project.pribors().currentIndex();
    m_ctx.project.DefineCurrentPribTree(tag);
    if (load(tag, path))
        return true;
    m_ctx.project.pribors().setCurrent(previous);
    return false;
}

bool ConfigImageFiles::chooseAndOpen(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    // The device stays current even when the dialog is cancelled.
    m_ctx.project.DefineCurrentPribTree(tag);
    const QString &current = device->FParamsPrib->NameConfig;
    QString chosen;
    if (!m_ctx.askFile(false, QStringLiteral(" Прочитать из файла "), workfiletexts::kConfigFilter,
                       current != kNoFile ? current : m_ctx.project.projectDir(), chosen))
        return false;
    return load(tag, chosen);
}

bool ConfigImageFiles::load(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib || path == kNoFile)
        return false;
    // A transfer fills this record block by block: nothing else may load into it meanwhile.
    if (m_ctx.refuseWhileExchanging())
        return false;
    // The file is read into a copy, so a failed read leaves VarConfig as it was.
    TVarConf fresh = device->VarConfig;
    QString error;
    if (!configfile::ReadConfigFile(fresh, path, &error)) {
        m_ctx.op.inform(error);
        return false;
    }
    device->VarConfig = fresh;
    // The image is taken from what was just read, so the record counts as saved until it is edited
    // or read from the device.
    device->ConfigFileImage = configpacking::fileImage(fresh);
    TParamsPrib &rec = *device->FParamsPrib;
    rec.NameConfig = path;
    rec.BrenchConfigTab = tag;
    m_ctx.log(workfiletexts::kOpenedFile, path);
    m_ctx.treeChanged();
    m_ctx.tabs.open(tag, path);
    m_tabs.viewWorkFile(tag);
    followConfigRecord(*device);
    if (m_ctx.hooks.recordShown)
        m_ctx.hooks.recordShown(*device);
    return true;
}

bool ConfigImageFiles::save(int tag, const QString &path)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    QString error;
    if (!configfile::WriteConfToFile(device->VarConfig, path, &error)) {
        m_ctx.op.inform(workfiletexts::kSaveFailed + path + QStringLiteral("\r\n") + error);
        return false;
    }
    // Only a write to the attached file resets the unsaved state. Writing anywhere else leaves the
    // record unsaved against its own file.
    if (path == device->FParamsPrib->NameConfig)
        device->ConfigFileImage = configpacking::fileImage(device->VarConfig);
    m_ctx.log(workfiletexts::kSavedFile, path);
    return true;
}

bool ConfigImageFiles::saveAs(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib)
        return false;
    TParamsPrib &rec = *device->FParamsPrib;
    QString chosen;
    if (!m_ctx.askFile(true, QStringLiteral(" Записать в файл "), workfiletexts::kConfigFilter,
                       rec.NameConfig != kNoFile ? rec.NameConfig : m_ctx.project.projectDir(), chosen))
        return false;
    // Choosing the already attached file needs no confirmation. Any other existing file is
    // replaced only on Yes.
    if (chosen != rec.NameConfig && QFileInfo::exists(chosen) && m_ctx.op.ask(workfiletexts::kReplaceChosen) != Answer::Yes)
        return false;
    // The project names the new file only once it is written.
    const QString previous = rec.NameConfig;
    // The path is set before save so that save sees it as the attached file and refreshes
    // ConfigFileImage.
    rec.NameConfig = chosen;
    if (!save(tag, chosen)) {
        rec.NameConfig = previous;
        return false;
    }
    // A zero BrenchConfigTab means the record has no tab, so a tab is pointed at the new file only
    // when one exists.
    if (rec.BrenchConfigTab != 0)
        m_ctx.tabs.open(rec.BrenchConfigTab, chosen);
    m_ctx.CurrentConfigFile = chosen;
    m_ctx.treeChanged();
    m_ctx.expandNode(tag);
    return true;
}

bool ConfigImageFiles::create(int tag)
{
    TPribor *device = m_ctx.deviceOfTag(tag);
    if (!device || !device->FParamsPrib || m_ctx.refuseWhileExchanging())
        return false;
    Project &project = m_ctx.project;
    // Every exit before the record changes restores the previous current device.
    const int previous = project.pribors().currentIndex();
    project.DefineCurrentPribTree(tag);
    QString chosen;
    if (!m_ctx.askFile(true, QStringLiteral("Создать файл"), workfiletexts::kConfigFilter, project.projectDir(), chosen)
        || (QFileInfo::exists(chosen) && m_ctx.op.ask(workfiletexts::kReplaceChosen) != Answer::Yes)) {
        project.pribors().setCurrent(previous);
        return false;
    }
    // The defaults are written first; the record and the project change only
    // when the file is there.
    TVarConf fresh = device->VarConfig;
    // The defaults go into a copy, so a failed write leaves the device's record as it was.
    fresh.InitialParamsEEPROM();
    QString error;
    if (!configfile::WriteConfToFile(fresh, chosen, &error)) {
        m_ctx.op.inform(workfiletexts::kSaveFailed + chosen + QStringLiteral("\r\n") + error);
        project.pribors().setCurrent(previous);
        return false;
    }
    m_ctx.log(workfiletexts::kSavedFile, chosen);
    device->VarConfig = fresh;
    device->ConfigFileImage = configpacking::fileImage(fresh);
    TParamsPrib &rec = *device->FParamsPrib;
    rec.NameConfig = chosen;
    rec.BrenchConfigTab = tag;
    m_ctx.treeChanged();
    m_ctx.tabs.open(tag, chosen);
    m_tabs.viewWorkFile(tag);
    // Once the file exists, the same steps as load follow.
    followConfigRecord(*device);
    if (m_ctx.hooks.recordShown)
        m_ctx.hooks.recordShown(*device);
    return true;
}

} // namespace kelvo
