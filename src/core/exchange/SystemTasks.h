#pragma once

#include "tasks/DeviceTasks.h"

#include <QList>

namespace kelvo {

class ArdaxCommands;
class LinkContext;
class Operator;
class TVarConf;
struct DeviceAddress;
struct TParamsPrib;
struct TParamsProject;

namespace cfgpages {
class TSystemPage;
}

// The routines of the system settings page ("Системная конфигурация") that
// the exchange cycle runs for the marked controller: each talks to the
// device with the Ardax commands, shows what it found on the page, reports
// in a message box and, after a write that succeeded, asks for a restart;
// each returns what it came to, its message the one shown.
// The Ardax address and Modbus settings they write follow into the project's
// record of the device, so that the next identification finds it.
namespace systemtasks {

struct Target
{
    cfgpages::TSystemPage &page;
    ArdaxCommands &ardax; // addressed to the marked controller
    LinkContext &ctx;
    Operator &op;
    DeviceTasks &tasks;
    TParamsProject &project;
    TParamsPrib *marked = nullptr; // the project's record of the marked device
    TVarConf *image = nullptr;     // its configuration record: what a configuration write sends
    DeviceAddress *address = nullptr; // where the cycle reaches it
};

TaskResult ReadDataTimeArdax(Target &t);
TaskResult WriteDateTimeArdax(Target &t);
TaskResult ReadDelayArdax(Target &t);
TaskResult WriteDelayArdax(Target &t);
TaskResult ReadAddressArdax(Target &t);
TaskResult WriteAddressArdax(Target &t);
TaskResult ReadMBParamsArdax(Target &t);
TaskResult WriteMBParamsArdax(Target &t);
TaskResult SoundArdax(Target &t);

// Which routine carries out which of the page's tasks; the cycle runs them
// at their places in the task order.
struct Routine
{
    TaskKind kind;
    TaskResult (*run)(Target &);
};
const QList<Routine> &routines();

} // namespace systemtasks
} // namespace kelvo
