/*
 * Sends XML-RPC calls as HTTP POSTs over one QTcpSocket, one call at a time. Execute renders a
 * request and queues it, and pump makes the next queued call current, either reusing the open
 * connection or connecting anew. The socket's signals then drive onReadable, onClosed and
 * onSocketError, and takeAnswer turns the bytes into a result. finish ends the current call,
 * stores a synchronous result or queues the result signal for an asynchronous one, and schedules
 * pump again. One deadline timer covers each call from pump to finish.
 */
#include "RpcClient.h"

#include "RpcHttp.h"
#include "RpcXml.h"

#include <QEventLoop>
#include <QPointer>

namespace kelvo {
namespace {

// An HTTP/1.0 answer keeps the connection only when it says so; 1.1 unless it says otherwise.
bool keepsAlive(const rpchttp::Head &head)
{
    // The header's value is compared lowercased, and an absent header counts as empty: "HTTP/1.0"
    // without Connection gives false, and "HTTP/1.1" without it gives true.
    const QByteArray connection = head.field("Connection").value_or(QByteArray()).toLower();
    if (head.startLine.startsWith("HTTP/1.0"))
        return connection == "keep-alive";
    return connection != "close";
}

} // namespace

TRpcClient::TRpcClient(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<kelvo::IRpcResult>();
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    // The connection is dropped before finishing, so bytes that arrive late are never read as the
    // answer to the next call.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        dropConnection();
        finish(IRpcResult::failure(kTransportError, QStringLiteral("No answer from %1:%2 within %3 ms")
                                                        .arg(HostName).arg(HostPort).arg(timeoutMs)));
    });
    connect(&m_socket, &QTcpSocket::connected, this, &TRpcClient::send);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TRpcClient::onReadable);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TRpcClient::onClosed);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TRpcClient::onSocketError);
}

TRpcClient::~TRpcClient()
{
    // Disconnecting first keeps the signals raised by abort from reaching the handlers of an
    // object being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

// Call ids count up from 1. An asynchronous call only queues its request; pump then runs from the
// event loop, after Execute has returned the empty result.
IRpcResult TRpcClient::Execute(const TRpcFunction &fn, bool async)
{
    const QByteArray body = rpcxml::renderCall(fn);
    QByteArray request = "POST " + EndPoint.toUtf8() + " HTTP/1.1\r\n"
                         "User-Agent: TCP-RPC-XML client\r\n"
                         "Host: " + HostName.toUtf8() + "\r\n"
                         "Content-Type: text/xml\r\n"
                         "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                         "Content-MD5: " + rpchttp::md5Base64(body) + "\r\n\r\n";
    request += body;
    const int id = ++m_lastId;
    m_queue.push_back(Call{id, fn.ObjectMethod, request, async, false});
    if (async) {
        QTimer::singleShot(0, this, &TRpcClient::pump);
        return {};
    }
    pump();

    // Wait for this call alone, with the windows alive, and never longer than the bound.
    QPointer<TRpcClient> self(this);
    // The nested loop quits when this call's id finishes, when the bound expires, or when the
    // client is destroyed; the QPointer tells the last case apart afterwards.
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TRpcClient::finished, &loop, [&loop, id](int done) {
        if (done == id)
            loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A result may already be stored if the call ended inside pump, and then there is no wait.
    if (!m_syncResults.count(id)) {
        bound.start(timeoutMs);
        loop.exec();
    }
    if (!self)
        return IRpcResult::failure(kTransportError, QStringLiteral("The client was closed during the call"));
    if (const auto it = m_syncResults.find(id); it != m_syncResults.end()) {
        IRpcResult r = std::move(it->second);
        m_syncResults.erase(it);
        return r;
    }
    // Out of time: the call goes, queued or under way.
    const QString why = QStringLiteral("No answer from %1:%2 within %3 ms").arg(HostName).arg(HostPort).arg(timeoutMs);
    // A timed-out current call is finished so pump can move on; its stored result is erased at
    // once because no one will read it. A call that is still queued is simply removed.
    if (m_current && m_current->id == id) {
        dropConnection();
        finish(IRpcResult::failure(kTransportError, why));
        m_syncResults.erase(id);
    } else {
        std::erase_if(m_queue, [id](const Call &c) { return c.id == id; });
    }
    emit error(why);
    return IRpcResult::failure(kTransportError, why);
}

// finished fires after m_current is reset but may leave calls queued, so the loop quits only once
// busy() is false, or when the bound expires.
bool TRpcClient::waitIdle(int ms)
{
    if (!busy())
        return true;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TRpcClient::finished, &loop, [this, &loop] {
        if (!busy())
            loop.quit();
    });
    bound.start(ms);
    loop.exec();
    return !busy();
}

void TRpcClient::abort()
{
    // The queue is emptied first, so the pump that finish schedules finds nothing. A waiting
    // synchronous caller gets a failure result; an asynchronous call is reset without any signal.
    // The final drop also covers the case where no call was current.
    m_queue.clear();
    if (m_current) {
        // A synchronous caller still waiting learns of it; an asynchronous call is dropped quietly.
        const bool async = m_current->async;
        dropConnection();
        if (async)
            m_current.reset();
        else
            finish(IRpcResult::failure(kTransportError, QStringLiteral("The call was abandoned")));
    }
    m_deadline.stop();
    dropConnection();
}

// Nothing is started while a call is current. m_reused records whether the request reused a kept
// connection, which onClosed's single retry depends on. A socket in any half-open state is aborted
// before a fresh connect, and send then follows from the connected signal.
void TRpcClient::pump()
{
    if (m_current || m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_in.clear();
    m_deadline.start(timeoutMs);
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_reused = true;
        send();
    } else {
        m_reused = false;
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.abort();
        m_socket.connectToHost(HostName, quint16(HostPort));
    }
}

void TRpcClient::send()
{
    if (!m_current)
        return;
    m_socket.write(m_current->request);
}

void TRpcClient::onReadable()
{
    // The bytes are read even when no call is current, so they cannot stay buffered and join the
    // next answer.
    const QByteArray got = m_socket.readAll();
    if (!m_current)
        return; // nothing asked: a server talking out of turn is not listened to
    m_in += got;
    parseAnswer(false);
}

bool TRpcClient::parseAnswer(bool atEnd)
{
    // Incomplete input stays in m_in. The connection is dropped before finish so that the pump
    // scheduled by finish connects anew.
    std::optional<Taken> taken = takeAnswer(m_in, atEnd);
    if (!taken)
        return false;
    m_in.clear();
    if (!taken->keepAlive)
        dropConnection();
    finish(std::move(taken->result));
    return true;
}

std::optional<TRpcClient::Taken> TRpcClient::takeAnswer(QByteArray &in, bool atEnd)
{
    // Failures of the transport: the connection cannot be trusted further.
    auto dropped = [](int code, const QString &text) { return Taken{IRpcResult::failure(code, text), false}; };
    for (;;) {
        rpchttp::Head head;
        const auto state = rpchttp::parseHead(in, head);
        if (state == rpchttp::HeadState::NeedMore) {
            if (!atEnd)
                return std::nullopt;
            return dropped(kTransportError, in.isEmpty() ? QStringLiteral("The connection was closed without an answer")
                                                         : QStringLiteral("The answer was cut short"));
        }
        if (state != rpchttp::HeadState::Complete)
            return dropped(kTransportError, QStringLiteral("A malformed HTTP answer"));
        const QList<QByteArray> status = head.startLine.split(' ');
        // The code is the second space-separated token: "HTTP/1.1 200 OK" gives 200. A missing
        // token gives 0, which fails as a non-200 answer.
        const int code = status.size() >= 2 ? status[1].toInt() : 0;
        if (code == 100) { // an interim answer: the real one follows
            in.remove(0, head.size);
            continue;
        }
        const auto length = head.contentLength();
        if (length && (*length < 0 || *length > rpchttp::kMaxBody))
            return dropped(kTransportError, QStringLiteral("An answer of unacceptable length"));
        QByteArray body;
        bool keepAlive = false;
        if (length) {
            // With a head of 120 bytes and a length of 300, at least 420 bytes must have arrived.
            if (in.size() - head.size < *length) {
                if (!atEnd)
                    return std::nullopt;
                return dropped(kTransportError, QStringLiteral("The answer was cut short"));
            }
            body = in.mid(head.size, *length);
            keepAlive = keepsAlive(head);
        } else {
            // No length: the body runs to the end of the connection.
            if (in.size() - head.size > rpchttp::kMaxBody)
                return dropped(kTransportError, QStringLiteral("An answer of unacceptable length"));
            if (!atEnd)
                return std::nullopt;
            // The connection's end marked the end of the body, so keepAlive stays false.
            body = in.mid(head.size);
        }
        // Bytes after the body are discarded, not kept for another answer.
        in.clear();
        if (code != 200)
            return Taken{IRpcResult::failure(kTransportError, QString::fromLatin1(head.startLine)), keepAlive};
        const QByteArray digest = rpchttp::md5Base64(body);
        if (const auto sent = head.field("Content-MD5"); sent && *sent != digest)
            return Taken{IRpcResult::failure(kChecksumError, QStringLiteral("Checksum Error from Server response: %1 %2")
                                                                 .arg(QString::fromLatin1(digest), QString::fromLatin1(*sent))),
                         keepAlive};
        if (body.trimmed().isEmpty())
            return Taken{IRpcResult::failure(kPayloadError, QStringLiteral("The xml-rpc server returned a empty response")), keepAlive};
        const auto parsed = rpcxml::parseResponse(body);
        return Taken{parsed ? *parsed : IRpcResult::failure(kPayloadError, QStringLiteral("Invalid payload received from xml-rpc server")),
                     keepAlive};
    }
}

// Closes caused by our own drop, or with no call current, are ignored. With atEnd set, takeAnswer
// always returns a result, so the call always finishes here. The retry reuses the same deadline,
// which is not restarted.
void TRpcClient::onClosed()
{
    if (!m_current || m_dropping)
        return;
    if (m_in.isEmpty() && m_reused && !m_current->retried) {
        // The server let a kept connection go just as this call went out: once more on a new one.
        m_current->retried = true;
        m_reused = false;
        m_socket.abort();
        m_socket.connectToHost(HostName, quint16(HostPort));
        return;
    }
    parseAnswer(true);
}

// A remote close is left to onClosed. While connected with part of an answer in, the outcome is
// left to the close or the deadline.
void TRpcClient::onSocketError(QAbstractSocket::SocketError e)
{
    if (e == QAbstractSocket::RemoteHostClosedError || m_dropping)
        return; // the disconnected signal decides
    const QString text = QStringLiteral("%1:%2: %3").arg(HostName).arg(HostPort).arg(m_socket.errorString());
    emit error(text);
    if (!m_current)
        return;
    if (m_socket.state() == QAbstractSocket::ConnectedState && !m_in.isEmpty())
        return;
    dropConnection();
    finish(IRpcResult::failure(kTransportError, text));
}

// abort can emit disconnected and errorOccurred synchronously; m_dropping makes those handlers
// ignore them.
void TRpcClient::dropConnection()
{
    m_dropping = true;
    m_socket.abort();
    m_dropping = false;
    m_in.clear();
}

// A second finish for a call that is already done does nothing. m_current is reset before any
// signal, so slots see the call gone. The host is captured now, so a later change to HostName does
// not alter the delivered result.
void TRpcClient::finish(IRpcResult r)
{
    if (!m_current)
        return;
    m_deadline.stop();
    const Call call = std::move(*m_current);
    m_current.reset();
    if (call.async) {
        // Delivered from the event loop, never from inside the socket's own signal.
        const QString host = HostName;
        QMetaObject::invokeMethod(
            this, [this, call, r, host] { emit result(call.id, call.method, r, host); }, Qt::QueuedConnection);
    } else {
        m_syncResults[call.id] = std::move(r);
    }
    emit finished(call.id);
    QTimer::singleShot(0, this, &TRpcClient::pump);
}

} // namespace kelvo
