/*
 * Plays a serial-line driver over XML-RPC on local TCP. takeMessage cuts each connection's bytes
 * into HTTP messages, handle answers each call at once in a 200 response, and the connection stays
 * open until it idles, breaks or closes. Line settings are kept per line in m_dcb and m_timeouts,
 * starting from fixed defaults. A FreeCmd sends its frame through the bus, answers 0 at once and
 * later posts the device's bytes to the caller's host and given port through callBack. Call-backs
 * to one host and port share one Outgoing, whose queue sendNext drains one call at a time, waiting
 * for each HTTP answer.
 */
#include "SimDriver.h"

#include "SimRpcText.h"

#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace kelvo::sim {
namespace {

// A header over 16 KiB with no end, or a body over 1 MiB, makes a message broken.
constexpr int kMaxHead = 16 * 1024;
constexpr int kMaxBody = 1024 * 1024;

QVariantMap defaultDcb()
{
    // The settings a line reports until a LineSetup changes them.
    return {{QStringLiteral("BaudRate"), 9600}, {QStringLiteral("Flags"), 1},        {QStringLiteral("XonLim"), 2048},
            {QStringLiteral("XoffLim"), 512},   {QStringLiteral("ByteSize"), 8},     {QStringLiteral("Parity"), 0},
            {QStringLiteral("StopBits"), 0},    {QStringLiteral("XonChar"), 17},     {QStringLiteral("XoffChar"), 19},
            {QStringLiteral("ErrorChar"), 0},   {QStringLiteral("EofChar"), 0},      {QStringLiteral("EvtChar"), 0}};
}

QVariantMap defaultTimeouts()
{
    return {{QStringLiteral("ReadIntervalTimeout"), 100}, {QStringLiteral("ReadTotalTimeoutMultiplier"), 1},
            {QStringLiteral("ReadTotalTimeoutConstant"), 700}, {QStringLiteral("WriteTotalTimeoutMultiplier"), 10},
            {QStringLiteral("WriteTotalTimeoutConstant"), 500}};
}

QByteArray httpMessage(const QByteArray &firstLine, const QByteArray &body, const QByteArray &extra = {})
{
    // Content-Length is always the body's size; extra must hold whole header lines, each ending in
    // CRLF.
    return firstLine + "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra
           + "\r\n" + body;
}

// A whole HTTP message at the front of `buf`: its header block length and
// body; nullopt while more is to come; an empty body and -1 when it is broken.
std::optional<std::pair<int, QByteArray>> takeMessage(QByteArray &buf)
{
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return buf.size() > kMaxHead ? std::optional(std::pair{-1, QByteArray()}) : std::nullopt;
    qint64 length = -1;
    // The last Content-Length line counts, and its name is matched without regard to case.
    for (const QByteArray &line : buf.left(end).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-length:")) {
            bool ok = false;
            length = l.mid(15).trimmed().toLongLong(&ok);
            if (!ok)
                length = -1;
        }
    }
    // A message without a usable Content-Length is broken, as is one longer than kMaxBody.
    if (length < 0 || length > kMaxBody)
        return std::pair{-1, QByteArray()};
    if (buf.size() < end + 4 + length)
        return std::nullopt;
    QByteArray body = buf.mid(end + 4, length);
    const int head = int(end + 4);
    // Example: a blank line at offset 100 gives a 104-byte head; with Content-Length 20, the first
    // 124 bytes leave the buffer and anything after them waits for the next loop.
    buf.remove(0, head + length);
    return std::pair{head, body};
}

// A value in one line, for a person watching.
QString brief(const QVariant &v)
{
    // Lists and maps are written recursively, maps in key order, so nested values fit on one log
    // line.
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &i : v.toList())
            parts << brief(i);
        return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    if (v.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            parts << it.key() + QLatin1Char('=') + brief(it.value());
        return QLatin1Char('{') + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
    }
    return v.toString();
}

} // namespace

// Call-backs to one caller go one after another over one kept connection.
struct SimDriver::Outgoing
{
    QHostAddress host;
    int port = 0;
    // The socket lives inside the struct, so deleting the Outgoing frees it.
    QTcpSocket socket;
    std::deque<QByteArray> queue;
    QByteArray in;
    bool waiting = false; // a call is out, its answer not yet in
};

// There is at least one line, whatever lines says.
SimDriver::SimDriver(SimBus &bus, int lines, QObject *parent) : QObject(parent), m_bus(bus), m_lines(std::max(1, lines))
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimDriver::onConnection);
}

SimDriver::~SimDriver()
{
    // Outgoing entries are held by plain pointer in m_outgoing, so the driver deletes them itself.
    qDeleteAll(m_outgoing);
}

bool SimDriver::listen(quint16 port, QString *error)
{
    // Only connections from this machine can reach the driver.
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

void SimDriver::onConnection()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        // Parenting to the driver frees any socket still alive when the driver goes.
        s->setParent(this);
        // A connection over the maxConnections limit is closed at once.
        if (int(m_sockets.size()) >= maxConnections) {
            if (log)
                log(QStringLiteral("connection from %1 closed: %2 are open").arg(s->peerAddress().toString()).arg(maxConnections));
            s->abort();
            s->deleteLater();
            continue;
        }
        m_sockets.insert(s);
        // Each whole request restarts it; bytes alone do not.
        auto *idle = new QTimer(s);
        // The name lets onReadable find this timer among the socket's children.
        idle->setObjectName(QStringLiteral("idle"));
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, s] {
            if (log)
                log(QStringLiteral("connection from %1 closed: idle for %2 ms").arg(s->peerAddress().toString()).arg(idleMs));
            // drop runs both here and on disconnect; it ignores a socket already gone.
            drop(s);
        });
        idle->start(idleMs);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { drop(s); });
    }
}

void SimDriver::drop(QTcpSocket *s)
{
    // A second drop of the same socket does nothing.
    if (!m_sockets.remove(s))
        return;
    m_buffers.remove(s);
    // Cutting the socket's connections to the driver first keeps the disconnect from abort from
    // reaching the handlers set up in onConnection.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void SimDriver::onReadable(QTcpSocket *s)
{
    QByteArray &buf = m_buffers[s];
    buf += s->readAll();
    // Several pipelined requests in one read are answered in order.
    while (const auto msg = takeMessage(buf)) {
        if (msg->first < 0) {
            // A broken message closes the connection, and bytes after it are not read.
            s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        s->write(httpMessage("HTTP/1.1 200 OK", handle(msg->second, s->peerAddress()), "Connection: Keep-Alive\r\n"));
        if (auto *idle = s->findChild<QTimer *>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
            idle->start(idleMs);
    }
}

QByteArray SimDriver::handle(const QByteArray &body, const QHostAddress &from)
{
    const auto call = simRpcReadCall(body);
    if (!call)
        return simRpcFaultText(-32700, QStringLiteral("not a call"));
    // Every method takes its arguments from a map in the first parameter; ComPort names the line
    // and is 0 when missing.
    const QVariantMap s = call->params.value(0).toMap();
    const int line = s.value(QStringLiteral("ComPort")).toInt();
    if (log)
        log(QStringLiteral("<- %1 %2").arg(call->method, brief(call->params)));
    // PingDriver answers OK whatever the arguments.
    if (call->method == QLatin1String("PingDriver"))
        return simRpcAnswerText(QStringLiteral("OK"));
    if (call->method == QLatin1String("GetComPorts")) {
        // Lines are numbered from 1.
        QVariantList lines;
        for (int i = 1; i <= m_lines; ++i)
            lines << QVariantMap{{QStringLiteral("Line"), i}, {QStringLiteral("LineType"), 2}};
        return simRpcAnswerText(QVariantMap{{QStringLiteral("Lines"), lines}});
    }
    if (call->method == QLatin1String("GetLineSetup")) {
        if (line < 1 || line > m_lines)
            return simRpcFaultText(1, QStringLiteral("No line %1").arg(line));
        // Param 1 asks for the DCB; any other value returns the timeouts.
        if (s.value(QStringLiteral("Param")).toInt() == 1)
            return simRpcAnswerText(QVariantMap{{QStringLiteral("DCB"), m_dcb.value(line, defaultDcb())}});
        return simRpcAnswerText(QVariantMap{{QStringLiteral("CommTimeouts"), m_timeouts.value(line, defaultTimeouts())}});
    }
    if (call->method == QLatin1String("LineSetup")) {
        // An out-of-range line comes back as ErrCode 1 in a normal answer, not as a fault.
        if (line < 1 || line > m_lines)
            return simRpcAnswerText(QVariantMap{{QStringLiteral("ErrCode"), 1}});
        const QString cmd = s.value(QStringLiteral("Cmd")).toString();
        // Any Cmd other than DCB changes the timeouts.
        QMap<int, QVariantMap> &target = cmd == QLatin1String("DCB") ? m_dcb : m_timeouts;
        QVariantMap state = target.value(line, cmd == QLatin1String("DCB") ? defaultDcb() : defaultTimeouts());
        const QVariantMap given = s.value(QStringLiteral("Params")).toMap();
        // Given keys replace stored ones; the others keep their earlier or default values.
        for (auto it = given.begin(); it != given.end(); ++it)
            state.insert(it.key(), it.value());
        target.insert(line, state);
        return simRpcAnswerText(QVariantMap{{QStringLiteral("ErrCode"), 0}});
    }
    if (call->method == QLatin1String("FreeCmd")) {
        bool fault = false;
        const QVariant v = freeCmd(s, from, fault);
        // A FreeCmd fault carries the text freeCmd returned.
        return fault ? simRpcFaultText(2, v.toString()) : simRpcAnswerText(v);
    }
    return simRpcFaultText(-32601, QStringLiteral("No method ") + call->method);
}

QVariant SimDriver::freeCmd(const QVariantMap &s, const QHostAddress &from, bool &fault)
{
    QByteArray frame;
    // Each element becomes one byte, keeping only the low eight bits of values past 255.
    for (const QVariant &b : s.value(QStringLiteral("Cmd")).toList())
        frame.append(char(b.toInt()));
    const int port = s.value(QStringLiteral("Port")).toInt();
    // An empty Cmd or a bad Port fails the call before the bus sees it.
    if (frame.isEmpty() || port < 1 || port > 65535) {
        fault = true;
        return QStringLiteral("FreeCmd needs Cmd and Port");
    }
    ++freeCommands;
    // The line reads the answer as a port would: chunks that come within the
    // read interval of the one before belong to it; a longer pause ends it.
    const Reply reply = m_bus.request(frame);
    const int interval = m_timeouts.value(1, defaultTimeouts()).value(QStringLiteral("ReadIntervalTimeout")).toInt();
    QVariantList bytes;
    int delay = 0;
    // The first chunk is always kept, and a later chunk that comes after more than the interval
    // ends the answer. With an interval of 100 and chunks after 5, 1 and 300 ms, the answer holds
    // the first two and waits 6 ms.
    for (int i = 0; i < reply.chunks.size(); ++i) {
        const Reply::Chunk &c = reply.chunks[i];
        if (i > 0 && c.delayMs > interval)
            break;
        delay += c.delayMs;
        for (char b : c.bytes)
            bytes << int(quint8(b));
    }
    bytes << 0; // the driver's own integer after the frame
    const QVariantMap answer{{QStringLiteral("GUID"), s.value(QStringLiteral("GUID")).toString()},
                             {QStringLiteral("ErrCode"), 0},
                             {QStringLiteral("FreeAnswer"), bytes}};
    const QString method = s.value(QStringLiteral("AnswerMethod")).toString();
    // The answer leaves after the device's time plus callBackDelayMs; an empty reply still sends a
    // FreeAnswer holding just the trailing 0.
    QTimer::singleShot(delay + callBackDelayMs, this, [this, from, port, method, answer] {
        callBack(from, port, method.isEmpty() ? QStringLiteral("FreeAnswer") : method, answer);
    });
    // The immediate result is 0; the bytes come only by call-back.
    return 0;
}

void SimDriver::callBack(const QHostAddress &host, int port, const QString &method, const QVariant &param)
{
    const QString key = host.toString() + QLatin1Char(':') + QString::number(port);
    // The reference makes a null entry on first use, so one Outgoing exists per host and port for
    // the driver's life.
    Outgoing *&out = m_outgoing[key];
    if (!out) {
        out = new Outgoing;
        out->host = host;
        out->port = port;
        Outgoing *o = out;
        // sendNext starts the connection; once it is made, the queued call goes out.
        connect(&o->socket, &QTcpSocket::connected, this, [this, o] { sendNext(*o); });
        connect(&o->socket, &QTcpSocket::readyRead, this, [this, o] {
            o->in += o->socket.readAll();
            // A copy is tested so that a half-arrived answer stays whole in o->in until the rest
            // comes.
            QByteArray copy = o->in;
            if (takeMessage(copy)) { // the answer to our call: the next may go
                o->in = copy;
                o->waiting = false;
                sendNext(*o);
            }
        });
        connect(&o->socket, &QTcpSocket::disconnected, this, [this, o] {
            // A closed connection ends any wait, and the next queued call reconnects on a later
            // turn of the event loop.
            o->waiting = false;
            o->in.clear();
            if (!o->queue.empty())
                QTimer::singleShot(0, this, [this, o] { sendNext(*o); });
        });
        connect(&o->socket, &QTcpSocket::errorOccurred, this, [this, o](QAbstractSocket::SocketError) {
            // Only errors that leave the socket unconnected drop a queued call.
            if (o->socket.state() == QAbstractSocket::UnconnectedState && !o->queue.empty()) {
                if (log)
                    log(QStringLiteral("call-back to %1:%2 failed: %3").arg(o->host.toString()).arg(o->port).arg(o->socket.errorString()));
                o->queue.pop_front(); // the caller is gone: its answer goes nowhere
                o->waiting = false;
                if (!o->queue.empty())
                    QTimer::singleShot(0, this, [this, o] { sendNext(*o); });
            }
        });
    }
    const QByteArray body = simRpcCallText(method, {param});
    // Each call is queued as a complete POST with a Host header, ready to write.
    out->queue.push_back(httpMessage("POST /xml-rpc HTTP/1.1", body, "Host: " + host.toString().toLatin1() + "\r\n"));
    if (log)
        log(QStringLiteral("-> %1 %2:%3 %4").arg(method, host.toString()).arg(port).arg(brief(param)));
    sendNext(*out);
}

void SimDriver::sendNext(Outgoing &out)
{
    // One call at a time: nothing goes out while an answer is awaited.
    if (out.waiting || out.queue.empty())
        return;
    if (out.socket.state() == QAbstractSocket::UnconnectedState) {
        // The connected signal calls sendNext again.
        out.socket.connectToHost(out.host, quint16(out.port));
        return;
    }
    // Nothing is sent while the socket is still connecting.
    if (out.socket.state() != QAbstractSocket::ConnectedState)
        return;
    out.waiting = true;
    out.socket.write(out.queue.front());
    // The message leaves the queue once written; its answer clears waiting.
    out.queue.pop_front();
}

} // namespace kelvo::sim
