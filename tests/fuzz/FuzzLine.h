#pragma once

#include "FuzzSupport.h"
#include "TestSupport.h"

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

} // namespace kelvo::fuzz
