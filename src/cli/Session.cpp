/*
 * Turns the line options of a command into a Session and opens the line through the engine.
 * takeOptions reads --trace, --port, --protocol and --baud from any command, but reads --driver,
 * --settings, --self-port and --line only from commands whose line use is Any. --settings fills
 * either the serial path or the whole driver settings from a folder's Connect.ini. openLine checks
 * that a line was named, starts the trace echo, registers the port path, and builds a Project and
 * an Engine that share the session's operator, monitor, connect settings and port map. The
 * destructor closes the engine's line, and line() gives null until openLine has built the engine.
 */
#include "Session.h"

#include "engine/Engine.h"
#include "link/SerialLink.h"
#include "project/Project.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "link/LineParams.h"
#include "link/PortMap.h"
#include "text/IniFile.h"
#include "text/Numbers.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::cli {

bool takeArdaxAddress(Args &args, quint8 &address)
{
    // This default is kept when --address is absent. A value that parseInt rejects, or one outside
    // 1..127, fails after a message and leaves address at 127.
    address = 127;
    if (const auto a = args.take(QStringLiteral("--address"))) {
        const auto n = parseInt(*a);
        if (!n || *n < 1 || *n > 127) {
            printErr(QStringLiteral("--address takes 1..127"));
            return false;
        }
        address = quint8(*n);
    }
    return true;
}

bool parseDriverAddress(const QString &text, ConnectSettings &connect)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    // Only the literal name localhost is mapped. Any other host name fails the four-octet check
    // below.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    const auto port = parseInt(text.mid(colon + 1));
    const QStringList octets = host.split(QLatin1Char('.'));
    if (!port || *port < 1 || *port > 65535 || octets.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = parseInt(octets[i]);
        if (!n || *n < 0 || *n > 255)
            return false;
        v[i] = *n;
    }
    // The ranges the link settings keep.
    if (v[0] < 1 || v[0] > 223 || v[3] < 1)
        return false;
    connect.ipHost3 = quint8(v[0]);
    connect.ipHost2 = quint8(v[1]);
    connect.ipHost1 = quint8(v[2]);
    connect.ipHost0 = quint8(v[3]);
    connect.hostPort = *port;
    return true;
}

Session::Session() = default;

Session::~Session()
{
    // The engine exists only after openLine(), so a session whose line was never opened closes
    // nothing.
    if (engine)
        engine->closeLine();
}

bool Session::takeOptions(Args &args)
{
    // A command on the serial port alone does not declare the driver's options.
    const bool driverLine = args.command().line == LineUse::Any;
    // An earlier --trace stays set even when this call finds none.
    trace = args.takeFlag(QStringLiteral("--trace")) || trace;
    // Each option replaces the field's default ("ARDAX 8N1", "9600") only when present. An option
    // given with an empty value is refused rather than clearing the field.
    for (const auto &[name, target] : {std::pair{QStringLiteral("--port"), &port},
                                       std::pair{QStringLiteral("--protocol"), &protocol},
                                       std::pair{QStringLiteral("--baud"), &baud}}) {
        if (const auto v = args.take(name)) {
            if (v->isEmpty()) {
                printErr(name + QStringLiteral(" needs a value"));
                return false;
            }
            *target = *v;
        }
    }
    // On a command that uses the serial port alone, the driver options are not taken and stay in
    // args.
    if (const auto d = driverLine ? args.take(QStringLiteral("--driver")) : std::nullopt) {
        if (!parseDriverAddress(*d, connect)) {
            printErr(QStringLiteral("--driver takes HOST:PORT, an IPv4 address and a port: ") + *d);
            return false;
        }
        // Setting the access point is what makes usesDriver() true from here on.
        connect.accessPoint = QStringLiteral("DRIVER");
    }
    // --settings is read after --port and --driver, so it is refused when either of them already
    // named a line. It then sets the port or the driver itself.
    if (const auto dir = driverLine ? args.take(QStringLiteral("--settings")) : std::nullopt) {
        if (!port.isEmpty() || usesDriver()) {
            printErr(QStringLiteral("--settings names a line as --port and --driver do: give one"));
            return false;
        }
        if (!takeSettings(*dir))
            return false;
    }
    const struct
    {
        const char *name;
        int *target;
        int lo, hi;
    } numbers[] = {{"--self-port", &connect.selfPort, 1, 65535}, {"--line", &connect.driverPortNumber, 1, 99}};
    for (const auto &n : numbers) {
        if (const auto v = driverLine ? args.take(QString::fromLatin1(n.name)) : std::nullopt) {
            const auto value = parseInt(*v);
            if (!value || *value < n.lo || *value > n.hi) {
                printErr(QStringLiteral("%1 takes %2..%3").arg(QLatin1String(n.name)).arg(n.lo).arg(n.hi));
                return false;
            }
            if (!usesDriver()) {
                printErr(QStringLiteral("%1 goes with --driver").arg(QLatin1String(n.name)));
                return false;
            }
            *n.target = *value;
        }
    }
    // --port and --driver are taken in different places, so their conflict can only be checked
    // once both have been read.
    if (usesDriver() && !port.isEmpty()) {
        printErr(QStringLiteral("--port and --driver name two lines: give one"));
        return false;
    }
    // The protocol and baud pair, given or default, must be one that lineParamsFor knows.
    if (!lineParamsFor(protocol, baud)) {
        printErr(QStringLiteral("unknown protocol or baud rate: %1 %2").arg(protocol, baud));
        return false;
    }
    return true;
}

bool Session::takeSettings(const QString &given)
{
    // The settings' loaders take the folder with its separator, as the program keeps it.
    const QString dir = QDir(given).absolutePath() + QLatin1Char('/');
    // The line is what the program started on that folder would open.
    if (!QFileInfo(dir + ConnectSettings::fileName()).isFile()) {
        printErr(QStringLiteral("--settings: there is no %1 in %2").arg(ConnectSettings::fileName(), given));
        return false;
    }
    // The program falls back on COM1 for a link kind it does not know; a
    // script is told instead, and not sent down a line nobody chose.
    IniFile ini;
    // A file that cannot be loaded gives an empty kind, which the check below refuses as opening
    // no line.
    const QString kind =
        ini.load(dir + ConnectSettings::fileName()) ? ini.value(ConnectSettings::section(), QStringLiteral("Access Point")) : QString();
    if (kind != QLatin1String("COM") && kind != QLatin1String("DRIVER")) {
        printErr(QStringLiteral("--settings: the link kind in %1 opens no line (Access Point=%2)").arg(given, kind));
        return false;
    }
    // A DRIVER folder replaces every connect setting with the file's. A COM folder keeps the
    // session's connect settings, takes only the port number, and maps it to a device path through
    // the folder's port map.
    const ConnectSettings loaded = ConnectSettings::load(dir);
    if (kind == QLatin1String("DRIVER")) {
        connect = loaded;
        printErr(QStringLiteral("--settings: the driver at %1:%2, its line %3").arg(loaded.driverAddress()).arg(loaded.hostPort).arg(loaded.driverPortNumber));
        return true;
    }
    port = PortMap::load(dir).pathFor(loaded.portNumber);
    connect.portNumber = loaded.portNumber; // what the messages of the line call it
    printErr(QStringLiteral("--settings: COM%1 (%2)").arg(loaded.portNumber).arg(port));
    return true;
}

bool Session::lineGiven() const
{
    // Either a port path or a driver access point counts. --settings counts through whichever of
    // the two it set.
    if (port.isEmpty() && !usesDriver()) {
        printErr(QStringLiteral("--port PATH, --driver HOST:PORT or --settings DIR is required"));
        return false;
    }
    return true;
}

void Session::startTrace()
{
    if (trace) {
        monitor.setOn(true);
        monitor.setEcho([](const QString &line) { printErr(line); });
    }
}

QString Session::lineName() const
{
    // A driver line is named by its host address, host port and the driver's port number.
    if (usesDriver())
        return QStringLiteral("%1:%2 (COM%3)").arg(connect.driverAddress()).arg(connect.hostPort).arg(connect.driverPortNumber);
    return port;
}

Line *Session::line()
{
    // Gives null until openLine() has built the engine. link() below has no such guard and needs
    // the engine to exist.
    return engine ? engine->link().line() : nullptr;
}

LinkContext &Session::link()
{
    return engine->link();
}

QString Session::lineErrorText() const
{
    // A driver line has no error text of its own, only the named driver. A serial line gives the
    // serial port's last error, or empty text when the engine has no serial port.
    if (usesDriver())
        return QStringLiteral("the driver at %1 took no request").arg(lineName());
    return engine && engine->serial() ? engine->serial()->lastErrorText() : QString();
}

bool Session::openLine()
{
    if (!lineGiven())
        return false;
    startTrace();
    // The port path is registered under the connect settings' port number, which takeSettings sets
    // for a COM folder.
    ports.setPath(connect.portNumber, port);
    // The project is built before the engine, which is given it. Each call replaces any earlier
    // project and engine.
    lineProject = std::make_unique<Project>(op);
    engine = std::make_unique<Engine>(*lineProject, op, monitor, systemClock(), connect, ports);
    // Engine log lines go to standard error, as the trace echo does.
    QObject::connect(engine.get(), &Engine::logLine, [](const QString &line) { printErr(line); });
    QString why;
    if (!engine->openLine(protocol, baud, &why)) {
        // A failure can come without a reason, in which case nothing is printed.
        if (!why.isEmpty())
            printErr(why);
        return false;
    }
    return true;
}

} // namespace kelvo::cli
