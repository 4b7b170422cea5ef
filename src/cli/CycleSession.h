#pragma once

#include "Session.h"
#include "config/ConfigTransfer.h"
#include "tasks/DeviceTasks.h"
#include "link/PortMap.h"
#include "settings/ConnectSettings.h"

#include <memory>

namespace kelvo {
class Engine;
class ExchangeCycle;
class LinkContext;
class Project;
class TPribor;
class TSpaceVar;
class TVarConf;
} // namespace kelvo

namespace kelvo::cli {

// The progress window's lines, one per line of output.
class ProgressLines : public TransferProgress
{
public:
    void start(const QString &, const QString &title, int) override;
    void step() override {}
    void detail(const QString &text) override;
    void finish() override {}
};

// A one-device project on the line (a serial port or a driver's), marked and
// run by the program's engine: the commands raise its tasks as the windows do. The options --device Zelvar|Dorvik|Ferrel (a default when
// absent) and --address N (the Ardax address of a controller, 1..127, or the
// Modbus address of the others, 1..247; the type's default when absent); the
// line's protocol defaults to the type's own.
struct CycleSession
{
    CycleSession();
    ~CycleSession();

    Session session;
    const TSpaceVar *type = nullptr;
    ConnectSettings connect; // the session's line, taken when the session is set up
    PortMap ports;
    std::unique_ptr<Project> project;
    std::unique_ptr<Engine> engine;
    ExchangeCycle *cycle;  // the engine's
    LinkContext *ctx;      // the engine's
    DeviceTasks &tasks;    // the engine's
    ProgressLines progress;
    QString file;
    bool versionsOut = true; // the identification's version texts on standard output (else standard error)

    // Takes the device and line options out of `args`; false after a message.
    bool takeOptions(Args &args, const QString &defaultType);
    // Sets the project up on the line; the line opens at the first cycle.
    void start();

    // For the controller's commands: the line options, --address and
    // `fileOption` FILE (required; `fileKind` names it in the message,
    // "FILE.bin"); `what` is said when the protocol is not Ardax. Then start().
    // 0 ready, 2 bad arguments.
    int parse(Args &args, const QString &fileOption, bool takesYes, const QString &fileKind = QStringLiteral("FILE.bin"),
              const QString &what = QStringLiteral("the configuration"));
    // The project of one single device of `t` at the given addresses (a
    // Modbus address of -1: the type's default), on the session's line, and
    // the device marked. The line options must have been taken.
    void setUp(const TSpaceVar *t, quint8 ardaxAddress, int mbAddress = -1);

    // The line options and --address for a setting of the controller itself,
    // no file: over Ardax (--address 1..127, 127 by default), or with
    // `modbusLine` over the Modbus line of --protocol and --baud (--address
    // the Modbus address 1..247, required). Then the session is set up.
    // 0 ready, 2 bad arguments.
    int parseDevice(Args &args, bool modbusLine = false);

    TPribor &device() const;
    TVarConf &record() const;
    bool zelvar() const;

    // One exchange as the task timer runs it (over the driver the engine waits
    // for the ping's answer); false after saying why the line failed.
    bool runCycle();
    // The last cycle had its line; false after saying why not.
    bool lineSound() const;

    // The identification alone, up to three cycles as the program's timer
    // would run them; false (after saying why) when the device does not
    // answer, or a controller's configuration version cannot be read.
    bool identify();

    // What the tasks raised came to, of every cycle run, in the order run:
    // success is decided by these, never by the wording of a message.
    QList<TaskResult> results;
    // The latest result of that kind; nullptr when none ran.
    const TaskResult *result(TaskKind kind) const;
    bool done(TaskKind kind) const
    {
        const TaskResult *r = result(kind);
        return r && r->done();
    }

    // The device came from --project: its line, addresses and Modbus parameters are the project's.
    bool fromProject() const { return m_projectDevice != 0; }

private:
    // --project FILE.prj --device NAME: the project read, the device found, its
    // type and line taken as defaults; false after a message.
    bool takeProject(Args &args);
    // The project's device marked, with the line and address given on the
    // command line in place of its own.
    void markProjectDevice(quint8 ardaxAddress, int mbAddress);
    // The line the options named becomes the engine's; the trace starts.
    void takeLine();

    int m_address = -1;
    int m_projectDevice = 0; // the tag of the project's device, 0 without --project
};

// The commands that work on any device call it so.
using DeviceSession = CycleSession;

} // namespace kelvo::cli
