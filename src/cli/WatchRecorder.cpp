#include "WatchRecorder.h"

#include "CliOperator.h"
#include "CycleSession.h"
#include "JsonOut.h"
#include "graphs/GraphOps.h"
#include "graphs/GraphTime.h"
#include "project/Pribor.h"
#include "project/DeviceTables.h"
#include "text/TrackColour.h"
#include "variables/Tabless.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kelvo::cli {
namespace {

using namespace kelvo::vars;

// --- stopping on SIGINT and SIGTERM ---

int g_wake[2] = {-1, -1}; // a pipe: the handler writes, the event loop hears
volatile std::sig_atomic_t g_stop = 0;

extern "C" void onStopSignal(int sig)
{
    g_stop = 1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    // A second one ends the program at once.
    std::signal(sig, SIG_DFL);
}

// While it lives, SIGINT and SIGTERM ask the recording to stop after the
// pass in progress; a wait between passes ends at once.
class StopSignals
{
public:
    StopSignals()
    {
        if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_wake[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            char buf[16];
            while (::read(g_wake[0], buf, sizeof buf) > 0) {
            }
            if (m_waiting)
                m_waiting->quit();
        });
        struct sigaction sa = {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGINT, SIGTERM})
            sigaction(sig, &sa, nullptr);
    }
    ~StopSignals()
    {
        for (int sig : {SIGINT, SIGTERM})
            std::signal(sig, SIG_DFL);
        m_notifier.reset();
        for (int &fd : g_wake)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    bool asked() const { return g_stop != 0; }
    // Waits `ms`, or less when a stop is asked for meanwhile.
    void wait(int ms)
    {
        if (asked() || ms <= 0)
            return;
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        m_waiting = &loop;
        loop.exec();
        m_waiting = nullptr;
    }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    QEventLoop *m_waiting = nullptr;
};

// --- a pass's rows ---

struct Row
{
    QString name;
    QString format;
    QString text;
    bool read() const { return !text.isEmpty() && text != QLatin1String("???"); }
};

// The watch table's variable rows (active page), named as asked.
QList<Row> rowsOf(CycleSession &s, const QStringList &names)
{
    const TTabless &watch = *s.device().tables().visual().tableVis;
    const int p = watch.activePage();
    QList<Row> rows;
    for (int r = 0; r < watch.rowCount(p); ++r) {
        const QString name = watch.cell(p, r, col::Variable);
        if (name.isEmpty())
            continue;
        rows.append({names.value(rows.size(), name), watch.cell(p, r, col::Format), watch.cell(p, r, col::Value)});
    }
    return rows;
}

// A row as one JSON object: numbers as numbers; a value not read is null with the reason.
QJsonObject rowJson(const Row &row, bool reached)
{
    QJsonObject o{{QStringLiteral("name"), row.name}, {QStringLiteral("format"), row.format}, {QStringLiteral("text"), row.text}};
    // The format says the type; a value shown as a picture's state stays its text.
    const QJsonValue n = jsonout::number(row.text);
    if (!row.read())
        jsonout::unread(o, QStringLiteral("value"), reached ? QStringLiteral("not read") : QStringLiteral("the pass did not reach the device"));
    else if (row.format == QLatin1String("bool") && !n.isNull())
        o.insert(QStringLiteral("value"), n.toInteger() != 0);
    else if (row.format == QLatin1String("string") || n.isNull())
        o.insert(QStringLiteral("value"), row.text);
    else
        o.insert(QStringLiteral("value"), n);
    return o;
}

// --- CSV ---

QString csvField(const QString &text, QChar sep)
{
    if (!text.contains(sep) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A value as a number with a decimal point; an empty cell when not read; a
// text that is no number stays a text.
QString csvValue(const Row &row, QChar sep)
{
    if (!row.read())
        return {};
    if (row.format != QLatin1String("string")) {
        const QJsonValue n = jsonout::number(row.text);
        if (!n.isNull()) {
            QString t = row.text.trimmed();
            // The digits as the table shows them, with a point: no rounding on the way.
            if (!t.startsWith(u'$'))
                return t.replace(u',', u'.');
            return QString::number(n.toInteger());
        }
    }
    return csvField(row.text, sep);
}

void writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout); // a script (or a file) has each pass as it comes
}

// --- the graph archive ---

// The passes as a graph page in archive writing records them: a graph of
// its own whose tracks are the watch rows, sampled at most once a second
// (archive times are whole seconds), a value not read repeating the track's
// last sample, and the block's file rewritten at each sample.
class ArchiveWriter
{
public:
    ArchiveWriter(VariablesSide &v, const QString &templ) : m_ctx(v.ctx)
    {
        m_ctx.visualisationRunning = true;
        m_ctx.graphs = &m_graphs;
        m_ctx.graphPages = nullptr;
        m_tracks = std::make_unique<TTabless>(TableKind::Graph, m_ctx);
        m_ctx.trackTable = m_tracks.get();
        // The tracks are the rows polled, in their order, in the colours new tracks take.
        const TTabless &watch = *v.tableVis;
        const int p = watch.activePage();
        const QString caption = QFileInfo(templ).completeBaseName();
        TablePage page = m_tracks->newPage(caption);
        page.rows.clear();
        QStringList colours;
        for (int r = 0; r < watch.rowCount(p); ++r) {
            const QString name = watch.cell(p, r, col::Variable);
            if (name.isEmpty())
                continue;
            QStringList row(m_tracks->columnCount(), QString());
            row[col::Colour] = graphs::paletteColour(colours);
            row[col::TrackName] = name;
            colours << row[col::Colour];
            page.rows << row;
        }
        m_tracks->setPages({page});
        TImageAndParams g = TGraphList::newGraph(caption, QString(), QDateTime::currentDateTime());
        g.RegimGraph = 2;
        g.TemplFileWithData = templ;
        m_graphs.Add(std::move(g));
    }

    // One sample of the pass just read, at `now`, when it begins a new second.
    void sample(const QDateTime &now)
    {
        const qint64 t = graphs::wallMs(now);
        const graphs::TTracks &tracks = m_graphs.Items(0).Tracks;
        if (tracks.count() > 0 && graphs::wholeSeconds(t) <= graphs::wholeSeconds(tracks.lastTime()))
            return;
        const std::vector<bool> sampled = graphs::DistribListToArray(m_ctx, t);
        if (sampled.empty() || !sampled[0])
            return;
        graphs::WriteToFilesArch(m_ctx, t, [](const QString &line) { printErr(line); });
    }

    // Why the last block's file could not be written; empty when it was.
    QString error() { return m_graphs.Items(0).ArchiveError; }
    qsizetype samples() { return m_graphs.Items(0).Tracks.count(); }

private:
    TableContext m_ctx;
    TGraphList m_graphs;
    std::unique_ptr<TTabless> m_tracks;
};

} // namespace

QList<Option> recordOptions()
{
    return {{"--csv", nullptr, "the passes as CSV: a header row (time, then the variables as asked), a row a pass"},
            {"--csv-sep", "C", "with --csv: the field separator, one character (,)"},
            {"--archive", "TEMPLATE", "also write the passes as a graph page writes its archive: DIR/NAME.arc gives DIR/NAME_с_..._до_....arc"}};
}

bool takeRecordOptions(Args &args, RecordOptions &out)
{
    out.csv = args.takeFlag(QStringLiteral("--csv"));
    if (out.csv && jsonout::on()) {
        printErr(QStringLiteral("--csv and --json are two outputs: give one"));
        return false;
    }
    if (const auto sep = args.take(QStringLiteral("--csv-sep"))) {
        const QString refused = QStringLiteral("\".-+0123456789\r\n");
        if (!out.csv) {
            printErr(QStringLiteral("--csv-sep goes with --csv"));
            return false;
        }
        if (sep->size() != 1 || refused.contains(sep->at(0)) || sep->at(0).isLetter()) {
            printErr(QStringLiteral("--csv-sep takes one character that is no letter, digit, sign, point or quote (\",\", \";\", a tab...)"));
            return false;
        }
        out.sep = sep->at(0);
    }
    if (const auto templ = args.take(QStringLiteral("--archive"))) {
        const QFileInfo info(*templ);
        if (templ->isEmpty() || templ->endsWith(u'/') || info.isDir()) {
            printErr(QStringLiteral("--archive takes a file name the archive files are named from (DIR/NAME.arc)"));
            return false;
        }
        // As the graph page's dialog takes a name: without an extension it gets ".arc".
        out.archive = info.absoluteFilePath() + (info.suffix().isEmpty() ? QStringLiteral(".arc") : QString());
    }
    return true;
}

QStringList askedRowNames(const QList<std::pair<QString, QString>> &asked)
{
    QHash<QString, int> uses;
    for (const auto &a : asked)
        ++uses[a.first];
    QStringList names;
    for (const auto &[name, ident] : asked)
        names << (uses.value(name) > 1 ? name + u':' + ident : name);
    return names;
}

QString passTime(const QDateTime &local)
{
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+')
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void printPass(CycleSession &s, const QStringList &names, int passNo, bool reached, const QDateTime &time)
{
    const QList<Row> rows = rowsOf(s, names);
    if (jsonout::on()) {
        QJsonArray list;
        for (const Row &r : rows)
            list.append(rowJson(r, reached));
        jsonout::write({{QStringLiteral("pass"), passNo}, {QStringLiteral("reached"), reached},
                        {QStringLiteral("time"), passTime(time)}, {QStringLiteral("rows"), list}});
        return;
    }
    QString text = QStringLiteral("pass %1 %2").arg(passNo).arg(passTime(time));
    for (const Row &r : rows)
        text += u'\n' + r.name + u'\t' + r.text;
    writeLine(text + u'\n');
}

int record(CycleSession &s, const RecordOptions &o, const QStringList &names, const std::function<bool()> &pass)
{
    std::unique_ptr<ArchiveWriter> archive;
    if (!o.archive.isEmpty()) {
        if (!QDir().mkpath(QFileInfo(o.archive).path())) {
            printErr(QStringLiteral("--archive: the folder %1 cannot be made").arg(QDir::toNativeSeparators(QFileInfo(o.archive).path())));
            return 1;
        }
        archive = std::make_unique<ArchiveWriter>(s.device().tables().visual(), o.archive);
    }
    StopSignals stop;
    QList<bool> everRead;
    int reached = 0;
    QElapsedTimer clock;
    for (int i = 0; (o.count == 0 || i < o.count) && !stop.asked(); ++i) {
        // A pass every --interval ms, or at once when the last one took longer.
        if (i > 0)
            stop.wait(int(o.interval - clock.elapsed()));
        if (stop.asked())
            break;
        clock.start();
        const bool ok = pass();
        const QDateTime now = QDateTime::currentDateTime();
        reached += ok;
        const QList<Row> rows = rowsOf(s, names);
        everRead.resize(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            everRead[r] = everRead[r] || (ok && rows[r].read());
        if (o.csv) {
            if (i == 0) {
                QStringList header{QStringLiteral("time")};
                for (const Row &r : rows)
                    header << csvField(r.name, o.sep);
                writeLine(header.join(o.sep));
            }
            QStringList line{passTime(now)};
            for (const Row &r : rows)
                line << csvValue(r, o.sep);
            writeLine(line.join(o.sep));
        } else {
            printPass(s, names, i + 1, ok, now);
        }
        if (archive && ok)
            archive->sample(now);
    }
    int status = 0;
    if (reached == 0) {
        printErr(QStringLiteral("no pass reached the device"));
        status = 1;
    } else if (o.count == 0) {
        // Until stopped: done when every variable was read at least once.
        const QList<Row> rows = rowsOf(s, names);
        QStringList never;
        for (qsizetype r = 0; r < rows.size(); ++r)
            if (!everRead.value(r))
                never << rows[r].name;
        if (!never.isEmpty()) {
            printErr(QStringLiteral("never read: ") + never.join(QStringLiteral(", ")));
            status = 1;
        }
    }
    if (archive && !archive->error().isEmpty()) {
        printErr(QStringLiteral("the archive's last block was not written: ") + archive->error());
        status = 1;
    }
    return status;
}

} // namespace kelvo::cli
