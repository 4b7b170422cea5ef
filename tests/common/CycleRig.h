#pragma once

// For tests that run the exchange cycle on the in-process simulated line: a
// project with one controller, marked, on a clock that does not sleep. The
// link kind opens no port, so the cycle talks on the rig's line.
#include "SimRig.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "project/MarkParams.h"
#include "link/PortControl.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "settings/ConnectSettings.h"

namespace kelvo::test {

class NoPort : public PortControl
{
public:
    Line *line() override { return nullptr; }
    bool isOpen() const override { return false; }
    bool open() override { return false; }
    bool setupArdax() override { return true; }
    bool setupModbus(const LineParams &) override { return true; }
    void close() override {}
};

struct CycleRig
{
    ArdaxSimRig sim;
    ScriptedOperator op;
    Project project{op};
    ConnectSettings connect;
    NoPort port;
    Engine engine{project, op, connect, {&sim.ctx, &port}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceTasks &tasks = engine.tasks();

    CycleRig()
    {
        connect.accessPoint = QStringLiteral("CONFIG");
        const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
        project.InitParPrj(zelvar);
        project.AddVirtPrib();
        project.addSingleDevice(zelvar);
        engine.mark(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
    }
    static int eventTag() { return tags::tagOf(tags::Kind::Single, 0, tags::Node::Event); }
    TParamsPrib &device() { return *project.params().FSingle[0]; }
    // The controller's event log as it holds it.
    QByteArray eventLog() const { return sim.zelvar->bank0.mid(2048, 682 * 9); }
};

} // namespace kelvo::test
