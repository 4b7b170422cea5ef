#pragma once

// The simulated devices behind the simulated driver service on loopback, and
// the connection settings that reach it as the program does (link kind
// "DRIVER", our own server on a free port). For the core over the driver as
// it is; `saveSettings` writes them for a window started on a settings folder.
#include "PeerProcess.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimDriver.h"
#include "SimZelvar.h"
#include "settings/ConnectSettings.h"
#include "settings/IdeSettings.h"

#include <memory>

namespace kelvo::test {

struct DriverRig
{
    sim::SimBus bus;
    std::unique_ptr<sim::SimDriver> service; // reset it and the driver is gone
    sim::SimZelvar *zelvar = nullptr;
    ConnectSettings connect;

    // `lines`: how many lines the driver offers; the program takes the first.
    explicit DriverRig(int lines = 1)
    {
        sim::addDefaultDevices(bus);
        zelvar = static_cast<sim::SimZelvar *>(bus.find(QStringLiteral("Zelvar")));
        service = std::make_unique<sim::SimDriver>(bus, lines);
        QString error;
        if (!service->listen(0, &error))
            qFatal("the simulated driver cannot listen: %s", qPrintable(error));
        connect.accessPoint = QStringLiteral("DRIVER");
        connect.hostPort = service->port();
        connect.selfPort = freePort();
        connect.driverPortNumber = 1;
    }
    // The settings a window started on `appDir` reads: this line, and no
    // About box in the way.
    bool saveSettings(const QString &appDir) const
    {
        IdeSettings ide = IdeSettings::defaults(appDir);
        ide.showAbout = false;
        return ide.save(appDir) && connect.save(appDir);
    }
};

} // namespace kelvo::test
