// The main window's side of the exchange: the task timer that runs the
// exchange cycle, the mark, and what the cycle reports back to the window.
#include "FormMainIDE.h"

#include "SmallWindows.h"
#include "config/FCfg.h"
#include "events/FormBlackBox.h"
#include "exchange/DriverSteps.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/FormCommunicationExtra.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"
#include "link/SerialPortControl.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/WorkFiles.h"
#include "project/TreeTags.h"
#include "search/DeviceSearch.h"
#include "service/ServiceAccess.h"
#include "settings/LogFile.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace kelvo {

void TFormMainIDE::setupExchange()
{
    m_serial = std::make_unique<SerialLink>(*m_monitor, *m_op, systemClock());
    m_port = std::make_unique<SerialPortControl>(*m_serial, m_connect, m_ports);
    m_link = std::make_unique<LinkContext>(*m_monitor, systemClock());
    // A mark taken off stops the transaction that waits for an answer; a
    // search on the line finishes the probe under way.
    m_link->setExchangeOn([this] { return m_project->params().LocationMark != 0 || m_search->running(); });
    m_cycle = std::make_unique<ExchangeCycle>(*m_project, *m_link, *m_port, *m_op, m_tasks, m_connect);
    m_searchPort = std::make_unique<SerialSearchPort>(*m_serial);
    m_search = std::make_unique<DeviceSearch>(*m_cycle, *m_link, *m_searchPort);
    m_port->logLine = [this](const QString &line) { m_log->appendPlainText(line); };
    // A port that went away is named in the status bar until it is back.
    m_serial->portLostChanged = [this](const QString &text) {
        m_panels[7]->setText(text);
        if (!text.isEmpty())
            m_log->appendPlainText(actionLogLine(QDateTime::currentDateTime(), text));
    };
    m_cycle->hooks.stopExchange = [this] { StopExchange(); };
    m_cycle->hooks.logLine = m_port->logLine;
    m_cycle->hooks.progress = m_info;
    m_cycle->hooks.errorTotal = [this](int n) { m_communicationExtra->setErrorTotal(n); };
    m_cycle->hooks.configurationRead = [this] {
        m_ide.regim = ViewMode::Configuration;
        applyView();
        m_cfg->VarConfigToIDE(); // the pages show what was read (or repaired)
    };
    m_cycle->hooks.eventsRead = [this](const QString &path) {
        // Loaded first: the same path may hold new records now, and the view
        // then does not load it a second time when the node is shown.
        m_events->loadFile(path);
        m_files->eventFileRead(path);
        applyView();
    };
    m_cycle->hooks.taskInterval = [this](int ms) {
        if (m_taskTimer)
            m_taskTimer->setInterval(ms);
    };
    // The system settings page runs its tasks in the cycle; the slave operations use its link.
    m_cycle->setSystemPage(m_cfg->systemPage());
    // The slave operations go through the service tools' access: the marked
    // controller's address, and never beside a cycle on the line (one that
    // comes during a cycle runs right after it).
    m_cfg->setSlaveMaster([this](Operator &op, const std::function<void(ArdaxCommands &)> &work) {
        if (!m_serviceAccess)
            return;
        m_serviceAccess->submit(op, [this, o = &op, work] {
            if (const auto c = m_serviceAccess->ready(*o))
                work(*c);
        });
    });
    // The progress window cannot be closed while a transfer fills a record.
    m_info->setBusy([this] { return m_cycle->running(); });

    m_taskTimer = new QTimer(this);
    m_taskTimer->setObjectName(QStringLiteral("TimerTasks"));
    m_taskTimer->setSingleShot(true);
    m_taskTimer->setInterval(m_cycle->taskInterval());
    connect(m_taskTimer, &QTimer::timeout, this, &TFormMainIDE::onTaskTimer);
    m_taskTimer->start();
}

void TFormMainIDE::enableRpcLog(const QString &logDir)
{
    m_rpcLogFile = std::make_unique<TLogFile>(logDir);
    m_cycle->driver().log = RpcLog(m_rpcLogFile.get(), true); // taken by the next link the steps open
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
    m_taskTimer->setInterval(m_cycle->taskInterval());
    m_taskTimer->start();
    // A service command that came during the cycle runs now.
    if (m_serviceAccess)
        m_serviceAccess->runQueued();
}

void TFormMainIDE::StopExchange()
{
    m_project->params().LocationMark = 0;
    m_cycle->LinkConnected = false;
    m_cycle->cancel(QStringLiteral("All"));
    m_tree->DrawTreeView();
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

} // namespace kelvo
