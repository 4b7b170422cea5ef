// XML-RPC requests as our server receives them: the bytes of a connection,
// request after request (HTTP head, length, digest), and each body answered
// by the server of the driver link, whose call-backs take the driver's
// answers apart. An answer to the last request is awaited, so that a
// well-formed one is taken all the way.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "TestSupport.h"
#include "link/DriverLink.h"
#include "link/Monitor.h"
#include "xmlrpc/RpcHttp.h"
#include "xmlrpc/RpcXml.h"

#include <QCoreApplication>

using namespace kelvo;

namespace {

struct Driver
{
    test::FakeClock clock;
    Monitor monitor;
    TzRpc link{QStringLiteral("127.0.0.1"), 40800, 30800, monitor, clock};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    static Driver *driver = new Driver; // one for the process, as the program keeps one per exchange
    TzRpc &link = driver->link;
    // Arm the link for the answer "1": the request is queued, never sent.
    TzRpc::callCounter() = 0;
    link.AnswerReady = false;
    link.SendFreeCommand(QByteArray("\x7F\x06\x5A\x0D\x00\x00\xC5", 7), 1);

    TRpcStruct caller;
    caller.AddItem(QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    caller.AddItem(QStringLiteral("Port"), qint32(30800));
    QByteArray in = fuzz::bytesOf(data, size);
    for (;;) {
        const qsizetype before = in.size();
        const rpchttp::Request r = rpchttp::takeRequest(in);
        if (r.kind == rpchttp::Request::Kind::NeedMore || r.kind == rpchttp::Request::Kind::Refused)
            break;
        fuzz::require(in.size() < before, "a request taken leaves fewer bytes");
        if (r.kind != rpchttp::Request::Kind::Post)
            continue;
        fuzz::require(r.body.size() <= rpchttp::kMaxBody, "a body within its bound");
        if (r.digest && *r.digest != rpchttp::md5Base64(r.body))
            continue; // answered with a fault, not handed over
        const QByteArray answer = link.server().answer(r.body, caller);
        fuzz::require(rpcxml::parseResponse(answer).has_value(), "the server's answer reads as one");
    }
    if (link.AnswerReady)
        fuzz::require(link.AnswerCount >= 0 && link.AnswerCount < TzRpc::kAnswerSize, "an answer within the buffer");
    // Nothing queued is ever sent: the client forgets it, and the posted sends find nothing.
    link.client().abort();
    QCoreApplication::sendPostedEvents();
    return 0;
}
