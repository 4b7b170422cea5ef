#pragma once

#include <functional>
#include <utility>

namespace kelvo {

class Clock;
class Line;
class Monitor;

// What every transaction needs: the line (none when the link kind opens no
// line), the monitor, the clock, whether the exchange is on (a device is
// marked), and the one link lock that keeps two transactions off the shared
// buffers.
class LinkContext
{
public:
    LinkContext(Monitor &monitor, Clock &clock) : m_monitor(monitor), m_clock(clock) {}

    Monitor &monitor() const { return m_monitor; }
    Clock &clock() const { return m_clock; }
    Line *line() const { return m_line; }
    void setLine(Line *line) { m_line = line; }
    bool exchangeOn() const { return !m_exchangeOn || m_exchangeOn(); }
    void setExchangeOn(std::function<bool()> on) { m_exchangeOn = std::move(on); }
    bool busy() const { return m_busy; }
    // The pause before every transaction: a wait of more than 20 ms on the
    // clock (never a spin), traced as "Задержка: " with what it measured.
    void pause();

    // Held for the whole of one command; a command that starts while another
    // one waits for its answer is refused.
    class Lock
    {
    public:
        explicit Lock(LinkContext &c) : m_ctx(c), m_owned(!c.m_busy) { c.m_busy = true; }
        ~Lock()
        {
            if (m_owned)
                m_ctx.m_busy = false;
        }
        explicit operator bool() const { return m_owned; }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        LinkContext &m_ctx;
        bool m_owned;
    };

    // Held by a window's command of several transactions for the whole of
    // it: the exchange cycle finds the link held and skips its tick, so that
    // nothing comes between the command's transactions.
    bool held() const { return m_holds > 0; }
    class Hold
    {
    public:
        explicit Hold(LinkContext &c) : m_ctx(&c) { ++c.m_holds; }
        Hold(Hold &&other) noexcept : m_ctx(std::exchange(other.m_ctx, nullptr)) {}
        Hold &operator=(Hold &&) = delete;
        ~Hold()
        {
            if (m_ctx)
                --m_ctx->m_holds;
        }

    private:
        LinkContext *m_ctx;
    };

private:
    Monitor &m_monitor;
    Clock &m_clock;
    Line *m_line = nullptr;
    std::function<bool()> m_exchangeOn;
    bool m_busy = false;
    int m_holds = 0;
};

} // namespace kelvo
