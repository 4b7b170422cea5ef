#include "RpcConnection.h"

#include "RpcHttp.h"
#include "RpcServer.h"
#include "RpcXml.h"

#include <QPointer>
#include <QTcpSocket>

namespace kelvo {
namespace {

const QByteArray kServerPost = "Server:  KavroXMLRPC/1.10 (Windows NT) ARDAX-KAVRO v1.10";
const QByteArray kServerGet = "Server: KavroXMLRPC/1.10 (Windows NT) ARDAX-KAVRO v1.10";

} // namespace

RpcConnection::RpcConnection(TRpcServer &server, QTcpSocket *socket) : QObject(&server), m_server(server), m_socket(socket)
{
    socket->setParent(this);
    m_idle.setSingleShot(true);
    // A connection has this long for each whole request: a slow sender is
    // not kept alive by a byte now and then.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_busy)
            return;
        m_server.refuse(QStringLiteral("Connection from %1 closed: idle or too slow for %2 ms").arg(peer()).arg(m_server.idleMs));
        closeNow();
    });
    m_idle.start(m_server.idleMs);
    // The head of a request comes at once from any real caller: one that
    // sends nothing, or drips its head, is not kept from the others.
    m_head.setSingleShot(true);
    connect(&m_head, &QTimer::timeout, this, [this] {
        if (m_busy || m_headIn)
            return;
        m_server.refuse(QStringLiteral("Connection from %1 closed: no request head within %2 ms").arg(peer()).arg(m_server.headMs));
        closeNow();
    });
    m_head.start(m_server.headMs);
    connect(socket, &QTcpSocket::readyRead, this, &RpcConnection::onReadable);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_closing = true;
        deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &RpcConnection::onReadable);
}

RpcConnection::~RpcConnection() = default;

QString RpcConnection::peer() const
{
    return m_socket->peerAddress().toString() + QLatin1Char(':') + QString::number(m_socket->peerPort());
}

void RpcConnection::closeNow()
{
    m_closing = true;
    m_socket->abort();
    deleteLater();
}

void RpcConnection::onReadable()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    // Never more than one request's worth is held.
    const qint64 room = rpchttp::kMaxHeader + rpchttp::kMaxBody - m_in.size();
    m_in += m_socket->read(std::max<qint64>(0, room));
    if (m_socket->bytesAvailable() > 0 && m_in.size() >= rpchttp::kMaxHeader + rpchttp::kMaxBody) {
        refuseAndClose("413 Request Entity Too Large", QStringLiteral("more than one request's bound at once"));
        return;
    }
    watchHead();
    // Requests are taken from the event loop, not from inside the socket's
    // signal, so a handler that waits does not hold this socket's reading up.
    if (!m_busy)
        QTimer::singleShot(0, this, &RpcConnection::process);
}

void RpcConnection::watchHead()
{
    if (m_busy || m_closing || m_headIn)
        return;
    qsizetype start = 0;
    while (start < m_in.size() && (m_in[start] == '\r' || m_in[start] == '\n'))
        ++start;
    if (start == m_in.size())
        return; // nothing of a request yet: between requests the idle rule holds
    rpchttp::Head head;
    m_headIn = rpchttp::parseHead(start ? m_in.mid(start) : m_in, head) != rpchttp::HeadState::NeedMore;
    if (m_headIn)
        m_head.stop();
    else if (!m_head.isActive())
        m_head.start(m_server.headMs);
}

void RpcConnection::process()
{
    while (!m_busy && !m_closing) {
        const rpchttp::Request r = rpchttp::takeRequest(m_in);
        switch (r.kind) {
        case rpchttp::Request::Kind::NeedMore:
            return;
        case rpchttp::Request::Kind::Refused:
            refuseAndClose(r.status, r.why);
            return;
        case rpchttp::Request::Kind::Get:
            m_headIn = false;
            m_keepAlive = r.keepAlive;
            answerGet(r.head, r.url);
            continue;
        case rpchttp::Request::Kind::Post:
            m_headIn = false;
            m_keepAlive = r.keepAlive;
            break;
        }
        const QByteArray digest = rpchttp::md5Base64(r.body);
        if (r.digest && *r.digest != digest) {
            m_server.refuse(QStringLiteral("Request from %1 refused: Content-MD5 does not match").arg(peer()));
            reply(rpcxml::renderFault(TRpcServer::kFaultChecksum,
                                      QStringLiteral("Checksum MD5 error of client request \r\nShould be: %1 contains: %2")
                                          .arg(QString::fromLatin1(digest), QString::fromLatin1(*r.digest))),
                  "text/xml", kServerPost, true);
            continue;
        }
        m_busy = true;
        handOver(r.body, 0);
    }
    watchHead(); // what is left may be the start of the next request
}

void RpcConnection::handOver(const QByteArray &body, int tries)
{
    if (m_closing)
        return;
    if (m_server.handing()) {
        // Another call's handler is still at work: try again shortly, and in
        // the end say so rather than keep the caller waiting for nothing.
        if (tries < TRpcServer::kHandOverTries) {
            QTimer::singleShot(TRpcServer::kHandOverRetryMs, this, [this, body, tries] { handOver(body, tries + 1); });
            return;
        }
        m_server.refuse(QStringLiteral("Request from %1 refused: the server stayed busy").arg(peer()));
        reply(rpcxml::renderFault(TRpcServer::kFaultBusy, QStringLiteral("The server is busy: the call was not handed over")),
              "text/xml", kServerPost, true);
    } else {
        TRpcStruct caller;
        caller.AddItem(QStringLiteral("IP"), m_socket->peerAddress().toString());
        caller.AddItem(QStringLiteral("Port"), qint32(m_socket->peerPort()));
        QPointer<RpcConnection> self(this);
        const QByteArray out = m_server.answer(body, caller);
        if (!self || m_closing)
            return; // the caller went while its call ran
        reply(out, "text/xml", kServerPost, true);
    }
    m_busy = false;
    m_idle.start(m_server.idleMs);
    watchHead();
    if (!m_in.isEmpty())
        QTimer::singleShot(0, this, &RpcConnection::process);
}

void RpcConnection::answerGet(const QByteArray &head, const QByteArray &url)
{
    const QByteArray text = "Kavro XML RPC Server received the following request without a XML RPC command:\r\n" + head
                            + "Current URL is: " + url + "\r\n"
                            "For information about web-service use XML RPC calls system.listMethods\r\n"
                            "  system.methodSignature and system.methodHelp\r\n"
                            "In web browser use /wsdl in URL\r\n";
    reply(text, "text/plain", kServerGet, false);
    m_idle.start(m_server.idleMs);
}

void RpcConnection::reply(const QByteArray &body, const QByteArray &contentType, const QByteArray &server, bool withDigest)
{
    QByteArray out = "HTTP/1.1 200 OK\r\n";
    out += m_keepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    if (withDigest)
        out += "Content-MD5: " + rpchttp::md5Base64(body) + "\r\n";
    out += server + "\r\n\r\n" + body;
    m_socket->write(out);
    if (!m_keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost(); // once what is written has gone
    }
}

void RpcConnection::refuseAndClose(const QByteArray &status, const QString &why)
{
    m_server.refuse(QStringLiteral("Request from %1 refused: %2").arg(peer(), why));
    m_in.clear();
    m_socket->write("HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    m_closing = true;
    m_socket->disconnectFromHost(); // after what is written has gone
    // A peer that does not read its answer is not waited for long.
    QTimer::singleShot(1000, this, [this] { closeNow(); });
}

} // namespace kelvo
