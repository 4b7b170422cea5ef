#pragma once

#include <QtGlobal>

namespace kelvo {

class ArdaxCommands;
class LinkContext;
class Operator;
class TVarConf;
struct DeviceAddress;
struct DeviceTasks;
struct TParamsPrib;
struct TParamsProject;

namespace cfgpages {
class TSystemPage;
}

// The routines of the system settings page ("Системная конфигурация") that
// the exchange cycle runs for the marked controller: each talks to the
// device with the Ardax commands, shows what it found on the page, reports
// in a message box and, after a write that succeeded, asks for a restart.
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

bool ReadDataTimeArdax(Target &t);
bool WriteDateTimeArdax(Target &t);
bool ReadDelayArdax(Target &t);
bool WriteDelayArdax(Target &t);
bool ReadAddressArdax(Target &t);
bool WriteAddressArdax(Target &t);
bool ReadMBParamsArdax(Target &t);
bool WriteMBParamsArdax(Target &t);
bool SoundArdax(Target &t);

// The page's raised tasks in their order (clock read and write, delay read
// and write, address read and write, Modbus parameters read and write,
// sound), each after the pause and each clearing its flag.
struct RunResult
{
    bool mbParamsRead = false; // the switch to Modbus needs this run's read
    int done = 0;
    int failed = 0;
};
RunResult runSystemTasks(Target &t);

} // namespace systemtasks
} // namespace kelvo
