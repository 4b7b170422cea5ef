#pragma once

// For tests that link the simulator: the program's Ardax layer talking to
// the default simulated line in-process, on a clock that does not sleep.
#include "Scenario.h"
#include "SimBus.h"
#include "SimLine.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "config/VarConf.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "link/LineParams.h"
#include "link/PortControl.h"

namespace kelvo::test {

// The simulated line as the cycle's port; it can refuse to open.
class SimPort : public PortControl
{
public:
    explicit SimPort(sim::SimLine &line) : m_line(line) {}
    Line *line() override { return &m_line; }
    bool isOpen() const override { return m_open; }
    bool open() override { return m_open = openable; }
    bool setupArdax() override
    {
        setups << QStringLiteral("ARDAX");
        return true;
    }
    bool setupModbus(const LineParams &p) override
    {
        setups << QStringLiteral("MODBUS %1 %2").arg(p.baudRate).arg(p.parity);
        return true;
    }
    void close() override
    {
        m_open = false;
        waiting = false;
    }
    bool waitingForPort() const override { return waiting; }

    bool openable = true;
    bool waiting = false;
    QStringList setups;

private:
    sim::SimLine &m_line;
    bool m_open = false;
};


struct ArdaxSimRig
{
    sim::SimBus bus;
    sim::SimLine line{bus};
    FakeClock clock;
    Monitor monitor;
    LinkContext ctx{monitor, clock};
    ArdaxLink link{ctx};
    ArdaxCommands cmd{link};
    sim::SimZelvar *zelvar = nullptr;

    ArdaxSimRig()
    {
        bus.now = [this] { return clock.now; };
        sim::addDefaultDevices(bus);
        zelvar = static_cast<sim::SimZelvar *>(bus.find(QStringLiteral("Zelvar")));
        ctx.setLine(&line);
        monitor.setOn(true);
    }
    // The link's error counters: frame, address, check.
    QString counters() const
    {
        return QStringLiteral("f%1 a%2 c%3").arg(monitor.FrameErrorCount).arg(monitor.AddressErrorCount).arg(monitor.CrcErrorCount);
    }
    // The controller's configuration memory, 0..1193.
    QByteArray memory() const { return zelvar->bank0.left(TVarConf::kMemorySize); }
};

} // namespace kelvo::test
