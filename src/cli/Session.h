#pragma once

#include "CliOperator.h"
#include "CommandLine.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "settings/ConnectSettings.h"

#include <QStringList>

#include <memory>

namespace kelvo {
class Engine;
class Line;
class LinkContext;
class Project;
}

namespace kelvo::cli {

// What every command that talks to a line shares: the options --port PATH,
// --driver HOST:PORT [--self-port N] [--line N] or --settings DIR, --protocol,
// --baud, --trace, the monitor (echoed to standard error with --trace) and,
// for the commands of raw requests, the line the engine opens: the serial
// port, or the driver's line (open, ping, set up; closed when the session ends).
struct Session
{
    Session();
    ~Session();

    QString port;
    QString protocol = QStringLiteral("ARDAX 8N1");
    QString baud = QStringLiteral("9600");
    bool trace = false;
    // --driver: the link settings as "Connect.ini" would hold them.
    ConnectSettings connect;

    CliOperator op;
    Monitor monitor;
    PortMap ports;
    std::unique_ptr<Project> lineProject; // nothing marked: the line is the command's own
    std::unique_ptr<Engine> engine;       // openLine()'s

    bool usesDriver() const { return connect.accessPoint == QLatin1String("DRIVER"); }
    // Takes the line options out of `args`; false (after a message) when
    // one is malformed.
    bool takeOptions(Args &args);
    // The line of a settings folder's Connect.ini (and Ports.ini); false after a message.
    bool takeSettings(const QString &dir);
    // A line was named (--port, --driver or --settings); false after a message.
    bool lineGiven() const;
    // Opens the line through the engine and sets it up for the protocol; prints why not.
    bool openLine();
    Line *line();
    LinkContext &link(); // the engine's, on the line opened
    QString lineErrorText() const;
    QString lineName() const; // the port's path, or the driver's "host:port (COMn)"
    // Starts the monitor's echo when --trace was given.
    void startTrace();
};

// "--address N" of the Ardax commands (1..127, 127 when absent); false after
// a message when it is malformed.
bool takeArdaxAddress(Args &args, quint8 &address);
// "HOST:PORT" of --driver into the link settings: an IPv4 address (or
// "localhost") and a port; false when it is not one.
bool parseDriverAddress(const QString &text, ConnectSettings &connect);

} // namespace kelvo::cli
