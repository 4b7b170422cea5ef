#pragma once

#include "link/PortControl.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "protocols/ModbusLink.h"

#include <QString>

#include <functional>

namespace kelvo {

class LinkContext;
class Line;
class Operator;
class Project;
class TPribor;
class TransferProgress;
struct ConnectSettings;
struct DeviceTasks;
struct LineParams;
struct TParamsPrib;
struct TParamsProject;
class TVarConf;

// One exchange with the marked device: open and set up the line, identify the
// device, then carry out the tasks raised since the last cycle, in their fixed
// order, reporting each result through the operator. Everything runs on the
// caller's thread; the waits inside keep an event loop going.
class ExchangeCycle
{
public:
    ExchangeCycle(Project &project, LinkContext &ctx, PortControl &port, Operator &op, DeviceTasks &tasks,
                  const ConnectSettings &connect);

    // Link-cycle state.
    bool LinkConnected = false;
    int StepDriver = 0;
    bool DriverAvailable = false;
    bool ConfigVersionDeclined = false;
    bool ZelvarWarning = false;
    QString VersionText1, VersionText2, VersionText3;
    bool SearchActive = false;
    bool VisualisationRunning = false;
    bool ConfigErrorsFound = false; // the last configuration read found dates that are none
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
    } hooks;

    // The task timer's tick: a cycle and its total time when a device is
    // marked or a search waits for the line, otherwise the port closed.
    void tick();
    // One exchange cycle.
    void run();
    // "All" or "NoVisual": the tasks and identification flags; "All" also stops visualisation.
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

    ArdaxCommands &ardax() { return m_ardax; }
    ModbusLink &modbus() { return m_modbus; }

    // The record of the marked device and its type (nullptr when none).
    TPribor *device() const;

private:
    bool prepareLine();
    void identifyArdax(TPribor &device);
    void identifyModbus(TPribor &device);
    void runTasks(TPribor &device);
    void askVersionQuestions(bool rememberNo);
    void readConfiguration(TPribor &device);
    void writeConfiguration(TPribor &device);
    void toArdax(TPribor &device);
    void toModbus(TPribor &device);

    Project &m_project;
    LinkContext &m_ctx;
    PortControl &m_port;
    Operator &m_op;
    DeviceTasks &m_tasks;
    const ConnectSettings &m_connect;
    ArdaxLink m_ardaxLink;
    ArdaxCommands m_ardax;
    ModbusLink m_modbus;
    bool m_running = false;
    bool m_configVersionRead = false; // in this cycle's identification
    int m_taskInterval = 1000;
};

// The device under the project's mark becomes the current one; its addresses
// and Modbus line go to its configuration record and, for a single device,
// its baud rate and format become the project's current line. nullptr when
// the mark names no device.
TPribor *adoptMark(Project &project);

// After the switch to Modbus: the controller's Modbus line becomes the
// project's current line and the marked single device's own settings.
void MB_ParamsToProject(TParamsProject &project, TParamsPrib *marked, const TVarConf &image);
// After the switch back to Ardax: the same for the Ardax line, so that the
// project remembers the switch when the device is marked again.
void ArdaxParamsToProject(TParamsProject &project, TParamsPrib *marked);

} // namespace kelvo
