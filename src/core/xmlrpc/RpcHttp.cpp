/*
 * Parses the HTTP/1.x framing of XML-RPC requests out of a connection's receive buffer. parseHead
 * finds the end of a header block and splits it into a start line and fields. takeRequest calls
 * it, checks the request line, the method and the body length against kMaxHeader and kMaxBody, and
 * removes a request from the buffer only once all of it has arrived. md5Base64 gives the
 * Content-MD5 value used to check or send a body.
 */
#include "RpcHttp.h"

#include <QCryptographicHash>

namespace kelvo::rpchttp {

std::optional<QByteArray> Head::field(const QByteArray &name) const
{
    // Linear search; when a field name is repeated, the first occurrence wins.
    for (const auto &f : fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return std::nullopt;
}

std::optional<qint64> Head::contentLength() const
{
    const auto v = field("Content-Length");
    if (!v)
        return std::nullopt;
    bool ok = false;
    const qint64 n = v->toLongLong(&ok);
    // A negative value is treated like an unparsable one: "-5" and "abc" both give -1, which
    // takeRequest refuses as a missing length.
    return ok && n >= 0 ? n : -1;
}

HeadState parseHead(const QByteArray &buffer, Head &head)
{
    qsizetype end = -1;
    int sepLen = 0;
    const qsizetype crlf = buffer.indexOf("\r\n\r\n");
    const qsizetype lf = buffer.indexOf("\n\n");
    // Whichever terminator comes first ends the block, so "A\n\nB\r\n\r\n" ends after A with a
    // 2-byte separator.
    if (crlf >= 0 && (lf < 0 || crlf < lf)) {
        end = crlf;
        sepLen = 4;
    } else if (lf >= 0) {
        end = lf;
        sepLen = 2;
    }
    if (end < 0)
        return buffer.size() > kMaxHeader ? HeadState::TooLarge : HeadState::NeedMore;
    if (end + sepLen > kMaxHeader)
        return HeadState::TooLarge;
    head = Head{};
    head.size = int(end + sepLen);
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    head.startLine = lines.first().trimmed();
    if (head.startLine.isEmpty())
        return HeadState::Malformed;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, makes the whole block malformed;
        // folded continuation lines are rejected the same way.
        if (colon <= 0)
            return HeadState::Malformed;
        head.fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return HeadState::Complete;
}

Request takeRequest(QByteArray &in)
{
    Request r;
    auto refused = [&r](const char *status, const QString &why) {
        r.kind = Request::Kind::Refused;
        r.status = status;
        r.why = why;
        return r;
    };
    while (in.startsWith("\r\n") || in.startsWith("\n"))
        in.remove(0, in.startsWith("\r\n") ? 2 : 1);
    if (in.isEmpty())
        return r;
    Head head;
    switch (parseHead(in, head)) {
    case HeadState::NeedMore:
        return r;
    case HeadState::TooLarge:
        return refused("431 Request Header Fields Too Large", QStringLiteral("a header block over %1 bytes").arg(kMaxHeader));
    case HeadState::Malformed:
        return refused("400 Bad Request", QStringLiteral("a malformed request"));
    case HeadState::Complete:
        break;
    }
    const QList<QByteArray> parts = head.startLine.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1."))
        return refused("400 Bad Request", QStringLiteral("a malformed request line"));
    const QByteArray connection = head.field("Connection").value_or(QByteArray()).toLower();
    // HTTP/1.0 keeps the connection only with an explicit "keep-alive", and 1.1 keeps it unless
    // "close" is sent; the whole field value is lowercased and compared.
    r.keepAlive = parts[2] == "HTTP/1.0" ? connection == "keep-alive" : connection != "close";
    if (parts[0] == "GET") {
        r.kind = Request::Kind::Get;
        r.head = in.left(head.size);
        r.url = parts[1];
        in.remove(0, head.size);
        return r;
    }
    if (parts[0] != "POST")
        return refused("405 Method Not Allowed", QStringLiteral("method %1").arg(QString::fromLatin1(parts[0].left(20))));
    const auto length = head.contentLength();
    // A chunked body is refused along with an absent or invalid length, because a body can only be
    // framed by Content-Length.
    if (head.field("Transfer-Encoding") || !length || *length < 0)
        return refused("411 Length Required", QStringLiteral("a body without a length"));
    if (*length > kMaxBody)
        return refused("413 Request Entity Too Large", QStringLiteral("a body of %1 bytes").arg(*length));
    // Example: a 60-byte head with Content-Length 100 needs 160 buffered bytes; with 150 the
    // buffer is left untouched and NeedMore is returned.
    if (in.size() - head.size < *length)
        return r;
    r.kind = Request::Kind::Post;
    r.body = in.mid(head.size, *length);
    r.digest = head.field("Content-MD5");
    in.remove(0, head.size + *length);
    return r;
}

QByteArray md5Base64(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toBase64();
}

} // namespace kelvo::rpchttp
