#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace kelvo {

class TRpcServer;

// One accepted connection of the server: reads requests within the bounds,
// hands each to the server in its turn and writes the answers in order.
class RpcConnection : public QObject
{
    Q_OBJECT

public:
    RpcConnection(TRpcServer &server, QTcpSocket *socket);
    ~RpcConnection() override;
    QString peer() const;
    void closeNow();
    bool closing() const { return m_closing; }
    // A request's head has come (its body may still be coming) or its
    // answer is being made: the connection is not one to drop for another.
    bool requestInProgress() const { return m_busy || m_headIn; }

private:
    void onReadable();
    void process();
    void handOver(const QByteArray &body, int tries);
    void answerGet(const QByteArray &head, const QByteArray &url);
    void reply(const QByteArray &body, const QByteArray &contentType, const QByteArray &server, bool withDigest);
    void refuseAndClose(const QByteArray &status, const QString &why);
    void watchHead();

    TRpcServer &m_server;
    QTcpSocket *m_socket;
    QByteArray m_in;
    QTimer m_idle;
    QTimer m_head; // a request's head is awaited: from the accept, or from a request's first byte
    bool m_headIn = false;
    bool m_busy = false;    // a request is being answered; later ones wait in m_in
    bool m_closing = false;
    bool m_keepAlive = true;
};

} // namespace kelvo
