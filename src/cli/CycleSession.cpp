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
    if (!args.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.first());
        return 2;
    }
    if (session.port.isEmpty()) {
        printErr(QStringLiteral("--port PATH is required"));
        return 2;
    }
    setUp(devicetypes::byName(TSpaceVar::kZelvar), address);
    return 0;
}

void CycleSession::setUp(const TSpaceVar *type, quint8 ardaxAddress, int mbAddress)
{
    if (session.trace) {
        session.monitor.setOn(true);
        session.monitor.setEcho([](const QString &line) { printErr(line); });
    }

    project = std::make_unique<Project>(session.op);
    project->InitParPrj(type);
    project->AddVirtPrib();
    TParamsPrib *device = project->addSingleDevice(type);
    device->AddressArdax = ardaxAddress;
    if (mbAddress >= 0)
        device->MBAddress = quint8(mbAddress);
    // The device's line is the one the command was given.
    device->ProtocolAndFormat = session.protocol;
    device->BaudRate = session.baud;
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
        printErr(QStringLiteral("no valid answer from a controller at Ardax address %1 on %2")
                     .arg(record().AddressArdax)
                     .arg(session.port));
        return false;
    }
    printOut(cycle->versionTexts());
    if (cycle->identificationsCompleted == 0) {
        printErr(QStringLiteral("the controller answers, but its configuration version could not be read"));
        return false;
    }
    return true;
}

} // namespace kelvo::cli
