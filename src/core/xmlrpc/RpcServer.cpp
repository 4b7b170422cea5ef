/*
 * Accepts callers for the XML-RPC server and answers their calls. onNewConnection screens each
 * socket by address and by the connection cap, dropping the oldest idle connection when the table
 * is full, and wraps the socket in an RpcConnection. Connections pass each request body to answer,
 * which logs it, parses it and routes it to the built-in introspection methods or a registered
 * handler, then renders a response or a fault. m_connections holds guarded pointers, so deleted
 * connections become null entries, which are pruned on each accept.
 */
#include "RpcServer.h"

#include "RpcConnection.h"
#include "RpcXml.h"

#include <QTcpSocket>

namespace kelvo {
namespace {

const QString kListMethods = QStringLiteral("system.listMethods");
const QString kMethodHelp = QStringLiteral("system.methodHelp");
const QString kMethodSignature = QStringLiteral("system.methodSignature");

struct Introspection
{
    QString name, signature, help;
};

// system.listMethods lists these three after the registered methods; a registered method of the
// same name supplies its own help and signature instead.
const Introspection kIntrospection[] = {
    {kListMethods, QStringLiteral("array (no params)"), QStringLiteral("Returns a list  of all methods registered with the server")},
    {kMethodHelp, QStringLiteral("string (string method_name)"), QStringLiteral("Returns any help text supplied for this method")},
    {kMethodSignature, QStringLiteral("array of arrays (string method_name)"),
     QStringLiteral("Returns a array of know signatures for this method")},
};

// "array (string a, int b)" -> ["array", "string", "int"]; "no params" gives the result type alone.
TRpcArray signatureItems(const QString &text)
{
    TRpcArray out;
    const qsizetype open = text.indexOf(QLatin1Char('('));
    out.AddItem(text.left(open < 0 ? text.size() : open).trimmed());
    if (open < 0)
        return out;
    // Only the text between the first "(" and the next ")" is read, and each comma-separated
    // parameter adds its first word (its type): "string (string method_name)" gives ["string",
    // "string"].
    const QString inside = text.mid(open + 1).section(QLatin1Char(')'), 0, 0).trimmed();
    if (inside.isEmpty() || inside == QLatin1String("no params"))
        return out;
    for (const QString &p : inside.split(QLatin1Char(',')))
        out.AddItem(p.trimmed().section(QLatin1Char(' '), 0, 0));
    return out;
}

} // namespace

TRpcServer::TRpcServer(QObject *parent) : QObject(parent)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &TRpcServer::onNewConnection);
}

TRpcServer::~TRpcServer()
{
    m_listener.close();
    for (const QPointer<RpcConnection> &c : std::as_const(m_connections))
        delete c.data();
}

bool TRpcServer::sameHost(const QHostAddress &a, const QHostAddress &b)
{
    bool okA = false, okB = false;
    const quint32 v4a = a.toIPv4Address(&okA), v4b = b.toIPv4Address(&okB);
    if (okA && okB)
        return v4a == v4b;
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

QString TRpcServer::notRegistered(const QString &name)
{
    return QStringLiteral("Requested method was not registered on the server: ") + name;
}

int TRpcServer::connectionCount() const
{
    // Null entries and connections already closing do not count toward kMaxConnections.
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const auto &c) { return c && !c->closing(); }));
}

bool TRpcServer::dropOldestIdle(const QString &forWhom)
{
    // Connections are appended on accept, so scanning from index 0 finds the oldest first.
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        RpcConnection *c = m_connections[i];
        if (!c || c->closing() || c->requestInProgress())
            continue;
        refuse(QStringLiteral("Connection from %1 closed: the oldest without a request in progress, for %2").arg(c->peer(), forWhom));
        // The connection is removed from the table before closing, so it no longer counts toward
        // the cap.
        m_connections.removeAt(i);
        c->closeNow();
        return true;
    }
    return false;
}

void TRpcServer::closeConnections()
{
    for (const QPointer<RpcConnection> &c : std::as_const(m_connections))
        if (c)
            c->closeNow();
    m_connections.clear();
}

void TRpcServer::addMethod(const TXRMethod &method)
{
    m_methods.append(method);
}

const TXRMethod *TRpcServer::find(const QString &name) const
{
    for (const TXRMethod &m : m_methods)
        if (m.name == name)
            return &m;
    return nullptr;
}

bool TRpcServer::setActive(bool on)
{
    if (!on) {
        // Stopping only closes the listener; connections already accepted stay open until
        // closeConnections is called.
        m_listener.close();
        return true;
    }
    if (m_listener.isListening())
        return true;
    // When listen fails, for example because the port is taken, false is returned and errorString
    // describes why.
    m_listener.setMaxPendingConnections(kMaxConnections);
    return m_listener.listen(listenAddress, quint16(ListenPort));
}

void TRpcServer::refuse(const QString &why) const
{
    if (refusalLog)
        refusalLog(why);
}

bool TRpcServer::allows(const QHostAddress &peer) const
{
    return allowedPeers.isEmpty()
           || std::any_of(allowedPeers.begin(), allowedPeers.end(), [&](const QHostAddress &a) { return sameHost(peer, a); });
}

void TRpcServer::onNewConnection()
{
    while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
        m_connections.removeAll(nullptr);
        const QString who = socket->peerAddress().toString();
        if (!allows(socket->peerAddress())) {
            // allowedPeers cannot be empty here, since an empty list allows every peer, so first()
            // is valid.
            refuse(QStringLiteral("Connection from %1 closed: calls are taken from %2 only").arg(who, allowedPeers.first().toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // At the cap, a caller is taken only if an idle connection can be dropped for it;
        // otherwise its socket is aborted.
        if (connectionCount() >= kMaxConnections && !dropOldestIdle(who)) {
            refuse(QStringLiteral("Connection from %1 closed: %2 connections have requests in progress").arg(who).arg(kMaxConnections));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new RpcConnection(*this, socket));
    }
}

void TRpcServer::introspect(const QString &method, const TRpcArray &params, TRpcFunction &out) const
{
    if (method == kListMethods) {
        TRpcArray names;
        for (const TXRMethod &m : m_methods)
            names.AddItem(m.name);
        for (const Introspection &i : kIntrospection)
            names.AddItem(i.name);
        out.AddItem(names);
        return;
    }
    // The name is read only when there is exactly one param; a non-string gives an empty string
    // here and is rejected just below.
    const QString name = params.count() == 1 ? params.item(0).AsString() : QString();
    if (params.count() != 1 || !params.item(0).IsString()) {
        out.SetError(kFaultParams, method + QStringLiteral(" takes one string: the method's name"));
        return;
    }
    QString help, signature;
    bool known = false;
    for (const Introspection &i : kIntrospection)
        if (i.name == name) {
            help = i.help;
            signature = i.signature;
            known = true;
        }
    // This is checked after the built-ins, so a registered method of the same name supplies the
    // texts.
    if (const TXRMethod *m = find(name)) {
        help = m->help;
        signature = m->signature;
        known = true;
    }
    if (!known) {
        out.SetError(kFaultNotRegistered, notRegistered(name));
        return;
    }
    if (method == kMethodHelp) {
        out.AddItem(help);
        return;
    }
    TRpcArray signatures;
    // An empty signature is answered with an empty array, not with an array holding an empty one.
    if (!signature.isEmpty())
        signatures.AddItem(signatureItems(signature));
    out.AddItem(signatures);
}

QByteArray TRpcServer::answer(const QByteArray &body, const TRpcStruct &caller)
{
    // The decoded text is logged when decodeBody succeeds; otherwise the raw bytes are logged as
    // Latin-1.
    if (requestLog)
        requestLog(rpcxml::decodeBody(body).value_or(QString::fromLatin1(body)));
    QString error;
    const auto call = rpcxml::parseCall(body, &error);
    if (!call) {
        // The refusal names the caller by its "IP" member; a caller struct without one logs an
        // empty address.
        refuse(QStringLiteral("Request from %1 refused: %2").arg(caller.Keys(QStringLiteral("IP")) ? caller.Keys(QStringLiteral("IP"))->AsString() : QString(), error));
        return rpcxml::renderFault(kFaultPayload, QStringLiteral("Invalid request: ") + error);
    }
    TRpcFunction out(call->method);
    // The server answers the three introspection names itself, even when a handler is registered
    // under one of them.
    if (call->method == kListMethods || call->method == kMethodHelp || call->method == kMethodSignature) {
        introspect(call->method, call->params, out);
    } else if (const TXRMethod *m = find(call->method); m && m->execute) {
        const TXRMethod::Handler handler = m->execute; // the registry may change while it runs
        m_handing = true;
        handler(call->method, call->params, caller, out);
        m_handing = false;
    } else {
        out.SetError(kFaultNotRegistered, notRegistered(call->method));
    }
    return rpcxml::renderResponse(out);
}

} // namespace kelvo
