#include "SearchPort.h"

#include "link/SerialLink.h"

namespace kelvo {

bool SerialSearchPort::isOpen() const
{
    return m_link.isOpen();
}

std::optional<LineState> SerialSearchPort::lineState() const
{
    if (!m_link.isOpen())
        return std::nullopt;
    return LineState{m_link.lineParams(), m_link.abortOnError(), m_link.timeouts()};
}

bool SerialSearchPort::applyLineState(const LineState &s)
{
    return m_link.ApplyCommState(s.params, s.abortOnError) && m_link.ApplyCommTimeouts(s.timeouts);
}

} // namespace kelvo
