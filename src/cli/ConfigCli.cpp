#include "ConfigCli.h"

#include "Session.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigTransfer.h"
#include "devices/SpaceVar.h"
#include "exchange/DeviceTasks.h"
#include "exchange/DriverSteps.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/PortMap.h"
#include "link/SerialPortControl.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "settings/ConnectSettings.h"
#include "text/Numbers.h"

namespace kelvo::cli {
namespace {

// The progress window's lines, one per line of output.
class ProgressLines : public TransferProgress
{
public:
    void start(const QString &, const QString &title, int) override { printOut(title); }
    void step() override {}
    void detail(const QString &text) override { printOut(QStringLiteral("  ") + text); }
    void finish() override {}
};

// A one-device project on the line, run by the program's own exchange cycle.
struct ConfigSession
{
    Session session;
    std::unique_ptr<Project> project;
    std::unique_ptr<LinkContext> ctx;
    std::unique_ptr<SerialPortControl> port;
    std::unique_ptr<ExchangeCycle> cycle;
    ConnectSettings connect;
    PortMap ports;
    DeviceTasks tasks;
    ProgressLines progress;
    QString file;

    // 0 ready, 2 bad arguments.
    int parse(QStringList &args, const QString &fileOption, bool takesYes)
    {
        session.op.yes = takesYes && takeFlag(args, QStringLiteral("--yes"));
        if (!session.takeOptions(args))
            return 2;
        if (!isArdaxFormat(session.protocol)) {
            printErr(QStringLiteral("the configuration travels over Ardax only (--protocol \"ARDAX 8N1\")"));
            return 2;
        }
        quint8 address = 127;
        if (!takeArdaxAddress(args, address))
            return 2;
        const auto f = takeOption(args, fileOption);
        if (!f || f->isEmpty()) {
            printErr(fileOption + QStringLiteral(" FILE.bin is required"));
            return 2;
        }
        file = *f;
        if (!args.isEmpty()) {
            printErr(QStringLiteral("unexpected argument: ") + args.first());
            return 2;
        }
        if (!session.lineGiven())
            return 2;
        session.startTrace();

        const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
        project = std::make_unique<Project>(session.op);
        project->InitParPrj(zelvar);
        project->AddVirtPrib();
        project->addSingleDevice(zelvar)->AddressArdax = address;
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
        return 0;
    }

    TVarConf &record() { return project->CurrentPribor()->VarConfig; }

    // One exchange as the task timer runs it: over the driver the first cycle
    // pings, and once the driver has answered the next one exchanges.
    bool runCycle()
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

    // The identification alone, up to three cycles as the program's timer
    // would run them; false (after saying why) when the controller is not
    // there or its configuration version cannot be read.
    bool identify()
    {
        for (int attempt = 0; attempt < 3 && cycle->identificationsCompleted == 0; ++attempt) {
            if (!runCycle() || project->params().LocationMark == 0)
                return false; // refused: the reason was printed
        }
        if (!cycle->LinkConnected) {
            printErr(QStringLiteral("no valid answer from a controller at Ardax address %1 on %2")
                         .arg(record().AddressArdax)
                         .arg(session.lineName()));
            return false;
        }
        printOut(cycle->versionTexts());
        if (cycle->identificationsCompleted == 0) {
            printErr(QStringLiteral("the controller answers, but its configuration version could not be read"));
            return false;
        }
        return true;
    }

    bool said(const QString &message) const { return session.op.messages().contains(message); }
};

} // namespace

QString configUsage()
{
    return QStringLiteral(
        "read-config --port PATH|--driver HOST:PORT [--address N] --out FILE.bin\n"
        "    reads a controller's whole configuration (13 blocks, up to four attempts each) into a\n"
        "    configuration file; a controller whose configuration version is not 2,00 is not read\n"
        "write-config --port PATH|--driver HOST:PORT [--address N] --in FILE.bin [--yes]\n"
        "    writes a configuration file to the controller (12 steps); --yes answers the questions\n"
        "    about a controller holding a configuration of another version. The file does not hold\n"
        "    the pump alternation time: it is written as 0, as by the program after opening a file\n"
        "    (address: the controller's Ardax address, 127 by default)");
}

int readConfigCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    ConfigSession s;
    if (const int rc = s.parse(args, QStringLiteral("--out"), false))
        return rc;
    if (!s.identify())
        return 1;
    if (s.record().CfgVersion != TVarConf::kVersion) {
        printErr(QStringLiteral("the controller holds a configuration of version %1, not 2,00: not read")
                     .arg(versionText(s.record().CfgVersion)));
        return 1;
    }
    s.tasks.ReadConfig = true;
    if (!s.runCycle())
        return 1;
    if (s.tasks.ReadConfig || s.said(QStringLiteral("     Ошибка чтения конфигурации!     ")))
        return 1;
    QString error;
    if (!configfile::WriteConfToFile(s.record(), s.file, &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + s.file + QStringLiteral(": ") + error);
        return 1;
    }
    printOut(QStringLiteral("Конфигурация прочитана: ") + s.file);
    return 0;
}

int writeConfigCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    ConfigSession s;
    if (const int rc = s.parse(args, QStringLiteral("--in"), true))
        return rc;
    QString error;
    if (!configfile::ReadConfigFile(s.record(), s.file, &error)) {
        printErr(error);
        return 1;
    }
    if (!s.identify())
        return 1;
    if (s.cycle->ConfigVersionDeclined) {
        printErr(QStringLiteral("not written: the controller holds a configuration of another version (give --yes to overwrite it)"));
        return 1;
    }
    // Two Yes answers during the identification have already written it.
    if (!s.said(QStringLiteral("Конфигурация записана!")) && !s.said(QStringLiteral("Ошибка записи конфигурации!"))) {
        s.tasks.WriteConfig = true;
        s.tasks.WriteConfigIndex = -1;
        if (!s.runCycle())
            return 1;
    }
    if (!s.said(QStringLiteral("Конфигурация записана!")))
        return 1;
    return 0;
}

} // namespace kelvo::cli
