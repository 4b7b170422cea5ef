#pragma once

#include "link/PortControl.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "protocols/ModbusLink.h"
#include "exchange/MergedReads.h"
#include "tasks/DeviceTasks.h"

#include <QString>

#include <functional>
#include <memory>

namespace kelvo {

class DriverSteps;
namespace cfgpages {
class TSystemPage;
}

class LinkContext;
class Line;
class Operator;
class Project;
class TPribor;
class TransferProgress;
struct ConnectSettings;
struct LineParams;
struct TParamsPrib;
struct TParamsProject;
class TVarConf;

// One exchange with the marked device: open and set up the line, identify the
// device, then carry out the tasks asked since the last cycle in the order of
// the task table, each showing its message through the operator and giving
// its result to `lastResults` and hooks.taskFinished. Everything runs on the
// caller's thread; the waits inside keep an event loop going.
class ExchangeCycle
{
public:
    ExchangeCycle(Project &project, LinkContext &ctx, PortControl &port, Operator &op, DeviceTasks &tasks,
                  const ConnectSettings &connect);
    ~ExchangeCycle();

    // Link-cycle state.
    bool LinkConnected = false;
    int StepDriver = 0;
    bool DriverAvailable = false;
    bool ConfigVersionDeclined = false;
    bool ZelvarWarning = false;
    QString VersionText1, VersionText2, VersionText3;
    bool SearchActive = false;
    bool VisualisationRunning = false;
    vars::ReadMerging mergeReads; // the watch pass's merged reads ("Параметры визуализации")
    bool ConfigErrorsFound = false; // the last configuration read found dates that are none
    QList<TaskResult> lastResults;  // what each task of the last cycle came to, in the order run
    int identificationsStarted = 0;
    int identificationsCompleted = 0;

    // Where the cycle reaches the windows; all optional.
    struct Hooks
    {
        std::function<void()> stopExchange;          // the mark off; the default only clears state
        std::function<void(int)> errorTotal;         // the communication extras window
        std::function<void()> configurationRead;     // the configuration pages show the new record
        std::function<void(const QString &)> logLine; // the message list
        std::function<void(const QString &)> eventsRead; // the events view shows the file just read
        std::function<void()> runSearch;             // the device search, while SearchActive
        TransferProgress *progress = nullptr;
        std::function<void(int ms)> taskInterval;       // the task timer takes a new interval
        std::function<void(const TaskResult &)> taskFinished; // each task's result, as it comes
    } hooks;

    // The task timer's tick: a cycle and its total time when a device is
    // marked or a search waits for the line, otherwise the port closed.
    void tick();
    // One exchange cycle.
    void run();
    // "All" or "NoVisual": every task asked and the search; "All" also stops
    // visualisation.
    void cancel(const QString &word);
    // The mark off, the link disconnected, every task cancelled.
    void stopExchange();

    QString versionTexts() const { return VersionText1 + VersionText2 + VersionText3; }
    // The task timer's interval: 1000 ms at start, 500 ms once a project was
    // created or the driver answered.
    int taskInterval() const { return m_taskInterval; }
    void projectCreated() { m_taskInterval = 500; }
    int errorTotal() const;
    bool running() const { return m_running; }

    // The driver link's steps, the port of the cycle while the link kind is "DRIVER".
    DriverSteps &driver() { return *m_driver; }
    const DriverSteps &driver() const { return *m_driver; }
    ArdaxCommands &ardax() { return m_ardax; }
    ModbusLink &modbus() { return m_modbus; }

    // The system settings page whose routines the clock, delay, address,
    // Modbus-line and sound tasks run (the configuration window's); its
    // buttons raise this cycle's tasks. Without one the cycle keeps a page of its own.
    void setSystemPage(cfgpages::TSystemPage *page);
    cfgpages::TSystemPage &systemPage();

    // The record of the marked device and its type (nullptr when none).
    TPribor *device() const;

private:
    bool prepareLine();
    // The values on show emptied while visualisation runs and this cycle has not polled.
    void staleIfVisualising();
    bool setupLine(PortControl &port);
    void identifyArdax(TPribor &device);
    void identifyModbus(TPribor &device);
    void runTasks(TPribor &device);
    // The work behind each kind of task; the order table decides when each runs.
    void addSteps();
    // A task's result, its message shown to the person.
    TaskResult shown(TaskKind kind, TaskStatus status, const QString &message, const QVariant &value = {});
    void askVersionQuestions(bool rememberNo);
    TaskResult readConfiguration(TPribor &device);
    TaskResult writeConfiguration(TPribor &device);
    TaskResult toArdax(TPribor &device);
    TaskResult toModbus(TPribor &device);

    Project &m_project;
    LinkContext &m_ctx;
    PortControl &m_port;
    Operator &m_op;
    DeviceTasks &m_tasks;
    TaskSteps m_steps;
    TPribor *m_taskDevice = nullptr; // the device the running tasks work on
    const ConnectSettings &m_connect;
    ArdaxLink m_ardaxLink;
    ArdaxCommands m_ardax;
    ModbusLink m_modbus;
    bool m_running = false;
    bool m_configVersionRead = false; // in this cycle's identification
    bool m_polled = false;            // this cycle's visualisation pass ran
    bool m_mbParamsRead = false;      // this cycle read the controller's Modbus line
    cfgpages::TSystemPage *m_systemPage = nullptr;
    std::unique_ptr<cfgpages::TSystemPage> m_ownSystemPage;
    int m_taskInterval = 1000;
    std::unique_ptr<DriverSteps> m_driver;
};

} // namespace kelvo
