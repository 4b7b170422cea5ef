#include "CycleSession.h"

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
    printOut(title);
}

void ProgressLines::detail(const QString &text)
{
    printOut(QStringLiteral("  ") + text);
}

CycleSession::CycleSession() = default;
CycleSession::~CycleSession() = default;

bool CycleSession::checkLineOptions(QStringList &args)
{
    if (!args.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.first());
        return false;
    }
    if (session.port.isEmpty()) {
        printErr(QStringLiteral("--port PATH is required"));
        return false;
    }
    if (session.trace) {
        session.monitor.setOn(true);
        session.monitor.setEcho([](const QString &line) { printErr(line); });
    }
    return true;
}

int CycleSession::parse(QStringList &args, const QString &fileOption, bool takesYes, const QString &fileKind, const QString &what)
{
    session.op.yes = takesYes && takeFlag(args, QStringLiteral("--yes"));
    if (!session.takeOptions(args))
        return 2;
    if (!isArdaxFormat(session.protocol)) {
        printErr(what + QStringLiteral(" travels over Ardax only (--protocol \"ARDAX 8N1\")"));
        return 2;
    }
    quint8 address = 127;
    if (!takeArdaxAddress(args, address))
        return 2;
    const auto f = takeOption(args, fileOption);
    if (!f || f->isEmpty()) {
        printErr(fileOption + QLatin1Char(' ') + fileKind + QStringLiteral(" is required"));
        return 2;
    }
    file = *f;
    if (!checkLineOptions(args))
        return 2;
    setUp(address, false);
    return 0;
}

int CycleSession::parseDevice(QStringList &args, bool modbusLine)
{
    if (!session.takeOptions(args))
        return 2;
    if (isArdaxFormat(session.protocol) == modbusLine) {
        printErr(modbusLine ? QStringLiteral("the controller is asked over its Modbus line here: --protocol \"MODBUS RTU 8N1\" or another Modbus format")
                            : QStringLiteral("the controller's own settings travel over Ardax only (--protocol \"ARDAX 8N1\")"));
        return 2;
    }
    quint8 address = 127;
    if (modbusLine) {
        const auto a = takeOption(args, QStringLiteral("--address"));
        const auto n = a ? parseInt(*a) : std::nullopt;
        if (!n || *n < 1 || *n > 247) {
            printErr(QStringLiteral("--address takes the controller's Modbus address, 1..247"));
            return 2;
        }
        address = quint8(*n);
    } else if (!takeArdaxAddress(args, address)) {
        return 2;
    }
    if (!checkLineOptions(args))
        return 2;
    setUp(address, modbusLine);
    // The controller's settings are reached whatever configuration it holds.
    cycle->ConfigVersionDeclined = true;
    return 0;
}

void CycleSession::setUp(quint8 address, bool modbusLine)
{
    const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
    project = std::make_unique<Project>(session.op);
    project->InitParPrj(zelvar);
    project->AddVirtPrib();
    TParamsPrib *rec = project->addSingleDevice(zelvar);
    if (modbusLine) {
        rec->MBAddress = address;
        rec->ProtocolAndFormat = session.protocol;
        rec->BaudRate = session.baud;
    } else {
        rec->AddressArdax = address;
    }
    project->params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
    adoptMark(*project);

    ports.setPath(1, session.port);
    session.link = std::make_unique<SerialLink>(session.monitor, session.op, systemClock());
    port = std::make_unique<SerialPortControl>(*session.link, connect, ports);
    port->logLine = [](const QString &line) { printErr(line); };
    ctx = std::make_unique<LinkContext>(session.monitor, systemClock());
    cycle = std::make_unique<ExchangeCycle>(*project, *ctx, *port, session.op, tasks, connect);
    cycle->hooks.progress = &progress;
}

TVarConf &CycleSession::record()
{
    return project->CurrentPribor()->VarConfig;
}

bool CycleSession::identify()
{
    for (int attempt = 0; attempt < 3 && cycle->identificationsCompleted == 0; ++attempt) {
        cycle->run();
        if (project->params().LocationMark == 0)
            return false; // refused: the reason was printed
    }
    if (!cycle->LinkConnected) {
        const bool ardax = isArdaxFormat(project->params().ProtocolAndFormatCurrent);
        printErr(QStringLiteral("no valid answer from a controller at %1 address %2 on %3")
                     .arg(ardax ? QStringLiteral("Ardax") : QStringLiteral("Modbus"))
                     .arg(ardax ? record().AddressArdax : record().MB_Address)
                     .arg(session.port));
        return false;
    }
    (versionsOut ? printOut : printErr)(cycle->versionTexts());
    if (cycle->identificationsCompleted == 0) {
        printErr(QStringLiteral("the controller answers, but its configuration version could not be read"));
        return false;
    }
    return true;
}

} // namespace kelvo::cli
