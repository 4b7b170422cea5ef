#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "exchange/DeviceTasks.h"
#include "link/PortMap.h"
#include "project/TreeTags.h"
#include "settings/ConnectSettings.h"
#include "settings/FamilyPaths.h"
#include "settings/PathResolver.h"
#include "shell/FormMainIDE.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

using namespace kelvo;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setApplicationVersion(QStringLiteral("1.105"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvo: commissioning and service of Zelvar, Dorvik and Ferrel devices."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window to FILE once it has started, then quit."),
                                        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Work on simulated devices: a controller, an I/O module and a power unit on a "
                                                 "simulated line at 9600 baud, with settings of its own."));
    parser.addOption(demo);
    parser.process(app);

    PathContext ctx = PathContext::fromSystem(QString());
    const QString appDir = resolveApplicationDirectory(ctx, QCoreApplication::applicationDirPath());
    QDir().mkpath(appDir);
    ctx.appDir = appDir;
    const FamilyPaths family = FamilyPaths::resolve(ctx);
    Q_UNUSED(family);

    // The demonstration: the simulated line on a pseudo-terminal served by this
    // process, reached as COM1, with its settings and demo project kept in a
    // folder of their own so that real settings are never touched.
    sim::SimBus bus;
    sim::SimPtyServer server(bus);
    QString dir = appDir;
    if (parser.isSet(demo)) {
        sim::addDefaultDevices(bus);
        bus.paceBaud = 9600;
        QString error;
        if (!server.open(&error)) {
            std::fprintf(stderr, "No pseudo-terminal for the simulated line: %s\n", qPrintable(error));
            return 1;
        }
        dir = appDir + QStringLiteral("demo/");
        QDir().mkpath(dir);
        PortMap ports = PortMap::load(dir);
        ports.setPath(1, server.path());
        ConnectSettings connect = ConnectSettings::load(dir);
        connect.accessPoint = QStringLiteral("COM");
        connect.portNumber = 1;
        if (!ports.save(dir) || !connect.save(dir)) {
            std::fprintf(stderr, "Could not write the demonstration settings under %s\n", qPrintable(dir));
            return 1;
        }
        std::printf("Demonstration: simulated devices on %s (COM1); settings in %s\n", qPrintable(server.path()),
                    qPrintable(dir));
        std::fflush(stdout);
    }

    TFormMainIDE window(dir);
    if (parser.isSet(screenshot)) {
        window.arrangeForPicture();
    } else {
        window.showAsStored();
    }

    const bool picture = parser.isSet(screenshot);
    if (picture && parser.isSet(demo)) {
        // The picture shows the controller at work: marked, connected, its
        // configuration read.
        QTimer::singleShot(500, &window, [&window] {
            window.markWithoutAsking(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
            window.tasks().ReadConfig = true;
        });
    }
    if (picture) {
        const QString file = parser.value(screenshot);
        // Start-up runs on the first refresh; give it, the layout and a demonstration a moment.
        QTimer::singleShot(parser.isSet(demo) ? 8000 : 3500, &window, [&window, &app, file] {
            QDir().mkpath(QFileInfo(file).absolutePath());
            const bool ok = window.grab().save(file, "PNG");
            std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "Saved" : "Could not save", qPrintable(file));
            // What the status bar said, for whoever reads the output instead of the picture.
            std::printf("Status: %s | %s\n", qPrintable(window.statusPanel(3).trimmed()), qPrintable(window.statusPanel(4).trimmed()));
            // A picture only: no closing questions, settings left as they were.
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
