#pragma once

#include "SimBus.h"

#include <QHostAddress>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QTcpServer>
#include <QVariant>

#include <functional>

class QTcpSocket;

namespace kelvo::sim {

// A line driver service in front of the simulated bus, reached with XML-RPC
// over TCP as the program reaches the real one: "FreeCmd" puts the bytes on
// the simulated line and calls "FreeAnswer" back on the caller's "Port" with
// the answer's bytes and one more integer; "LineSetup", "GetLineSetup",
// "GetComPorts" and "PingDriver" answer as a driver does. Its XML-RPC and
// HTTP code is its own.
class SimDriver : public QObject
{
    Q_OBJECT

public:
    SimDriver(SimBus &bus, int lines = 1, QObject *parent = nullptr);
    ~SimDriver() override;

    // Listens on 127.0.0.1; port 0 takes a free one.
    bool listen(quint16 port, QString *error = nullptr);
    quint16 port() const { return m_server.serverPort(); }
    std::function<void(const QString &)> log;
    // Its bounds, as a real service keeps them: this many connections at once
    // (a further one is closed at accept), and a connection that brings no
    // whole request for idleMs is closed.
    int maxConnections = 32;
    int idleMs = 10000;
    // The driver's own time before it calls an answer back (its work and
    // its side of the round trip), on top of the device's.
    int callBackDelayMs = 0;
    int connectionCount() const { return int(m_sockets.size()); }

    // What the program set per line, as the last "LineSetup" left it.
    QVariantMap lineState(int line) const { return m_dcb.value(line); }
    QVariantMap lineTimeouts(int line) const { return m_timeouts.value(line); }
    int freeCommands = 0;

private:
    struct Outgoing;
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    QByteArray handle(const QByteArray &body, const QHostAddress &from);
    QVariant freeCmd(const QVariantMap &s, const QHostAddress &from, bool &fault);
    void callBack(const QHostAddress &host, int port, const QString &method, const QVariant &param);
    void sendNext(Outgoing &out);

    SimBus &m_bus;
    int m_lines;
    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QSet<QTcpSocket *> m_sockets;
    QMap<int, QVariantMap> m_dcb;
    QMap<int, QVariantMap> m_timeouts;
    QMap<QString, Outgoing *> m_outgoing; // one kept connection per caller "host:port"
};

} // namespace kelvo::sim
