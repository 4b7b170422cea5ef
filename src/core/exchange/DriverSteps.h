#pragma once

#include "link/DriverLine.h"
#include "link/DriverLink.h"
#include "link/PortControl.h"
#include "xmlrpc/RpcLog.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class Clock;
class Monitor;
class Operator;
struct ConnectSettings;
struct LineParams;

// The driver link as the exchange cycle steps through it (StepDriver 0..5):
// the link object created and the driver pinged in one cycle, and once the
// ping is answered, the line set up, the exchange run and the link closed in
// the next. It is the cycle's port while the link kind is "DRIVER": open()
// walks the steps and says whether the line may be set up now.
class DriverSteps : public QObject, public PortControl
{
    Q_OBJECT

public:
    static constexpr int kWatchdogMs = 1000;
    static constexpr int kWaitingIntervalMs = 10;  // the task timer while the ping is out
    static constexpr int kAnsweredIntervalMs = 500; // and once the driver has answered

    // `step` and `available` are the cycle's StepDriver and DriverAvailable.
    DriverSteps(Monitor &monitor, Clock &clock, Operator &op, const ConnectSettings &connect, int &step, bool &available,
                QObject *parent = nullptr);
    ~DriverSteps() override;

    // Where the steps reach the program; all optional.
    std::function<void(int)> taskInterval; // the task timer's new interval in ms
    std::function<void()> stopExchange;    // the mark off when the own port cannot be had
    std::function<void()> pingFailed;      // the driver did not answer the ping in time
    RpcLog log;                            // the XML-RPC logs (off unless logging is on)
    int watchdogMs = kWatchdogMs;

    int step() const { return m_step; }
    // Why the link last failed, as the monitor said it (empty after a success).
    const QString &lastFailure() const { return m_lastFailure; }
    TzRpc *link() const { return m_link.get(); }
    // The line state and time-outs the driver last took for this link; none
    // before the line was set up or after the link closed.
    const std::optional<TParLinkDrv> &lineRecord() const { return m_record; }
    int lineNumber() const { return m_lineNumber; }
    DriverLine &driverLine() { return m_line; }
    QTimer &watchdog() { return m_watchdog; }

    // The link object for the configured driver, with its server listening.
    bool OpenDriverLink();
    // The line state and time-outs sent to the driver; the outcome and its
    // time written to the monitor; a failure closes the link.
    bool SetupDriverLine(const TParLinkDrv &p);
    // A line state for one probe of the device search on the open link: only
    // what differs from the state last sent goes to the driver; a state the
    // driver refuses while it still answers leaves the link open (the search
    // skips that rate), one it cannot be reached for closes it.
    bool probeLine(const TParLinkDrv &p);
    void CloseDriverLink();

    // The records sent for an Ardax line and for a Modbus one.
    static TParLinkDrv ardaxRecord(int line);
    static TParLinkDrv modbusRecord(int line, const LineParams &params);

    // Waits while the ping is out (the event loop turning): true once the
    // driver has answered, false when the watchdog gave up on it.
    bool waitForPing();

    // PortControl
    Line *line() override { return &m_line; }
    bool isOpen() const override { return m_link != nullptr; }
    // Steps 0 to 3: true once the driver has answered and the line may be set up.
    bool open() override;
    bool setupArdax() override;
    bool setupModbus(const LineParams &params) override;
    void close() override; // at any step; nothing when no link is open
    // The end of an exchange cycle: a link that was set up is closed.
    void finish();

signals:
    void stepChanged(int step);

private:
    bool sendLine(const TParLinkDrv &p, bool lineState, bool keepOnRefusal);
    void setStep(int step);
    void onPinged(const QString &answer);
    void onWatchdog();
    QString where() const; // "host:port (COMn)"

    Monitor &m_monitor;
    Clock &m_clock;
    Operator &m_op;
    const ConnectSettings &m_connect;
    int &m_step;
    bool &m_available;
    DriverLine m_line;
    QTimer m_watchdog;
    struct LaterDelete
    {
        void operator()(TzRpc *link) const;
    };
    std::unique_ptr<TzRpc, LaterDelete> m_link;
    // The link's address as it was opened: the closing lines name the same one.
    QString m_host;
    int m_hostPort = 0;
    int m_lineNumber = 0;
    QString m_lastFailure;
    std::optional<TParLinkDrv> m_record;
};

} // namespace kelvo
