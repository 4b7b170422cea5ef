#pragma once

#include "Session.h"
#include "config/ConfigTransfer.h"
#include "exchange/DeviceTasks.h"
#include "link/PortMap.h"
#include "settings/ConnectSettings.h"

#include <memory>

namespace kelvo {
class ExchangeCycle;
class LinkContext;
class Project;
class SerialPortControl;
class TVarConf;
} // namespace kelvo

namespace kelvo::cli {

// The progress window's lines, one per line of output.
class ProgressLines : public TransferProgress
{
public:
    void start(const QString &, const QString &title, int) override;
    void step() override {}
    void detail(const QString &text) override;
    void finish() override {}
};

// A one-controller project on the line, run by the program's own exchange
// cycle: the commands raise its tasks as the windows do.
struct CycleSession
{
    CycleSession();
    ~CycleSession();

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
    bool versionsOut = true; // the identification's version texts on standard output (else standard error)

    // The line options, --address and `fileOption` FILE (required; `fileKind`
    // names it in the message, "FILE.bin"); `what` is said when the protocol
    // is not Ardax. 0 ready, 2 bad arguments.
    int parse(QStringList &args, const QString &fileOption, bool takesYes, const QString &fileKind = QStringLiteral("FILE.bin"),
              const QString &what = QStringLiteral("the configuration"));
    // The line options and --address for a setting of the controller itself,
    // no file: over Ardax (--address 1..127, 127 by default), or with
    // `modbusLine` over the Modbus line of --protocol and --baud (--address
    // the Modbus address 1..247, required). 0 ready, 2 bad arguments.
    int parseDevice(QStringList &args, bool modbusLine = false);

    TVarConf &record();

    // The identification alone, up to three cycles as the program's timer
    // would run them; false (after saying why) when the controller is not
    // there or its configuration version cannot be read.
    bool identify();

    bool said(const QString &message) const { return session.op.messages().contains(message); }

private:
    // The one-controller project marked, its line and the exchange cycle.
    void setUp(quint8 address, bool modbusLine);
    bool checkLineOptions(QStringList &args);
};

} // namespace kelvo::cli
