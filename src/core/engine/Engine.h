#pragma once

#include "tasks/DeviceTasks.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kelvo {

class Clock;
class DeviceSearch;
class DriverSteps;
class ExchangeCycle;
class LinkContext;
class Monitor;
class Operator;
class PortControl;
class PortMap;
class Project;
class SearchPort;
class SerialLink;
class TransferProgress;
struct ConnectSettings;
namespace service {
class ServiceAccess;
}

// What a caller may put in place of the engine's own line: the in-process
// simulator, a port that watches its traffic. Whatever is left empty the
// engine builds itself.
struct EngineSeams
{
    LinkContext *link = nullptr;
    PortControl *port = nullptr;
    SerialLink *serial = nullptr; // the serial link under `port`, for the search
    SearchPort *searchPort = nullptr;
};

// The device session every front end shares: it assembles the line (the
// serial port of the port map, or the driver the link settings name), the
// port control, the link context, the exchange cycle and the device search
// for a project, and is the one place that does. The main window, kelvo-cli
// and the tests build it the same way and ask it for work; it tells them what
// happened through its signals, and answers what it is doing through state().
class Engine : public QObject
{
    Q_OBJECT

public:
    using Seams = EngineSeams;

    // On the program's own line. `connect` and `ports` stay the caller's (the
    // settings windows edit them); the engine reads them at each cycle.
    Engine(Project &project, Operator &op, Monitor &monitor, Clock &clock, const ConnectSettings &connect,
           const PortMap &ports, QObject *parent = nullptr);
    // On a line the caller supplies: `seams.link` and `seams.port` are required.
    Engine(Project &project, Operator &op, const ConnectSettings &connect, const Seams &seams, QObject *parent = nullptr);
    ~Engine() override;

    // What the engine is doing, as a value.
    struct State
    {
        bool marked = false;
        bool linkConnected = false;   // the marked device answered the last identification
        bool driverAvailable = false; // the driver answered and took the line
        bool visualisation = false;   // the watch pass runs in every cycle
        bool searching = false;       // a search holds the line
        bool busy = false;            // a cycle is on the line now
        bool zelvarWarning = false;
        QString versions;             // the identification's three texts, run together
        int taskInterval = 1000;      // the task timer's interval, ms
    };
    State state() const;

    // The mark: the device the cycle works with. Marking adopts the device's
    // addresses and line into its configuration record and the project's
    // current line; taking the mark off drops the link and cancels every task.
    void mark(int deviceTag);
    void unmark();
    // A mark changed in the project itself (a device deleted, a project
    // opened): adopted as mark() would, once. Called before every cycle.
    void syncMark();

    // "All" or "NoVisual" (see DeviceTasks::cancel); "All" stops the search too.
    void cancel(const QString &word);
    // The watch pass on or off; off whenever nothing is marked.
    void setVisualisation(bool on);

    // The task timer's tick: a cycle when a device is marked or a search waits
    // for the line, otherwise the port closed.
    void tick();

    // One cycle for a caller that waits for it (kelvo-cli, tests): over the
    // driver the first cycle only pings, so the engine waits for the answer
    // and runs the cycle again.
    enum class CycleOutcome { Ran, DriverSilent, DriverLineRefused };
    CycleOutcome runCycle();
    CycleOutcome lastOutcome() const { return m_lastOutcome; }
    // Why the driver failed, as its link last said.
    QString driverFailure() const;

    // Identification alone, up to `cycles` cycles as the task timer would run them.
    enum class Identification { Identified, LineFailed, MarkRefused, NoAnswer, NoConfigVersion };
    Identification identify(int cycles = 3);

    // A line for a command of raw requests (memory, Modbus, bytes), with
    // nothing marked: opened and set up for the protocol as a cycle would (over
    // the driver the ping waited for), the link context on it until
    // closeLine(). False with `why` said when it cannot be had.
    bool openLine(const QString &protocolAndFormat, const QString &baud, QString *why);
    void closeLine();

    // The progress window the transfers fill (optional).
    void setProgress(TransferProgress *progress);
    // The project was created: the task timer speeds up.
    void projectCreated();

    ExchangeCycle &cycle() { return *m_cycle; }
    const ExchangeCycle &cycle() const { return *m_cycle; }
    DeviceTasks &tasks() { return *m_tasks; }
    DeviceSearch &search() { return *m_search; }
    // How the service tools reach the marked controller between cycles (over
    // the driver each command opens its own link, as a cycle does).
    service::ServiceAccess &service() { return *m_service; }
    LinkContext &link() { return *m_link; }
    PortControl &port() { return *m_port; }
    SerialLink *serial() { return m_serial; }
    DriverSteps &driver();
    Project &project() { return m_project; }
    const ConnectSettings &connectSettings() const { return m_connect; }

signals:
    void markRemoved();                    // the cycle or a cancel took the mark off
    void logLine(const QString &line);     // the message list
    void configurationRead();              // the configuration record holds what was just read
    void eventsRead(const QString &path);  // the event file just written
    void errorTotal(int total);            // the link's error counters changed
    void taskIntervalChanged(int ms);
    void taskFinished(const kelvo::TaskResult &result); // each task of a cycle, as it ends

private:
    void build(Monitor &monitor, Clock &clock, const PortMap *ports);

    Project &m_project;
    Operator &m_op;
    const ConnectSettings &m_connect;
    std::unique_ptr<SerialLink> m_ownSerial;
    std::unique_ptr<PortControl> m_ownPort;
    std::unique_ptr<LinkContext> m_ownLink;
    std::unique_ptr<SearchPort> m_ownSearchPort;
    SerialLink *m_serial = nullptr;
    PortControl *m_port = nullptr;
    LinkContext *m_link = nullptr;
    SearchPort *m_searchPort = nullptr;
    std::unique_ptr<DeviceTasks> m_tasks;
    std::unique_ptr<ExchangeCycle> m_cycle;
    std::unique_ptr<DeviceSearch> m_search;
    std::unique_ptr<service::ServiceAccess> m_service;
    CycleOutcome m_lastOutcome = CycleOutcome::Ran;
    PortControl *m_rawLine = nullptr; // openLine()'s port, until closeLine()
};

} // namespace kelvo
