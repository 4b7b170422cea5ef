#pragma once

#include <QtGlobal>

#include <array>

namespace kelvo {

class LinkContext;

// One Ardax transaction at a time: the shared request and answer buffers, the
// mask byte and link key, the pause, the exchange over the line and the check
// of the answer. The three error counters live in the monitor.
class ArdaxLink
{
public:
    static constexpr int kFrameSize = 256;

    explicit ArdaxLink(LinkContext &ctx) : m_ctx(ctx) {}
    LinkContext &context() const { return m_ctx; }

    std::array<quint8, kFrameSize> ArdaxRequest{};
    int ArdaxRequestLength = 0;
    std::array<quint8, kFrameSize> ArdaxAnswer{};
    // Before: 0 = no answer expected. After a successful exchange: the answer's length.
    int ArdaxAnswerLength = 0;
    quint8 ArdaxMaskByte = 0;
    quint8 ArdaxLinkKey = 0;
    qint64 ArdaxStartTick = 0;

    // Pause, then send the request and read the answer (length byte first).
    bool ArdaxExchange();
    // The answer must come from `address` and carry a good check byte; a
    // masked answer is unmasked in place.
    bool CheckArdaxAnswer(quint8 address);
    qint64 elapsed() const;

private:
    void dumpRequest();
    void dumpAnswer(int length, bool withTime);
    bool fail(const QString &text);

    LinkContext &m_ctx;
};

} // namespace kelvo
