// The main window's side of the exchange: the task timer that runs the
// exchange cycle, and the controller's configuration files.
#include "FormMainIDE.h"

#include "Operator.h"
#include "SmallWindows.h"
#include "WorkFileTabs.h"
#include "config/ConfigImageFile.h"
#include "devices/SpaceVar.h"
#include "link/Clock.h"
#include "link/FormCommunicationExtra.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "link/SerialPortControl.h"
#include "project/Project.h"
#include "project/TreeTags.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>

namespace kelvo {
namespace {

const QString kConfigFilter = QStringLiteral("Файлы конфигурации (*.bin)|*.bin|Все файлы (*.*)|*.*");

} // namespace

void TFormMainIDE::setupExchange()
{
    m_serial = std::make_unique<SerialLink>(*m_monitor, *m_op, systemClock());
    m_port = std::make_unique<SerialPortControl>(*m_serial, m_connect, m_ports);
    m_link = std::make_unique<LinkContext>(*m_monitor, systemClock());
    // A mark taken off stops the transaction that waits for an answer.
    m_link->setExchangeOn([this] { return m_project->params().LocationMark != 0; });
    m_cycle = std::make_unique<ExchangeCycle>(*m_project, *m_link, *m_port, *m_op, m_tasks, m_connect);
    m_port->logLine = [this](const QString &line) { m_log->appendPlainText(line); };
    m_cycle->hooks.stopExchange = [this] { StopExchange(); };
    m_cycle->hooks.logLine = m_port->logLine;
    m_cycle->hooks.progress = m_info;
    m_cycle->hooks.errorTotal = [this](int n) { m_communicationExtra->setErrorTotal(n); };
    m_cycle->hooks.configurationRead = [this] {
        m_ide.regim = 0;
        applyView();
    };

    m_taskTimer = new QTimer(this);
    m_taskTimer->setObjectName(QStringLiteral("TimerTasks"));
    m_taskTimer->setSingleShot(true);
    m_taskTimer->setInterval(1000);
    connect(m_taskTimer, &QTimer::timeout, this, &TFormMainIDE::onTaskTimer);
    m_taskTimer->start();
}

void TFormMainIDE::onTaskTimer()
{
    if (m_closing)
        return;
    const bool wasConnected = m_cycle->LinkConnected;
    const QString versions = m_cycle->versionTexts();
    m_cycle->tick();
    if (m_closeAfterCycle) {
        m_closeAfterCycle = false;
        close();
        if (m_closing)
            return;
    }
    if (wasConnected != m_cycle->LinkConnected || versions != m_cycle->versionTexts())
        applyView();
    m_taskTimer->start();
}

bool TFormMainIDE::refuseWhileExchanging()
{
    if (!m_cycle->running())
        return false;
    m_op->inform(QStringLiteral("Дождитесь окончания обмена с прибором."));
    return true;
}

TPribor *TFormMainIDE::deviceOfTag(int tag) const
{
    const int device = tags::ssPriborFromBranch(tag);
    return device ? m_project->DefinePribBrench(device) : nullptr;
}

bool TFormMainIDE::isZelvarConfigTag(int tag) const
{
    const TPribor *p = deviceOfTag(tag);
    return p && p->FSpaceVar && p->FSpaceVar->isZelvar() && tags::decode(tag).node == tags::Node::Config;
}

bool TFormMainIDE::openConfigFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device || path == kNoFile)
        return false;
    QString error;
    if (!configfile::ReadConfigFile(device->VarConfig, path, &error)) {
        m_op->inform(error);
        return false;
    }
    TParamsPrib &rec = *device->FParamsPrib;
    rec.NameConfig = path;
    rec.BrenchConfigTab = tag;
    m_currentConfigFile = path;
    m_ide.regim = 0;
    logAction(QStringLiteral("открытие файла - "), path);
    m_tree->DrawTreeView();
    m_tree->ExpandNode(tag);
    m_tabs->openTab(tag, path);
    ViewWorkFile(tag);
    return true;
}

void TFormMainIDE::chooseAndOpenConfigFile(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device)
        return;
    m_project->DefineCurrentPribTree(tag);
    const QString &current = device->FParamsPrib->NameConfig;
    const auto chosen = m_op->askFileName(FileDialog::Open, QStringLiteral(" Прочитать из файла "), kConfigFilter,
                                          current != kNoFile ? current : m_project->projectDir());
    if (chosen)
        openConfigFile(tag, *chosen);
}

bool TFormMainIDE::saveConfigFile(int tag, const QString &path)
{
    TPribor *device = deviceOfTag(tag);
    if (!device)
        return false;
    QString error;
    if (!configfile::WriteConfToFile(device->VarConfig, path, &error)) {
        m_op->inform(QStringLiteral("Ошибка сохранения файла ") + path + QStringLiteral("\r\n") + error);
        return false;
    }
    logAction(QStringLiteral("сохранение файла - "), path);
    return true;
}

void TFormMainIDE::saveConfigFileAs(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device)
        return;
    TParamsPrib &rec = *device->FParamsPrib;
    const QString preset = rec.NameConfig != kNoFile ? rec.NameConfig : m_project->projectDir();
    const auto chosen = m_op->askFileName(FileDialog::Save, QStringLiteral(" Записать в файл "), kConfigFilter, preset);
    if (!chosen)
        return;
    rec.NameConfig = *chosen;
    m_tree->DrawTreeView();
    m_tree->ExpandNode(tag);
    if (saveConfigFile(tag, *chosen)) {
        if (rec.BrenchConfigTab != 0)
            m_tabs->openTab(rec.BrenchConfigTab, *chosen);
        m_currentConfigFile = *chosen;
    }
    applyView();
}

void TFormMainIDE::Create_File_Config(int tag)
{
    TPribor *device = deviceOfTag(tag);
    if (!device)
        return;
    const int previous = m_project->pribors().currentIndex();
    m_project->DefineCurrentPribTree(tag);
    const auto chosen = m_op->askFileName(FileDialog::Open, QStringLiteral("Создать файл"), kConfigFilter,
                                          m_project->projectDir());
    if (!chosen) {
        m_project->pribors().setCurrent(previous);
        return;
    }
    if (QFile::exists(*chosen)) {
        if (m_op->ask(QStringLiteral("Файл с выбранным именем уже существует!\rПерезаписать файл?")) != Answer::Yes)
            return;
    }
    TParamsPrib &rec = *device->FParamsPrib;
    rec.NameConfig = *chosen;
    if (tags::decode(tag).kind == tags::Kind::Single)
        rec.BrenchConfigTab = tag;
    m_currentConfigFile = *chosen;
    device->VarConfig.InitialParamsEEPROM();
    m_ide.regim = 0;
    // The old file goes only when the new one is written in its place.
    saveConfigFile(tag, *chosen);
    m_tree->DrawTreeView();
    m_tree->ExpandNode(tag);
    m_tabs->openTab(tag, *chosen);
    ViewWorkFile(tag);
}

bool TFormMainIDE::workFilesChanged() const
{
    // Every open configuration tab of a controller against its file.
    for (int i = 0; i < m_tabs->count(); ++i) {
        const int tag = m_tabs->tagAt(i);
        if (!isZelvarConfigTag(tag))
            continue;
        const TPribor *device = deviceOfTag(tag);
        if (configfile::FileConfigChange(device->VarConfig, device->FParamsPrib->NameConfig))
            return true;
    }
    return false;
}

void TFormMainIDE::markWithoutAsking(int deviceTag)
{
    TParamsProject &p = m_project->params();
    if (!tags::recordOf(p, deviceTag) || tags::decode(deviceTag).node != tags::Node::Device)
        return;
    p.LocationMark = deviceTag;
    m_project->DefineCurrentPribTree(deviceTag);
    m_tree->DrawTreeView();
    refresh();
}

QString TFormMainIDE::configurationPageText() const
{
    return m_modePages[0]->text();
}

} // namespace kelvo
