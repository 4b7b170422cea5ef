// The soak: the main window on the demonstration project and the simulated
// devices (a pseudo-terminal served in this process, paced at 9600 baud),
// the controller marked, visualisation of 50 variables, two graphs writing
// archives, the monitor on and bit errors on the line. It runs for the
// minutes given and prints, each minute and at the end, the watch passes
// done, the errors the program counted, the answers spoilt on the line and
// what became of them, and the process's memory.
//
// An answer spoilt by the line is judged by the program's own frame code (a
// scratch link fed the spoilt bytes): refused there, refused by the answer
// code or length check above the frame, or accepted although it is not what
// the device sent - a wrong answer taken for good.
//
//   soak [MINUTES] [BIT_ERROR_RATE] [--monitor-off]   (scripts/soak.sh builds and runs it)
// The monitor is on unless told: with it off, the growth of its capped trace
// is told apart from the rest.
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "graphs/GraphOps.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "protocols/ArdaxLink.h"
#include "protocols/ModbusLink.h"
#include "exchange/ExchangeCycle.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"
#include "project/DeviceTables.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <malloc.h>

using namespace kelvo;

namespace {

constexpr int kVariables = 50;
constexpr int kTracksPerGraph = 4;

// Resident memory of this process, in kB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Heap in use by this process, in kB: finer than the resident size, which
// keeps pages the allocator has not handed back.
long heapKb()
{
    return long(mallinfo2().uordblks / 1024);
}

// What became of the answers the line spoilt.
struct Verdicts
{
    qint64 answers = 0;      // every answer the devices made
    qint64 spoilt = 0;       // sent other than made
    qint64 frameRefused = 0; // refused by the frame checks (length, address, check byte)
    qint64 codeRefused = 0;  // through the frame, refused by the answer code check
    qint64 lengthRefused = 0; // through the frame, refused by the answer length check
    qint64 wrongAccepted = 0; // through every check, and not what the device sent
    qint64 notJudged = 0;     // Modbus ASCII: not judged here
};

// The program's own frame checks, run on one spoilt answer.
class Judge
{
public:
    Judge()
    {
        m_ctx.setLine(&m_line);
        m_line.timeouts = ArdaxLineTimeouts;
    }

    void judge(bool ardax, const QByteArray &request, const QByteArray &made, const QByteArray &sent, quint8 linkKey,
               Verdicts &v)
    {
        ++v.answers;
        if (sent == made)
            return;
        ++v.spoilt;
        if (sent.isEmpty()) {
            ++v.frameRefused;
            return;
        }
        m_line.answers.clear();
        m_line.answers.push_back(sent);
        if (ardax) {
            ArdaxLink link(m_ctx);
            const int n = std::min<int>(int(request.size()), ArdaxLink::kFrameSize);
            std::memcpy(link.ArdaxRequest.data(), request.constData(), size_t(n));
            link.ArdaxRequestLength = n;
            link.ArdaxAnswerLength = 1;
            link.ArdaxMaskByte = quint8(request[2]);
            link.ArdaxLinkKey = linkKey;
            if (!link.ArdaxExchange() || !link.CheckArdaxAnswer(quint8(request[0]))) {
                ++v.frameRefused;
                return;
            }
            // What every command checks next: the answer's code and length.
            if (sent.size() < 3 || made.size() < 3 || sent[2] != made[2])
                ++v.codeRefused;
            else if (link.ArdaxAnswerLength != made.size())
                ++v.lengthRefused;
            else
                ++v.wrongAccepted;
            return;
        }
        if (request.startsWith(':')) {
            ++v.notJudged;
            return;
        }
        ModbusLink link(m_ctx);
        const auto got = link.ModbusTransaction(request.left(request.size() - 2), false, int(made.size()));
        if (!got) {
            ++v.frameRefused;
            return;
        }
        if (got->bytes.size() < 2 || made.size() < 2 || got->bytes[1] != made[1])
            ++v.codeRefused;
        else if (got->length != made.size())
            ++v.lengthRefused;
        else
            ++v.wrongAccepted;
    }

private:
    test::FakeClock m_clock;
    Monitor m_monitor;
    LinkContext m_ctx{m_monitor, m_clock};
    test::ScriptedLine m_line{&m_clock};
};

bool waitFor(const std::function<bool()> &ready, int ms)
{
    return QTest::qWaitFor(ready, ms);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? std::max(0.1, QString::fromLocal8Bit(argv[1]).toDouble()) : 10.0;
    const double rate = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1e-3;
    const bool monitorOn = !(argc > 3 && QByteArray(argv[3]) == "--monitor-off");

    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    sim::SimBus bus;
    sim::addDefaultDevices(bus);
    bus.paceBaud = 9600;
    auto *zelvar = static_cast<sim::SimZelvar *>(bus.find(QStringLiteral("Zelvar")));
    sim::SimPtyServer server{bus};
    QString error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    test::ScriptedOperator op;
    const QString project = ensureDemoProject(appDir + QStringLiteral("demo/"), op);
    IdeSettings settings = IdeSettings::defaults(appDir);
    settings.showAbout = false;
    settings.lastProject = project;
    PortMap ports;
    ports.setPath(1, server.path());
    if (project.isEmpty() || !settings.save(appDir) || !ports.save(appDir)) {
        std::fprintf(stderr, "cannot write the demonstration's settings under %s\n", qPrintable(appDir));
        return 1;
    }

    TFormMainIDE w(appDir, &op);
    w.show();
    if (!waitFor([&] { return !w.startupPending(); }, 30000)) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    w.monitor().setOn(monitorOn);
    w.markWithoutAsking(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
    if (!waitFor([&] { return w.exchange().LinkConnected; }, 30000)) {
        std::fprintf(stderr, "the controller was not reached\n");
        return 1;
    }

    // Fifty readable variables of the controller, watched; the first eight
    // floats plotted, four on each of two graphs that write archives.
    TPribor &device = *w.project().CurrentPribor();
    if (!w.workFiles().startVisualisation()) {
        std::fprintf(stderr, "visualisation could not be set up\n");
        return 1;
    }
    vars::VariablesSide &v = device.tables().visual();
    vars::TTabless &var = *v.tableVar, &watch = *v.tableVis, &tracks = *v.tableGraph;
    for (vars::TTabless *t : {&var, &watch})
        while (t->rowCount(0) <= kVariables && t->rowCount(0) > 0)
            t->insertRow(0, t->rowCount(0) - 1, true);
    if (var.rowCount(0) <= kVariables || watch.rowCount(0) <= kVariables) {
        std::fprintf(stderr, "the tables hold fewer than %d rows\n", kVariables);
        return 1;
    }
    QSet<QString> taken;
    int row = 1;
    for (const TVariable &item : device.FSpaceVar->FValue) {
        if (row > kVariables)
            break;
        // Variables of the controller's live memory, each once.
        if (!item.RW.contains(QLatin1Char('R')) || item.Name.isEmpty() || !item.Types.startsWith(QLatin1Char('V'))
            || taken.contains(item.Name) || taken.contains(item.Ident))
            continue;
        taken.insert(item.Name);
        taken.insert(item.Ident);
        var.commitNameBox(0, row++, item.Name);
    }
    var.CheckTableVar();
    while (tracks.pageCount() < 2)
        tracks.addGroup();
    int plotted = 0;
    for (int r = 1; r < row; ++r) {
        const int i = v.varList.lastIndexOfName(var.cell(0, r, vars::col::Name));
        if (i < 0)
            continue;
        const TVariable &item = v.varList.FValue[i];
        const QString format = item.DefaultFormat.isEmpty() ? QStringLiteral("float") : item.DefaultFormat;
        watch.setCell(0, r, vars::col::Variable, item.Name + QLatin1Char(':') + item.Ident);
        watch.setCell(0, r, vars::col::Format, format);
        if (format == QLatin1String("float") && plotted < 2 * kTracksPerGraph) {
            const int page = plotted / kTracksPerGraph, track = plotted % kTracksPerGraph;
            static const char *const colours[] = {"255", "32768", "16711680", "8388736"};
            tracks.setCell(page, track, vars::col::Colour, QString::fromLatin1(colours[track]));
            tracks.setCell(page, track, vars::col::TrackName, item.Name + QLatin1Char(':') + item.Ident);
            ++plotted;
        }
    }
    var.ImageVarInTable();
    if (row <= kVariables || plotted < 2 * kTracksPerGraph || v.graphs.FCount() < 2) {
        std::fprintf(stderr, "only %d variables, %d tracks and %d graphs could be set up\n", row - 1, plotted, v.graphs.FCount());
        for (int r = 1; r < 4; ++r)
            std::fprintf(stderr, "%s %s %s\n", qPrintable(var.cell(0, r, 0)), qPrintable(var.cell(0, r, 1)), qPrintable(var.markReason(0, r, 0) + var.markReason(0, r, 1)));
        return 1;
    }
    for (int k = 0; k < 2; ++k) {
        v.graphs.Items(k).RegimGraph = 2;
        graphs::ArchiveLocation(v.ctx, k, nullptr);
    }

    Verdicts verdicts;
    Judge judge;
    bus.answered = [&](bool ardax, const QByteArray &request, const QByteArray &made, const QByteArray &sent) {
        judge.judge(ardax, request, made, sent, zelvar->linkKey, verdicts);
    };
    sim::Fault bits;
    bits.kind = sim::Fault::BitErrors;
    bits.rate = rate;
    bus.addFault(bits);

    w.setVisualisation(true);
    if (!waitFor([&] { return v.distrib.FPasses > 0; }, 60000)) {
        std::fprintf(stderr, "no watch pass in a minute\n");
        return 1;
    }
    const long startKb = residentKb();
    long minuteKb = -1;
    const int startPasses = v.distrib.FPasses;
    std::printf("soak: %.1f minutes, %d variables watched, 2 graphs of %d tracks writing archives, bit errors %g per bit, "
                "monitor %s\n",
                minutes, row - 1, kTracksPerGraph, rate, monitorOn ? "on" : "off");
    std::printf("%6s %8s %8s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s\n", "minute", "passes", "f", "a", "c", "spoilt", "frame",
                "above", "wrong", "rss kB", "heap kB", "trace", "trace kB");
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(minutes * 60000);
    Monitor &m = w.monitor();
    // Once the trace is at its cap, what the process still grows by is not the trace's.
    long capRss = -1, capHeap = -1;
    double capMinute = -1;
    qint64 capTraceBytes = 0;
    auto line = [&](double minute) {
        // The trace is kept up to its cap: its lines explain part of the growth.
        std::printf("%6.1f %8d %8u %8u %8u %8lld %8lld %8lld %8lld %9ld %9ld %9d %9lld\n", minute, v.distrib.FPasses - startPasses,
                    m.FrameErrorCount, m.AddressErrorCount, m.CrcErrorCount, verdicts.spoilt, verdicts.frameRefused,
                    verdicts.codeRefused + verdicts.lengthRefused, verdicts.wrongAccepted, residentKb(), heapKb(), m.lineCount(),
                    m.traceBytes() / 1024);
        std::fflush(stdout);
    };
    QTimer capWatch;
    capWatch.setInterval(1000);
    QObject::connect(&capWatch, &QTimer::timeout, [&] {
        if (capRss < 0 && m.lineCount() >= Monitor::kCapacity) {
            capRss = residentKb();
            capHeap = heapKb();
            capTraceBytes = m.traceBytes();
            capMinute = clock.elapsed() / 60000.0;
        }
    });
    capWatch.start();
    // The simulated devices served in this process keep every request they
    // receive, for tests to look at: the soak does not, and lets them go, so
    // that the memory printed is the program's.
    auto forgetRequests = [&] {
        for (sim::SimDevice *d : bus.devices()) {
            d->received = QList<QByteArray>();
            if (auto *z = dynamic_cast<sim::SimZelvar *>(d))
                for (const auto &[address, slave] : z->slaves)
                    slave->received = QList<QByteArray>();
        }
    };
    QTimer forget;
    forget.setInterval(10000);
    QObject::connect(&forget, &QTimer::timeout, forgetRequests);
    forget.start();
    for (int minute = 1; clock.elapsed() < total; ++minute) {
        QTest::qWait(int(std::min<qint64>(60000, total - clock.elapsed())));
        if (minute == 1)
            minuteKb = residentKb();
        line(clock.elapsed() / 60000.0);
        if (!w.exchange().LinkConnected && !waitFor([&] { return w.exchange().LinkConnected; }, 10000))
            std::printf("the link is down\n");
    }
    w.setVisualisation(false);

    int archives = 0;
    QStringList archiveErrors;
    for (int k = 0; k < 2; ++k) {
        const vars::TImageAndParams &g = v.graphs.Items(k);
        if (!g.ArchiveError.isEmpty())
            archiveErrors << g.ArchiveError;
        const QFileInfo templ(g.TemplFileWithData);
        archives += int(QDir(templ.absolutePath()).entryList({templ.completeBaseName() + QStringLiteral("*")}, QDir::Files).size());
    }
    const long endKb = residentKb();
    const int passes = v.distrib.FPasses - startPasses;
    const double ran = clock.elapsed() / 60000.0;
    std::printf("\npasses: %d (%.1f per minute)\n", passes, passes / ran);
    std::printf("errors counted by the program: frame %u, address %u, check %u\n", m.FrameErrorCount, m.AddressErrorCount,
                m.CrcErrorCount);
    std::printf("answers: %lld made, %lld spoilt by the line; of these refused by the frame checks %lld, by the answer code "
                "check %lld, by the answer length check %lld; not judged %lld\n",
                verdicts.answers, verdicts.spoilt, verdicts.frameRefused, verdicts.codeRefused, verdicts.lengthRefused,
                verdicts.notJudged);
    std::printf("wrong answers accepted: %lld\n", verdicts.wrongAccepted);
    std::printf("archive files: %d%s\n", archives,
                archiveErrors.isEmpty() ? "" : qPrintable(QStringLiteral(", errors: ") + archiveErrors.join(QStringLiteral("; "))));
    std::printf("memory: %ld kB at the start, %ld kB after the first minute, %ld kB at the end: %+ld kB after the first minute\n",
                startKb, minuteKb, endKb, minuteKb >= 0 ? endKb - minuteKb : 0L);
    std::printf("heap in use at the end: %ld kB\n", heapKb());
    if (capRss >= 0)
        std::printf("trace at its cap of %d lines: %lld kB (minute %.1f); since then resident %+ld kB, heap %+ld kB\n",
                    Monitor::kCapacity, capTraceBytes / 1024, capMinute, endKb - capRss, heapKb() - capHeap);
    else
        std::printf("trace: %d lines, %lld kB (%.1f bytes a line), below its cap of %d lines\n", m.lineCount(), m.traceBytes() / 1024,
                    m.lineCount() ? double(m.traceBytes()) / m.lineCount() : 0.0, Monitor::kCapacity);
    bus.answered = nullptr;
    return passes > 0 ? 0 : 1;
}
