/*
 * Links the program to the driver service over XML-RPC in both directions. Line-state and time-out
 * records convert to and from RPC structs through tables of member pointers, and fields equal to
 * kNotSet are left out of the message. TzRpc sends calls through its TRpcClient and receives the
 * driver's FreeAnswer and RSAnswer call-backs through its own TRpcServer. SendFreeCommand tags
 * each request with a fresh program-wide call number. takeAnswer accepts a call-back only from an
 * allowed peer, while a request is awaited, with the matching number and a sound item list; it
 * then fills Answer and emits answerArrived. ParamsLinkDriver, GetLines and queryDriverLines rely
 * on synchronous calls through callDriver.
 */
#include "DriverLink.h"

#include "Clock.h"
#include "Monitor.h"
#include "settings/ConnectSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo {
namespace {

// Pairs a message key with an integer member of T, so that one loop writes or reads every field of
// a record.
template<typename T>
struct IntField
{
    const char *name;
    qint32 T::*member;
};

const IntField<TzDCB> kDcbFields[] = {
    {"BaudRate", &TzDCB::BaudRate}, {"Flags", &TzDCB::Flags},       {"XonLim", &TzDCB::XonLim},
    {"XoffLim", &TzDCB::XoffLim},   {"ByteSize", &TzDCB::ByteSize}, {"Parity", &TzDCB::Parity},
    {"StopBits", &TzDCB::StopBits},
};

// The special characters have no kNotSet sentinel, so each one pairs its value with a separate
// presence flag.
struct CharField
{
    const char *name;
    qint32 TzDCB::*value;
    bool TzDCB::*present;
};

const CharField kDcbChars[] = {
    {"XonChar", &TzDCB::XonChar, &TzDCB::hasXonChar},       {"XoffChar", &TzDCB::XoffChar, &TzDCB::hasXoffChar},
    {"ErrorChar", &TzDCB::ErrorChar, &TzDCB::hasErrorChar}, {"EofChar", &TzDCB::EofChar, &TzDCB::hasEofChar},
    {"EvtChar", &TzDCB::EvtChar, &TzDCB::hasEvtChar},
};

const IntField<TzTimeouts> kTimeoutFields[] = {
    {"ReadIntervalTimeout", &TzTimeouts::ReadIntervalTimeout},
    {"ReadTotalTimeoutMultiplier", &TzTimeouts::ReadTotalTimeoutMultiplier},
    {"ReadTotalTimeoutConstant", &TzTimeouts::ReadTotalTimeoutConstant},
    {"WriteTotalTimeoutMultiplier", &TzTimeouts::WriteTotalTimeoutMultiplier},
    {"WriteTotalTimeoutConstant", &TzTimeouts::WriteTotalTimeoutConstant},
};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// An integer member; a one-character string counts as its code (a character field).
std::optional<qint32> intMember(const TRpcStruct &s, const char *name)
{
    const TRpcCustomItem *v = s.Keys(QLatin1String(name));
    if (!v)
        return std::nullopt;
    if (v->IsInteger())
        return v->AsInteger();
    // Example: the string "A" yields 65; a longer string, or any other item type, yields nullopt.
    if (v->IsString() && v->AsString().size() == 1)
        return qint32(v->AsString()[0].unicode());
    return std::nullopt;
}

// The fields that are set, by name.
template<typename T, size_t N>
void putFields(TRpcStruct &s, const T &record, const IntField<T> (&fields)[N])
{
    // Only fields differing from kNotSet are added, so the driver sees just the fields that were
    // set.
    for (const IntField<T> &f : fields)
        if (record.*f.member != kNotSet)
            s.AddItem(key(f.name), record.*f.member);
}

// The fields the struct has; the others stay "not set".
template<typename T, size_t N>
void takeFields(const TRpcStruct &s, T &record, const IntField<T> (&fields)[N])
{
    for (const IntField<T> &f : fields)
        if (const auto v = intMember(s, f.name))
            record.*f.member = *v;
}

} // namespace

TRpcStruct TzDCB::toStruct() const
{
    TRpcStruct s;
    putFields(s, *this, kDcbFields);
    for (const CharField &c : kDcbChars)
        if (this->*c.present)
            s.AddItem(key(c.name), this->*c.value);
    // OnlyMyFlags goes in every struct, as a boolean.
    s.AddItem(QStringLiteral("OnlyMyFlags"), TRpcCustomItem::boolean(OnlyMyFlags));
    return s;
}

// A character found in the struct is marked present, so toStruct sends it again. OnlyMyFlags is
// not read back and stays false.
TzDCB TzDCB::fromStruct(const TRpcStruct &s)
{
    TzDCB d;
    takeFields(s, d, kDcbFields);
    for (const CharField &c : kDcbChars)
        if (const auto v = intMember(s, c.name)) {
            d.*c.value = *v;
            d.*c.present = true;
        }
    return d;
}

TRpcStruct TzTimeouts::toStruct() const
{
    TRpcStruct s;
    putFields(s, *this, kTimeoutFields);
    return s;
}

TzTimeouts TzTimeouts::fromStruct(const TRpcStruct &s)
{
    TzTimeouts t;
    takeFields(s, t, kTimeoutFields);
    return t;
}

QHostAddress localAddressToward(const QHostAddress &driver)
{
    bool ok = false;
    const quint32 v4 = driver.toIPv4Address(&ok);
    // Only IPv4 addresses are handled; any other address gives a null result.
    if (!ok)
        return {};
    if (driver.isLoopback())
        return QHostAddress(QHostAddress::LocalHost);
    // A datagram socket "connected" to the driver learns the route's local
    // address without sending anything.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Any port serves here: connect on a datagram socket only fixes the peer, and with it the
    // route.
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(v4);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    QHostAddress result;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0)
        result = QHostAddress(quint32(ntohl(local.sin_addr.s_addr)));
    ::close(fd);
    return result;
}

TzRpc::TzRpc(const QString &host, int selfPort, int hostPort, Monitor &monitor, Clock &clock, QObject *parent)
    : QObject(parent), m_host(host), m_hostAddress(host), m_selfPort(selfPort), m_hostPort(hostPort), m_monitor(monitor),
      m_clock(clock)
{
    // The client targets the driver's /xml-rpc endpoint. The server is configured here, but
    // listens only after startServer.
    m_client.HostName = host;
    m_client.HostPort = hostPort;
    m_client.EndPoint = QStringLiteral("/xml-rpc");
    connect(&m_client, &TRpcClient::result, this,
            [this](int id, const QString &method, const IRpcResult &r, const QString &) { onResult(id, method, r); });
    connect(&m_client, &TRpcClient::error, this, [this](const QString &text) { m_log.transportError(text); });

    m_server.ListenPort = selfPort;
    m_server.allowedPeers = {m_hostAddress}; // startServer adds the loopback a local driver calls from
    m_server.addMethod({QStringLiteral("FreeAnswer"), QStringLiteral("The driver's answer to FreeCmd"),
                        QStringLiteral("boolean (struct answer)"),
                        [this](const QString &, const TRpcArray &params, const TRpcStruct &caller, TRpcFunction &out) {
                            FreeAnswerExecute(params, caller, out);
                        }});
    m_server.addMethod({QStringLiteral("RSAnswer"), QStringLiteral("The driver's answer from the line"),
                        QStringLiteral("boolean (struct answer)"),
                        [this](const QString &, const TRpcArray &params, const TRpcStruct &caller, TRpcFunction &out) {
                            RSAnswerExecute(params, caller, out);
                        }});
}

TzRpc::~TzRpc()
{
    // Shutting down first stops the server and detaches the client before the members are
    // destroyed.
    shutdown();
}

quint32 &TzRpc::callCounter()
{
    // A function-local static, shared by every TzRpc in the program.
    static quint32 counter = 0;
    return counter;
}

void TzRpc::setLog(const RpcLog &log)
{
    m_log = log;
    // The request and refusal hooks are installed only for an enabled log, and removed otherwise.
    if (m_log.enabled()) {
        m_server.requestLog = [this](const QString &text) { m_log.request(text); };
        m_server.refusalLog = [this](const QString &text) { m_log.refusal(text); };
    } else {
        m_server.requestLog = nullptr;
        m_server.refusalLog = nullptr;
    }
}

bool TzRpc::startServer(QString *error)
{
    // The listen address is worked out before any server state is changed, so a missing route
    // leaves the server untouched.
    const QHostAddress local = localAddressToward(m_hostAddress);
    if (local.isNull()) {
        if (error)
            *error = QStringLiteral("no route to the driver %1").arg(m_host);
        return false;
    }
    m_server.listenAddress = local;
    // A driver on this machine calls from the loopback address it is answered on.
    m_server.allowedPeers = {m_hostAddress};
    if (m_hostAddress.isLoopback())
        m_server.allowedPeers.append(local);
    if (!m_server.setActive(true)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    return true;
}

void TzRpc::shutdown()
{
    m_server.setActive(false);
    m_server.closeConnections();
    // The client's signals are disconnected from this object before abort, so nothing the abort
    // emits reaches onResult or the log.
    m_client.disconnect(this);
    m_client.abort();
}

qint64 TzRpc::sinceRequest() const
{
    return m_clock.nowMs() - requestTick;
}

void TzRpc::SendFreeCommand(const QByteArray &bytes, int line)
{
    quint32 &guid = callCounter();
    // The number advances before each request and wraps from kCounterWrap to 1. Example: 20000000
    // is followed by 1.
    guid = nextCallNumber(guid);
    TRpcArray cmd;
    for (char b : bytes)
        cmd.AddItem(qint32(quint8(b)));
    TRpcStruct s;
    s.AddItem(QStringLiteral("GUID"), QString::number(guid));
    s.AddItem(QStringLiteral("Port"), m_selfPort);
    s.AddItem(QStringLiteral("AnswerMethod"), QStringLiteral("FreeAnswer"));
    s.AddItem(QStringLiteral("ComPort"), line);
    s.AddItem(QStringLiteral("Cmd"), cmd);
    TRpcFunction fn(QStringLiteral("FreeCmd"));
    fn.AddItem(s);
    requestTick = m_clock.nowMs();
    // The send time and the awaiting flag are set before the call goes out, so takeAnswer will
    // accept the answer to this request.
    m_awaiting = true;
    m_client.Execute(fn, true);
    // The call id is kept so that onResult reports a failure only for the latest FreeCmd.
    m_freeCmdCall = m_client.lastCallId();
}

void TzRpc::onResult(int id, const QString &method, const IRpcResult &r)
{
    if (method == QLatin1String("PingDriver")) {
        if (!r.isError && r.item.IsString())
            emit pinged(r.item.AsString());
        return;
    }
    // A failed FreeCmd is ignored once its answer has already been taken.
    if (method == QLatin1String("FreeCmd") && id == m_freeCmdCall && r.isError && !AnswerReady)
        emit freeCmdFailed(r.ErrorMsg);
}

std::optional<QString> TzRpc::PingDriver(bool async, const QString &text)
{
    TRpcFunction fn(QStringLiteral("PingDriver"));
    fn.AddItem(text);
    const IRpcResult r = m_client.Execute(fn, async);
    // An asynchronous ping always returns nullopt here; its answer arrives through pinged().
    if (async || r.isError || !r.item.IsString())
        return std::nullopt;
    return r.item.AsString();
}

std::optional<TRpcCustomItem> TzRpc::callDriver(const QString &method, const TRpcStruct &param)
{
    TRpcFunction fn(method);
    fn.AddItem(param);
    const IRpcResult r = m_client.Execute(fn);
    if (r.isError) {
        // The driver's fault, or ours for a call that did not get through.
        ErrCode = r.ErrorCode;
        ErrMsg = r.ErrorMsg;
        return std::nullopt;
    }
    return r.item;
}

int TzRpc::ParamsLinkDriver(const TParLinkDrv &p, bool lineState)
{
    // Asks GetLineSetup for the numbered block and returns the named sub-struct. It returns
    // nullopt on a call error, or when that member is missing or not a struct.
    auto getSetup = [&](int param, const char *member) -> std::optional<TRpcStruct> {
        TRpcStruct q;
        q.AddItem(QStringLiteral("ComPort"), p.ComPort);
        q.AddItem(QStringLiteral("Param"), param);
        const auto r = callDriver(QStringLiteral("GetLineSetup"), q);
        if (!r)
            return std::nullopt;
        const TRpcCustomItem *v = r->AsStruct().Keys(QLatin1String(member));
        if (!v || !v->IsStruct())
            return std::nullopt;
        return v->AsStruct();
    };
    // Sends LineSetup with Cmd naming the block. It succeeds only when the driver returns an
    // integer ErrCode of 0, which is also stored in ErrCode.
    auto setup = [&](const char *cmd, const TRpcStruct &params) {
        TRpcStruct q;
        q.AddItem(QStringLiteral("GUID"), QString());
        q.AddItem(QStringLiteral("Port"), m_selfPort);
        q.AddItem(QStringLiteral("ComPort"), p.ComPort);
        q.AddItem(QStringLiteral("AnswerMethod"), QString());
        q.AddItem(QStringLiteral("Cmd"), QString::fromLatin1(cmd));
        q.AddItem(QStringLiteral("Params"), params);
        const auto r = callDriver(QStringLiteral("LineSetup"), q);
        if (!r)
            return false;
        const TRpcCustomItem *code = r->AsStruct().Keys(QStringLiteral("ErrCode"));
        if (code && code->IsInteger())
            ErrCode = code->AsInteger();
        return code && code->IsInteger() && code->AsInteger() == 0;
    };

    if (lineState) {
        const auto state = getSetup(1, "DCB");
        if (!state)
            return 1;
        const TzDCB read = TzDCB::fromStruct(*state);
        TzDCB dcb; // only the five fields this program sets
        dcb.ByteSize = p.ByteSize;
        dcb.BaudRate = p.BaudRate;
        dcb.Parity = p.Parity;
        dcb.StopBits = p.StopBits;
        // The driver's current Flags are kept and only the abort-on-error bit is changed; 1 is the
        // base when the driver reports no Flags. Example: read 0x0011 becomes 0x4011 with
        // fAbortOnError, and stays 0x0011 without it.
        const qint32 flags = read.Flags != kNotSet ? read.Flags : 1;
        dcb.Flags = p.fAbortOnError ? (flags | kAbortOnErrorBit) : (flags & ~kAbortOnErrorBit);
        if (!setup("DCB", dcb.toStruct()))
            return 2;
    }
    // The current time-outs are read only to check that the line answers; the values written come
    // entirely from p.
    if (!getSetup(2, "CommTimeouts"))
        return 3;
    TzTimeouts t;
    t.ReadIntervalTimeout = p.ReadIntervalTimeOut;
    t.ReadTotalTimeoutMultiplier = p.ReadTotalTimeoutMultiplier;
    t.ReadTotalTimeoutConstant = p.ReadTotalTimeoutConstant;
    t.WriteTotalTimeoutMultiplier = p.WriteTotalTimeoutMultiplier;
    t.WriteTotalTimeoutConstant = p.WriteTotalTimeoutConstant;
    if (!setup("CommTimeouts", t.toStruct()))
        return 4;
    return 0;
}

bool TzRpc::GetLines()
{
    // Everything is cleared first, so any failure leaves an empty list that is not ready.
    LinesList.clear();
    LinesTypeList.clear();
    LinesCount = 0;
    LinesListReady = false;
    TRpcStruct q;
    q.AddItem(QStringLiteral("GUID"), QString());
    q.AddItem(QStringLiteral("Port"), m_selfPort);
    q.AddItem(QStringLiteral("AnswerMethod"), QStringLiteral("GetLinesAnswer"));
    const auto r = callDriver(QStringLiteral("GetComPorts"), q);
    if (!r)
        return false;
    const TRpcCustomItem *lines = r->AsStruct().Keys(QStringLiteral("Lines"));
    if (!lines)
        return false;
    for (const TRpcCustomItem &entry : lines->AsArray().items()) {
        const TRpcCustomItem *line = entry.AsStruct().Keys(QStringLiteral("Line"));
        // Entries without an integer Line are skipped; an entry with no LineType is recorded as
        // type 0.
        if (!line || !line->IsInteger())
            continue;
        const TRpcCustomItem *type = entry.AsStruct().Keys(QStringLiteral("LineType"));
        LinesList << line->AsInteger();
        LinesTypeList << (type ? type->AsInteger() : 0);
    }
    LinesCount = int(LinesList.size());
    LinesListReady = LinesCount > 0;
    return LinesListReady;
}

bool TzRpc::takeAnswer(const TRpcArray &params, const TRpcStruct &caller, const QString &member, bool withErrCode, bool trace)
{
    const TRpcCustomItem *ip = caller.Keys(QStringLiteral("IP"));
    // The callers the server let in: a driver on this machine may call from
    // another loopback address than the one it is reached at.
    if (!ip || !m_server.allows(QHostAddress(ip->AsString())))
        return false;
    // The call must carry exactly one parameter, and that parameter must be a struct.
    if (params.count() != 1 || !params.item(0).IsStruct())
        return false;
    const TRpcStruct &s = params.item(0).AsStruct();
    const TRpcCustomItem *guid = s.Keys(QStringLiteral("GUID"));
    const TRpcCustomItem *err = s.Keys(QStringLiteral("ErrCode"));
    const TRpcCustomItem *items = s.Keys(member);
    // FreeAnswer must also carry an integer ErrCode; RSAnswer need not.
    if (!guid || !guid->IsString() || !items || !items->IsArray() || (withErrCode && (!err || !err->IsInteger())))
        return false;
    if (!m_awaiting || guid->AsString() != QString::number(callCounter()))
        return false; // a late answer, to an earlier request or to one given up
    const TRpcArray &a = items->AsArray();
    int n = 0;
    // n counts the leading run of integer items; everything from the first non-integer on is
    // ignored.
    while (n < a.count() && a.item(n).IsInteger())
        ++n;
    // The frame's bytes, then the driver's own integer: a byte out of range
    // or more than a frame can hold is a broken answer, not a truncated one.
    bool sound = a.count() <= kMaxAnswerItems;
    // All integers but the last must be bytes in 0..255. The last is the driver's own integer,
    // which is stored but not counted as a frame byte.
    for (int i = 0; sound && i < n - 1; ++i)
        sound = a.item(i).AsInteger() >= 0 && a.item(i).AsInteger() <= 255;
    if (!sound) {
        if (trace)
            m_monitor.MonitorLine(QStringLiteral("<!!!>Ответ не верен. %1").arg(sinceRequest()));
        return false;
    }
    // The length check above keeps n within kMaxAnswerItems, so it fits the Answer array. Example:
    // items [1, 2, 3, 0] store four values and give AnswerCount 3.
    for (int i = 0; i < n; ++i)
        Answer[size_t(i)] = quint8(a.item(i).AsInteger());
    // With no integer items, AnswerCount is 0, which DriverLine reports as the device not
    // answering.
    AnswerCount = n > 0 ? n - 1 : 0;
    if (withErrCode)
        ErrCode = err->AsInteger();
    AnswerReady = true;
    m_awaiting = false; // one answer per request
    emit answerArrived();
    return true;
}

void TzRpc::FreeAnswerExecute(const TRpcArray &params, const TRpcStruct &caller, TRpcFunction &answer)
{
    // The monitor times here are measured from requestTick.
    m_monitor.MonitorLine(QStringLiteral("3. Начало FreeAnswerExecute: %1").arg(sinceRequest()));
    const bool taken = takeAnswer(params, caller, QStringLiteral("FreeAnswer"), true, true);
    m_monitor.MonitorLine(QStringLiteral("4. Конец FreeAnswerExecute: %1").arg(sinceRequest()));
    answer.AddItem(TRpcCustomItem::boolean(taken));
}

void TzRpc::RSAnswerExecute(const TRpcArray &params, const TRpcStruct &caller, TRpcFunction &answer)
{
    // An RSAnswer call-back carries no ErrCode and writes no trace.
    answer.AddItem(TRpcCustomItem::boolean(takeAnswer(params, caller, QStringLiteral("RSAnswer"), false, false)));
}

DriverLineList queryDriverLines(const ConnectSettings &connect)
{
    DriverLineList out;
    // A link object of its own for the question; no server is needed for the answer.
    Monitor quiet;
    TzRpc link(connect.driverAddress(), connect.selfPort, connect.hostPort, quiet, systemClock());
    if (!link.GetLines()) {
        // On failure, current is the configured line, and the message names the driver's address
        // and port.
        out.current = QStringLiteral("COM%1").arg(connect.driverPortNumber);
        out.message = QStringLiteral("Ошибка получения данных от Драйвера %1:%2").arg(connect.driverAddress()).arg(connect.hostPort);
        return out;
    }
    for (int i = 0; i < link.LinesCount; ++i)
        if (link.LinesTypeList[i] == 2)
            out.items << QStringLiteral("COM%1").arg(link.LinesList[i]);
    // The line in use stays the current text when the driver has it; otherwise
    // the first one offered, as the user is about to choose.
    const QString configured = QStringLiteral("COM%1").arg(connect.driverPortNumber);
    out.current = out.items.isEmpty() || out.items.contains(configured) ? configured : out.items.first();
    return out;
}

} // namespace kelvo
