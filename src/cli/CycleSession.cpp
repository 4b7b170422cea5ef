#include "CycleSession.h"

#include "devices/SpaceVar.h"
#include "exchange/DriverSteps.h"
#include "exchange/ExchangeCycle.h"
#include "project/MarkParams.h"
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

bool CycleSession::zelvar() const
{
    return type && type->isZelvar();
}

bool CycleSession::takeOptions(Args &args, const QString &defaultType)
{
    // The commands on a controller alone do not declare --device.
    const bool typed = args.command().find(QStringLiteral("--device"));
    const QString name = (typed ? args.take(QStringLiteral("--device")) : std::nullopt).value_or(defaultType);
    type = devicetypes::byShortName(name);
    if (!type) {
        printErr(QStringLiteral("unknown device type: ") + name + QStringLiteral(" (Zelvar, Dorvik or Ferrel)"));
        return false;
    }
    // The line speaks the type's own protocol unless told otherwise.
    if (!args.has(QStringLiteral("--protocol")))
        session.protocol = type->FProtocolAndFormatDef;
    if (!session.takeOptions(args))
        return false;
    if (const auto a = args.take(QStringLiteral("--address"))) {
        const auto n = parseInt(*a);
        const int top = zelvar() && isArdaxFormat(session.protocol) ? 127 : 247;
        if (!n || *n < 1 || *n > top) {
            printErr(QStringLiteral("--address takes 1..%1").arg(top));
            return false;
        }
        m_address = *n;
    }
    if (!zelvar() && isArdaxFormat(session.protocol)) {
        printErr(QStringLiteral("a %1 speaks Modbus only (--protocol \"MODBUS RTU 8N1\" and the like)").arg(type->FPrName));
        return false;
    }
    return true;
}

int CycleSession::parse(Args &args, const QString &fileOption, bool takesYes, const QString &fileKind, const QString &what)
{
    session.op.yes = takesYes && args.takeFlag(QStringLiteral("--yes"));
    if (!takeOptions(args, QStringLiteral("Zelvar")))
        return 2;
    if (!zelvar() || !isArdaxFormat(session.protocol)) {
        printErr(what + QStringLiteral(" travels over Ardax only (--protocol \"ARDAX 8N1\")"));
        return 2;
    }
    const auto f = args.take(fileOption);
    if (!f || f->isEmpty()) {
        printErr(fileOption + QLatin1Char(' ') + fileKind + QStringLiteral(" is required"));
        return 2;
    }
    file = *f;
    if (!args.operands.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
        return 2;
    }
    if (!session.lineGiven())
        return 2;
    start();
    return 0;
}

int CycleSession::parseDevice(Args &args, bool modbusLine)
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
        const auto a = args.take(QStringLiteral("--address"));
        const auto n = a ? parseInt(*a) : std::nullopt;
        if (!n || *n < 1 || *n > 247) {
            printErr(QStringLiteral("--address takes the controller's Modbus address, 1..247"));
            return 2;
        }
        address = quint8(*n);
    } else if (!takeArdaxAddress(args, address)) {
        return 2;
    }
    if (!args.operands.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
        return 2;
    }
    if (!session.lineGiven())
        return 2;
    const TSpaceVar *zelvarType = devicetypes::byName(TSpaceVar::kZelvar);
    setUp(zelvarType, modbusLine ? zelvarType->FAddressArdaxDef : address, modbusLine ? address : -1);
    // The controller's settings are reached whatever configuration it holds.
    cycle->ConfigVersionDeclined = true;
    return 0;
}

void CycleSession::start()
{
    const bool ardax = zelvar() && isArdaxFormat(session.protocol);
    setUp(type, ardax && m_address > 0 ? quint8(m_address) : type->FAddressArdaxDef, !ardax && m_address > 0 ? m_address : -1);
}

void CycleSession::setUp(const TSpaceVar *t, quint8 ardaxAddress, int mbAddress)
{
    type = t;
    session.startTrace();
    project = std::make_unique<Project>(session.op);
    project->InitParPrj(type);
    project->AddVirtPrib();
    TParamsPrib *rec = project->addSingleDevice(type);
    // The device's line is the one the command was given.
    rec->ProtocolAndFormat = session.protocol;
    rec->BaudRate = session.baud;
    rec->AddressArdax = ardaxAddress;
    if (mbAddress >= 0)
        rec->MBAddress = quint8(mbAddress);
    project->params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);
    adoptMark(*project);

    connect = session.connect; // the serial port, or the driver the cycle reaches with its own steps
    ports.setPath(1, session.port);
    session.link = std::make_unique<SerialLink>(session.monitor, session.op, systemClock());
    port = std::make_unique<SerialPortControl>(*session.link, connect, ports);
    port->logLine = [](const QString &line) { printErr(line); };
    ctx = std::make_unique<LinkContext>(session.monitor, systemClock());
    cycle = std::make_unique<ExchangeCycle>(*project, *ctx, *port, session.op, tasks, connect);
    cycle->hooks.progress = &progress;
}

TPribor &CycleSession::device() const
{
    return *project->CurrentPribor();
}

TVarConf &CycleSession::record() const
{
    return device().VarConfig;
}

bool CycleSession::runCycle()
{
    cycle->run();
    if (!session.usesDriver())
        return true;
    if (cycle->StepDriver == 2) {
        if (!cycle->driver().waitForPing()) {
            printErr(QStringLiteral("the driver at %1 did not answer: %2").arg(session.lineName(), cycle->driver().lastFailure()));
            return false;
        }
        cycle->run();
    }
    if (!cycle->DriverAvailable) {
        printErr(QStringLiteral("the driver's line could not be set up: %1 %2").arg(session.lineName(), cycle->driver().lastFailure()));
        return false;
    }
    return true;
}

bool CycleSession::identify()
{
    for (int attempt = 0; attempt < 3 && cycle->identificationsCompleted == 0; ++attempt) {
        if (!runCycle() || project->params().LocationMark == 0)
            return false; // refused: the reason was printed
    }
    const bool ardax = isArdaxFormat(project->params().ProtocolAndFormatCurrent);
    if (!cycle->LinkConnected) {
        const DeviceAddress &c = device().address;
        printErr(ardax ? QStringLiteral("no valid answer from a controller at Ardax address %1 on %2").arg(c.ardax).arg(session.lineName())
                       : QStringLiteral("no valid answer from a %1 at Modbus address %2 on %3").arg(type->FPrName).arg(c.modbus).arg(session.lineName()));
        return false;
    }
    (versionsOut ? printOut : printErr)(cycle->versionTexts());
    if (ardax && cycle->identificationsCompleted == 0) {
        printErr(QStringLiteral("the controller answers, but its configuration version could not be read"));
        return false;
    }
    return true;
}

} // namespace kelvo::cli
