// The XML-RPC library against Python's xmlrpc as the other side, and the
// server against hostile callers.
#include "PeerProcess.h"
#include "TestSupport.h"
#include "text/Cp1251.h"
#include "xmlrpc/RpcClient.h"
#include "settings/LogFile.h"
#include "xmlrpc/RpcHttp.h"
#include "xmlrpc/RpcLog.h"
#include "xmlrpc/RpcServer.h"
#include "xmlrpc/RpcXml.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

const QString kCyrillic = QStringLiteral("Привет, Ёж! №5 «ок»");

// What a raw caller got: the bytes, and whether the server closed on it.
struct RawOutcome
{
    // Every byte read before the loop stopped, head and body together, possibly more than one
    // answer.
    QByteArray got;
    // Set only by the server's disconnect; the signal is cut before this function's own socket is
    // destroyed.
    bool closed = false;
};

// Opens one raw connection and writes the bytes once. It then runs the event loop in 20 ms slices,
// collecting what the server sends, until one of three things happens: the server closes, waitMs
// passes, or a whole answer with a Content-Length has arrived on a connection not marked close. If
// the connection cannot be made within 3 s, it returns nothing read and closed false.
RawOutcome rawExchange(quint16 port, const QByteArray &bytes, int waitMs = 3000, const QHostAddress &from = {})
{
    QTcpSocket s;
    RawOutcome out;
    if (!from.isNull())
        s.bind(from);
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000))
        return out;
    // The lambda holds out by reference, so it must not outlive this call; the disconnect below
    // ensures that.
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { out.closed = true; });
    s.write(bytes);
    QElapsedTimer t;
    t.start();
    while (!out.closed && t.elapsed() < waitMs) {
        // No blocking read is used, so pumping events is what moves bytes into the socket's
        // buffer.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        out.got += s.readAll();
        // A whole answer with its length is enough when the connection stays.
        rpchttp::Head head;
        // With a head of 100 bytes and Content-Length 20, the loop stops once 120 bytes are in.
        // Without a length, or with Connection: close, it waits for the close or the time limit.
        if (rpchttp::parseHead(out.got, head) == rpchttp::HeadState::Complete && head.contentLength()
            && out.got.size() >= head.size + *head.contentLength() && !head.field("Connection").value_or("").contains("close"))
            break;
    }
    // Picks up whatever came in the same round as the close.
    out.got += s.readAll();
    s.disconnect(); // its closing at the end of this function is ours, not the server's
    return out;
}

// Builds a request whose Content-Length is the body's byte count. extraHeaders goes straight
// before the blank line, so each header in it must end in CRLF itself.
QByteArray post(const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "POST /xml-rpc HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n" + extraHeaders + "\r\n" + body;
}

// The method name and paramsXml go in unescaped, so callers can hand in deliberately broken XML.
QByteArray callBody(const QString &method, const QByteArray &paramsXml = {})
{
    return "<?xml version=\"1.0\"?><methodCall><methodName>" + method.toUtf8() + "</methodName><params>" + paramsXml
           + "</params></methodCall>";
}

// An echo server of ours, as the tests use it.
struct EchoServer
{
    TRpcServer server;
    QStringList requests, refusals;

    EchoServer()
    {
        // Port 0 lets the system choose a free port; port() reads back the one it got.
        server.ListenPort = 0;
        // echo returns its first parameter, or an empty item when called with none.
        server.addMethod({QStringLiteral("echo"), QStringLiteral("Echoes its one parameter"), QStringLiteral("any (any value)"),
                          [](const QString &, const TRpcArray &params, const TRpcStruct &, TRpcFunction &out) {
                              out.AddItem(params.count() ? params.item(0) : TRpcCustomItem());
                          }});
        server.addMethod({QStringLiteral("fail"), QString(), QString(),
                          [](const QString &, const TRpcArray &, const TRpcStruct &, TRpcFunction &out) {
                              // A handler fault with code 7; serverAgainstPython expects exactly
                              // this code and message.
                              out.SetError(7, QStringLiteral("сбой обработчика"));
                          }});
        server.addMethod({QStringLiteral("caller"), QString(), QString(),
                          [](const QString &, const TRpcArray &, const TRpcStruct &caller, TRpcFunction &out) { out.AddItem(caller); }});
        // The hooks only collect text, so tests can assert on what was logged and what was
        // refused.
        server.requestLog = [this](const QString &t) { requests << t; };
        server.refusalLog = [this](const QString &t) { refusals << t; };
        // Without a listener no test can run, so failing here aborts the whole run instead of one
        // test.
        if (!server.setActive(true))
            qFatal("cannot listen: %s", qPrintable(server.errorString()));
    }
    quint16 port() const { return server.serverPort(); }
};

// Builds a TRpcArray from a brace list; every element converts to TRpcCustomItem first, so ints
// and strings mix freely.
TRpcArray array(std::initializer_list<TRpcCustomItem> items)
{
    TRpcArray a;
    for (const auto &i : items)
        a.AddItem(i);
    return a;
}

TRpcCustomItem sampleStruct()
{
    TRpcStruct inner;
    // An array inside a struct inside the outer struct, with a Cyrillic member name, exercises
    // nesting and non-ASCII keys together.
    inner.AddItem(QStringLiteral("x"), array({1, 2}));
    TRpcStruct s;
    s.AddItem(QStringLiteral("a"), 1);
    s.AddItem(QStringLiteral("б"), QStringLiteral("в"));
    s.AddItem(QStringLiteral("nested"), inner);
    return s;
}

// Every kind of value, as the Python peer's types() gives them.
QList<TRpcCustomItem> sampleValues()
{
    TRpcStruct k;
    k.AddItem(QStringLiteral("k"), TRpcCustomItem::boolean(false));
    // The order matters: clientAgainstPython compares this list index by index with what the
    // peer's types() returns. The minimum int32 is written as an expression because 2147483648
    // does not fit an int literal. The empty string and the one full of XML specials check empty
    // values and escaping.
    return {42,
            qint32(-2147483647 - 1),
            TRpcCustomItem::boolean(true),
            kCyrillic,
            TRpcCustomItem::number(1.5),
            TRpcCustomItem::dateTime(QDateTime(QDate(2024, 1, 31), QTime(12, 34, 56))),
            TRpcCustomItem::base64(QByteArray("\x00\x01\x7f\x80\xff", 5)),
            sampleStruct(),
            array({1, QStringLiteral("two"), array({3, 4}), k}),
            QString(),
            QStringLiteral("<a & b>")};
}

} // namespace

// QtTest runs these private slots in declared order. Each slot with a _data twin runs once per row
// that the twin adds.
class TstXmlRpc : public QObject
{
    Q_OBJECT

private slots:
    void accessorsNameTheMismatch();
    void requestTextIsTheLibrarys();
    void readerRefuses_data();
    void readerRefuses();
    void nestingBound();
    void clientAgainstPython_data();
    void clientAgainstPython();
    void answerDigest_data();
    void answerDigest();
    void clientFailures_data();
    void clientFailures();
    void synchronousCallIsBoundedAndKeepsTheLoop();
    void serverAgainstPython_data();
    void serverAgainstPython();
    void ownClientAndServerRoundTrip();
    void handOverEndsInFault();
    void hostileRequests_data();
    void hostileRequests();
    void slowSenderIsClosed();
    void foreignCallerClosedAtAccept();
    void connectionsAreBounded();
    void fullTableMakesRoomAndSlowHeadsGo();
    void logsAreOffUnlessOnAndCapped();
};

// A string item read as an integer gives 0 and clears ok, while AsString sets ok. Reading it as a
// struct gives an empty struct. The type-error texts are compared exactly, wording included, so
// any change to them breaks this.
void TstXmlRpc::accessorsNameTheMismatch()
{
    using T = TRpcCustomItem::Type;
    const TRpcCustomItem s(QStringLiteral("5"));
    bool ok = true;
    QCOMPARE(s.AsInteger(&ok), 0);
    QVERIFY(!ok);
    QCOMPARE(s.AsString(&ok), QStringLiteral("5"));
    QVERIFY(ok);
    QVERIFY(!s.AsStruct(&ok).KeyExists(QStringLiteral("x")));
    QVERIFY(!ok);
    const QList<std::pair<T, const char *>> texts = {
        {T::String, "Item is not a string type"}, {T::Integer, "Item is not a integer type"},
        {T::Double, "Item is not a double type"}, {T::Boolean, "Item is not a boolean type"},
        {T::DateTime, "Item is not a date type"}, {T::Base64, "Item is not a base64 type"},
        {T::Array, "Item is not a array type"},   {T::Struct, "Item is not a struct type"}};
    for (const auto &[type, text] : texts)
        QCOMPARE(TRpcCustomItem::typeError(type), QString::fromLatin1(text));
}

void TstXmlRpc::requestTextIsTheLibrarys()
{
    TRpcFunction f(QStringLiteral("PingDriver"));
    f.AddItem(QStringLiteral("ОК & <ok>"));
    const QByteArray text = rpcxml::renderCall(f);
    // The prolog, CRLF line ends and two-space indent are checked byte for byte at the start of
    // the rendered call.
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<methodCall>\r\n  <methodName>PingDriver</methodName>"));
    QVERIFY(text.endsWith("</methodCall>\r\n"));
    // The string is in Windows-1251, escaped, and nothing is lost for characters beyond it.
    QVERIFY(text.contains(cp1251::encode(QStringLiteral("ОК &amp; &lt;ok&gt;"))));
    TRpcFunction wide(QStringLiteral("x"));
    // CJK, an emoji and a bare CR are not in Windows-1251; only the round trip through renderCall
    // and parseCall is asserted, not how they are written.
    wide.AddItem(QStringLiteral("日本 😀\r"));
    const auto back = rpcxml::parseCall(rpcxml::renderCall(wide));
    QVERIFY(back);
    QCOMPARE(back->params.item(0).AsString(), QStringLiteral("日本 😀\r"));

    const QByteArray fault = rpcxml::renderFault(1002, QStringLiteral("сбой"));
    const auto r = rpcxml::parseResponse(fault);
    QVERIFY(r && r->isError);
    QCOMPARE(r->ErrorCode, 1002);
    QCOMPARE(r->ErrorMsg, QStringLiteral("сбой"));

    // What XML cannot carry at all becomes '?': a fault that quotes a caller's
    // bytes (the parser's message does) must still be an answer that reads.
    const auto quoted = rpcxml::parseResponse(rpcxml::renderFault(-32700, QStringLiteral("a\uFFFFb\uFFFEc\u0001d")));
    QVERIFY(quoted && quoted->isError);
    QCOMPARE(quoted->ErrorMsg, QStringLiteral("a?b?c?d"));
}

void TstXmlRpc::readerRefuses_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why");
    // Only two entity levels are declared: refusal is expected because of the DOCTYPE itself, not
    // the size of the expansion.
    QTest::newRow("doctype with entities") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                                        "<methodCall><methodName>x</methodName><params><param><value>&b;</value></param></params></methodCall>")
                                           << "DOCTYPE";
    QTest::newRow("undeclared entity") << callBody(QStringLiteral("x"), "<param><value>&lol;</value></param>") << "";
    // One past the int32 maximum.
    QTest::newRow("int out of range") << callBody(QStringLiteral("x"), "<param><value><int>2147483648</int></value></param>") << "int";
    QTest::newRow("int not a number") << callBody(QStringLiteral("x"), "<param><value><i4>12a</i4></value></param>") << "i4";
    QTest::newRow("boolean 2") << callBody(QStringLiteral("x"), "<param><value><boolean>2</boolean></value></param>") << "boolean";
    QTest::newRow("bad base64") << callBody(QStringLiteral("x"), "<param><value><base64>@@@</base64></value></param>") << "base64";
    QTest::newRow("unknown type") << callBody(QStringLiteral("x"), "<param><value><nil/></value></param>") << "nil";
    QTest::newRow("member without value") << callBody(QStringLiteral("x"), "<param><value><struct><member><name>a</name></member></struct></value></param>") << "value";
    QTest::newRow("text beside a type") << callBody(QStringLiteral("x"), "<param><value>a<int>1</int></value></param>") << "text";
    // A second element after the root makes the document malformed even though the call itself is
    // complete.
    QTest::newRow("trailing element") << callBody(QStringLiteral("x")) + "<x/>" << "";
    QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC\"?><methodCall><methodName>x</methodName></methodCall>") << "encoding";
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff not xml") << "";
    // A method name of only whitespace counts as none.
    QTest::newRow("no method name") << QByteArray("<methodCall><methodName> </methodName></methodCall>") << "";
}

void TstXmlRpc::readerRefuses()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, why);
    QString error;
    // On failure parseCall gives a false result and fills error; on success it is used like an
    // optional elsewhere.
    QVERIFY(!rpcxml::parseCall(body, &error));
    QVERIFY(error.contains(why, Qt::CaseInsensitive));
}

void TstXmlRpc::nestingBound()
{
    // methodCall, params, param, value: 4 levels; each array adds array, data, value.
    auto nested = [](int arrays) {
        QByteArray v = "<int>1</int>";
        for (int i = 0; i < arrays; ++i)
            v = "<array><data><value>" + v + "</value></data></array>";
        return callBody(QStringLiteral("x"), "<param><value>" + v + "</value></param>");
    };
    // With 19 arrays, 4 + 3 × 19 + 1 = 62 levels is accepted; with 21, 4 + 63 + 1 = 68 is refused.
    // The bound therefore lies from 63 to 68.
    QVERIFY(rpcxml::parseCall(nested(19))); // 4 + 57 + the int: 62 levels
    QString error;
    QVERIFY(!rpcxml::parseCall(nested(21), &error)); // 68 levels
    QVERIFY(error.contains(QStringLiteral("deep")));
    // A very deep input is refused as well, not only one just past the bound.
    QVERIFY(!rpcxml::parseCall(nested(5000), &error));
}

void TstXmlRpc::clientAgainstPython_data()
{
    // Both rows are reused by serverAgainstPython_data.
    QTest::addColumn<QString>("encoding");
    QTest::newRow("utf-8") << "utf-8";
    QTest::newRow("windows-1251") << "windows-1251";
}

void TstXmlRpc::clientAgainstPython()
{
    QFETCH(QString, encoding);
    test::PeerProcess peer;
    // The peer runs as a server speaking the row's encoding; its port is read from the peer
    // process.
    QVERIFY(peer.startPython(QStringLiteral("xmlrpc_peer.py"), {QStringLiteral("server"), QStringLiteral("--encoding"), encoding}));
    TRpcClient client;
    client.HostPort = peer.port();

    // Every value goes there and back unchanged.
    for (const TRpcCustomItem &v : sampleValues()) {
        TRpcFunction f(QStringLiteral("echo"));
        f.AddItem(v);
        const IRpcResult r = client.Execute(f);
        QVERIFY2(!r.isError, qPrintable(r.ErrorMsg));
        // QCOMPARE on items needs equal type as well as equal value, so an int coming back as a
        // string fails.
        QCOMPARE(r.item, v);
    }
    // The peer reads our Windows-1251 Cyrillic as the same characters.
    TRpcFunction codes(QStringLiteral("codes"));
    codes.AddItem(kCyrillic);
    const IRpcResult c = client.Execute(codes);
    // codes answers with one integer per character. Comparing them to unicode() works because
    // every character of kCyrillic is a single UTF-16 unit.
    QCOMPARE(c.item.AsArray().count(), int(kCyrillic.size()));
    for (int i = 0; i < kCyrillic.size(); ++i)
        QCOMPARE(c.item.AsArray().item(i).AsInteger(), int(kCyrillic[i].unicode()));
    // Its values, typed as it typed them.
    const IRpcResult all = client.Execute(TRpcFunction(QStringLiteral("types")));
    QVERIFY2(!all.isError, qPrintable(all.ErrorMsg));
    const QList<TRpcCustomItem> expected = sampleValues();
    QCOMPARE(all.item.AsArray().count(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(all.item.AsArray().item(i), expected[i]);

    // The peer raises a fault carrying the code and message it was given, so both must survive
    // parsing, the Cyrillic text included.
    TRpcFunction fault(QStringLiteral("fault"));
    fault.AddItem(77);
    fault.AddItem(QStringLiteral("отказ"));
    const IRpcResult f = client.Execute(fault);
    QVERIFY(f.isError);
    QCOMPARE(f.ErrorCode, 77);
    QCOMPARE(f.ErrorMsg, QStringLiteral("отказ"));

    const IRpcResult none = client.Execute(TRpcFunction(QStringLiteral("nosuch")));
    QVERIFY(none.isError);
    QVERIFY(none.ErrorMsg.contains(QStringLiteral("nosuch")));

    // Standard introspection: the peer's method list must include its own echo and the built-in
    // system methods.
    const IRpcResult list = client.Execute(TRpcFunction(QStringLiteral("system.listMethods")));
    QStringList names;
    for (const auto &n : list.item.AsArray().items())
        names << n.AsString();
    QVERIFY(names.contains(QStringLiteral("echo")) && names.contains(QStringLiteral("system.methodHelp")));
}

void TstXmlRpc::answerDigest_data()
{
    // The row's word is passed to the peer's --md5 option; only a mismatching digest is expected
    // to be refused.
    QTest::addColumn<QString>("md5");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << "none" << true;
    QTest::newRow("matching") << "good" << true;
    QTest::newRow("not matching") << "bad" << false;
}

void TstXmlRpc::answerDigest()
{
    QFETCH(QString, md5);
    QFETCH(bool, accepted);
    test::PeerProcess peer;
    QVERIFY(peer.startPython(QStringLiteral("xmlrpc_peer.py"), {QStringLiteral("server"), QStringLiteral("--md5"), md5}));
    TRpcClient client;
    client.HostPort = peer.port();
    TRpcFunction f(QStringLiteral("echo"));
    f.AddItem(5);
    const IRpcResult r = client.Execute(f);
    QCOMPARE(!r.isError, accepted);
    if (accepted) {
        QCOMPARE(r.item.AsInteger(), 5);
    } else {
        // A refused digest becomes a client-side error 1002 with this message prefix, not a server
        // fault.
        QCOMPARE(r.ErrorCode, 1002);
        QVERIFY(r.ErrorMsg.startsWith(QStringLiteral("Checksum Error from Server response: ")));
    }
}

void TstXmlRpc::clientFailures_data()
{
    // Each row is the raw reply the fake server sends and the text the client's error must
    // contain. An empty text means the call must succeed and return 9.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    const QByteArray ok = "<?xml version=\"1.0\"?><methodResponse><params><param><value><int>9</int></value></param></params></methodResponse>";
    QTest::newRow("empty body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << "The xml-rpc server returned a empty response";
    QTest::newRow("not xml") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << "Invalid payload received from xml-rpc server";
    // An interim 100 Continue answer must be skipped, and the 200 that follows it read.
    QTest::newRow("interim answer first") << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(ok.size()) + "\r\n\r\n" + ok << "";
    // HTTP/1.0 without a length: the body ends when the server closes, which the fake server does
    // right after writing.
    QTest::newRow("no length, closed") << "HTTP/1.0 200 OK\r\n\r\n" + ok << "";
    QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << "404";
    // Promises 100 bytes, sends 5, then closes.
    QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<?xml") << "cut short";
    // The announced length is over the client's bound, so it is refused from the head alone.
    QTest::newRow("over the bound") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n") << "length";
}

void TstXmlRpc::clientFailures()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    // A server that reads one request and says this, then closes.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    // The accepted socket is a child of raw and goes with it; it answers on its first readyRead,
    // whatever part of the request has arrived.
    connect(&raw, &QTcpServer::newConnection, &raw, [&] {
        QTcpSocket *s = raw.nextPendingConnection();
        connect(s, &QTcpSocket::readyRead, s, [s, answer] {
            s->readAll();
            s->write(answer);
            s->disconnectFromHost();
        });
    });
    TRpcClient client;
    client.HostPort = raw.serverPort();
    const IRpcResult r = client.Execute(TRpcFunction(QStringLiteral("x")));
    if (error.isEmpty()) {
        QVERIFY2(!r.isError, qPrintable(r.ErrorMsg));
        QCOMPARE(r.item.AsInteger(), 9);
    } else {
        QVERIFY(r.isError);
        QVERIFY2(r.ErrorMsg.contains(error), qPrintable(r.ErrorMsg));
    }
}

void TstXmlRpc::synchronousCallIsBoundedAndKeepsTheLoop()
{
    // Accepts and never answers.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    TRpcClient client;
    client.HostPort = mute.serverPort();
    // The mute server accepts and never answers, so the call must end by this timeout.
    client.timeoutMs = 400;
    int ticks = 0;
    QTimer painter;
    connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms timer ticks 20 times in 400 ms. At least 10 ticks proves Execute ran the event loop
    // while waiting instead of blocking.
    painter.start(20);
    QElapsedTimer t;
    t.start();
    const IRpcResult r = client.Execute(TRpcFunction(QStringLiteral("x")));
    const qint64 took = t.elapsed();
    QVERIFY(r.isError);
    QVERIFY2(took >= 380 && took < 1500, qPrintable(QString::number(took)));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks))); // the window would have kept painting

    // Nothing listening: an error result, quickly.
    TRpcClient refused;
    // Nothing listens on this port, so the error comes quickly and the error signal fires exactly
    // once.
    refused.HostPort = test::freePort();
    QSignalSpy errors(&refused, &TRpcClient::error);
    const IRpcResult e = refused.Execute(TRpcFunction(QStringLiteral("x")));
    QVERIFY(e.isError);
    QCOMPARE(errors.count(), 1);

    // An asynchronous call's failure comes through the result signal.
    QSignalSpy results(&refused, &TRpcClient::result);
    // With the asynchronous flag Execute returns a non-error result at once. The outcome comes
    // later through result, whose argument 1 is the method name and argument 2 the IRpcResult.
    QVERIFY(!refused.Execute(TRpcFunction(QStringLiteral("y")), true).isError);
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(results[0][1].toString(), QStringLiteral("y"));
    QVERIFY(results[0][2].value<IRpcResult>().isError);
}

void TstXmlRpc::serverAgainstPython_data()
{
    clientAgainstPython_data();
}

void TstXmlRpc::serverAgainstPython()
{
    QFETCH(QString, encoding);
    EchoServer s;
    // The peer runs as a client against our server. Its stdout is a JSON object of what it saw,
    // and its stderr is shown if it exits non-zero.
    const auto r = test::runPythonServing(QStringLiteral("xmlrpc_peer.py"),
                                          {QStringLiteral("client"), QStringLiteral("http://127.0.0.1:%1/xml-rpc").arg(s.port()),
                                           QStringLiteral("--encoding"), encoding});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject seen = QJsonDocument::fromJson(r.out).object();
    const QJsonObject echo = seen[QStringLiteral("echo")].toObject();
    QVERIFY(!echo.isEmpty());
    // Each member of echo is one value's round trip, keyed by name, so a failure names the value.
    for (auto it = echo.begin(); it != echo.end(); ++it)
        QVERIFY2(it.value().toBool(), qPrintable(it.key()));
    QCOMPARE(seen[QStringLiteral("echoed_string")].toString(), kCyrillic);
    const QJsonArray methods = seen[QStringLiteral("list_methods")].toArray();
    for (const char *m : {"echo", "fail", "system.listMethods", "system.methodHelp", "system.methodSignature"})
        QVERIFY2(methods.contains(QString::fromLatin1(m)), m);
    QCOMPARE(seen[QStringLiteral("help")].toString(), QStringLiteral("Echoes its one parameter"));
    // The registered signature text "any (any value)" comes back as one signature, [["any",
    // "any"]].
    QCOMPARE(seen[QStringLiteral("signature")].toArray(), (QJsonArray{QJsonArray{QStringLiteral("any"), QStringLiteral("any")}}));
    QCOMPARE(seen[QStringLiteral("unregistered")].toArray(),
             (QJsonArray{TRpcServer::kFaultNotRegistered, QStringLiteral("Requested method was not registered on the server: nosuch")}));
    QCOMPARE(seen[QStringLiteral("handler_fault")].toArray(), (QJsonArray{7, QStringLiteral("сбой обработчика")}));

    // A plain GET is not refused: it gets a 200 text/plain page that repeats the request line and
    // lists the introspection methods.
    const QJsonObject get = seen[QStringLiteral("get")].toObject();
    QCOMPARE(get[QStringLiteral("status")].toInt(), 200);
    QCOMPARE(get[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
    QCOMPARE(get[QStringLiteral("server")].toString(), QStringLiteral("KavroXMLRPC/1.10 (Windows NT) ARDAX-KAVRO v1.10"));
    const QString text = get[QStringLiteral("body")].toString();
    QVERIFY(text.startsWith(QStringLiteral("Kavro XML RPC Server received the following request without a XML RPC command:\r\nGET /some/page?x=1 HTTP/1.1")));
    QVERIFY(text.contains(QStringLiteral("Current URL is: /some/page?x=1\r\n")));
    QVERIFY(text.contains(QStringLiteral("  system.methodSignature and system.methodHelp\r\nIn web browser use /wsdl in URL")));

    const QJsonArray bad = seen[QStringLiteral("bad_md5")].toArray();
    QCOMPARE(bad[0].toInt(), 1002);
    // The message states the digest expected and the one received; bad[2] is what the peer sent,
    // and the message must end with it.
    QVERIFY(bad[1].toString().startsWith(QStringLiteral("Checksum MD5 error of client request \r\nShould be: ")));
    QVERIFY(bad[1].toString().endsWith(QStringLiteral(" contains: ") + bad[2].toString()));
    QCOMPARE(seen[QStringLiteral("good_md5")].toString(), QStringLiteral("x"));
    QVERIFY(seen[QStringLiteral("answer_md5_matches")].toBool());
    // Every request reached the log hook; the refused digest is said in the refusals.
    QVERIFY(s.requests.size() >= 14);
    QVERIFY(s.refusals.join(QLatin1Char('\n')).contains(QStringLiteral("Content-MD5")));
}

void TstXmlRpc::ownClientAndServerRoundTrip()
{
    EchoServer s;
    TRpcClient client;
    client.HostPort = s.port();
    for (const TRpcCustomItem &v : sampleValues()) {
        TRpcFunction f(QStringLiteral("echo"));
        f.AddItem(v);
        QCOMPARE(client.Execute(f).item, v);
    }
    // A kept-alive connection serves several calls; the caller is named by address and port.
    const IRpcResult who = client.Execute(TRpcFunction(QStringLiteral("caller")));
    QCOMPARE(who.item.AsStruct().Keys(QStringLiteral("IP"))->AsString(), QStringLiteral("127.0.0.1"));
    QVERIFY(who.item.AsStruct().Keys(QStringLiteral("Port"))->AsInteger() > 0);
    // One connection for all these calls shows that the client kept it alive and reused it.
    QCOMPARE(s.server.connectionCount(), 1);
}

void TstXmlRpc::handOverEndsInFault()
{
    EchoServer s;
    // A handler that waits in an event loop for 600 ms: calls meanwhile wait their turn, 20 x 10 ms.
    s.server.addMethod({QStringLiteral("slow"), QString(), QString(),
                        [](const QString &, const TRpcArray &, const TRpcStruct &, TRpcFunction &out) {
                            QEventLoop loop;
                            QTimer::singleShot(600, &loop, &QEventLoop::quit);
                            loop.exec();
                            out.AddItem(1);
                        }});
    TRpcClient first, second;
    first.HostPort = second.HostPort = s.port();
    QSignalSpy firstDone(&first, &TRpcClient::result);
    TRpcFunction echo(QStringLiteral("echo"));
    echo.AddItem(3);
    // The second call goes out while the slow handler waits.
    IRpcResult r;
    qint64 took = 0;
    // Fires 150 ms in, while the slow handler's loop is running. The synchronous call must then
    // come back with kFaultBusy after the server's retries.
    QTimer::singleShot(150, [&] {
        QElapsedTimer t;
        t.start();
        r = second.Execute(echo);
        took = t.elapsed();
    });
    // The first call is asynchronous so the test can go on and spin the loop in QTRY_COMPARE.
    first.Execute(TRpcFunction(QStringLiteral("slow")), true);
    QTRY_COMPARE(firstDone.count(), 1);
    QVERIFY(r.isError);
    QCOMPARE(r.ErrorCode, TRpcServer::kFaultBusy);
    QVERIFY2(took >= 180 && took < 2000, qPrintable(QString::number(took))); // 20 tries 10 ms apart
    QCOMPARE(firstDone[0][2].value<IRpcResult>().item.AsInteger(), 1);
    // Once the slow one is done, the server takes calls again.
    QCOMPARE(second.Execute(echo).item.AsInteger(), 3);
}

void TstXmlRpc::hostileRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("fault");

    // 200 arrays give far more than the bound that nestingBound found.
    QByteArray deep = "<int>1</int>";
    for (int i = 0; i < 200; ++i)
        deep = "<array><data><value>" + deep + "</value></data></array>";
    // Three entity levels: lol3 stands for 10 × 10 = 100 copies of "lol".
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                              "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
                              "<methodCall><methodName>echo</methodName><params><param><value>&lol3;</value></param></params></methodCall>";
    // 2,000,000 is over 1 MiB (1,048,576), so 413 comes from the head while only 4096 body bytes
    // have been sent.
    QTest::newRow("body over 1 MiB") << "POST /xml-rpc HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n" + QByteArray(4096, 'x') << QByteArray("413") << true << "";
    QTest::newRow("header over 16 KiB") << "POST /xml-rpc HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n" << QByteArray("431") << true << "";
    // Bytes that do not form an HTTP request line, followed by a blank line, must give 400.
    QTest::newRow("garbage") << QByteArray::fromHex("160301020001000001fc0303") + "\r\n\r\n" << QByteArray("400") << true << "";
    // A POST without a usable length gets 411: missing, chunked or negative are treated alike.
    QTest::newRow("no length") << QByteArray("POST /xml-rpc HTTP/1.1\r\nHost: x\r\n\r\n<methodCall/>") << QByteArray("411") << true << "";
    QTest::newRow("chunked") << QByteArray("POST /xml-rpc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n") << QByteArray("411") << true << "";
    QTest::newRow("negative length") << QByteArray("POST /xml-rpc HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << QByteArray("411") << true << "";
    QTest::newRow("other method") << QByteArray("DELETE / HTTP/1.1\r\n\r\n") << QByteArray("405") << true << "";
    // These three pass at the HTTP level, so they get a 200 with an XML fault and the connection
    // stays open.
    QTest::newRow("deep nesting") << post(callBody(QStringLiteral("echo"), "<param><value>" + deep + "</value></param>")) << QByteArray("200") << false << "deep";
    QTest::newRow("doctype with entities") << post(laughs) << QByteArray("200") << false << "DOCTYPE";
    QTest::newRow("not xml") << post("\xff\xfe\x00<<<") << QByteArray("200") << false << "Invalid request";
}

// Each row runs against a fresh server. Afterwards a proper call must still be answered, and any
// row that closed the connection must have left a refusal in the log.
void TstXmlRpc::hostileRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(bool, closes);
    QFETCH(QString, fault);
    EchoServer s;
    const RawOutcome out = rawExchange(s.port(), request);
    QVERIFY2(out.got.startsWith("HTTP/1.1 " + status), out.got.left(80).constData());
    QCOMPARE(out.closed, closes);
    if (!fault.isEmpty()) {
        rpchttp::Head head;
        QCOMPARE(rpchttp::parseHead(out.got, head), rpchttp::HeadState::Complete);
        const auto r = rpcxml::parseResponse(out.got.mid(head.size));
        QVERIFY(r && r->isError);
        QVERIFY2(r->ErrorMsg.contains(fault), qPrintable(r->ErrorMsg));
    }
    // The server goes on: a proper call is answered.
    TRpcClient client;
    client.HostPort = s.port();
    TRpcFunction echo(QStringLiteral("echo"));
    echo.AddItem(kCyrillic);
    QCOMPARE(client.Execute(echo).item.AsString(), kCyrillic);
    if (closes)
        QVERIFY(!s.refusals.isEmpty());
}

void TstXmlRpc::slowSenderIsClosed()
{
    EchoServer s;
    // With idleMs at 400, a byte every 100 ms never completes the request. The server closes
    // within 1500 ms, long before the whole request could arrive.
    s.server.idleMs = 400;
    // A byte every 100 ms never makes a request within the bound.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(slow.waitForConnected(2000));
    bool closed = false;
    connect(&slow, &QTcpSocket::disconnected, [&] { closed = true; });
    const QByteArray request = post(callBody(QStringLiteral("echo"), "<param><value>1</value></param>"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < request.size() && !closed && t.elapsed() < 3000; ++i) {
        slow.write(request.mid(i, 1));
        QTest::qWait(100);
    }
    QVERIFY(closed);
    QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(s.refusals.last().contains(QStringLiteral("too slow")));

    // An idle kept-alive connection goes too, and the client finds a new one.
    TRpcClient client;
    client.HostPort = s.port();
    TRpcFunction echo(QStringLiteral("echo"));
    echo.AddItem(1);
    QCOMPARE(client.Execute(echo).item.AsInteger(), 1);
    QTRY_COMPARE(s.server.connectionCount(), 0);
    QCOMPARE(client.Execute(echo).item.AsInteger(), 1);
}

void TstXmlRpc::foreignCallerClosedAtAccept()
{
    EchoServer s;
    s.server.allowedPeers = {QHostAddress(QStringLiteral("127.0.0.1"))};
    const RawOutcome foreign = rawExchange(s.port(), post(callBody(QStringLiteral("echo"))), 2000, QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(foreign.closed);
    QVERIFY(foreign.got.isEmpty());
    QVERIFY(s.requests.isEmpty());
    QVERIFY(s.refusals.last().contains(QStringLiteral("127.0.0.2")));
    // The allowed address still gets a normal 200 afterwards.
    const RawOutcome own = rawExchange(s.port(), post(callBody(QStringLiteral("echo"), "<param><value>1</value></param>")));
    QVERIFY(own.got.startsWith("HTTP/1.1 200 OK"));
}

void TstXmlRpc::connectionsAreBounded()
{
    // With kMaxConnections at eight, twenty connections mean 20 − 8 = 12 closed.
    EchoServer s;
    // Twenty held open: eight are kept, the rest (the oldest) closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    int closed = 0;
    for (int i = 0; i < 20; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        connect(held.back().get(), &QTcpSocket::disconnected, [&] { ++closed; });
        held.back()->connectToHost(QHostAddress::LocalHost, s.port());
    }
    QTRY_COMPARE(closed, 12);
    QCOMPARE(s.server.connectionCount(), TRpcServer::kMaxConnections);
    // Destroying the sockets closes them, and the server must notice all of it and empty its
    // table.
    held.clear();
    QTRY_COMPARE(s.server.connectionCount(), 0);

    // A thousand opened and dropped, some with half a request.
    for (int i = 0; i < 1000; ++i) {
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, s.port());
        if (c.waitForConnected(1000) && i % 3 == 0)
            c.write("POST /xml-rpc HTTP/1.1\r\nContent-Length: 500\r\n\r\n<metho");
        c.flush();
        c.abort();
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    // When this is over no connection may be left, and the server must still answer.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.connectionCount(), 0, 10000);
    TRpcClient client;
    client.HostPort = s.port();
    TRpcFunction echo(QStringLiteral("echo"));
    echo.AddItem(2);
    QCOMPARE(client.Execute(echo).item.AsInteger(), 2);
}

void TstXmlRpc::fullTableMakesRoomAndSlowHeadsGo()
{
    EchoServer s;
    // Eight callers that connect and say nothing fill the table; a real call
    // still goes through, and the oldest of them made room for it.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    QList<int> closedAt;
    QElapsedTimer since;
    since.start();
    // Each lambda captures its own index i, so closedAt records the order in which the server
    // dropped them.
    for (int i = 0; i < TRpcServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        connect(idle.back().get(), &QTcpSocket::disconnected, [&closedAt, i] { closedAt << i; });
        idle.back()->connectToHost(QHostAddress::LocalHost, s.port());
    }
    QTRY_COMPARE(s.server.connectionCount(), TRpcServer::kMaxConnections);
    TRpcClient client;
    client.HostPort = s.port();
    TRpcFunction echo(QStringLiteral("echo"));
    echo.AddItem(3);
    const IRpcResult r = client.Execute(echo);
    QVERIFY2(!r.isError, qPrintable(r.ErrorMsg));
    QCOMPARE(r.item.AsInteger(), 3);
    QTRY_VERIFY(!closedAt.isEmpty());
    // Index 0, the oldest of the silent callers, is the one dropped to make room for the real
    // call.
    QCOMPARE(closedAt.first(), 0);

    // The silent ones go once they have had the head's time; the client's
    // kept-alive connection, idle between requests, stays.
    QTRY_COMPARE_WITH_TIMEOUT(closedAt.size(), TRpcServer::kMaxConnections, 5000);
    // since started before the connects, so all silent ones lasting at least kHeadMs less 100 ms
    // shows they were given the head's full time.
    QVERIFY2(since.elapsed() >= TRpcServer::kHeadMs - 100, qPrintable(QString::number(since.elapsed())));
    // The one left is the client's kept-alive connection, idle between requests but not dropped
    // with the silent ones.
    QCOMPARE(s.server.connectionCount(), 1);
    QVERIFY(s.refusals.last().contains(QStringLiteral("no request head")));

    // A head that drips in byte by byte goes too, though bytes keep coming.
    QTcpSocket drip;
    bool dropped = false;
    connect(&drip, &QTcpSocket::disconnected, [&] { dropped = true; });
    drip.connectToHost(QHostAddress::LocalHost, s.port());
    QVERIFY(drip.waitForConnected(2000));
    // The head has no closing blank line, so it can never be complete however long it drips in.
    const QByteArray head = "POST /xml-rpc HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nUser-Agent: slow\r\n";
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < head.size() && !dropped && t.elapsed() < 8000; ++i) {
        drip.write(head.mid(i, 1));
        QTest::qWait(100);
    }
    QVERIFY(dropped);
    // Steady bytes do not extend the head's time: the drop comes within kHeadMs plus one second.
    QVERIFY2(t.elapsed() < TRpcServer::kHeadMs + 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(client.Execute(echo).item.AsInteger(), 3);
}

void TstXmlRpc::logsAreOffUnlessOnAndCapped()
{
    QTemporaryDir dir;
    // TLogFile is rooted in a temporary directory, so the files checked here are this test's own.
    const TLogFile files(dir.path());
    const QString data = dir.filePath(QStringLiteral("xmlrpcdata.txt"));
    // A log built with the flag off, and a default-built one, must write nothing at all.
    RpcLog(&files, false).request(QStringLiteral("не записано"));
    RpcLog().request(QStringLiteral("не записано"));
    QVERIFY(!QFile::exists(data));

    RpcLog on(&files, true);
    // capBytes of 200 is less than one request entry, so the second request below pushes the file
    // past the cap.
    on.capBytes = 200; // one request's entry is over 200 bytes
    // The server's hooks write each request, each refusal.
    EchoServer s;
    s.server.requestLog = [&](const QString &t) { on.request(t); };
    s.server.refusalLog = [&](const QString &t) { on.refusal(t); };
    TRpcClient client;
    client.HostPort = s.port();
    TRpcFunction echo(QStringLiteral("echo"));
    echo.AddItem(QStringLiteral("запрос"));
    client.Execute(echo);
    QVERIFY(QString::fromUtf8(test::readAll(data)).contains(QStringLiteral("<string>запрос</string>")));
    // A request line with no method or path is refused, and the refusal goes to rpc.log, not to
    // the data file.
    rawExchange(s.port(), "BAD\r\n\r\n");
    QVERIFY(QString::fromUtf8(test::readAll(dir.filePath(QStringLiteral("rpc.log")))).contains(QStringLiteral("malformed")));
    // Past the cap the file is moved aside and a new one begun.
    client.Execute(echo);
    // Past the cap the old file is renamed with ".1" and a new one begun; under 1000 bytes shows
    // the new file holds at most one entry.
    QVERIFY(QFile::exists(data + QStringLiteral(".1")));
    QVERIFY(QFileInfo(data).size() < 1000);
}

// Runs the tests on a QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TstXmlRpc)
#include "tst_xmlrpc.moc"
