#pragma once

#include "RpcItem.h"

#include <optional>

namespace kelvo::rpcxml {

// Limits of what the reader takes; a body beyond them is refused whole.
constexpr int kMaxDepth = 64;          // nested elements
constexpr int kMaxElements = 200000;   // elements in one body

// The texts as the library writes them: the XML line declaring Windows-1251,
// CR LF line ends, two-blank indent, strings in Windows-1251 (characters it
// cannot hold as character references, so nothing is lost).
QByteArray renderCall(const TRpcFunction &call);
QByteArray renderResponse(const TRpcFunction &response); // a fault once SetError was called
QByteArray renderFault(int code, const QString &text);

struct Call
{
    QString method;
    TRpcArray params;
};

// A "methodCall" body. The declared encoding is honoured (Windows-1251,
// UTF-8, Latin-1; none means UTF-8); a DOCTYPE, an entity reference, too deep
// a nesting or too many elements refuse the whole body.
std::optional<Call> parseCall(const QByteArray &body, QString *error = nullptr);
// A "methodResponse" body: the value of its one param, or the fault it carries
// as an error result. A body that does not parse gives nullopt.
std::optional<IRpcResult> parseResponse(const QByteArray &body, QString *error = nullptr);
// The text of a body in its declared encoding (for the request log).
std::optional<QString> decodeBody(const QByteArray &body, QString *error = nullptr);

} // namespace kelvo::rpcxml
