// XML-RPC responses as our client receives them: the bytes of a connection
// taken as the answer to a call (HTTP head, interim answers, length, digest,
// then the body), first while the connection is open, then at its end. A
// value taken is read the way the driver link reads its answers, and it
// must come back the same through the writer.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "link/DriverLink.h"
#include "xmlrpc/RpcClient.h"
#include "xmlrpc/RpcXml.h"

#include <cmath>

using namespace kelvo;

namespace {

// Values that cannot come back the same: NaN is not equal to itself, and no
// value at all (an answer with no param) is written as an empty string.
bool unwritable(const TRpcCustomItem &item)
{
    if (item.IsDouble())
        return std::isnan(item.AsDouble());
    if (item.type() == TRpcCustomItem::Type::None)
        return true;
    for (const TRpcCustomItem &i : item.AsArray().items())
        if (unwritable(i))
            return true;
    for (const auto &m : item.AsStruct().members())
        if (unwritable(m.second))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    QByteArray in = fuzz::bytesOf(data, size);
    std::optional<TRpcClient::Taken> taken = TRpcClient::takeAnswer(in, false);
    if (!taken) {
        taken = TRpcClient::takeAnswer(in, true);
        fuzz::require(taken.has_value(), "an answer is decided when the connection ends");
    }
    const IRpcResult &r = taken->result;
    if (r.isError) {
        fuzz::require(!r.ErrorMsg.isEmpty() || r.ErrorCode != 0, "an error says what it is");
        return 0;
    }
    const TRpcStruct &s = r.item.AsStruct();
    (void)TzDCB::fromStruct(s);
    (void)TzTimeouts::fromStruct(s);
    if (const TRpcCustomItem *lines = s.Keys(QStringLiteral("Lines")))
        for (const TRpcCustomItem &entry : lines->AsArray().items())
            if (const TRpcCustomItem *line = entry.AsStruct().Keys(QStringLiteral("Line")))
                (void)line->AsInteger();
    if (!unwritable(r.item)) {
        TRpcFunction answer;
        answer.AddItem(r.item);
        const auto again = rpcxml::parseResponse(rpcxml::renderResponse(answer));
        fuzz::require(again && !again->isError && again->item == r.item, "a value written and read again is the same");
    }
    return 0;
}
