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

private:
    void onReadable();
    void process();
    void handOver(const QByteArray &body, int tries);
    void answerGet(const QByteArray &head, const QByteArray &url);
    void reply(const QByteArray &body, const QByteArray &contentType, const QByteArray &server, bool withDigest);
    void refuseAndClose(const QByteArray &status, const QString &why);

    TRpcServer &m_server;
    QTcpSocket *m_socket;
    QByteArray m_in;
    QTimer m_idle;
    bool m_busy = false;    // a request is being answered; later ones wait in m_in
    bool m_closing = false;
    bool m_keepAlive = true;
};

} // namespace kelvo
