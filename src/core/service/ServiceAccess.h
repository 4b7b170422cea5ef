#pragma once

#include "link/LinkContext.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace kelvo {
class ArdaxCommands;
class ExchangeCycle;
class Operator;
class Project;
class TPribor;
struct ConnectSettings;
} // namespace kelvo

namespace kelvo::service {

// How the service windows (the device service window, the slave line and the
// loop-controller windows, the slave page's operations) reach the marked
// controller. They speak through the exchange cycle's own Ardax commands -
// the same buffers, the same link key - and only while nothing else is on the
// line. A window's command comes through submit(): it runs at once on a free
// line, or right after the exchange cycle (or another command) that holds the
// line returns; only a transfer or a device search refuses it. A command then
// takes the line with ready() for the whole of its work: over a serial port
// the port the cycle keeps open, over the driver a link opened for it as the
// cycle opens one (ping, line set-up) and closed when the command ends.
class ServiceAccess
{
public:
    // Without `connect` the line is the one the context holds (no driver).
    ServiceAccess(Project &project, ExchangeCycle &cycle, LinkContext &ctx, const ConnectSettings *connect = nullptr);
    ~ServiceAccess();

    enum class State {
        Ready,
        Busy,   // the exchange cycle or another command is on the line (or holds it)
        NoLine, // no controller marked and current, or its line is not one for Ardax
    };
    State state() const;
    static QString refusal(State state);

    // The marked controller when it is also the current device; nullptr otherwise.
    TPribor *device() const;
    // The mark the windows' loops compare: a loop ends when it moves.
    int mark() const;
    LinkContext &context() const { return m_ctx; }
    bool overDriver() const;

    // One command's hold on the line: the cycle's commands addressed to the
    // device's AddressArdax (transit answers land in their ArrKod), the link
    // held so that the cycle does not start between the command's
    // transactions, and a driver link opened for the command closed when it
    // ends. Empty when the line could not be had.
    class Session
    {
    public:
        Session() = default;
        Session(Session &&other) noexcept;
        Session &operator=(Session &&) = delete;
        ~Session();
        explicit operator bool() const { return m_commands != nullptr; }
        ArdaxCommands *operator->() const { return m_commands; }
        ArdaxCommands &operator*() const { return *m_commands; }

    private:
        friend class ServiceAccess;
        ServiceAccess *m_access = nullptr;
        ArdaxCommands *m_commands = nullptr;
        std::optional<LinkContext::Hold> m_hold;
        bool m_closeDriver = false;
    };

    // The line for a command when Ready; otherwise an empty session after
    // telling `op` why.
    Session ready(Operator &op);
    // The same without a word: `why` gets the reason.
    Session open(QString *why = nullptr);

    // A window's command: now on a free line; queued and run right after the
    // cycle or the command on the line returns (the busy cursor on meanwhile);
    // refused, with the reason said, while a transfer or a search is under
    // way. It never waits here: a click made during a cycle is handled inside
    // the cycle's own wait.
    void submit(Operator &op, std::function<void()> command);
    // Runs what waits, once the line is free (the main window calls it when
    // the cycle returns; a short timer looks too).
    void runQueued();
    int queued() const { return int(m_queue.size()); }

    // Where the program says more; all optional.
    std::function<void(bool)> waiting;        // the busy cursor on (true) and off
    std::function<bool()> transferRunning;    // a transfer fills a record or a file

    [[nodiscard]] LinkContext::Hold hold() { return LinkContext::Hold(m_ctx); }

private:
    bool lineFree() const;
    bool openDriver(QString *why, bool &opened);
    void sessionEnded(Session &s);

    Project &m_project;
    ExchangeCycle &m_cycle;
    LinkContext &m_ctx;
    const ConnectSettings *m_connect;
    std::deque<std::function<void()>> m_queue;
    QTimer m_poll; // while commands wait: is the line free yet
    bool m_draining = false;
};

} // namespace kelvo::service
