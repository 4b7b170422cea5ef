#pragma once

#include "RpcItem.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>

namespace kelvo {

class RpcConnection;

// A method the server offers: what it is called, its help and signature
// texts for the introspection calls, and the handler that fills the answer.
struct TXRMethod
{
    using Handler = std::function<void(const QString &method, const TRpcArray &params, const TRpcStruct &caller,
                                       TRpcFunction &answer)>;
    QString name;
    QString help;
    QString signature; // "array (no params)", "string (string method_name)", ...
    Handler execute;
};

// The XML-RPC server: keep-alive connections, a method registry, the three
// introspection methods, Content-MD5 both ways, a plain-text answer to GET.
// Handlers run on the thread that owns the server, one at a time. What a
// caller may send is bounded (header, body, nesting, time, connections); a
// request beyond the bounds is answered with an error or its connection
// closed, and never stops the program. A full table of connections makes
// room for a new caller rather than turn it away, so that idle or slow
// callers cannot keep the driver's call-backs out.
class TRpcServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIdleMs = 10000;
    static constexpr int kHeadMs = 2000;
    static constexpr int kMaxConnections = 8;
    static constexpr int kHandOverTries = 20;
    static constexpr int kHandOverRetryMs = 10;
    // Fault codes.
    static constexpr int kFaultChecksum = 1002;
    static constexpr int kFaultNotRegistered = -32601;
    static constexpr int kFaultPayload = -32700;
    static constexpr int kFaultBusy = -32400;
    static constexpr int kFaultParams = -32602;

    explicit TRpcServer(QObject *parent = nullptr);
    ~TRpcServer() override;

    int ListenPort = 8080;
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    // Calls are taken from these addresses alone; any other caller is closed
    // at accept. An empty list takes every caller.
    QList<QHostAddress> allowedPeers;
    // A connection has idleMs for each whole request and for the wait
    // between requests, and headMs for a request's head from its accept or
    // from the request's first byte.
    int idleMs = kIdleMs;
    int headMs = kHeadMs;

    void addMethod(const TXRMethod &method);
    const QList<TXRMethod> &methods() const { return m_methods; }

    bool Active() const { return m_listener.isListening(); }
    // Starts or stops listening; false (see errorString) when the port cannot be had.
    bool setActive(bool on);
    QString errorString() const { return m_listener.errorString(); }
    quint16 serverPort() const { return m_listener.serverPort(); }
    int connectionCount() const;
    void closeConnections();

    // Each request's text, as received ("xmlrpcdata.txt").
    std::function<void(const QString &)> requestLog;
    // Each refusal: a caller closed at accept, a request over a bound, a bad request ("rpc.log").
    std::function<void(const QString &)> refusalLog;

    // The answer body to one request body from `caller` ("IP", "Port").
    QByteArray answer(const QByteArray &body, const TRpcStruct &caller);
    // "Requested method was not registered on the server: " + name, and the rest of the texts.
    static QString notRegistered(const QString &name);
    static bool sameHost(const QHostAddress &a, const QHostAddress &b);
    // A caller at `peer` may call (every caller when no peers are set).
    bool allows(const QHostAddress &peer) const;

private:
    friend class RpcConnection;
    void onNewConnection();
    void refuse(const QString &why) const;
    // Makes room for a new caller: the oldest connection without a request
    // in progress goes. False when every one has a request in progress.
    bool dropOldestIdle(const QString &forWhom);
    // A handler is running (it may wait in an event loop): further calls wait their turn.
    bool handing() const { return m_handing; }
    void introspect(const QString &method, const TRpcArray &params, TRpcFunction &out) const;
    const TXRMethod *find(const QString &name) const;

    QTcpServer m_listener;
    QList<TXRMethod> m_methods;
    QList<QPointer<RpcConnection>> m_connections;
    bool m_handing = false;
};

} // namespace kelvo
