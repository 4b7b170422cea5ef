#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace kelvo::rpchttp {

constexpr int kMaxHeader = 16 * 1024;  // the whole header block
constexpr int kMaxBody = 1024 * 1024;  // one body

// The first line and the header fields of a request or a response.
struct Head
{
    QByteArray startLine;
    QList<QPair<QByteArray, QByteArray>> fields; // names as sent, values trimmed
    int size = 0;                                // bytes of the block with its empty line

    // The value of a field, its name compared without case; nullopt when absent.
    std::optional<QByteArray> field(const QByteArray &name) const;
    // Content-Length: nullopt when absent, -1 when it is not a number.
    std::optional<qint64> contentLength() const;
};

enum class HeadState { NeedMore, Complete, TooLarge, Malformed };

// Looks for a whole header block at the start of `buffer` (lines end in CR LF
// or LF); a block longer than kMaxHeader is refused without waiting for its end.
HeadState parseHead(const QByteArray &buffer, Head &head);

// The first request of what a connection received, once it has come whole.
struct Request
{
    enum class Kind { NeedMore, Refused, Get, Post };
    Kind kind = Kind::NeedMore;
    QByteArray status; // Refused: the answer's status ("400 Bad Request")
    QString why;       // Refused: for the refusal log
    bool keepAlive = true;
    QByteArray head;   // Get: the header block as received
    QByteArray url;    // Get
    QByteArray body;   // Post
    std::optional<QByteArray> digest; // Post: the Content-MD5 the caller sent
};

// Takes the first request off the front of `in` (blank lines before it are
// dropped); with NeedMore the rest stays for more bytes to join it. A
// refusal leaves `in` to be dropped with the connection.
Request takeRequest(QByteArray &in);

// The Base64 of the MD5 digest of `body`: the Content-MD5 value.
QByteArray md5Base64(const QByteArray &body);

} // namespace kelvo::rpchttp
