#pragma once

#include "RpcItem.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <map>
#include <optional>

namespace kelvo {

// The XML-RPC client: one kept-alive connection to one server, calls sent
// one after another in the order they were made. Everything runs on the
// thread that owns the client; a synchronous call waits in an event loop, so
// the windows keep painting, and gives up after `timeoutMs`.
class TRpcClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 3000;
    // Codes of the error results made on this side.
    static constexpr int kTransportError = -32300;
    static constexpr int kPayloadError = -32700;
    static constexpr int kChecksumError = 1002;

    explicit TRpcClient(QObject *parent = nullptr);
    ~TRpcClient() override;

    QString HostName = QStringLiteral("127.0.0.1");
    int HostPort = 8080;
    QString EndPoint = QStringLiteral("/xml-rpc");
    int timeoutMs = kTimeoutMs;

    // `async` false: waits for the answer and gives it. `async` true: gives
    // an empty result at once; the answer comes later through result().
    IRpcResult Execute(const TRpcFunction &call, bool async = false);
    // The number of the asynchronous call, as result() will name it.
    int lastCallId() const { return m_lastId; }
    bool busy() const { return m_current || !m_queue.empty(); }
    // Drops the connection and every call not yet answered, without results.
    void abort();
    // Lets the calls made so far go out and be answered (the event loop
    // turning), for at most `ms`; false when some are still pending.
    bool waitIdle(int ms);

    // The answer at the front of `in`, taken off it, and whether the
    // connection stays open after it; nullopt while more must come (never
    // when the connection has ended, `atEnd`).
    struct Taken
    {
        IRpcResult result;
        bool keepAlive = false;
    };
    static std::optional<Taken> takeAnswer(QByteArray &in, bool atEnd);

signals:
    // An asynchronous call's answer, always delivered from the event loop.
    void result(int callId, const QString &method, const kelvo::IRpcResult &result, const QString &host);
    // A transport failure, as text (the error log).
    void error(const QString &text);
    void finished(int callId); // any call, internal use

private:
    struct Call
    {
        int id = 0;
        QString method;
        QByteArray request; // the whole HTTP request
        bool async = false;
        bool retried = false;
    };

    void pump();
    void send();
    void onReadable();
    void onClosed();
    void onSocketError(QAbstractSocket::SocketError e);
    void finish(IRpcResult r);
    void dropConnection();
    bool parseAnswer(bool atEnd);

    QTcpSocket m_socket;
    QTimer m_deadline;
    std::deque<Call> m_queue;
    std::optional<Call> m_current;
    QByteArray m_in;
    bool m_reused = false;     // the current call went out on a connection kept from an earlier one
    bool m_dropping = false;   // closing on purpose: the socket's signals say nothing new
    int m_lastId = 0;
    std::map<int, IRpcResult> m_syncResults;
};

} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::IRpcResult)
