/*
 * Builds one device session over a project and drives it. The serial link, port control, link
 * context and search port are each built here only when the caller's seams left them empty. The
 * tasks, exchange cycle, device search and service access are then stacked on them, and the
 * cycle's hooks are turned into Qt signals. The mark lives in the project's parameters: syncMark()
 * compares LocationMark with LocationMark_Old and runs before and after each cycle. openLine() and
 * closeLine() hold a raw line (m_rawLine) outside the cycle, and while it is open it keeps the
 * exchange on.
 */
#include "Engine.h"

#include "exchange/DriverSteps.h"
#include "exchange/ExchangeCycle.h"
#include "link/DriverLink.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/SerialLink.h"
#include "link/SerialPortControl.h"
#include "project/DeviceTaskCommands.h"
#include "project/MarkParams.h"
#include "project/Project.h"
#include "search/DeviceSearch.h"
#include "search/SearchPort.h"
#include "service/ServiceAccess.h"
#include "settings/ConnectSettings.h"
#include "tasks/DeviceTasks.h"

namespace kelvo {

// All seams start empty here, so build() makes every piece of the line itself. `ports` is taken by
// address and only used when build() creates the port control.
Engine::Engine(Project &project, Operator &op, Monitor &monitor, Clock &clock, const ConnectSettings &connect,
               const PortMap &ports, QObject *parent)
    : QObject(parent), m_project(project), m_op(op), m_connect(connect)
{
    build(monitor, clock, &ports);
}

// The caller's pointers are stored before build(), so build() skips the pieces the caller already
// supplied and builds only the missing ones.
Engine::Engine(Project &project, Operator &op, const ConnectSettings &connect, const Seams &seams, QObject *parent)
    : QObject(parent), m_project(project), m_op(op), m_connect(connect), m_serial(seams.serial), m_port(seams.port),
      m_link(seams.link), m_searchPort(seams.searchPort)
{
    // `ports` is passed as null: build() reads it only when m_port is empty, and the assert
    // requires a port. Monitor and clock are taken from the supplied link.
    Q_ASSERT(m_link && m_port);
    build(m_link->monitor(), m_link->clock(), nullptr);
}

// The order matters because each later object holds references to earlier ones. Serial link and
// port come first, then the link context and search port, then tasks, cycle, search and service.
void Engine::build(Monitor &monitor, Clock &clock, const PortMap *ports)
{
    Operator &op = m_op;
    const ConnectSettings &connect = m_connect;
    // The serial link is built before the port control because the port control is constructed
    // over it. The port's log lines are forwarded as this object's signal.
    if (!m_port) {
        m_ownSerial = std::make_unique<SerialLink>(monitor, op, clock);
        m_serial = m_ownSerial.get();
        auto port = std::make_unique<SerialPortControl>(*m_serial, connect, *ports);
        port->logLine = [this](const QString &line) { emit logLine(line); };
        m_port = port.get();
        m_ownPort = std::move(port);
    }
    if (!m_link) {
        m_ownLink = std::make_unique<LinkContext>(monitor, clock);
        m_link = m_ownLink.get();
        // A mark taken off stops the transaction that waits for an answer; a
        // search on the line finishes the probe under way.
        m_link->setExchangeOn([this] { return m_project.params().LocationMark != 0 || m_search->running() || m_rawLine; });
    }
    if (!m_searchPort) {
        // Without a serial link of its own the search only ever runs over the driver.
        if (!m_serial) {
            // A caller's port given without its serial link still gets a serial link built here,
            // so the search port always has one under it.
            m_ownSerial = std::make_unique<SerialLink>(monitor, op, clock);
            m_serial = m_ownSerial.get();
        }
        m_ownSearchPort = std::make_unique<SerialSearchPort>(*m_serial);
        m_searchPort = m_ownSearchPort.get();
    }
    // Each of the following takes references to what came before, so this order cannot be changed.
    m_tasks = std::make_unique<DeviceTasks>();
    m_cycle = std::make_unique<ExchangeCycle>(m_project, *m_link, *m_port, op, *m_tasks, connect);
    m_search = std::make_unique<DeviceSearch>(*m_cycle, *m_link, *m_searchPort);
    m_service = std::make_unique<service::ServiceAccess>(m_project, *m_cycle, *m_link, &m_connect);

    ExchangeCycle::Hooks &h = m_cycle->hooks;
    // A cycle that takes the mark off goes through unmark(), which is the same path a caller uses.
    // So markRemoved is emitted either way.
    h.stopExchange = [this] { unmark(); };
    h.logLine = [this](const QString &line) { emit logLine(line); };
    h.errorTotal = [this](int n) { emit errorTotal(n); };
    h.configurationRead = [this] { emit configurationRead(); };
    h.eventsRead = [this](const QString &path) { emit eventsRead(path); };
    h.taskInterval = [this](int ms) { emit taskIntervalChanged(ms); };
    h.taskFinished = [this](const TaskResult &r) { emit taskFinished(r); };
}

Engine::~Engine()
{
    // closeLine() runs first because, over the driver, it reaches the cycle's driver steps. The
    // objects built on the cycle are then released before the cycle itself.
    closeLine();
    // The search unhooks itself from the cycle: it goes first.
    m_service.reset();
    m_search.reset();
    m_cycle.reset();
}

DriverSteps &Engine::driver()
{
    return m_cycle->driver();
}

Engine::State Engine::state() const
{
    // A snapshot by value: "marked" is read from the project, and everything else comes from the
    // cycle's flags.
    State s;
    const ExchangeCycle &c = *m_cycle;
    s.marked = m_project.params().LocationMark != 0;
    s.linkConnected = c.LinkConnected;
    s.driverAvailable = c.DriverAvailable;
    s.visualisation = c.VisualisationRunning;
    s.searching = c.SearchActive;
    s.busy = c.running();
    s.zelvarWarning = c.ZelvarWarning;
    s.versions = c.versionTexts();
    s.taskInterval = c.taskInterval();
    return s;
}

void Engine::mark(int deviceTag)
{
    TParamsProject &p = m_project.params();
    // Setting the tag and then calling syncMark() makes the adoption happen here, because
    // LocationMark now differs from LocationMark_Old. Marking the same tag again re-defines the
    // tree but does not adopt a second time.
    p.LocationMark = deviceTag;
    m_project.DefineCurrentPribTree(deviceTag);
    syncMark();
}

void Engine::unmark()
{
    m_project.params().LocationMark = 0;
    // The link is dropped before the cancel so no task still sees it connected. syncMark() then
    // records the zero mark and stops visualisation. markRemoved is emitted on every call, even
    // when nothing was marked.
    m_cycle->LinkConnected = false;
    m_cycle->cancel(QStringLiteral("All"));
    syncMark();
    emit markRemoved();
}

void Engine::syncMark()
{
    TParamsProject &p = m_project.params();
    // A new mark: the marked device's addresses go to its configuration record.
    if (p.LocationMark != p.LocationMark_Old) {
        p.LocationMark_Old = p.LocationMark;
        adoptMark(m_project);
    }
    // With no mark, both the link and the watch pass are off, whatever the cycle last set.
    if (p.LocationMark == 0) {
        m_cycle->LinkConnected = false;
        m_cycle->VisualisationRunning = false;
    } else if (m_connect.accessPoint == QLatin1String("DRIVER") && !m_cycle->DriverAvailable) {
        // Over the driver nothing is connected while the driver is not there.
        m_cycle->LinkConnected = false;
    }
}

void Engine::cancel(const QString &word)
{
    m_cycle->cancel(word);
}

void Engine::setVisualisation(bool on)
{
    // Asking for visualisation while nothing is marked stores false, and syncMark() clears it
    // again whenever the mark goes.
    m_cycle->VisualisationRunning = on && m_project.params().LocationMark != 0;
}

void Engine::tick()
{
    // The first syncMark() adopts project changes made between ticks. The one after the cycle
    // reflects what the cycle itself changed.
    syncMark();
    // A configuration-table cell written while connected goes in this cycle.
    DeviceTaskCommands::raiseTableWrite(m_project, *m_tasks);
    m_cycle->tick();
    syncMark();
}

// Unlike tick(), this returns how the line fared and remembers it in m_lastOutcome. On a serial
// access point the result is always Ran.
Engine::CycleOutcome Engine::runCycle()
{
    syncMark();
    DeviceTaskCommands::raiseTableWrite(m_project, *m_tasks);
    // The cycle as the task timer runs it.
    m_cycle->tick();
    CycleOutcome outcome = CycleOutcome::Ran;
    if (m_connect.accessPoint == QLatin1String("DRIVER")) {
        // The first cycle only pings; once the driver has answered the next one exchanges.
        if (m_cycle->StepDriver == 2) {
            if (m_cycle->driver().waitForPing())
                m_cycle->tick();
            else
                outcome = CycleOutcome::DriverSilent;
        }
        if (outcome == CycleOutcome::Ran && !m_cycle->DriverAvailable)
            outcome = CycleOutcome::DriverLineRefused;
    }
    syncMark();
    m_lastOutcome = outcome;
    return outcome;
}

QString Engine::driverFailure() const
{
    return m_cycle->driver().lastFailure();
}

Engine::Identification Engine::identify(int cycles)
{
    // The loop stops early once an identification completes. With cycles = 3 and success on the
    // first cycle, only one cycle runs. With cycles = 0, none runs and the answer comes from the
    // current state.
    for (int attempt = 0; attempt < cycles && m_cycle->identificationsCompleted == 0; ++attempt) {
        // Any outcome other than Ran, or a mark dropped during the cycle, ends identification at
        // once.
        if (runCycle() != CycleOutcome::Ran)
            return Identification::LineFailed;
        if (m_project.params().LocationMark == 0)
            return Identification::MarkRefused;
    }
    if (!m_cycle->LinkConnected)
        return Identification::NoAnswer;
    // For the Ardax format, a link without a completed identification lacks the configuration
    // version.
    if (isArdaxFormat(m_project.params().ProtocolAndFormatCurrent) && m_cycle->identificationsCompleted == 0)
        return Identification::NoConfigVersion;
    return Identification::Identified;
}

bool Engine::openLine(const QString &protocolAndFormat, const QString &baud, QString *why)
{
    // `why` is written on every failing path, so it must not be null.
    const auto params = lineParamsFor(protocolAndFormat, baud);
    if (!params) {
        *why = QStringLiteral("unknown protocol or baud rate: %1 %2").arg(protocolAndFormat, baud);
        return false;
    }
    PortControl *port = m_port;
    if (m_connect.accessPoint == QLatin1String("DRIVER")) {
        DriverSteps &d = driver();
        // Open and ping; once the driver has answered, the line may be set up.
        if (!d.open() && !d.waitForPing()) {
            *why = QStringLiteral("the driver at %1:%2 did not answer: %3").arg(m_connect.driverAddress()).arg(m_connect.hostPort).arg(d.lastFailure());
            return false;
        }
        if (!d.open()) {
            *why = QStringLiteral("the driver's line could not be set up: %1").arg(d.lastFailure());
            return false;
        }
        port = &d;
    } else if (!m_port->isOpen() && !m_port->open()) {
        why->clear(); // the serial link said why
        return false;
    }
    // The set-up follows the format: Ardax takes no line parameters, and the others take the ones
    // looked up above. On failure the port is closed again.
    if (!(isArdaxFormat(protocolAndFormat) ? port->setupArdax() : port->setupModbus(*params))) {
        *why = port == m_port ? QString() // the port control logged the set-up's error
                              : QStringLiteral("the driver's line could not be set up: %1").arg(driver().lastFailure());
        port->close();
        return false;
    }
    // From here on, the link context uses this line and m_rawLine is set. Through the predicate
    // given in build(), that also keeps the exchange on until closeLine().
    m_link->setLine(port->line());
    m_rawLine = port;
    return true;
}

void Engine::closeLine()
{
    // Without an open raw line this does nothing, which is why the destructor can always call it.
    if (!m_rawLine)
        return;
    // Only the driver line is not m_port. Its RPC client is given up to its own timeout to go idle
    // before the close.
    if (m_rawLine != m_port) {
        // A request written without reading its answer still reaches the
        // driver; then the link closes, as it does after every exchange.
        if (TzRpc *l = driver().link())
            l->client().waitIdle(TRpcClient::kTimeoutMs);
    }
    m_rawLine->close();
    // The link context is detached and m_rawLine cleared, so the open line no longer holds the
    // exchange on.
    m_link->setLine(nullptr);
    m_rawLine = nullptr;
}

void Engine::setProgress(TransferProgress *progress)
{
    // The pointer is stored as given in the cycle's hooks; passing null clears it.
    m_cycle->hooks.progress = progress;
}

void Engine::projectCreated()
{
    // The cycle may change its interval on creation, so the new value is announced for the task
    // timer.
    m_cycle->projectCreated();
    emit taskIntervalChanged(m_cycle->taskInterval());
}

} // namespace kelvo
