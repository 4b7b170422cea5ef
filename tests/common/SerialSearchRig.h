#pragma once

// For the device search on a real serial line (a pseudo-terminal): the
// program's exchange cycle and serial link with nothing marked, and the
// search on them. The cycle's line can be swapped for a wrapper that watches
// it (the benchmark times each transaction).
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "link/SerialLink.h"
#include "link/SerialPortControl.h"
#include "project/Project.h"
#include "search/DeviceSearch.h"
#include "settings/ConnectSettings.h"

namespace kelvo::test {

class WatchedPort : public SerialPortControl
{
public:
    using SerialPortControl::SerialPortControl;
    Line *watcher = nullptr; // handed to the cycle instead of the link when set
    Line *line() override { return watcher ? watcher : SerialPortControl::line(); }
};

struct SerialSearchRig
{
    ScriptedOperator op;
    Monitor monitor;
    Project project{op};
    ConnectSettings connect;
    PortMap ports;
    SerialLink serial{monitor, op, systemClock()};
    WatchedPort port{serial, connect, ports};
    LinkContext ctx{monitor, systemClock()};
    Engine engine{project, op, connect, {&ctx, &port, &serial}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceSearch &search = engine.search();

    explicit SerialSearchRig(const QString &path)
    {
        project.InitParPrj(devicetypes::first());
        project.AddVirtPrib();
        ports.setPath(connect.portNumber, path);
    }
};

} // namespace kelvo::test
