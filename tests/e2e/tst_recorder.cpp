// kelvo-cli watch as a recorder, end to end against the simulator on a
// pseudo-terminal and behind a simulated driver service: passes with their
// times, CSV, running until a signal, and graph archive files that an
// independent writer would have written byte for byte and that the graph
// page opens.
#include "PeerProcess.h"
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "graphs/GraphOps.h"
#include "project/DeviceTables.h"
#include "text/TrackColour.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace kelvo;
using namespace Qt::StringLiterals;

namespace {

// The simulated devices on a line of the kind asked for ("port" or "driver"),
// and the options that name that line.
struct SimLine
{
    // The simulator process; the first line it prints names the line that watch must use.
    test::PeerProcess sim;
    QStringList args;

    // With a driver, watch gets --driver with what the simulator printed plus a free local port of
    // its own as --self-port; otherwise it gets --port with the printed name.
    explicit SimLine(const QString &kind)
    {
        if (kind == u"driver"_s) {
            sim.start(test::cliPath(), {u"simulate"_s, u"--driver"_s, u"0"_s});
            args = {u"--driver"_s, sim.firstLine(), u"--self-port"_s, QString::number(test::freePort())};
        } else {
            sim.start(test::cliPath(), {u"simulate"_s});
            args = {u"--port"_s, sim.firstLine()};
        }
    }
};

// A watch running in the background, its standard output read as it comes.
struct Recording
{
    // out grows only inside waitForLines and stop, so lines() shows just what has been collected
    // so far.
    QProcess p;
    QByteArray out;

    // Starts watch with the given options; nothing is read until a wait asks for it.
    explicit Recording(const QStringList &args) { p.start(test::cliPath(), QStringList{u"watch"_s} + args); }
    // Kills a recorder still running when a check fails early, so none outlives its test.
    ~Recording()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
    // Empty lines are skipped, so the blank line between text passes is not counted.
    QStringList lines() const { return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts); }
    // Until `n` lines have come (false when they did not within `ms`).
    bool waitForLines(int n, int ms = 60000)
    {
        const QDeadlineTimer deadline(ms);
        while (lines().size() < n) {
            // Gives up when the process has ended or no output came in the time left.
            // remainingTime is 0 once the deadline has passed, and max keeps the argument at least
            // 1 ms.
            if (p.state() == QProcess::NotRunning || !p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            out += p.readAllStandardOutput();
        }
        return true;
    }
    // Sends `sig` and waits for the end: the exit status (-1 when it did not end in `ms`).
    int stop(int sig, int ms = 20000)
    {
        ::kill(pid_t(p.processId()), sig);
        const bool ended = p.waitForFinished(ms);
        out += p.readAllStandardOutput();
        // A signal that the recorder handles and exits from gives its exit code. SIGKILL or a
        // time-out gives -1, since the exit status is then a crash or the process is still
        // running.
        return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Reading standard error consumes it, so a second call returns only what came after the first.
    QString err() { return QString::fromUtf8(p.readAllStandardError()); }
};

// Milliseconds and a numeric offset are both required; a trailing Z or a time without its fraction
// fails.
const QRegularExpression kIsoTime(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"_s);
// A point, not a comma, as decimal mark: "-3.25" matches, "22,5" does not.
const QRegularExpression kPointNumber(u"^-?\\d+(\\.\\d+)?$"_s);

QDateTime isoTime(const QString &text)
{
    // Text not in this form gives an invalid QDateTime, which then fails the isValid and ordering
    // checks.
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QList<QJsonObject> jsonLines(const QByteArray &out)
{
    // Each non-empty output line is one JSON pass; a line that is not a JSON object yields an
    // empty object.
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    return objects;
}

QStringList rowNames(const QJsonObject &pass)
{
    // Row names in output order, taken from the pass's "rows" array.
    QStringList names;
    for (const QJsonValue &row : pass.value(u"rows"_s).toArray())
        names << row.toObject().value(u"name"_s).toString();
    return names;
}

} // namespace

class TstRecorder : public QObject
{
    Q_OBJECT

private slots:
    void csvUntilStopped_data();
    void csvUntilStopped();
    void everyPassCarriesItsTime();
    void aStopEndsTheWaitAtOnce();
    void untilStoppedEveryVariableMustBeRead_data();
    void untilStoppedEveryVariableMustBeRead();
    void archiveAsTheGraphWritesIt_data();
    void archiveAsTheGraphWritesIt();
    void aKilledRecorderKeepsItsArchive();
    void refusals_data();
    void refusals();
};

// values holds one entry per variable, for the cells after the time column.
void TstRecorder::csvUntilStopped_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("values"); // per variable: the value, or "" for any number
    QTest::newRow("a controller on the port")
        << "port" << SIGINT << QStringList{"--device", "Zelvar", "Уставка_Тканальная", "СПВ_Тканала"} << ","
        << QStringList{"time", "Уставка_Тканальная", "СПВ_Тканала"} << QStringList{"21", ""};
    // Stopped by SIGTERM rather than SIGINT; both must end with exit code 0.
    QTest::newRow("a module over the driver, stopped by SIGTERM")
        << "driver" << SIGTERM
        << QStringList{"--device", "Dorvik", "--float", "ord_mant", "Год", "BaudRate", "AIn1_Float_U", "--csv-sep", ";"} << ";"
        << QStringList{"time", "Год", "BaudRate", "AIn1_Float_U"} << QStringList{"2017", "9600", ""};
    // Two rows of one name are told apart by their identifiers, and the
    // slave's variable comes through the transit.
    QTest::newRow("one name twice, over the driver")
        << "driver" << SIGINT << QStringList{"--device", "Zelvar", "Уставка_Тканальная", "Уставка_Тканальная:VD2.0"} << ","
        << QStringList{"time", "Уставка_Тканальная:VD0.346", "Уставка_Тканальная:VD2.346"} << QStringList{"21", ""};
}

void TstRecorder::csvUntilStopped()
{
    QFETCH(QString, line);
    QFETCH(int, signal);
    QFETCH(QStringList, args);
    QFETCH(QString, sep);
    QFETCH(QStringList, header);
    QFETCH(QStringList, values);
    SimLine sim(line);
    // The simulator must have printed its line name before watch starts.
    QVERIFY(!sim.sim.firstLine().isEmpty());
    // --count 0 keeps watching until the signal; four lines are the header and three passes.
    Recording rec(args + sim.args + QStringList{"--csv", "--count", "0", "--interval", "400"});
    QVERIFY2(rec.waitForLines(4), qPrintable(rec.err()));
    // Exit code 0 after the signal: being stopped is a normal end for the recorder.
    QCOMPARE(rec.stop(signal), 0);
    const QStringList lines = rec.lines();
    QCOMPARE(lines.first(), header.join(sep));
    QVERIFY(lines.size() >= 4);
    QDateTime last;
    // Each row after the header must have as many cells as the header, an ISO time strictly later
    // than the row before, then each value exact or any number.
    for (const QString &l : lines.mid(1)) {
        // Splitting on the separator works because values use a point as decimal mark
        // (kPointNumber), and refusals rejects "." as a separator.
        const QStringList cells = l.split(sep);
        QCOMPARE(cells.size(), header.size());
        QVERIFY2(kIsoTime.match(cells[0]).hasMatch(), qPrintable(l));
        const QDateTime t = isoTime(cells[0]);
        QVERIFY2(t.isValid() && (!last.isValid() || t > last), qPrintable(l));
        last = t;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (values[i].isEmpty())
                QVERIFY2(kPointNumber.match(cells[i + 1]).hasMatch(), qPrintable(l));
            else
                QCOMPARE(cells[i + 1], values[i]);
        }
    }
}

void TstRecorder::everyPassCarriesItsTime()
{
    SimLine sim(u"port"_s);
    // Two passes of two variables, 300 ms apart.
    const QStringList vars{"--device", "Zelvar", "Уставка_Тканальная", "Гистерезис_СПВ", "--count", "2", "--interval", "300"};
    // Text: a pass line with the number and the time, then the rows named as asked.
    auto r = test::run(test::cliPath(), QStringList{"watch"} + vars + sim.args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Text passes are split on the blank line between them; each has its pass line and one
    // tab-separated row per variable, in the order asked.
    const QStringList passes = QString::fromUtf8(r.out).split(u"\n\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(passes.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = passes[i].split(u'\n');
        QCOMPARE(lines.size(), 3);
        // The pass line holds "pass", the pass number counted from 1, and the time.
        const QStringList head = lines[0].split(u' ');
        QCOMPARE(head.size(), 3);
        QCOMPARE(head[0], u"pass"_s);
        QCOMPARE(head[1], QString::number(i + 1));
        QVERIFY2(kIsoTime.match(head[2]).hasMatch(), qPrintable(lines[0]));
        QCOMPARE(lines[1].section(u'\t', 0, 0), u"Уставка_Тканальная"_s);
        QCOMPARE(lines[2].section(u'\t', 0, 0), u"Гистерезис_СПВ"_s);
    }
    // JSON: the time in each pass, and the same names.
    r = test::run(test::cliPath(), QStringList{"watch", "--json"} + vars + sim.args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<QJsonObject> objects = jsonLines(r.out);
    QCOMPARE(objects.size(), 2);
    // Times strictly increase from the first pass to the second.
    QVERIFY(isoTime(objects[0].value(u"time"_s).toString()) < isoTime(objects[1].value(u"time"_s).toString()));
    for (const QJsonObject &o : objects) {
        QVERIFY2(kIsoTime.match(o.value(u"time"_s).toString()).hasMatch(), QJsonDocument(o).toJson().constData());
        QCOMPARE(rowNames(o), (QStringList{"Уставка_Тканальная", "Гистерезис_СПВ"}));
    }
    // set reads its variable back as a pass of watch, named as asked too.
    r = test::run(test::cliPath(), QStringList{"set", "--device", "Zelvar", "Уставка_Тканальная", "22,5"} + sim.args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.out.startsWith("pass 1 ") && r.out.contains("\nУставка_Тканальная\t22,5\n"), r.out.constData());
}

void TstRecorder::aStopEndsTheWaitAtOnce()
{
    SimLine sim(u"port"_s);
    // A one-minute interval: after the first pass the recorder is waiting for the next one.
    Recording rec(QStringList{"--device", "Dorvik", "Год", "--count", "0", "--interval", "60000", "--json"} + sim.args);
    QVERIFY(rec.waitForLines(1));
    QElapsedTimer stopping;
    stopping.start();
    QCOMPARE(rec.stop(SIGINT), 0);
    // The signal must cut the wait short: exit 0 within 5 s and no second pass.
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(rec.lines().size(), 1);
}

void TstRecorder::untilStoppedEveryVariableMustBeRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // The controller answers, its slave at 5 does not exist: Своя is never read.
    QTest::newRow("one variable never read") << QStringList{"--device", "Zelvar", "Уставка_Тканальная", "Своя:VD5.10/float"}
                                             << "never read: Своя";
    // Nothing answers at address 99, so no pass ever reaches the device.
    QTest::newRow("no device at the address") << QStringList{"--device", "Dorvik", "--address", "99", "Год"}
                                              << "no pass reached the device";
}

void TstRecorder::untilStoppedEveryVariableMustBeRead()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    SimLine sim(u"port"_s);
    Recording rec(args + sim.args + QStringList{"--count", "0", "--interval", "200", "--json"});
    // Two passes are printed before the stop, so the failure is judged at the stop, not at the
    // first pass.
    QVERIFY2(rec.waitForLines(2), qPrintable(rec.err()));
    // Exit code 1 marks a recording that ended with something never read.
    QCOMPARE(rec.stop(SIGINT), 1);
    QVERIFY2(rec.err().contains(message), qPrintable(message));
}

void TstRecorder::archiveAsTheGraphWritesIt_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("port") << "port";
    QTest::newRow("driver") << "driver";
}

void TstRecorder::archiveAsTheGraphWritesIt()
{
    QFETCH(QString, line);
    SimLine sim(line);
    QTemporaryDir dir;
    // Without an extension the template gets ".arc", as the graph page's dialog gives it.
    const QString templ = dir.filePath(u"Архив_котельной/ночь"_s);
    // Four passes, 1000 ms apart, archived under the template.
    const test::ProcessResult r = test::run(
        test::cliPath(), QStringList{"watch", "--device", "Zelvar", "Уставка_Тканальная", "Гистерезис_СПВ", "--count", "4", "--interval",
                                     "1000", "--archive", templ, "--json"}
                             + sim.args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<QJsonObject> passes = jsonLines(r.out);
    QCOMPARE(passes.size(), 4);

    // What the graph samples: the first pass of each second.
    QJsonArray times, setpoint, hysteresis;
    qint64 lastSecond = -1;
    // A pass that falls in a second already sampled is skipped, so the first pass of each second
    // is kept.
    for (const QJsonObject &p : passes) {
        const QDateTime t = isoTime(p.value(u"time"_s).toString());
        const qint64 second = t.toSecsSinceEpoch();
        if (second == lastSecond)
            continue;
        lastSecond = second;
        // Each time goes to the writer as year, month, day, hour, minute and second.
        times.append(QJsonArray{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()});
        const QJsonArray rows = p.value(u"rows"_s).toArray();
        setpoint.append(rows[0].toObject().value(u"value"_s));
        hysteresis.append(rows[1].toObject().value(u"value"_s));
    }
    // At least two samples, so the archive spans more than one second.
    QVERIFY(times.size() >= 2);
    // The colours the graph gives its first and second tracks; the second is chosen with the first
    // already in use.
    const QString first = graphs::paletteColour({}), second = graphs::paletteColour({first});
    const QJsonObject description{
        {u"names"_s, QJsonArray{"Уставка_Тканальная_Адр0:VD0.346", "Гистерезис_СПВ_Адр0:VD0.382"}},
        {u"keys"_s, QJsonArray{"Уставка_Тканальная_Адр0", "Гистерезис_СПВ_Адр0"}},
        {u"colours"_s, QJsonArray{first, second}},
        {u"times"_s, times},
        {u"values"_s, QJsonArray{setpoint, hysteresis}}};
    const QByteArray input = QJsonDocument(description).toJson();
    // The script's name mode gives the path it would write for the template with .arc; its bytes
    // mode gives the file's content; both use the same description.
    const test::ProcessResult name = test::runPython(u"archive_file_writer.py"_s, {u"name"_s, templ + u".arc"_s}, input);
    const test::ProcessResult bytes = test::runPython(u"archive_file_writer.py"_s, {u"bytes"_s}, input);
    QVERIFY2(name.exitCode == 0 && bytes.exitCode == 0, name.err.constData());
    // One block, one file: each sample rewrote it under its new end time.
    const QStringList files = QDir(dir.filePath(u"Архив_котельной"_s)).entryList(QDir::Files);
    // Exactly one file, named as the script names it: no file is left under an earlier name.
    QCOMPARE(files, QStringList{QFileInfo(QString::fromUtf8(name.out)).fileName()});
    const QString file = QString::fromUtf8(name.out);
    // The recorder's file must equal the script's output byte for byte.
    QCOMPARE(test::readAll(file), bytes.out);

    // archive show reads it back.
    const test::ProcessResult show = test::run(test::cliPath(), {u"archive"_s, u"show"_s, file, u"--json"_s});
    QVERIFY2(show.exitCode == 0, show.err.constData());
    const QJsonObject shown = QJsonDocument::fromJson(show.out).object().value(u"files"_s).toArray().at(0).toObject();
    // archive show must count one sample per distinct second.
    QCOMPARE(shown.value(u"samples"_s).toInt(), int(times.size()));

    // The graph page opens it in archive view: its question answered Yes, the file chosen.
    vars::DeviceTables tables(devicetypes::byShortName(u"Zelvar"_s), nullptr);
    // An empty visual configuration for the Zelvar tables, in the temporary folder.
    tables.buildVisualEmpty(dir.filePath(u"Виз.vsl"_s));
    tables.visual().graphs.FTimerGraphList.stop();
    test::ScriptedOperator op;
    // The operator answers Yes to the page's question and gives the archive file when a file is
    // asked for.
    op.answers = {Answer::Yes};
    op.files = {file};
    // Reads into graph 0; the page must show no message.
    graphs::pressButton(tables.visual().ctx, 0, graphs::GraphButton::Read, true, op);
    QVERIFY2(op.messages.isEmpty(), qPrintable(op.messages.join(u'\n')));
    const vars::TImageAndParams &g = tables.visual().graphs.Items(0);
    QCOMPARE(g.RegimGraph, 3);
    // One track point per sample; the track names are those of the description, and the last point
    // of the first track equals the last setpoint as a float.
    QCOMPARE(g.Tracks.count(), qsizetype(times.size()));
    QCOMPARE(g.Tracks.NameTracks, (QStringList{"Уставка_Тканальная_Адр0:VD0.346", "Гистерезис_СПВ_Адр0:VD0.382"}));
    QCOMPARE(g.Tracks.Data[0].back(), float(setpoint.last().toDouble()));
    QCOMPARE(tables.visual().tableGraph->cell(0, 1, vars::col::TrackName), u"Гистерезис_СПВ_Адр0:VD0.382"_s);
}

void TstRecorder::aKilledRecorderKeepsItsArchive()
{
    SimLine sim(u"port"_s);
    QTemporaryDir dir;
    // Dorvik's Год once a second, archived to запись.arc.
    Recording rec(QStringList{"--device", "Dorvik", "Год", "--count", "0", "--interval", "1000", "--json", "--archive",
                              dir.filePath(u"запись.arc"_s)}
                  + sim.args);
    QVERIFY2(rec.waitForLines(4), qPrintable(rec.err()));
    // SIGKILL gives no normal exit, so stop reports -1.
    QCOMPARE(rec.stop(SIGKILL), -1);
    // The block's file was rewritten at each sample: at most the last one is lost.
    const QStringList files = QDir(dir.path()).entryList({u"запись_с_*_до_*.arc"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const test::ProcessResult show = test::run(test::cliPath(), {u"archive"_s, u"show"_s, dir.filePath(files[0]), u"--json"_s});
    QVERIFY2(show.exitCode == 0, show.err.constData());
    const QJsonObject shown = QJsonDocument::fromJson(show.out).object().value(u"files"_s).toArray().at(0).toObject();
    // A sample a second: the passes printed fell in so many seconds.
    QSet<qint64> seconds;
    for (const QJsonObject &pass : jsonLines(rec.out))
        seconds.insert(isoTime(pass.value(u"time"_s).toString()).toSecsSinceEpoch());
    // The archive may lack only the last second's sample.
    QVERIFY2(shown.value(u"samples"_s).toInt() >= int(seconds.size()) - 1, show.out.constData());
}

void TstRecorder::refusals_data()
{
    // Each row adds options that watch must refuse, with their message.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("CSV and JSON") << QStringList{"--csv", "--json"} << "--csv and --json are two outputs";
    QTest::newRow("a separator without CSV") << QStringList{"--csv-sep", ";"} << "--csv-sep goes with --csv";
    QTest::newRow("a separator of two characters") << QStringList{"--csv", "--csv-sep", ";;"} << "--csv-sep takes one character";
    QTest::newRow("the decimal point as separator") << QStringList{"--csv", "--csv-sep", "."} << "--csv-sep takes one character";
    // A path ending in / names a folder, not a file.
    QTest::newRow("a folder as the archive") << QStringList{"--archive", "/tmp/"} << "--archive takes a file name";
    QTest::newRow("a negative count") << QStringList{"--count", "-1"} << "--count takes a number of at least 0";
}

void TstRecorder::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Refused before the line is opened: there is none.
    const test::ProcessResult r =
        test::run(test::cliPath(), QStringList{"watch", "--device", "Dorvik", "Год", "--port", "/nonexistent/tty"} + args);
    // Refused options give exit code 2, unlike the 1 of a failed recording, and nothing is printed
    // to standard output.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

// Runs the cases without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstRecorder)
#include "tst_recorder.moc"
