/*
 * Starts the program from the command line. Help, version and option errors are answered by a core
 * application without a display; everything else builds the GUI application. With --demo, the
 * process simulates a controller, an I/O module and a power unit on a pseudo-terminal (optionally
 * reached through a simulated XML-RPC driver service) and writes separate settings and a project
 * for them. The main window then runs normally, saves one picture after a fixed delay, or hands
 * control to a Gallery for every window, and the exit status reports whether the pictures were
 * saved.
 */
#include "Gallery.h"
#include "Operator.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimDriver.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "tasks/DeviceTasks.h"
#include "link/PortMap.h"
#include "project/Startup.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "settings/ConnectSettings.h"
#include "settings/FamilyPaths.h"
#include "settings/LogFile.h"
#include "settings/IdeSettings.h"
#include "settings/PathResolver.h"
#include "shell/FormMainIDE.h"
#include "shell/Translations.h"
#include "text/Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace kelvo;

namespace {

// Messages before the window exists, and all of them while pictures are
// taken, go to the terminal; questions are answered No.
class StderrOperator : public Operator
{
public:
    void inform(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    // Every question gets No whatever its text or default, so nothing waits for a click.
    Answer ask(const QString &, bool) override { return Answer::No; }
};

// The demonstration's settings and project, kept apart from real ones; the
// simulated line is COM1. Answers the project's path, empty on failure.
// A TCP port nobody listens on now, for the program's own XML-RPC server.
int freeTcpPort()
{
    // Port 0 lets the system pick a free port; the probe closes it when it goes out of scope. If
    // listening fails, 40800 is used instead.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 40800;
}

QString prepareDemo(const QString &dir, const QString &ptyPath, int driverPort)
{
    QDir().mkpath(dir);
    PortMap ports = PortMap::load(dir);
    ports.setPath(1, ptyPath);
    ConnectSettings connect = ConnectSettings::load(dir);
    connect.accessPoint = QStringLiteral("COM");
    connect.portNumber = 1;
    if (driverPort > 0) {
        // The simulated driver service on this machine, its line 1 the simulated one.
        connect.accessPoint = QStringLiteral("DRIVER");
        connect.ipHost3 = 127;
        connect.ipHost2 = 0;
        connect.ipHost1 = 0;
        connect.ipHost0 = 1;
        connect.hostPort = driverPort;
        connect.selfPort = freeTcpPort();
        connect.driverPortNumber = 1;
    }
    StderrOperator op;
    const QString project = ensureDemoProject(dir, op, sim::SimZelvar::defaultConfigurationRecord());
    IdeSettings ide = IdeSettings::load(dir);
    // A last project that still exists is kept; only a missing one is replaced by the demo
    // project.
    if (!QFileInfo::exists(ide.lastProject))
        ide.lastProject = project;
    // Returns empty if any settings file fails to save or the project could not be made, even if
    // the others succeeded.
    if (project.isEmpty() || !ports.save(dir) || !connect.save(dir) || !ide.save(dir))
        return {};
    return project;
}

// The program's own icon, drawn at the sizes the window system asks for.
QIcon kelvoIcon()
{
    QIcon icon;
    // Each size loads its own file from the resources, so the window system picks an exact one
    // rather than a scaled one.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/kelvo/icons/kelvo-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char *argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kelvo: commissioning and service of Zelvar, Dorvik and Ferrel devices.\n"
        "Settings and logs live in the application's directory: $KELVO_HOME when set, the program's own "
        "directory when it is writable and not installed, otherwise $XDG_CONFIG_HOME/kelvo/."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window to FILE once it has started, then quit."),
                                        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                         QStringLiteral("With --demo: save a picture of every window into DIR, then quit."),
                                         QStringLiteral("DIR"));
    parser.addOption(screenshots);
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Work on simulated devices: a controller, an I/O module and a power unit on a "
                                                 "simulated line at 9600 baud, with settings and a project of its own."));
    parser.addOption(demo);
    const QCommandLineOption driver(QStringLiteral("driver"),
                                    QStringLiteral("With --demo: reach the simulated line through a simulated driver service "
                                                   "over XML-RPC on this machine, as a line owned by a driver is reached."));
    parser.addOption(driver);
    const QCommandLineOption rpcLog(QStringLiteral("rpc-log"),
                                    QStringLiteral("Log the driver link's XML-RPC traffic (xmlrpcdata.txt, rpc_err.txt, rpc.log) "
                                                   "in the log directory."));
    parser.addOption(rpcLog);

    // Help, version and wrong options are answered without a display: only a
    // core application exists for them, and process() ends the program.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        // Qt's own options (-platform offscreen, -style ...) are the application object's to take.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Parsing runs by hand first, so that help and errors can be answered before any display
        // connection is opened.
        const bool parsed = parser.parse(arguments);
        static const QStringList qtOptions{QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
                                           QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                           QStringLiteral("style"), QStringLiteral("stylesheet"),
                                           QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
                                           QStringLiteral("qwindowicon"), QStringLiteral("display"),
                                           QStringLiteral("geometry"), QStringLiteral("reverse"),
                                           QStringLiteral("session"), QStringLiteral("widgetcount"),
                                           QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};
        bool foreign = false;
        // An unknown option is foreign unless it is one of Qt's own, which QApplication removes
        // from argv later.
        for (const QString &name : parser.unknownOptionNames())
            foreign = foreign || !qtOptions.contains(name);
        // A failed parse goes to text-only mode when a foreign option is present, or when no
        // option is unknown (for example a missing value). For example, `-platform offscreen
        // --demo` fails only on platform and goes on to the GUI.
        const bool textOnly = parsed ? parser.isSet(help) || parser.isSet(version) || parser.isSet(QStringLiteral("help-all"))
                                     : foreign || parser.unknownOptionNames().isEmpty();
        if (textOnly) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("kelvo"));
            QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
            // process() prints help, the version or the error and ends the program, so the return
            // below is reached only if it does not.
            parser.process(core);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvo"));
    QApplication::setWindowIcon(kelvoIcon());
    installQtTranslations(app);
    // Parses again on the arguments QApplication left, now without Qt's own options.
    parser.process(app);
    if (parser.isSet(screenshots) && !parser.isSet(demo)) {
        std::fprintf(stderr, "--screenshots works with --demo: the pictures show the simulated devices.\n");
        return 2;
    }

    PathContext ctx = PathContext::fromSystem(QString());
    const QString appDir = resolveApplicationDirectory(ctx, QCoreApplication::applicationDirPath());
    QDir().mkpath(appDir);
    ctx.appDir = appDir;
    const FamilyPaths family = FamilyPaths::resolve(ctx);

    // The demonstration: the simulated line on a pseudo-terminal served by this process.
    sim::SimBus bus;
    sim::SimPtyServer server(bus);
    std::unique_ptr<sim::SimDriver> service;
    QString dir = appDir;
    QString demoProject;
    if (parser.isSet(demo)) {
        sim::addDefaultDevices(bus);
        // Paces the simulated devices' replies to 9600 baud.
        bus.paceBaud = 9600;
        QString error;
        if (!server.open(&error)) {
            std::fprintf(stderr, "No pseudo-terminal for the simulated line: %s\n", qPrintable(error));
            return 1;
        }
        if (parser.isSet(driver)) {
            service = std::make_unique<sim::SimDriver>(bus, 2);
            // Port 0 again lets the system choose; the chosen port is printed and written into the
            // demo settings.
            if (!service->listen(0, &error)) {
                std::fprintf(stderr, "The simulated driver service could not listen: %s\n", qPrintable(error));
                return 1;
            }
            std::printf("Demonstration: the simulated driver service at 127.0.0.1:%d\n", int(service->port()));
        }
        // The demo keeps its settings under a demo subdirectory, so the real ones in appDir are
        // left untouched.
        dir = appDir + QStringLiteral("demo/");
        demoProject = prepareDemo(dir, server.path(), service ? int(service->port()) : 0);
        if (demoProject.isEmpty()) {
            std::fprintf(stderr, "Could not write the demonstration settings under %s\n", qPrintable(dir));
            return 1;
        }
        std::printf("Demonstration: simulated devices on %s (COM1); settings in %s\n", qPrintable(server.path()),
                    qPrintable(dir));
        std::fflush(stdout);
    }

    // A picture is taken without anyone at the screen: messages go to the
    // terminal instead of boxes that would wait for a click.
    StderrOperator printer;
    const bool unattended = parser.isSet(screenshots) || parser.isSet(screenshot);
    // Only unattended runs get the terminal operator; with nullptr the window is left to ask
    // through its own dialogs.
    TFormMainIDE window(dir, unattended ? &printer : nullptr);
    if (parser.isSet(rpcLog))
        window.enableRpcLog(TLogFile::applicationLogDir(family.logDir, QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    if (parser.isSet(demo))
        window.setStartupNote(QStringLiteral("демонстрация: приборы на имитаторе линии (COM1), проект ") + demoProject);

    if (parser.isSet(screenshots)) {
        // The gallery is parented to the window, so it is destroyed with it, and writes into the
        // directory given to --screenshots.
        auto *gallery = new Gallery(window, parser.value(screenshots), &window);
        // A picture only: no closing questions, settings left as they were.
        QTimer::singleShot(0, gallery, [gallery, &app] { gallery->start([&app](int status) { app.exit(status); }); });
        return app.exec();
    }

    const bool picture = parser.isSet(screenshot);
    if (picture)
        window.arrangeForPicture();
    else
        window.showAsStored();
    // No readiness is awaited here; the longer capture delay for the demo gives the read time to
    // finish.
    if (picture && parser.isSet(demo)) {
        // The picture shows the controller at work: marked, connected, its configuration read.
        QTimer::singleShot(500, &window, [&window] {
            window.markWithoutAsking(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
            window.workFiles().readConfigFromDevice(0);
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
            // The process exits with 1 only when the picture could not be saved.
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
