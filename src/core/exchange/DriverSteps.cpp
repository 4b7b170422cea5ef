/*
 * Drives a remote serial-line driver over an RPC link as a step machine held in the shared m_step.
 * The steps are: 0 opens the link, 1 sends a ping and arms the watchdog, 2 waits, 3 is an answered
 * ping, 4 is ready, and 5 means the driver accepted line parameters. open() advances at most to
 * the waiting step per call and returns true only from step 3 on. The setup methods then send an
 * Ardax or Modbus line record. A refused record or a watchdog timeout closes the link, clears the
 * shared availability flag and drops back to step 0.
 */
#include "DriverSteps.h"

#include "Operator.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/Monitor.h"
#include "settings/ConnectSettings.h"

#include <QEventLoop>

namespace kelvo {
namespace {

const QString kRule = QStringLiteral("================================");

} // namespace

void DriverSteps::LaterDelete::operator()(TzRpc *link) const
{
    // Its server and client stop now; the object goes once the call that
    // closed it (possibly one of its own signals) has returned.
    link->shutdown();
    link->deleteLater();
}

DriverSteps::DriverSteps(Monitor &monitor, Clock &clock, Operator &op, const ConnectSettings &connect, int &step,
                         bool &available, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_clock(clock), m_op(op), m_connect(connect), m_step(step),
      m_available(available), m_line(monitor, clock)
{
    m_watchdog.setObjectName(QStringLiteral("TimerWDDriver"));
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_watchdog, &QTimer::timeout, this, &DriverSteps::onWatchdog);
}

DriverSteps::~DriverSteps()
{
    m_watchdog.stop();
    m_line.attach(nullptr);
    if (m_link) {
        m_link->shutdown();
        delete m_link.release(); // no event loop may come to delete it later
    }
}

QString DriverSteps::where() const
{
    return QStringLiteral("%1:%2 (COM%3)").arg(m_host).arg(m_hostPort).arg(m_lineNumber);
}

void DriverSteps::setStep(int step)
{
    m_step = step;
    // m_step is a reference shared with the owner, and waitForPing's event loop quits on
    // stepChanged. So every step change must go through here.
    m_monitor.MonitorLine(QStringLiteral("StepDriver=%1").arg(step));
    emit stepChanged(step);
}

TParLinkDrv DriverSteps::ardaxRecord(int line)
{
    TParLinkDrv p;
    p.ComPort = line;
    p.ByteSize = 8;
    // The Ardax line uses fixed values; only the port number varies. Aborting on error is off,
    // unlike in the Modbus record.
    p.BaudRate = 9600;
    p.Parity = 0;
    p.StopBits = 0;
    p.fAbortOnError = false;
    p.ReadIntervalTimeOut = ArdaxLineTimeouts.ReadIntervalTimeout;
    p.ReadTotalTimeoutMultiplier = ArdaxLineTimeouts.ReadTotalTimeoutMultiplier;
    p.ReadTotalTimeoutConstant = ArdaxLineTimeouts.ReadTotalTimeoutConstant;
    p.WriteTotalTimeoutMultiplier = 0;
    p.WriteTotalTimeoutConstant = 0;
    return p;
}

TParLinkDrv DriverSteps::modbusRecord(int line, const LineParams &params)
{
    TParLinkDrv p;
    p.ComPort = line;
    p.ByteSize = quint8(params.dataBits);
    p.BaudRate = params.baudRate;
    p.Parity = quint8(params.parity);
    p.StopBits = quint8(params.stopBits);
    p.fAbortOnError = true;
    p.ReadIntervalTimeOut = ModbusLineTimeouts.ReadIntervalTimeout;
    p.ReadTotalTimeoutMultiplier = ModbusLineTimeouts.ReadTotalTimeoutMultiplier;
    p.ReadTotalTimeoutConstant = ModbusLineTimeouts.ReadTotalTimeoutConstant;
    p.WriteTotalTimeoutMultiplier = ModbusLineTimeouts.WriteTotalTimeoutMultiplier;
    p.WriteTotalTimeoutConstant = ModbusLineTimeouts.WriteTotalTimeoutConstant;
    return p;
}

bool DriverSteps::OpenDriverLink()
{
    m_host = m_connect.driverAddress();
    m_hostPort = m_connect.hostPort;
    m_lineNumber = m_connect.driverPortNumber;
    // The link is held with LaterDelete until startServer succeeds. A failed start therefore shuts
    // it down and defers its deletion when link leaves scope.
    std::unique_ptr<TzRpc, LaterDelete> link(new TzRpc(m_host, m_connect.selfPort, m_hostPort, m_monitor, m_clock));
    link->setLog(log);
    QString error;
    if (!link->startServer(&error)) {
        // Like a busy serial port: said once, and the exchange goes off until
        // the user marks a device again.
        m_lastFailure = QStringLiteral("<!!!>Порт Конфигуратора %1: %2").arg(m_connect.selfPort).arg(error);
        m_monitor.MonitorLine(m_lastFailure);
        m_available = false;
        if (stopExchange)
            stopExchange();
        m_op.inform(QStringLiteral("Порт Конфигуратора %1 занят или недоступен! \r\n( %2 )").arg(m_connect.selfPort).arg(error));
        return false;
    }
    connect(link.get(), &TzRpc::pinged, this, &DriverSteps::onPinged);
    m_link = std::move(link);
    m_line.attach(m_link.get());
    m_monitor.MonitorLine(QStringLiteral("Экземпляр RpcThread создан."));
    return true;
}

bool DriverSteps::open()
{
    switch (m_step) {
    case 0:
        m_monitor.MonitorLine(kRule);
        m_monitor.MonitorLine(QStringLiteral("<<< ОТКРЫТИЕ ДРАЙВЕРА >>>"));
        m_monitor.MonitorLine(QStringLiteral("%1:%2 (COM%3)").arg(m_connect.driverAddress()).arg(m_connect.hostPort).arg(m_connect.driverPortNumber));
        m_monitor.MonitorLine(kRule);
        if (!OpenDriverLink())
            return false;
        setStep(1);
        // Falls through so that a freshly opened link sends its ping in the same call.
        [[fallthrough]];
    case 1:
        m_link->PingDriver(true, QStringLiteral("OK"));
        m_monitor.MonitorLine(QStringLiteral("Ping: ") + m_host);
        setStep(2);
        m_watchdog.start(watchdogMs);
        // While the ping is out, the owner's task timer ticks at kWaitingIntervalMs; step 3
        // restores kAnsweredIntervalMs.
        if (taskInterval)
            taskInterval(kWaitingIntervalMs);
        return false;
    case 2:
        return false; // the ping is still out
    case 3:
        m_watchdog.stop();
        setStep(4);
        if (taskInterval)
            taskInterval(kAnsweredIntervalMs);
        return true;
    default:
        // Steps 4 and 5 report ready as long as a link exists. CloseDriverLink sets step 0 when
        // the link goes.
        return m_link != nullptr;
    }
}

bool DriverSteps::waitForPing()
{
    // A nested event loop lets the RPC signals arrive, and any step change ends it. Success means
    // step 3 afterwards; a watchdog timeout leaves step 0.
    if (m_step == 2) {
        QEventLoop loop;
        const auto c = QObject::connect(this, &DriverSteps::stepChanged, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(c);
    }
    return m_step == 3;
}

void DriverSteps::onPinged(const QString &answer)
{
    // Only the answer to this link's own ping, and only while it is awaited.
    if (m_step != 2 || sender() != m_link.get())
        return;
    m_monitor.MonitorLine(QStringLiteral("PingDriver: %1 %2").arg(answer, m_host));
    setStep(3);
}

void DriverSteps::onWatchdog()
{
    m_monitor.MonitorLine(QStringLiteral("WD=%1").arg(m_watchdog.interval()));
    // Taken before CloseDriverLink, which resets the step to 0.
    const bool pinging = m_step == 2;
    if (pinging) {
        m_lastFailure = QStringLiteral("<!!!> Pong %1 отсутствует.").arg(m_host);
        m_monitor.MonitorLine(m_lastFailure);
    }
    CloseDriverLink();
    m_available = false;
    // pingFailed is called only for a lost ping, not when the watchdog fires in another step.
    m_monitor.stopOnErrorIfTicked();
    if (pinging && pingFailed)
        pingFailed();
}

bool DriverSteps::SetupDriverLine(const TParLinkDrv &p)
{
    // A full setup always sends the line state and closes the link on any refusal.
    return sendLine(p, true, false);
}

bool DriverSteps::probeLine(const TParLinkDrv &p)
{
    // Skips the exchange when the driver already holds exactly this record. If only the line state
    // matches, the state part is not resent.
    if (m_link && m_record && *m_record == p)
        return true;
    return sendLine(p, !(m_record && m_record->sameLineState(p)), true);
}

bool DriverSteps::sendLine(const TParLinkDrv &p, bool lineState, bool keepOnRefusal)
{
    if (!m_link)
        return false;
    const qint64 start = m_clock.nowMs();
    const int code = m_link->ParamsLinkDriver(p, lineState);
    if (code == 0) {
        m_monitor.MonitorLine(QStringLiteral("Параметры связи для ") + where());
        m_monitor.MonitorLine(QStringLiteral(" ByteSize=%1").arg(p.ByteSize));
        m_monitor.MonitorLine(QStringLiteral(" BaudRate=%1").arg(p.BaudRate));
        m_monitor.MonitorLine(QStringLiteral(" Parity=%1").arg(p.Parity));
        m_monitor.MonitorLine(QStringLiteral(" StopBits=%1").arg(p.StopBits));
        m_monitor.MonitorLine(p.fAbortOnError ? QStringLiteral(" fAbortOnError=1") : QStringLiteral(" fAbortOnError=0"));
        m_monitor.MonitorLine(QStringLiteral(" ReadIntervalTimeOut=%1").arg(p.ReadIntervalTimeOut));
        m_monitor.MonitorLine(QStringLiteral(" ReadTotalTimeoutMultiplier=%1").arg(p.ReadTotalTimeoutMultiplier));
        m_monitor.MonitorLine(QStringLiteral(" ReadTotalTimeoutConstant=%1").arg(p.ReadTotalTimeoutConstant));
        m_available = true;
        m_lastFailure.clear();
        m_record = p;
        setStep(5);
    } else {
        static const char *const kFailures[] = {"", "<<<!!!>>> Ошибка чтения DCB", "<<<!!!>>> Ошибка записи DCB",
                                                "<<<!!!>>> Ошибка чтения CommTimeOut", "<<<!!!>>> Ошибка записи CommTimeOut"};
        // Codes 1..4 name the failing DCB or timeout operation, and other nonzero codes are
        // clamped. For example, 7 reads as the CommTimeOut write error and -1 as the DCB read
        // error.
        m_lastFailure = QString::fromUtf8(kFailures[std::clamp(code, 1, 4)]);
        m_monitor.MonitorLine(m_lastFailure);
        // What the driver now holds is not known: the next state goes whole.
        m_record.reset();
        // A probe keeps the link after a refusal if the driver still answers a ping. Otherwise,
        // and always for a full setup, the link is closed and the monitor may stop the exchange.
        if (!(keepOnRefusal && m_link->PingDriver(false, QStringLiteral("OK")))) {
            CloseDriverLink();
            m_available = false;
            m_monitor.stopOnErrorIfTicked();
        }
    }
    m_monitor.MonitorLine(QStringLiteral("Время установки: %1").arg(m_clock.nowMs() - start));
    return code == 0;
}

bool DriverSteps::setupArdax()
{
    if (!SetupDriverLine(ardaxRecord(m_lineNumber)))
        return false;
    // The local side's timeouts change only after the driver has accepted the record.
    m_line.setTimeouts(ArdaxLineTimeouts);
    return true;
}

bool DriverSteps::setupModbus(const LineParams &params)
{
    // The driver's Modbus line is the project's protocol, format and rate,
    // as the serial port's is, and not the device's MB_Params: for a Dorvik
    // or a Ferrel that byte is a default that would mean 4800 baud, and no
    // value of it says ASCII's 7 data bits.
    if (!SetupDriverLine(modbusRecord(m_lineNumber, params)))
        return false;
    m_line.setTimeouts(ModbusLineTimeouts);
    return true;
}

void DriverSteps::CloseDriverLink()
{
    m_watchdog.stop();
    if (!m_link)
        return;
    // The quick ticks are for a ping that is out; a closed link (by the
    // watchdog, or with the mark taken off) does not keep them going.
    if (taskInterval && m_step <= 2)
        taskInterval(kAnsweredIntervalMs);
    m_line.attach(nullptr);
    // Resetting the unique_ptr goes through LaterDelete, so the link shuts down now and the event
    // loop deletes it later.
    m_link.reset();
    // The record is forgotten, so the first probe after reopening sends the whole line state.
    m_record.reset();
    m_monitor.MonitorLine(QStringLiteral("Уничтожение экземпляра RpcThread."));
    setStep(0);
    m_monitor.MonitorLine(kRule);
    m_monitor.MonitorLine(QStringLiteral("<<< ЗАКРЫТИЕ ДРАЙВЕРА >>>"));
    m_monitor.MonitorLine(where());
    m_monitor.MonitorLine(kRule);
}

void DriverSteps::close()
{
    CloseDriverLink();
}

void DriverSteps::finish()
{
    // Only a link at step 5 is closed here; a link at any other step stays as it is.
    if (m_step == 5)
        CloseDriverLink();
}

} // namespace kelvo
