#pragma once

#include "CliOperator.h"
#include "link/Monitor.h"
#include "link/SerialLink.h"

#include <QStringList>

#include <memory>

namespace kelvo::cli {

// What every command that talks to a line shares: the options --port PATH,
// --protocol, --baud, --trace, the monitor (echoed to standard error with
// --trace) and the serial line.
struct Session
{
    QString port;
    QString protocol = QStringLiteral("ARDAX 8N1");
    QString baud = QStringLiteral("9600");
    bool trace = false;

    CliOperator op;
    Monitor monitor;
    std::unique_ptr<SerialLink> link;

    // Takes the common options out of `args`; false (after a message) when
    // one is malformed.
    bool takeOptions(QStringList &args);
    // Opens the port and sets the line up for the protocol; prints why not.
    bool openLine();

    static QString optionsUsage();
};

// The value after `option` in args (removed with it); nullopt when absent,
// an empty string when the value is missing.
std::optional<QString> takeOption(QStringList &args, const QString &option);
bool takeFlag(QStringList &args, const QString &flag);
// "--address N" of the Ardax commands (1..127, 127 when absent); false after
// a message when it is malformed.
bool takeArdaxAddress(QStringList &args, quint8 &address);

} // namespace kelvo::cli
