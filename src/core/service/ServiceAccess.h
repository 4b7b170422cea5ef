#pragma once

#include "link/LinkContext.h"

#include <QString>

namespace kelvo {
class ArdaxCommands;
class ExchangeCycle;
class Operator;
class Project;
class TPribor;
} // namespace kelvo

namespace kelvo::service {

// How the service windows (the device service window, the slave line and the
// loop-controller windows) reach the marked controller. They speak through
// the exchange cycle's own Ardax commands - the same buffers, the same link
// key - and only while the line is open for Ardax and nothing else is on it:
// a command that finds the cycle or another command on the line is refused
// (a timer tick skips), and a window's command of several transactions holds
// the link so that the cycle does not start between them.
class ServiceAccess
{
public:
    ServiceAccess(Project &project, ExchangeCycle &cycle, LinkContext &ctx);

    enum class State {
        Ready,
        Busy,   // the exchange cycle or another command is on the line (or holds it)
        NoLine, // no controller marked and current, or its line is not open for Ardax
    };
    State state() const;
    static QString refusal(State state);

    // The marked controller when it is also the current device; nullptr otherwise.
    TPribor *device() const;
    // The mark the windows' loops compare: a loop ends when it moves.
    int mark() const;
    // The cycle's commands, addressed to the device's AddressArdax; transit
    // answers land in their ArrKod. nullptr without a device. Ask state()
    // first, then hold the link for a command of several transactions.
    ArdaxCommands *commands();
    // commands() when Ready; otherwise nullptr after telling `op` why.
    ArdaxCommands *ready(Operator &op);
    LinkContext &context() const { return m_ctx; }

    [[nodiscard]] LinkContext::Hold hold() { return LinkContext::Hold(m_ctx); }

private:
    Project &m_project;
    ExchangeCycle &m_cycle;
    LinkContext &m_ctx;
};

} // namespace kelvo::service
