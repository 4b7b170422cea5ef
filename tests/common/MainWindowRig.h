#pragma once

// The main window on the simulated devices: COM1 is a pseudo-terminal served
// in this process, so the window's own serial link, task timer and exchange
// cycle do the work. For tests that link kelvo_gui and kelvo_sim.
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "TestSupport.h"
#include "link/PortMap.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace kelvo::test {

struct MainWindowRig
{
    QTemporaryDir dir;
    QString appDir = dir.path() + QLatin1Char('/');
    sim::SimBus bus;
    sim::SimPtyServer server{bus};
    ScriptedOperator op;
    std::unique_ptr<TFormMainIDE> w;

    MainWindowRig()
    {
        sim::addDefaultDevices(bus);
        QString error;
        if (!server.open(&error))
            qFatal("no pseudo-terminal: %s", qPrintable(error));
        IdeSettings s = IdeSettings::defaults(appDir);
        s.showAbout = false;
        s.save(appDir);
        PortMap ports;
        ports.setPath(1, server.path());
        ports.save(appDir);
        w = std::make_unique<TFormMainIDE>(appDir, &op);
        w->show();
        QTRY_VERIFY(!w->startupPending());
    }
};

} // namespace kelvo::test
