#pragma once

#include "FuzzSupport.h"
#include "TestSupport.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"

namespace kelvo::fuzz {

// A scripted line whose device answers each request with the input's next
// piece, on the test clock: time-outs and the pauses between transactions
// cost nothing.
class FuzzLine : public test::ScriptedLine
{
public:
    FuzzLine(test::FakeClock &clock, Pieces &in) : ScriptedLine(&clock), m_in(in) {}
    bool write(const QByteArray &bytes) override
    {
        answers.push_back(m_in.piece());
        return ScriptedLine::write(bytes);
    }

private:
    Pieces &m_in;
};

// What a protocol harness talks through: the line, the clock, and the
// monitor, which keeps every line, as the program's does when it is shown.
struct FuzzRig
{
    test::FakeClock clock;
    FuzzLine line;
    Monitor monitor;
    LinkContext ctx{monitor, clock};

    FuzzRig(Pieces &in, const LineTimeouts &timeouts) : line(clock, in)
    {
        line.timeouts = timeouts;
        monitor.setOn(true);
        ctx.setLine(&line);
    }
};

} // namespace kelvo::fuzz
