/*
 * Builds a Project and an Engine for one command run and drives them from the command line. The
 * constructor wires the engine to the session's operator, monitor, the system clock, the
 * connection and the ports, sends its log lines to standard error and collects each finished task
 * in results. A command first reads its options through takeOptions and parse, or through
 * parseDevice, which set the type, line and addresses from the options or from a project's device;
 * start or setUp then writes them into the project's record, takes the line and marks the device
 * for the engine. After that, identify and runCycle run the exchange, and result gives the latest
 * outcome of a task kind. Errors are printed where they are found, and the parse functions return
 * 2 for bad arguments.
 */
#include "CycleSession.h"

#include "ProjectDevice.h"
#include "devices/SpaceVar.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "text/Numbers.h"

namespace kelvo::cli {

// Prints the title only; the other two arguments are not used.
void ProgressLines::start(const QString &, const QString &title, int)
{
    printOut(title);
}

void ProgressLines::detail(const QString &text)
{
    printOut(QStringLiteral("  ") + text);
}

// Each initializer uses the one before it: the engine needs the project, and cycle, ctx and tasks
// come from the engine, so the members must be declared in this order.
CycleSession::CycleSession()
    : project(std::make_unique<Project>(session.op)),
      engine(std::make_unique<Engine>(*project, session.op, session.monitor, systemClock(), connect, ports)),
      cycle(&engine->cycle()), ctx(&engine->link()), tasks(engine->tasks())
{
    engine->setProgress(&progress);
    QObject::connect(engine.get(), &Engine::logLine, [](const QString &line) { printErr(line); });
    // results keeps every finished task in the order it finished; result searches it from the end.
    QObject::connect(engine.get(), &Engine::taskFinished, [this](const TaskResult &r) { results.append(r); });
}

CycleSession::~CycleSession() = default;

bool CycleSession::zelvar() const
{
    // False while no type is set.
    return type && type->isZelvar();
}

bool CycleSession::takeProject(Args &args)
{
    // Called only after has("--project") was checked, so the value is present.
    const QString file = *args.take(QStringLiteral("--project"));
    const auto name = args.take(QStringLiteral("--device"));
    if (!name || name->isEmpty()) {
        printErr(QStringLiteral("--project needs --device NAME, the name of one of its devices"));
        return false;
    }
    if (!project->ParseFileProject(file))
        return false; // the program's own message said why
    TParamsProject &p = project->params();
    m_projectDevice = deviceNamed(*project, file, *name);
    if (!m_projectDevice)
        return false;
    const TParamsPrib &rec = *tags::recordOf(p, m_projectDevice);
    type = typeOfRecord(rec, file);
    if (!type)
        return false;
    // The line the window would open for it: a single device's own, the project's for a group's.
    const bool single = tags::decode(m_projectDevice).kind == tags::Kind::Single;
    session.protocol = single ? rec.ProtocolAndFormat : p.ProtocolAndFormatCurrent;
    session.baud = single ? rec.BaudRate : p.BaudRateCurrent;
    return true;
}

// Writes the command's line back where the window would read it for this device: its own record
// for a single device, the project's current line for a group member; mbAddress -1 leaves the
// record's Modbus address as it was.
void CycleSession::markProjectDevice(quint8 ardaxAddress, int mbAddress)
{
    TParamsProject &p = project->params();
    TParamsPrib &rec = *tags::recordOf(p, m_projectDevice);
    if (tags::decode(m_projectDevice).kind == tags::Kind::Single) {
        rec.ProtocolAndFormat = session.protocol;
        rec.BaudRate = session.baud;
    } else {
        p.ProtocolAndFormatCurrent = session.protocol;
        p.BaudRateCurrent = session.baud;
    }
    rec.AddressArdax = ardaxAddress;
    if (mbAddress >= 0)
        rec.MBAddress = quint8(mbAddress);
    // The line is taken only after the record holds it, and the device is marked last.
    takeLine();
    engine->mark(m_projectDevice);
}

void CycleSession::takeLine()
{
    session.startTrace();
    connect = session.connect; // the serial port, or the driver the engine reaches with its own steps
    ports.setPath(connect.portNumber, session.port);
}

bool CycleSession::takeOptions(Args &args, const QString &defaultType)
{
    // --project counts only for a command that declares it.
    if (args.command().find(QStringLiteral("--project")) && args.has(QStringLiteral("--project"))) {
        if (!takeProject(args))
            return false;
    } else {
        // The commands on a controller alone do not declare --device.
        const bool typed = args.command().find(QStringLiteral("--device"));
        // Without --device, or for a command that does not declare it, defaultType is used, e.g.
        // "Zelvar".
        const QString name = (typed ? args.take(QStringLiteral("--device")) : std::nullopt).value_or(defaultType);
        type = devicetypes::byShortName(name);
        if (!type) {
            printErr(QStringLiteral("unknown device type: ") + name + QStringLiteral(" (Zelvar, Dorvik or Ferrel)"));
            return false;
        }
        // The line speaks the type's own protocol unless told otherwise.
        if (!args.has(QStringLiteral("--protocol")))
            session.protocol = type->FProtocolAndFormatDef;
    }
    if (!session.takeOptions(args))
        return false;
    if (const auto a = args.take(QStringLiteral("--address"))) {
        const auto n = parseInt(*a);
        // A Zelvar on Ardax takes 1..127; any Modbus address takes 1..247, so --address 200 is
        // refused for a Zelvar on Ardax but accepted for a Dorvik.
        const int top = zelvar() && isArdaxFormat(session.protocol) ? 127 : 247;
        if (!n || *n < 1 || *n > top) {
            printErr(QStringLiteral("--address takes 1..%1").arg(top));
            return false;
        }
        // Stored for start, which uses it only when above 0.
        m_address = *n;
    }
    // Checked after the session's options, so an explicit --protocol is judged too.
    if (!zelvar() && isArdaxFormat(session.protocol)) {
        printErr(QStringLiteral("a %1 speaks Modbus only (--protocol \"MODBUS RTU 8N1\" and the like)").arg(type->FPrName));
        return false;
    }
    return true;
}

// Variant of the transfer parse for a Zelvar over Ardax only: any other type or a Modbus format is
// refused with `what` in the message.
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

// Argument check for commands on a controller's own settings; modbusLine picks whether it is
// reached over its Modbus line or over Ardax.
int CycleSession::parseDevice(Args &args, bool modbusLine)
{
    const bool withProject = args.command().find(QStringLiteral("--project")) && args.has(QStringLiteral("--project"));
    if (withProject && !takeProject(args))
        return 2;
    if (!session.takeOptions(args))
        return 2;
    if (withProject && !zelvar()) {
        printErr(QStringLiteral("the project's device is a %1: these are a controller's settings").arg(type->FPrName));
        return 2;
    }
    // Refused when the protocol family does not match: an Ardax format with modbusLine true, or a
    // Modbus one with it false.
    if (isArdaxFormat(session.protocol) == modbusLine) {
        printErr(modbusLine ? QStringLiteral("the controller is asked over its Modbus line here: --protocol \"MODBUS RTU 8N1\" or another Modbus format")
                            : QStringLiteral("the controller's own settings travel over Ardax only (--protocol \"ARDAX 8N1\")"));
        return 2;
    }
    const TParamsPrib *rec = withProject ? tags::recordOf(project->params(), m_projectDevice) : nullptr;
    // Without a project the Ardax address defaults to 127.
    quint8 address = rec ? rec->AddressArdax : 127;
    if (modbusLine) {
        const auto a = args.take(QStringLiteral("--address"));
        // --address wins over the project's Modbus address; with neither the address is missing
        // and refused.
        const auto n = a ? parseInt(*a) : rec ? std::optional<int>(rec->MBAddress) : std::nullopt;
        if (!n || *n < 1 || *n > 247) {
            printErr(QStringLiteral("--address takes the controller's Modbus address, 1..247"));
            return 2;
        }
        address = quint8(*n);
    } else if (args.has(QStringLiteral("--address")) && !takeArdaxAddress(args, address)) {
        return 2;
    }
    if (!args.operands.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
        return 2;
    }
    if (!session.lineGiven())
        return 2;
    // Over Modbus the Ardax address stays the record's (or the Zelvar type's default) and the
    // given address becomes the Modbus one.
    if (rec) {
        markProjectDevice(modbusLine ? rec->AddressArdax : address, modbusLine ? address : -1);
    } else {
        const TSpaceVar *zelvarType = devicetypes::byName(TSpaceVar::kZelvar);
        setUp(zelvarType, modbusLine ? zelvarType->FAddressArdaxDef : address, modbusLine ? address : -1);
    }
    // The controller's settings are reached whatever configuration it holds.
    cycle->ConfigVersionDeclined = true;
    return 0;
}

// Chooses the addresses: a Zelvar on Ardax with --address 5 gets Ardax address 5 and keeps its
// Modbus address; a Dorvik with --address 10 keeps the record's or type's Ardax address and gets
// Modbus address 10.
void CycleSession::start()
{
    const bool ardax = zelvar() && isArdaxFormat(session.protocol);
    if (fromProject()) {
        const TParamsPrib &rec = *tags::recordOf(project->params(), m_projectDevice);
        markProjectDevice(ardax && m_address > 0 ? quint8(m_address) : rec.AddressArdax, !ardax && m_address > 0 ? m_address : -1);
        return;
    }
    setUp(type, ardax && m_address > 0 ? quint8(m_address) : type->FAddressArdaxDef, !ardax && m_address > 0 ? m_address : -1);
}

// Builds a fresh one-device project for the type: its parameters, the virtual device, then a
// single device, which is marked by the tag of single device 0.
void CycleSession::setUp(const TSpaceVar *t, quint8 ardaxAddress, int mbAddress)
{
    type = t;
    project->InitParPrj(type);
    project->AddVirtPrib();
    TParamsPrib *rec = project->addSingleDevice(type);
    // The device's line is the one the command was given.
    rec->ProtocolAndFormat = session.protocol;
    rec->BaudRate = session.baud;
    rec->AddressArdax = ardaxAddress;
    if (mbAddress >= 0)
        rec->MBAddress = quint8(mbAddress);
    takeLine();
    engine->mark(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
}

const TaskResult *CycleSession::result(TaskKind kind) const
{
    // Searched from the last result, so a task kind run twice gives its latest result.
    for (qsizetype i = results.size() - 1; i >= 0; --i)
        if (results[i].kind == kind)
            return &results[i];
    return nullptr;
}

TPribor &CycleSession::device() const
{
    return *project->CurrentPribor();
}

TVarConf &CycleSession::record() const
{
    return device().VarConfig;
}

// True only when the cycle ran; a driver failure is printed by lineSound.
bool CycleSession::runCycle()
{
    engine->runCycle();
    return lineSound();
}

bool CycleSession::lineSound() const
{
    switch (engine->lastOutcome()) {
    case Engine::CycleOutcome::Ran:
        return true;
    case Engine::CycleOutcome::DriverSilent:
        printErr(QStringLiteral("the driver at %1 did not answer: %2").arg(session.lineName(), engine->driverFailure()));
        return false;
    case Engine::CycleOutcome::DriverLineRefused:
        printErr(QStringLiteral("the driver's line could not be set up: %1 %2").arg(session.lineName(), engine->driverFailure()));
        return false;
    }
    // Any outcome not listed above counts as a failure.
    return false;
}

bool CycleSession::identify()
{
    const Engine::Identification result = engine->identify();
    if (result == Engine::Identification::LineFailed) {
        return lineSound(); // says why
    }
    if (result == Engine::Identification::MarkRefused)
        return false; // refused: the reason was said
    // The no-answer message follows the project's current line format: Ardax address for Ardax,
    // the type's name and Modbus address otherwise.
    const bool ardax = isArdaxFormat(project->params().ProtocolAndFormatCurrent);
    if (result == Engine::Identification::NoAnswer) {
        const DeviceAddress &c = device().address;
        printErr(ardax ? QStringLiteral("no valid answer from a controller at Ardax address %1 on %2").arg(c.ardax).arg(session.lineName())
                       : QStringLiteral("no valid answer from a %1 at Modbus address %2 on %3").arg(type->FPrName).arg(c.modbus).arg(session.lineName()));
        return false;
    }
    (versionsOut ? printOut : printErr)(engine->state().versions);
    if (result == Engine::Identification::NoConfigVersion) {
        printErr(QStringLiteral("the controller answers, but its configuration version could not be read"));
        return false;
    }
    return true;
}

} // namespace kelvo::cli
