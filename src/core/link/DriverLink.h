#pragma once

#include "xmlrpc/RpcClient.h"
#include "xmlrpc/RpcLog.h"
#include "xmlrpc/RpcServer.h"

#include <QHostAddress>
#include <QObject>

#include <array>
#include <limits>

namespace kelvo {

class Clock;
class Monitor;

// A field holding this is left out of the message to the driver.
inline constexpr qint32 kNotSet = std::numeric_limits<qint32>::max();

// The line state as the driver takes it.
struct TzDCB
{
    qint32 BaudRate = kNotSet, Flags = kNotSet, XonLim = kNotSet, XoffLim = kNotSet;
    qint32 ByteSize = kNotSet, Parity = kNotSet, StopBits = kNotSet;
    // The special characters go only when their flag is set.
    qint32 XonChar = 0, XoffChar = 0, ErrorChar = 0, EofChar = 0, EvtChar = 0;
    bool hasXonChar = false, hasXoffChar = false, hasErrorChar = false, hasEofChar = false, hasEvtChar = false;
    bool OnlyMyFlags = false; // always sent

    TRpcStruct toStruct() const;
    static TzDCB fromStruct(const TRpcStruct &s);
};

struct TzTimeouts
{
    qint32 ReadIntervalTimeout = kNotSet, ReadTotalTimeoutMultiplier = kNotSet, ReadTotalTimeoutConstant = kNotSet;
    qint32 WriteTotalTimeoutMultiplier = kNotSet, WriteTotalTimeoutConstant = kNotSet;

    TRpcStruct toStruct() const;
    static TzTimeouts fromStruct(const TRpcStruct &s);
};

// What the exchange cycle asks of the driver's line.
struct TParLinkDrv
{
    int ComPort = 1;
    quint8 ByteSize = 8;
    int BaudRate = 9600;
    quint8 Parity = 0;
    quint8 StopBits = 0;
    bool fAbortOnError = false;
    int ReadIntervalTimeOut = 0, ReadTotalTimeoutMultiplier = 0, ReadTotalTimeoutConstant = 0;
    int WriteTotalTimeoutMultiplier = 0, WriteTotalTimeoutConstant = 0;
    bool operator==(const TParLinkDrv &) const = default;
    // The same line state (rate, frame, abort on error), whatever the time-outs.
    bool sameLineState(const TParLinkDrv &o) const
    {
        return ComPort == o.ComPort && ByteSize == o.ByteSize && BaudRate == o.BaudRate && Parity == o.Parity
               && StopBits == o.StopBits && fAbortOnError == o.fAbortOnError;
    }
};

// The link to the driver service: an XML-RPC client to the driver and our
// own server for the answers it calls back with. One exists per driver
// exchange; the server stops with it.
class TzRpc : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 kCounterWrap = 20000000;
    static constexpr int kAnswerSize = 259;
    static constexpr int kMaxAnswerItems = 257; // a 256-byte frame and the driver's own integer
    static constexpr int kAbortOnErrorBit = 0x4000;

    TzRpc(const QString &host, int selfPort, int hostPort, Monitor &monitor, Clock &clock, QObject *parent = nullptr);
    ~TzRpc() override;

    // Starts our server: on loopback for a driver on this machine, otherwise on
    // the address of the interface that reaches the driver; callers other than
    // the driver are refused. False, with the reason, when it cannot listen.
    bool startServer(QString *error = nullptr);
    // Stops listening, drops every connection and the client's at once (the
    // object itself may go later).
    void shutdown();
    void setLog(const RpcLog &log);

    const QString &host() const { return m_host; }
    int selfPort() const { return m_selfPort; }
    int hostPort() const { return m_hostPort; }
    TRpcClient &client() { return m_client; }
    TRpcServer &server() { return m_server; }

    // The call counter ("GUID"): one for the whole program, so that a late
    // answer meant for an earlier link object cannot pass for a new one.
    static quint32 &callCounter();
    static quint32 nextCallNumber(quint32 n) { return n >= kCounterWrap ? 1 : n + 1; }

    std::array<quint8, kAnswerSize> Answer{};
    int AnswerCount = 0;
    bool AnswerReady = false;
    int ErrCode = 0;
    QString ErrMsg;
    QList<int> LinesList;
    QList<int> LinesTypeList;
    int LinesCount = 0;
    bool LinesListReady = false;
    qint64 requestTick = 0; // when the last "FreeCmd" went out

    // "FreeCmd" with the request bytes; the answer comes back as "FreeAnswer".
    void SendFreeCommand(const QByteArray &bytes, int line);
    // The answer to the last "FreeCmd" is no longer awaited: one that comes
    // now is not taken (the transaction has already failed).
    void forgetRequest() { m_awaiting = false; }
    // 0 success; 1 line state not read, 2 not written, 3 time-outs not read, 4 not written.
    // Without `lineState` only the time-outs go (the line state is as last sent).
    int ParamsLinkDriver(const TParLinkDrv &p, bool lineState = true);
    // The driver's lines ("GetComPorts"); true when it named at least one.
    bool GetLines();
    // "PingDriver": asynchronously, the answer comes through pinged(); otherwise
    // the answer, or nullopt when none came.
    std::optional<QString> PingDriver(bool async, const QString &text);

    // The call-backs, as the server runs them (tests call them directly).
    void FreeAnswerExecute(const TRpcArray &params, const TRpcStruct &caller, TRpcFunction &answer);
    void RSAnswerExecute(const TRpcArray &params, const TRpcStruct &caller, TRpcFunction &answer);

signals:
    void answerArrived();                    // an answer was taken: AnswerReady is set
    void freeCmdFailed(const QString &text); // the request did not reach the driver
    void pinged(const QString &answer);

private:
    bool takeAnswer(const TRpcArray &params, const TRpcStruct &caller, const QString &member, bool withErrCode, bool trace);
    qint64 sinceRequest() const;
    // A synchronous call with one struct; a fault's code and text go to ErrCode and ErrMsg.
    std::optional<TRpcCustomItem> callDriver(const QString &method, const TRpcStruct &param);
    void onResult(int id, const QString &method, const IRpcResult &r);

    QString m_host;
    QHostAddress m_hostAddress;
    int m_selfPort;
    int m_hostPort;
    Monitor &m_monitor;
    Clock &m_clock;
    TRpcClient m_client;
    TRpcServer m_server;
    RpcLog m_log;
    int m_freeCmdCall = 0;
    bool m_awaiting = false; // an answer to the last "FreeCmd" may be taken
};

// The address our server answers the driver on: loopback for a driver on a
// loopback address, else the local address of the route to it. Null when
// there is no route.
QHostAddress localAddressToward(const QHostAddress &driver);

// The communication window's list of the driver's lines ("Запросить").
struct DriverLineList
{
    QStringList items;   // "COM" + number, lines of type 2 only
    QString current;     // the first item, or "COM" + the configured line on failure
    QString message;     // empty on success; the message to show otherwise
};
struct ConnectSettings;
// Asks the configured driver (a synchronous call, bounded; the windows keep painting).
DriverLineList queryDriverLines(const ConnectSettings &connect);

} // namespace kelvo
