#include "RpcHttp.h"

#include <QCryptographicHash>

namespace kelvo::rpchttp {

std::optional<QByteArray> Head::field(const QByteArray &name) const
{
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
    return ok && n >= 0 ? n : -1;
}

HeadState parseHead(const QByteArray &buffer, Head &head)
{
    qsizetype end = -1;
    int sepLen = 0;
    const qsizetype crlf = buffer.indexOf("\r\n\r\n");
    const qsizetype lf = buffer.indexOf("\n\n");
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
        if (colon <= 0)
            return HeadState::Malformed;
        head.fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return HeadState::Complete;
}

QByteArray md5Base64(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toBase64();
}

} // namespace kelvo::rpchttp
