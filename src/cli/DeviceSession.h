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
class TPribor;
class TSpaceVar;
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

// A one-device project on the line, marked, run by the program's own
// exchange cycle: what the commands that work on a device share. The options
// --device Zelvar|Dorvik|Ferrel (`defaultType` when absent) and --address N
// (the Ardax address of a controller, 1..127, or the Modbus address of the
// others, 1..247; the type's default when absent); the line's protocol
// defaults to the type's own.
struct DeviceSession
{
    Session session;
    const TSpaceVar *type = nullptr;
    std::unique_ptr<Project> project;
    std::unique_ptr<LinkContext> ctx;
    std::unique_ptr<SerialPortControl> port;
    std::unique_ptr<ExchangeCycle> cycle;
    ConnectSettings connect;
    PortMap ports;
    DeviceTasks tasks;
    ProgressLines progress;

    DeviceSession();
    ~DeviceSession();

    // Takes the device and line options out of `args`; false after a message.
    bool takeOptions(QStringList &args, const QString &defaultType);
    // Builds the project and the cycle on the port; the port opens at the first cycle.
    void start();
    TPribor &device() const;
    // The identification alone, up to three cycles as the program's timer
    // would run them; false (after saying why) when the device does not answer.
    bool identify();
    bool said(const QString &message) const;
    bool zelvar() const;

private:
    int m_address = -1;
};

} // namespace kelvo::cli
