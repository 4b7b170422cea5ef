/*
 * Implements the device session in four parts: progress lines printed to standard output, option
 * parsing that picks the device type and checks the address and protocol against it, start(),
 * which builds a one-device project with its serial link, port control, link context and exchange
 * cycle, and identify(), which runs up to three cycles. takeOptions must come before start(), and
 * start() before identify() or device(), because those read the project and cycle that start()
 * creates.
 */
#include "DeviceSession.h"

#include "devices/SpaceVar.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/SerialPortControl.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "text/Numbers.h"

namespace kelvo::cli {

void ProgressLines::start(const QString &, const QString &title, int)
{
    // Only the title is printed; the first text and the count are ignored, and step() and finish()
    // print nothing.
    printOut(title);
}

void ProgressLines::detail(const QString &text)
{
    // Each detail is indented two spaces under the title of its transfer.
    printOut(QStringLiteral("  ") + text);
}

DeviceSession::DeviceSession() = default;
DeviceSession::~DeviceSession() = default;

bool DeviceSession::zelvar() const
{
    // False while no type has been taken, so callers before takeOptions see a non-controller.
    return type && type->isZelvar();
}

bool DeviceSession::takeOptions(QStringList &args, const QString &defaultType)
{
    // An absent --device falls back to defaultType; an unknown short name fails with status-free
    // false after the message.
    const QString name = takeOption(args, QStringLiteral("--device")).value_or(defaultType);
    type = devicetypes::byShortName(name);
    if (!type) {
        printErr(QStringLiteral("unknown device type: ") + name + QStringLiteral(" (Zelvar, Dorvik or Ferrel)"));
        return false;
    }
    // The line speaks the type's own protocol unless told otherwise.
    if (!args.contains(QStringLiteral("--protocol")))
        session.protocol = type->FProtocolAndFormatDef;
    if (!session.takeOptions(args))
        return false;
    if (const auto a = takeOption(args, QStringLiteral("--address"))) {
        const auto n = parseInt(*a);
        // The limit depends on both type and line: a Zelvar on an Ardax format allows 127,
        // anything else 247, so --device Zelvar --address 200 fails on Ardax but passes on a
        // Modbus protocol.
        const int top = zelvar() && isArdaxFormat(session.protocol) ? 127 : 247;
        if (!n || *n < 1 || *n > top) {
            printErr(QStringLiteral("--address takes 1..%1").arg(top));
            return false;
        }
        m_address = *n;
    }
    // Checked after the options are parsed, so a non-Zelvar given or defaulting to an Ardax
    // protocol is refused here.
    if (!zelvar() && isArdaxFormat(session.protocol)) {
        printErr(QStringLiteral("a %1 speaks Modbus only (--protocol \"MODBUS RTU 8N1\" and the like)").arg(type->FPrName));
        return false;
    }
    return true;
}

void DeviceSession::start()
{
    // With tracing on, the monitor's lines are echoed to standard error, keeping standard output
    // for results.
    if (session.trace) {
        session.monitor.setOn(true);
        session.monitor.setEcho([](const QString &line) { printErr(line); });
    }
    project = std::make_unique<Project>(session.op);
    project->InitParPrj(type);
    project->AddVirtPrib();
    TParamsPrib *rec = project->addSingleDevice(type);
    rec->ProtocolAndFormat = session.protocol;
    rec->BaudRate = session.baud;
    // The same rule as takeOptions picks the field; m_address of -1 leaves the type's default
    // address in place.
    if (m_address > 0) {
        if (zelvar() && isArdaxFormat(session.protocol))
            rec->AddressArdax = quint8(m_address);
        else
            rec->MBAddress = quint8(m_address);
    }
    // The single device is marked before adoptMark so the project's current device is this one.
    project->params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
    adoptMark(*project);

    ports.setPath(1, session.port);
    // The order matters: the port control takes the link, and the cycle takes the project, context
    // and port, all by reference.
    session.link = std::make_unique<SerialLink>(session.monitor, session.op, systemClock());
    port = std::make_unique<SerialPortControl>(*session.link, connect, ports);
    port->logLine = [](const QString &line) { printErr(line); };
    ctx = std::make_unique<LinkContext>(session.monitor, systemClock());
    cycle = std::make_unique<ExchangeCycle>(*project, *ctx, *port, session.op, tasks, connect);
    cycle->hooks.progress = &progress;
}

TPribor &DeviceSession::device() const
{
    return *project->CurrentPribor();
}

bool DeviceSession::identify()
{
    // Stops early once an identification has completed; a LocationMark reset to 0 during a cycle
    // means the run was refused.
    for (int attempt = 0; attempt < 3 && cycle->identificationsCompleted == 0; ++attempt) {
        cycle->run();
        if (project->params().LocationMark == 0)
            return false; // refused: the reason was printed
    }
    // After the attempts, a line still not connected is reported with the address of the protocol
    // in use.
    if (!cycle->LinkConnected) {
        const TVarConf &c = device().VarConfig;
        printErr(zelvar() && isArdaxFormat(session.protocol)
                     ? QStringLiteral("no valid answer from a controller at Ardax address %1 on %2").arg(c.AddressArdax).arg(session.port)
                     : QStringLiteral("no valid answer from a %1 at Modbus address %2 on %3").arg(type->FPrName).arg(c.MB_Address).arg(session.port));
        return false;
    }
    printOut(cycle->versionTexts());
    return true;
}

bool DeviceSession::said(const QString &message) const
{
    // Matches a whole message exactly, not a part of it.
    return session.op.messages().contains(message);
}

} // namespace kelvo::cli
