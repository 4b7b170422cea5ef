// The settings files: the INI reader and what the program reads through it
// (VarIDE.ini with the event filter and the work-file tabs to open again on
// the test project, Connect.ini), and Form.ini, which despite its name is a
// binary image of the window's geometry.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "TestSupport.h"
#include "events/EventFilter.h"
#include "tasks/DeviceTasks.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/WorkFiles.h"
#include "project/WorkTabs.h"
#include "settings/ConnectSettings.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "text/IniFile.h"

#include <QRect>

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const IniFile ini = IniFile::fromBytes(bytes);
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            (void)ini.value(section, key);
            (void)ini.intValue(section, key, 0);
        }
    const IdeSettings ide = IdeSettings::fromIni(ini, QStringLiteral("/app/"));
    const events::EventFilter filter = events::EventFilter::fromSettings(ide).withValidInterval();
    fuzz::require(filter.from.isValid() && filter.to.isValid(), "the event filter's interval is a time");
    if (!ide.workFileTags.isEmpty() || ide.activeWorkFileTag != 0) {
        // The tabs open at the last close, by tree tag, opened again on the test project.
        test::ScriptedOperator op;
        Project project(op);
        buildTestProject(project, fuzz::workDir());
        WorkTabs tabs;
        DeviceTasks tasks;
        ViewMode mode = ViewMode::Configuration;
        WorkFiles files(project, op, tabs, tasks, mode);
        files.restoreTabs(ide.workFileTags, ide.activeWorkFileTag);
        fuzz::require(tabs.count() <= ide.workFileTags.size(), "no more tabs than the file names");
    }
    const ConnectSettings connect = ConnectSettings::fromIni(ini);
    fuzz::require(connect.portNumber >= 1 && connect.portNumber <= 99, "the port number is in its range");
    (void)connect.driverAddress();
    IniFile written;
    ide.toIni(written);
    connect.toIni(written);
    fuzz::require(ConnectSettings::fromIni(IniFile::fromBytes(written.toBytes())) == connect, "Connect.ini written reads the same");

    if (const auto geometry = FormGeometry::fromBytes(bytes)) {
        fuzz::require(FormGeometry::fromBytes(geometry->toBytes()) == geometry, "Form.ini written reads the same");
        const QRect screen(0, 0, 1920, 1080);
        const FormGeometry fitted = geometry->fittedTo(screen);
        fuzz::require(fitted.width <= screen.width() && fitted.height <= screen.height(), "a fitted window fits the screen");
    }
    return 0;
}
