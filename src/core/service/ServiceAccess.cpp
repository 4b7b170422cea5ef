#include "ServiceAccess.h"

#include "Operator.h"
#include "devices/SpaceVar.h"
#include "exchange/DriverSteps.h"
#include "exchange/ExchangeCycle.h"
#include "link/Line.h"
#include "link/LineParams.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "protocols/ArdaxCommands.h"
#include "settings/ConnectSettings.h"

#include <QRegularExpression>

namespace kelvo::service {

namespace {
constexpr int kPollMs = 20;
} // namespace

ServiceAccess::ServiceAccess(Project &project, ExchangeCycle &cycle, LinkContext &ctx, const ConnectSettings *connect)
    : m_project(project), m_cycle(cycle), m_ctx(ctx), m_connect(connect)
{
    m_poll.setInterval(kPollMs);
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { runQueued(); });
}

ServiceAccess::~ServiceAccess()
{
    // Commands still waiting go with the program: the cursor is given back.
    if (!m_queue.empty() && waiting)
        waiting(false);
}

TPribor *ServiceAccess::device() const
{
    TParamsProject &p = m_project.params();
    TPribor *cur = m_project.CurrentPribor();
    if (p.LocationMark == 0 || !cur || cur->FVirtuals || !cur->FSpaceVar || !cur->FSpaceVar->isZelvar() || !cur->FParamsPrib)
        return nullptr;
    // Only the device the line was opened for: the current one may be another.
    return tags::deviceTagOf(p, cur->FParamsPrib) == p.LocationMark ? cur : nullptr;
}

int ServiceAccess::mark() const
{
    return m_project.params().LocationMark;
}

bool ServiceAccess::overDriver() const
{
    return m_connect && m_connect->accessPoint == QLatin1String("DRIVER");
}

bool ServiceAccess::lineFree() const
{
    return !m_cycle.running() && !m_ctx.busy() && !m_ctx.held();
}

ServiceAccess::State ServiceAccess::state() const
{
    if (!device() || !isArdaxFormat(m_project.params().ProtocolAndFormatCurrent))
        return State::NoLine;
    // The driver's link lives for one exchange: a command opens its own.
    if (!overDriver() && (!m_ctx.line() || !m_ctx.line()->isOpen()))
        return State::NoLine;
    return lineFree() ? State::Ready : State::Busy;
}

QString ServiceAccess::refusal(State state)
{
    switch (state) {
    case State::Busy:
        return QStringLiteral("Линия занята обменом с прибором. Повторите команду позже.");
    case State::NoLine:
        return QStringLiteral("Нет связи с контроллером: установите метку на Zelvar на линии \"ARDAX 8N1\".");
    default:
        return {};
    }
}

ServiceAccess::Session::Session(Session &&other) noexcept
    : m_access(std::exchange(other.m_access, nullptr)), m_commands(std::exchange(other.m_commands, nullptr)),
      m_hold(std::move(other.m_hold)), m_closeDriver(std::exchange(other.m_closeDriver, false))
{
    other.m_hold.reset();
}

ServiceAccess::Session::~Session()
{
    if (m_access)
        m_access->sessionEnded(*this);
}

void ServiceAccess::sessionEnded(Session &s)
{
    // The driver's link ends with the command, as with the exchange it was opened for.
    if (s.m_closeDriver)
        m_cycle.driver().CloseDriverLink();
    s.m_hold.reset();
}

bool ServiceAccess::openDriver(QString *why, bool &opened)
{
    DriverSteps &d = m_cycle.driver();
    bool ok = true;
    opened = false;
    if (d.step() == 5 && d.lineRecord() && *d.lineRecord() == DriverSteps::ardaxRecord(d.lineNumber())) {
        // Set up for Ardax by whoever opened it, who also closes it.
        m_ctx.setLine(d.line());
        return true;
    }
    if (d.step() >= 4)
        d.CloseDriverLink(); // set up for something else: the steps again, from the start
    // The steps of the exchange cycle: the link object and its ping, the
    // driver's answer (the watchdog gives up on a silent one), the line.
    if (d.step() <= 1)
        d.open();
    if (d.step() == 2)
        ok = d.waitForPing();
    ok = ok && d.step() == 3 && d.open() && d.setupArdax();
    if (ok) {
        m_ctx.setLine(d.line());
        opened = true;
        return true;
    }
    if (d.step() != 0)
        d.CloseDriverLink();
    // Our own port not to be had: the steps said so and ended the exchange.
    if (why && m_project.params().LocationMark == 0) {
        why->clear();
    } else if (why) {
        // The monitor's own words, without their error marks.
        QString failure = d.lastFailure();
        failure.remove(QRegularExpression(QStringLiteral("^<+!+>+\\s*")));
        *why = QStringLiteral("Нет связи с Драйвером %1:%2.").arg(m_connect->driverAddress()).arg(m_connect->hostPort);
        if (!failure.isEmpty())
            *why += QStringLiteral("\r\n") + failure;
    }
    return false;
}

ServiceAccess::Session ServiceAccess::open(QString *why)
{
    Session s;
    if (const State st = state(); st != State::Ready) {
        if (why)
            *why = refusal(st);
        return s;
    }
    TPribor *dev = device();
    // Held from here: the cycle does not start while the driver is reached.
    s.m_hold.emplace(m_ctx);
    if (overDriver()) {
        if (!openDriver(why, s.m_closeDriver)) {
            s.m_hold.reset();
            return s;
        }
        // The driver's answer was awaited: the mark may have moved meanwhile.
        if (device() != dev) {
            if (s.m_closeDriver)
                m_cycle.driver().CloseDriverLink();
            s.m_hold.reset();
            if (why)
                *why = refusal(State::NoLine);
            return Session{};
        }
    }
    ArdaxCommands &c = m_cycle.ardax();
    c.address = dev->address.ardax;
    s.m_commands = &c;
    s.m_access = this;
    return s;
}

ServiceAccess::Session ServiceAccess::ready(Operator &op)
{
    QString why;
    Session s = open(&why);
    if (!s && !why.isEmpty())
        op.inform(why);
    return s;
}

void ServiceAccess::submit(Operator &op, std::function<void()> command)
{
    // A transfer or a search keeps the line for long: the command is said no.
    if (m_cycle.SearchActive || (transferRunning && transferRunning())) {
        op.inform(refusal(State::Busy));
        return;
    }
    if (lineFree() && m_queue.empty()) {
        command();
        return;
    }
    m_queue.push_back(std::move(command));
    if (m_queue.size() == 1 && !m_draining) {
        if (waiting)
            waiting(true);
        m_poll.start();
    }
}

void ServiceAccess::runQueued()
{
    if (m_draining)
        return;
    if (m_queue.empty()) {
        m_poll.stop();
        return;
    }
    m_draining = true;
    // A command that comes while one of these runs joins the end of the queue.
    while (!m_queue.empty() && lineFree()) {
        const std::function<void()> command = std::move(m_queue.front());
        m_queue.pop_front();
        command();
    }
    m_draining = false;
    if (m_queue.empty()) {
        m_poll.stop();
        if (waiting)
            waiting(false);
    }
}

} // namespace kelvo::service
