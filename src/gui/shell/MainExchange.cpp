// The main window's side of the exchange: the task timer that drives the
// engine, the mark, and what the engine reports back to the window.
#include "FormMainIDE.h"

#include "SmallWindows.h"
#include "config/FCfg.h"
#include "engine/Engine.h"
#include "events/FormBlackBox.h"
#include "exchange/DriverSteps.h"
#include "exchange/ExchangeCycle.h"
#include "link/FormCommunicationExtra.h"
#include "link/SerialLink.h"
#include "project/Project.h"
#include "project/TableWorkFiles.h"
#include "project/WorkFiles.h"
#include "project/TreeTags.h"
#include "search/DeviceSearch.h"
#include "service/ServiceAccess.h"
#include "settings/LogFile.h"
#include "text/ActionLog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace kelvo {

ExchangeCycle &TFormMainIDE::exchange()
{
    return m_engine->cycle();
}

DeviceTasks &TFormMainIDE::tasks()
{
    return m_engine->tasks();
}

DeviceSearch &TFormMainIDE::deviceSearch()
{
    return m_engine->search();
}

void TFormMainIDE::setupExchange()
{
    Engine &e = *m_engine;
    connect(&e, &Engine::logLine, m_log, &QPlainTextEdit::appendPlainText);
    // A port that went away is named in the status bar until it is back.
    e.serial()->portLostChanged = [this](const QString &text) {
        m_panels[7]->setText(text);
        if (!text.isEmpty())
            m_log->appendPlainText(actionLogLine(QDateTime::currentDateTime(), text));
    };
    connect(&e, &Engine::markRemoved, this, [this] { m_tree->DrawTreeView(); });
    e.setProgress(m_info);
    connect(&e, &Engine::errorTotal, m_communicationExtra, &TFormCommunicationExtra::setErrorTotal);
    connect(&e, &Engine::configurationRead, this, [this] {
        if (TPribor *cur = m_project->CurrentPribor())
            followConfigRecord(*cur); // its points may be assigned otherwise now
        m_ide.regim = ViewMode::Configuration;
        applyView();
        m_cfg->VarConfigToIDE(); // the pages show what was read (or repaired)
    });
    connect(&e, &Engine::eventsRead, this, [this](const QString &path) {
        // Loaded first: the same path may hold new records now, and the view
        // then does not load it a second time when the node is shown.
        m_events->loadFile(path);
        m_files->eventFileRead(path);
        applyView();
    });
    connect(&e, &Engine::taskIntervalChanged, this, [this](int ms) {
        if (m_taskTimer)
            m_taskTimer->setInterval(ms);
    });
    // The system settings page runs its tasks in the cycle; the slave operations use its link.
    e.cycle().setSystemPage(m_cfg->systemPage());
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
    m_info->setBusy([this] { return m_engine->state().busy; });

    m_taskTimer = new QTimer(this);
    m_taskTimer->setObjectName(QStringLiteral("TimerTasks"));
    m_taskTimer->setSingleShot(true);
    m_taskTimer->setInterval(e.state().taskInterval);
    connect(m_taskTimer, &QTimer::timeout, this, &TFormMainIDE::onTaskTimer);
    m_taskTimer->start();
}

void TFormMainIDE::enableRpcLog(const QString &logDir)
{
    m_rpcLogFile = std::make_unique<TLogFile>(logDir);
    m_engine->driver().log = RpcLog(m_rpcLogFile.get(), true); // taken by the next link the steps open
}

void TFormMainIDE::onTaskTimer()
{
    if (m_closing)
        return;
    const Engine::State before = m_engine->state();
    m_engine->tick();
    if (m_closeAfterCycle) {
        m_closeAfterCycle = false;
        close();
        if (m_closing)
            return;
    }
    const Engine::State after = m_engine->state();
    // A pass that made a value ready to set, or set the last one, moves the
    // set button now: a second later a click would be lost.
    if (before.linkConnected != after.linkConnected || before.versions != after.versions
        || visualTableAllowsSetting() != m_setValueAllowed)
        applyView();
    m_taskTimer->setInterval(after.taskInterval);
    m_taskTimer->start();
    // A service command that came during the cycle runs now.
    if (m_serviceAccess)
        m_serviceAccess->runQueued();
}

void TFormMainIDE::StopExchange()
{
    m_engine->unmark();
}

void TFormMainIDE::markWithoutAsking(int deviceTag)
{
    TParamsProject &p = m_project->params();
    if (!tags::recordOf(p, deviceTag) || tags::decode(deviceTag).node != tags::Node::Device)
        return;
    m_engine->mark(deviceTag);
    m_tree->DrawTreeView();
    refresh();
}

} // namespace kelvo
