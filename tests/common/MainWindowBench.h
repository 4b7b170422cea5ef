#pragma once

#include "DriverRig.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "config/VarConf.h"
#include "link/PortMap.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace kelvo::test {

// The main window on the simulated devices: COM1 is a pseudo-terminal served
// in this process, so the window's own serial link, task timer and exchange
// cycle do the work.
struct MainWindowBench
{
    QTemporaryDir dir;
    QString appDir = dir.path() + QLatin1Char('/');
    sim::SimBus bus;
    sim::SimPtyServer server{bus};
    sim::SimZelvar *zelvar = nullptr;
    ScriptedOperator op;
    std::unique_ptr<TFormMainIDE> w;

    MainWindowBench()
    {
        sim::addDefaultDevices(bus);
        zelvar = static_cast<sim::SimZelvar *>(bus.find(QStringLiteral("Zelvar")));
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
    TPribor &marked() { return *w->project().CurrentPribor(); }
    QByteArray memory() const { return zelvar->bank0.left(TVarConf::kMemorySize); }
};

// The main window on a settings folder of its own whose line is the rig's
// simulated driver service; not shown yet, so that a test can set it up first.
struct DriverWindowBench : DriverRig
{
    QTemporaryDir dir;
    QString appDir = dir.path() + QLatin1Char('/');
    ScriptedOperator op;
    std::unique_ptr<TFormMainIDE> w;

    explicit DriverWindowBench(int lines = 1) : DriverRig(lines)
    {
        if (!saveSettings(appDir))
            qFatal("cannot write the settings in %s", qPrintable(appDir));
        w = std::make_unique<TFormMainIDE>(appDir, &op);
    }
};

} // namespace kelvo::test
