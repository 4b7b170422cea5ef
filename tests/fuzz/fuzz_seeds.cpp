// Records the harnesses' seeds: the simulator's answers to every command the
// protocol harnesses run (sound ones and ones spoiled by the simulator's
// faults), the simulated driver's calls and answers, and files as the
// program and the simulator write them. Usage: fuzz_seeds CORPUS_DIR
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimLine.h"
#include "SimRpcText.h"
#include "SimFrames.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"
#include "devices/SpaceVar.h"
#include "config/pages/PageRegistry.h"
#include "events/EventRecord.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/TreeTags.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"
#include "protocols/ModbusLink.h"
#include "settings/ConnectSettings.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "slavetools/RilkoLoop.h"
#include "slavetools/SlaveLine.h"
#include "text/Cp1251.h"
#include "text/IniFile.h"
#include "text/Json.h"
#include "project/DeviceTables.h"
#include "project/TableFiles.h"
#include "xmlrpc/RpcXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace kelvo;
using fuzz::Pieces;

namespace {

// The corpus directory, set once in main from the single argument before any seed function runs;
// every put writes below it, one subdirectory per harness.
QString g_dir;

// Writes one seed to g_dir/harness/name, creating the harness directory first. If the file cannot
// be opened or fewer bytes are written than given, it prints the path and exits with status 1, so
// one bad write stops the whole run instead of leaving a corpus that is missing a seed.
void put(const QString &harness, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_dir + QLatin1Char('/') + harness);
    QFile f(g_dir + QLatin1Char('/') + harness + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Passes everything to the simulated line and keeps, per request, what came back.
class RecordingLine : public Line
{
public:
    explicit RecordingLine(Line &inner) : m_inner(inner) {}
    // Reports open whatever the inner line says, so the link always goes on to write and read
    // through the recorder.
    bool isOpen() const override { return true; }
    void purgeReceive() override { m_inner.purgeReceive(); }
    void purgeTransmit() override { m_inner.purgeTransmit(); }
    // Each write starts a new, empty answer before passing the bytes on. This keeps answers at one
    // entry per request, in order, which is the one-piece-per-request layout the protocol
    // harnesses read back.
    bool write(const QByteArray &bytes) override
    {
        answers << QByteArray();
        return m_inner.write(bytes);
    }
    // What the simulated line returns is handed back unchanged and also added to the current
    // request's answer. A read made before any write is returned but not recorded, because there
    // is no entry yet to add it to.
    ReadResult read(int count) override
    {
        ReadResult r = m_inner.read(count);
        if (!answers.isEmpty())
            answers.last() += r.data;
        return r;
    }
    void setTimeouts(const LineTimeouts &t) override { m_inner.setTimeouts(t); }
    // One entry per write, including requests that got no bytes back: those stay empty and still
    // take up a piece in the seed.
    QList<QByteArray> answers;

private:
    // Held by reference, so the inner line must outlive the recorder; in Rig, simLine is declared
    // before line and so is built first.
    Line &m_inner;
};

// A simulated bus with its line, the recorder, a fake clock and a link context. Members are built
// in declaration order, and that order is required: each one takes a reference to the members
// declared before it.
struct Rig
{
    sim::SimBus bus;
    sim::SimLine simLine{bus};
    RecordingLine line{simLine};
    test::FakeClock clock;
    Monitor monitor;
    LinkContext ctx{monitor, clock};

    explicit Rig(const char *faults)
    {
        // The bus reads the same FakeClock that the LinkContext is given, so the simulator's
        // pauses and the link's timeouts count one time.
        bus.now = [this] { return clock.now; };
        // The default devices are added before the faults so that the faults have devices to
        // spoil.
        sim::addDefaultDevices(bus);
        // A null fault text leaves every device answering soundly. Fault text that does not load
        // stops the run with status 1, so a mistyped case cannot silently record a sound seed
        // under a fault's name.
        if (faults && !sim::loadFaults(QString::fromUtf8(faults), bus, nullptr)) {
            std::fprintf(stderr, "bad faults: %s\n", faults);
            std::exit(1);
        }
        // The recorder, not the simulated line, becomes the link's line, so every request and
        // answer passes through it.
        ctx.setLine(&line);
    }
    // The head is the command byte followed by the arguments, and each recorded answer is appended
    // as Pieces::escaped gives it. For example, command 2 with one zero argument and two requests
    // gives two head bytes, then two escaped pieces.
    QByteArray seed(const QByteArray &head) const
    {
        QByteArray out = head;
        for (const QByteArray &a : line.answers)
            out += Pieces::escaped(a);
        return out;
    }
};

// One seed of a protocol harness: the command, its arguments, and the
// simulator's faults that spoil its answers (named by `suffix`).
struct Case
{
    int command;
    QByteArray args;
    // Without faults the case records sound answers. The suffix is appended to the seed's file
    // name, so a spoiled variant does not overwrite the sound seed of the same command.
    const char *faults = nullptr;
    const char *suffix = "";
};

// Wraps the case's argument bytes as a Pieces, so the command takes its arguments the same way it
// takes them from a fuzzed input.
Pieces argsOf(const QByteArray &args)
{
    return Pieces(reinterpret_cast<const uint8_t *>(args.constData()), size_t(args.size()));
}

void ardaxSeeds()
{
    // One byte of 3, then the four bytes of 21.5f in the host's byte order.
    const float t = 21.5f;
    QByteArray floatArgs(1, char(3));
    floatArgs.append(reinterpret_cast<const char *>(&t), 4);
    const QByteArray transit("\x06\x02\x43\xA8\x04\x00\x02", 7);
    // Every Ardax command number from 0 to 22 has at least one case, which covers all
    // kArdaxCommands.
    const QList<Case> cases = {
        {0, {}},
        {1, {}},
        {2, QByteArray(1, '\0')},
        {2, QByteArray(1, '\0'), R"([{"kind": "bad-check"}])", "-bad-check"},
        {2, QByteArray(1, '\0'), R"([{"kind": "foreign-address"}])", "-foreign"},
        {3, QByteArray(1, '\0')},
        {4, QByteArray(1, char(127))},
        {5, QByteArray(1, char(0x33))},
        {6, QByteArray("\x05\x01", 2)},
        {7, floatArgs},
        {8, {}},
        {9, {}},
        {9, {}, R"([{"kind": "length-byte", "k": 1}])", "-length-byte"},
        {10, QByteArray("\x0E\x05\x09\x07\x03\x19", 6)},
        {11, {}},
        {11, {}, R"([{"kind": "cut", "k": 5}])", "-cut"},
        {12, QByteArray("\x14\x2C\x01", 3)},
        {13, QByteArray(1, char(0x14))},
        {14, QByteArray("\xA8\x04\x00\x02\xC8\x00", 6)},
        {15, QByteArray("\x00\x08\x00\xF3", 4)},
        {15, QByteArray("\x00\x08\x00\x09", 4), R"([{"kind": "short-answer"}])", "-short"},
        {15, QByteArray("\x00\x08\x00\x09", 4), R"([{"kind": "wrong-code"}])", "-wrong-code"},
        {16, QByteArray("\x04\x01\x03\x01\x02\x03", 6)},
        {17, transit},
        {17, transit, R"([{"kind": "transit-never-ready"}])", "-never-ready"},
        {18, transit},
        {19, QByteArray("\x02\xA8\x04\x00\x02", 5)},
        {20, QByteArray("\x02\xA8\x04\x00\x02\xC8\x00", 7)},
        {21, {}},
        {21, {}, R"([{"kind": "fail-range", "from": 600, "to": 700, "count": 3}])", "-fail-range"},
        {22, {}},
    };
    for (const Case &c : cases) {
        // A fresh Rig for each case, so neither faults nor the devices' state carry over from one
        // seed to the next.
        Rig rig(c.faults);
        ArdaxLink link(rig.ctx);
        ArdaxCommands commands(link);
        // The same fixed value as the ardax harness uses, so requests replayed there are built
        // just as they were when the answers were recorded.
        commands.setRandom([] { return quint8(0x5A); });
        Pieces args = argsOf(c.args);
        fuzz::runArdaxCommand(c.command, commands, rig.ctx, args);
        // The file is named after the command, plus the suffix. The first byte is the command
        // number, which is where the ardax harness reads it.
        put(QStringLiteral("ardax"), QString::fromLatin1(fuzz::ardaxCommandName(c.command)) + QLatin1String(c.suffix),
            rig.seed(QByteArray(1, char(c.command)) + c.args));
    }
}

void modbusSeeds()
{
    // Every Modbus command from 0 to 9 has a case, which covers all kModbusCommands. Command 7
    // also has variants with a second address and with two faults.
    const QList<Case> cases = {
        {0, QByteArray("\x10\x00\x00\x0F", 4)},
        {1, QByteArray("\x10\x00\x00\x07", 4)},
        {2, QByteArray("\x10\x61\xEA\x02", 4)},
        {3, QByteArray("\x10\x00\x00\x09", 4)},
        {4, QByteArray("\x10\x00\x00\x01\x00", 5)},
        {5, QByteArray("\x10\x64\x00\x2A\x00", 5)},
        {6, QByteArray("\x10\x64\x00\x01\x2A\x00\x2B\x00", 8)},
        {7, QByteArray("\x10\x00\x00\x00", 4)},
        {7, QByteArray("\x7F\x00\x00\x00", 4)},
        {7, QByteArray("\x10\x00\x00\x00", 4), R"([{"kind": "modbus-exception", "exception": 2}])", "-exception"},
        {7, QByteArray("\x10\x00\x00\x00", 4), R"([{"kind": "bad-check"}])", "-bad-check"},
        {8, QByteArray("\x7F\x00\x00", 3)},
        {9, QByteArray("\x10\x00\x00\x01", 4)},
    };
    // Each case is recorded twice, once for RTU and once for ASCII, under rtu- and ascii- names.
    for (bool ascii : {false, true})
        for (const Case &c : cases) {
            Rig rig(c.faults);
            ModbusLink link(rig.ctx);
            Pieces args = argsOf(c.args);
            fuzz::runModbusCommand(c.command, ascii, link, args);
            put(QStringLiteral("modbus"),
                QString::fromLatin1(ascii ? "ascii-" : "rtu-") + QLatin1String(fuzz::modbusCommandName(c.command)) + QLatin1String(c.suffix),
                rig.seed(QByteArray(1, char(c.command | (ascii ? 0x80 : 0))) + c.args));
        }
}

// Builds an HTTP message: the first line, then Content-Type and a Content-Length counted from the
// body (5 for a 5-byte body). Any extra headers come next and must each end in CRLF, then the
// blank line and the body.
QByteArray http(const QByteArray &firstLine, const QByteArray &body, const QByteArray &extra = {})
{
    return firstLine + "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra
           + "\r\n" + body;
}

void rpcSeeds()
{
    // The driver's call-backs, as the simulated driver sends them.
    QVariantList frame;
    for (int b : {0x7F, 0x08, 0x5A, 0x00, 0x20, 0xC9, 0x00, 0x9D, 0})
        frame << b;
    // GUID "1" matches the request that the rpc_request harness arms before each input, so a
    // well-formed seed is carried through to a ready answer.
    const QByteArray freeAnswer = sim::simRpcCallText(QStringLiteral("FreeAnswer"),
                                                      {QVariantMap{{QStringLiteral("GUID"), QStringLiteral("1")},
                                                                   {QStringLiteral("ErrCode"), 0},
                                                                   {QStringLiteral("FreeAnswer"), frame}}});
    const QByteArray rsAnswer = sim::simRpcCallText(QStringLiteral("RSAnswer"),
                                                    {QVariantMap{{QStringLiteral("GUID"), QStringLiteral("1")},
                                                                 {QStringLiteral("RSAnswer"), frame}}});
    const QByteArray post = "POST /xml-rpc HTTP/1.1";
    put(QStringLiteral("rpc_request"), QStringLiteral("free-answer"), http(post, freeAnswer, "Host: 127.0.0.1\r\n"));
    put(QStringLiteral("rpc_request"), QStringLiteral("rs-answer"), http(post, rsAnswer, "Host: 127.0.0.1\r\n"));
    // Two messages back to back on one connection, so the harness's loop takes more than one
    // request from a single input.
    put(QStringLiteral("rpc_request"), QStringLiteral("two-kept-alive"),
        http(post, freeAnswer, "Connection: Keep-Alive\r\n") + http(post, rsAnswer, "Connection: Keep-Alive\r\n"));
    // A digest header, so the harness's comparison against md5Base64 of the body is reached.
    put(QStringLiteral("rpc_request"), QStringLiteral("digest"),
        http(post, freeAnswer, "Content-MD5: " + QByteArray("AAAAAAAAAAAAAAAAAAAAAA==") + "\r\n"));
    // A GET is not a Post, so the harness takes it and moves on without handing a body to the
    // server.
    put(QStringLiteral("rpc_request"), QStringLiteral("get"), "GET /wsdl HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    TRpcFunction list(QStringLiteral("system.listMethods"));
    put(QStringLiteral("rpc_request"), QStringLiteral("list-methods"), http("POST /xml-rpc HTTP/1.0", rpcxml::renderCall(list)));
    TRpcFunction help(QStringLiteral("system.methodSignature"));
    help.AddItem(QStringLiteral("FreeAnswer"));
    put(QStringLiteral("rpc_request"), QStringLiteral("method-signature"), http(post, rpcxml::renderCall(help)));
    TRpcFunction odd(QStringLiteral("FreeAnswer"));
    TRpcStruct s;
    s.AddItem(QStringLiteral("GUID"), QStringLiteral("1"));
    // This struct holds one value each of dateTime, base64, double and boolean besides the string,
    // and it is reused below for a response.
    s.AddItem(QStringLiteral("when"), TRpcCustomItem::dateTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 14))));
    s.AddItem(QStringLiteral("blob"), TRpcCustomItem::base64(QByteArray("\x01\x02\xFF", 3)));
    s.AddItem(QStringLiteral("ratio"), TRpcCustomItem::number(0.125));
    s.AddItem(QStringLiteral("flag"), TRpcCustomItem::boolean(true));
    odd.AddItem(s);
    put(QStringLiteral("rpc_request"), QStringLiteral("every-type"), http(post, rpcxml::renderCall(odd)));

    // The driver's answers to our calls.
    const QByteArray ok = "HTTP/1.1 200 OK";
    // Each answer is sent with a keep-alive header and its body built by the simulator's answer
    // writer.
    auto answer = [&](const QString &name, const QVariant &value) {
        put(QStringLiteral("rpc_response"), name, http(ok, sim::simRpcAnswerText(value), "Connection: Keep-Alive\r\n"));
    };
    answer(QStringLiteral("free-cmd"), true);
    answer(QStringLiteral("ping"), QStringLiteral("pong"));
    answer(QStringLiteral("line-setup"), QVariantMap{{QStringLiteral("ErrCode"), 0}});
    answer(QStringLiteral("get-com-ports"),
           QVariantMap{{QStringLiteral("Lines"), QVariantList{QVariantMap{{QStringLiteral("Line"), 1}, {QStringLiteral("LineType"), 2}},
                                                               QVariantMap{{QStringLiteral("Line"), 3}, {QStringLiteral("LineType"), 1}}}}});
    answer(QStringLiteral("get-line-setup"),
           QVariantMap{{QStringLiteral("DCB"), QVariantMap{{QStringLiteral("BaudRate"), 9600},
                                                          {QStringLiteral("Flags"), 1},
                                                          {QStringLiteral("ByteSize"), 8},
                                                          {QStringLiteral("Parity"), 0},
                                                          {QStringLiteral("StopBits"), 0}}}});
    put(QStringLiteral("rpc_response"), QStringLiteral("fault"), http(ok, sim::simRpcFaultText(-32601, QStringLiteral("no such method"))));
    // An interim 100 answer comes before the real one, so the client must skip it and go on.
    put(QStringLiteral("rpc_response"), QStringLiteral("continue-then-answer"),
        "HTTP/1.1 100 Continue\r\n\r\n" + http(ok, sim::simRpcAnswerText(QStringLiteral("pong"))));
    // No Content-Length: the body runs to the connection's end. The response harness decides such
    // input only on its second take, when the end is signalled.
    put(QStringLiteral("rpc_response"), QStringLiteral("to-the-end"),
        "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + sim::simRpcAnswerText(QVariantList{1, 2.5, QStringLiteral("x")}));
    TRpcFunction ours;
    ours.AddItem(s);
    put(QStringLiteral("rpc_response"), QStringLiteral("every-type"), http(ok, rpcxml::renderResponse(ours)));
    // An error status with an empty body.
    put(QStringLiteral("rpc_response"), QStringLiteral("not-found"), "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

void fileSeeds()
{
    // Projects as the program writes them.
    test::ScriptedOperator op;
    Project project(op);
    // A fixed directory: the seed holds its paths and stays the same from run to run.
    const QString appDir = QDir::tempPath() + QStringLiteral("/kelvo-fuzz-seeds-app/");
    buildTestProject(project, appDir);
    QDir(appDir).removeRecursively();
    // Encoded as CP1251, the form the project harness reads and writes. The same bytes also go to
    // the json harness, which decodes file bytes the same way.
    const QByteArray prj = cp1251::encode(*project.SaveFileProjectMemory());
    put(QStringLiteral("project"), QStringLiteral("test-project.prj"), prj);
    put(QStringLiteral("json"), QStringLiteral("test-project.prj"), prj);
    const QString demoDir = QDir::tempPath() + QStringLiteral("/kelvo-fuzz-seeds/");
    // The demo directory is cleared before ensureDemoProject, so a new demo is written, and
    // cleared again once it has been read. An empty path or an unreadable file ends the run with
    // status 1.
    QDir(demoDir).removeRecursively();
    const QString demo = ensureDemoProject(demoDir, op);
    QFile demoFile(demo);
    if (demo.isEmpty() || !demoFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no demonstration project\n");
        std::exit(1);
    }
    const QByteArray demoBytes = demoFile.readAll();
    put(QStringLiteral("project"), QStringLiteral("demo.prj"), demoBytes);
    QDir(demoDir).removeRecursively();

    // Configuration files: the defaults, a record set up on the pages, one cut
    // short; the same for the window's harness and the reader's.
    const QByteArray demoConfig = configpacking::fileImage(cfgpages::demoRecord());
    // The same three images go to both configuration harnesses: the whole-window one and the
    // reader-only one.
    for (const QString harness : {QStringLiteral("config"), QStringLiteral("config_image")}) {
        put(harness, QStringLiteral("defaults.bin"), configpacking::fileImage(TVarConf()));
        put(harness, QStringLiteral("demo.bin"), demoConfig);
        // Cut to at most 500 bytes, so fuzz_config_image checks that fields past the cut keep
        // their defaults.
        put(harness, QStringLiteral("short.bin"), demoConfig.left(500));
    }

    // Event files: the simulated controller's whole log, and a few records with a cut-off tail.
    sim::SimZelvar zelvar(127);
    // The simulated controller's whole event log, taken from bank 0 at the log's address,
    // kLogRecords records long.
    const QByteArray log = zelvar.bank0.mid(events::kLogAddress, events::kLogRecords * events::kRecordSize);
    put(QStringLiteral("events"), QStringLiteral("whole-log.blb"), log);
    // Twenty records and four bytes more. With records longer than four bytes, the events harness
    // reads 20 of them and leaves the tail.
    put(QStringLiteral("events"), QStringLiteral("cut.blb"), log.left(20 * events::kRecordSize + 4));

    // Settings files as the program writes them, and as other tools do.
    IniFile ide;
    // The same application directory as the ini harness passes to fromIni.
    IdeSettings::defaults(QStringLiteral("/app/")).toIni(ide);
    put(QStringLiteral("ini"), QStringLiteral("VarIDE.ini"), ide.toBytes());
    // With the test project's configuration and event tabs open.
    IdeSettings withTabs = IdeSettings::defaults(QStringLiteral("/app/"));
    using tags::Kind, tags::Node;
    // A non-empty tag list makes the ini harness build the test project and restore these tabs;
    // the first tag is the active one.
    withTabs.workFileTags = {tags::tagOf(Kind::Single, 0, Node::Config), tags::tagOf(Kind::Single, 0, Node::Event),
                             tags::tagOf(Kind::Single, 1, Node::Config)};
    withTabs.activeWorkFileTag = withTabs.workFileTags.first();
    IniFile tabs;
    withTabs.toIni(tabs);
    put(QStringLiteral("ini"), QStringLiteral("VarIDE-tabs.ini"), tabs.toBytes());
    IniFile connect;
    ConnectSettings c;
    c.accessPoint = QStringLiteral("DRIVER");
    c.toIni(connect);
    put(QStringLiteral("ini"), QStringLiteral("Connect.ini"), connect.toBytes());
    // A hand-written settings file with a byte-order mark, a quoted value, spaces around '=' and a
    // comment line, unlike anything the program's own writer produces.
    put(QStringLiteral("ini"), QStringLiteral("ardax.ini"),
        "\xEF\xBB\xBF[Path]\r\nConfLocation = \"C:\\Kavro\\Conf\\\"\r\nLogLocationType=default\r\n; note\r\n[FireMode]\r\non=1\r\n");
    // The ini harness also offers every input to FormGeometry::fromBytes, so the default
    // geometry's bytes are seeded there.
    put(QStringLiteral("ini"), QStringLiteral("Form.ini"), FormGeometry().toBytes());

    // Scenarios and faults as the simulator's tests write them.
    const QByteArray scenario = R"({
  "paceBaud": 9600,
  "devices": [
    {"type": "Zelvar", "address": 127, "replyDelay": 5, "alwaysMask": "True", "readyAfterQueries": 3,
     "notice": "0100", "slaves": [{"type": "Zelvar", "address": 2}, {"type": "Rilko", "address": 8}],
     "memory": [{"bank": 0, "address": 1192, "hex": "C800"}]},
    {"type": "Dorvik", "address": 16}, {"type": "Ferrel", "address": 127, "replyDelay": 3}
  ],
  "faults": [{"kind": "silence", "device": 127, "code": 67, "count": 2},
             {"kind": "fail-range", "from": 2048, "to": 2200, "count": 3}]
}
)";
    put(QStringLiteral("scenario"), QStringLiteral("scenario.json"), scenario);
    // The scenario also goes to the json corpus as a plain JSON document.
    put(QStringLiteral("json"), QStringLiteral("scenario.json"), scenario);
    put(QStringLiteral("scenario"), QStringLiteral("faults.json"), R"([
  {"kind": "cut", "k": 3, "count": 1}, {"kind": "pause", "k": 2, "pauseMs": 150},
  {"kind": "foreign-address", "device": 16}, {"kind": "bad-check", "code": 3},
  {"kind": "wrong-code"}, {"kind": "short-answer"}, {"kind": "length-byte", "k": 0},
  {"kind": "transit-never-ready"}, {"kind": "modbus-exception", "exception": 4},
  {"kind": "bit-errors", "rate": 0.001}
]
)");
    // Faults given as an object holding a faults list, rather than as a bare array.
    put(QStringLiteral("scenario"), QStringLiteral("faults-object.json"), R"({"faults": [{"kind": "silence", "count": 2}]})");
}


// Visualisation and configuration-table files as the program saves them, for
// every device type: as a new file has them and with variables watched and
// tracked. The harness's first byte names the type and the kind.
void tableSeeds()
{
    using namespace vars;
    // One set of seeds for each device type in devicetypes::all.
    const QList<TSpaceVar *> &types = devicetypes::all();
    for (int t = 0; t < types.size(); ++t) {
        const TSpaceVar *type = types[t];
        DeviceTables tables(type, nullptr);
        tables.setImageVariable(2);
        tables.buildVisualEmpty(QString());
        tables.buildConfigEmpty();
        auto seed = [&](tablefiles::Kind kind, const QString &name) {
            // The low bits hold the type's index and bit 7 marks a configuration table, as the
            // tables harness reads its first byte. The two kinds stay apart only while the index
            // is below 128.
            const char choice = char(t | (kind == tablefiles::Kind::Configuration ? 0x80 : 0));
            put(QStringLiteral("tables"), name, QByteArray(1, choice) + cp1251::encode(tablefiles::documentText(tables, kind)));
        };
        // Files are named after the first six letters of the type's name, in lower case.
        const QString base = type->FSVName.left(6).toLower();
        seed(tablefiles::Kind::Visualisation, base + QStringLiteral("-new.vsl"));
        // Type 0 gets a new visualisation seed but no configuration one.
        if (t != 0)
            seed(tablefiles::Kind::Configuration, base + QStringLiteral("-config"));
        VariablesSide &v = tables.visual();
        // Fills rows 1 to 4 with the type's first variables, or fewer if it has fewer, across the
        // variable, visual and graph tables; check then runs on each table before the watched file
        // is saved.
        for (int i = 0; i < 4 && i < type->FValue.size(); ++i) {
            const TVariable &var = type->FValue[i];
            v.tableVar->setCell(0, i + 1, col::Name, var.Name);
            v.tableVar->setCell(0, i + 1, col::Ident, var.Ident);
            v.tableVis->setCell(0, i + 1, col::Variable, var.Name);
            v.tableVis->setCell(0, i + 1, col::Format, QStringLiteral("D"));
            v.tableGraph->setCell(0, i + 1, col::TrackName, var.Name);
        }
        v.tableVar->check();
        v.tableVis->check();
        v.tableGraph->check();
        seed(tablefiles::Kind::Visualisation, base + QStringLiteral("-watched.vsl"));
    }
}

// Slave answers as the transit fetches them (ArrKod: the answer without its
// check byte): a slave controller's live values for each request of the slave
// line's loop, and a loop controller's types, parameters and counter write.
void transitSeeds()
{
    // Frames the inner request for the controller's own line: the address, a length of the
    // request's size plus 2, a zero byte, the rest of the request, then the check. A 5-byte
    // request gives an 8-byte frame with length byte 7. If the slave gives no answer, the run
    // stops with status 1.
    auto relayed = [](sim::SimDevice &slave, const QByteArray &request) {
        // The controller frames the inner request for its own line.
        QByteArray inner;
        inner.append(request[0]);
        inner.append(char(request.size() + 2));
        inner.append(char(0));
        inner.append(request.mid(1));
        inner.append(char(sim::ardaxCheck(inner)));
        const auto answer = slave.ardaxRequest(inner);
        if (!answer) {
            std::fprintf(stderr, "no answer from the simulated slave\n");
            std::exit(1);
        }
        // Drops the answer's last byte, its check byte, which is the form the transit takes.
        return answer->left(answer->size() - 1);
    };
    sim::SimZelvar zelvar(5);
    // One seed for each of the slave line loop's four requests, k from 0 to 3, to slave 5.
    for (int k = 0; k < 4; ++k)
        put(QStringLiteral("transit"), QStringLiteral("slave-line-%1").arg(k), relayed(zelvar, slavetools::SlaveLine::request(5, k)));
    sim::SimRilko rilko(8);
    QByteArray numbers;
    // Variable numbers 1 to 8, for the loop controller's types request.
    for (int n = 1; n <= 8; ++n)
        numbers.append(char(n));
    put(QStringLiteral("transit"), QStringLiteral("loop-types"), relayed(rilko, ArdaxCommands::innerReadVariables(8, 1, 0, numbers)));
    for (int family = 0; family < 3; ++family)
        put(QStringLiteral("transit"), QStringLiteral("loop-parameter-%1").arg(family),
            relayed(rilko, ArdaxCommands::innerReadVariables(8, slavetools::RilkoLoop::kindOfFamily(family), 0, QByteArray(1, char(3)))));
    put(QStringLiteral("transit"), QStringLiteral("loop-counter"), relayed(rilko, slavetools::RilkoLoop::counterRequest(8, 2, 123456)));
}
} // namespace

// The application object is created before anything else. A missing or extra argument ends with
// status 2 before any seed is written; after that, each seed function writes to its own harness
// directories.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    g_dir = QString::fromLocal8Bit(argv[1]);
    ardaxSeeds();
    modbusSeeds();
    rpcSeeds();
    fileSeeds();
    tableSeeds();
    transitSeeds();
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
