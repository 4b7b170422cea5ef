// The graph core: the min/max summary, sampling once a second, archive files
// byte for byte against an independent writer and their refusals, the block
// files of a recording, the window and its navigation, the value axis, the
// modes and buttons, the settings in the visualisation file, CSV.
#include "GraphRig.h"
#include "TestSupport.h"
#include "graphs/ArchiveFile.h"
#include "graphs/CsvExport.h"
#include "graphs/GraphOps.h"
#include "graphs/GraphWindow.h"
#include "text/Cp1251.h"
#include "text/Json.h"
#include "project/TableFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kelvo;
using namespace kelvo::graphs;
using kelvo::test::GraphRig;

namespace {

QJsonArray timeJson(qint64 wall)
{
    const QDate d = wallDate(wall);
    const QTime t = wallTime(wall);
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

// The description of samples from..to of `tracks` for the independent writer.
QJsonObject describe(const TTracks &tracks, qsizetype from, qsizetype to, const QStringList &names)
{
    QJsonArray times, values;
    for (qsizetype i = from; i <= to; ++i)
        times.append(timeJson(tracks.time(i)));
    for (const TrackSeries &s : tracks.Data) {
        QJsonArray v;
        for (qsizetype i = from; i <= to; ++i)
            v.append(double(s[i]));
        values.append(v);
    }
    return {{"names", QJsonArray::fromStringList(names)},
            {"keys", QJsonArray::fromStringList(tracks.NameTracks)},
            {"colours", QJsonArray::fromStringList(tracks.ColorTracks)},
            {"times", times},
            {"values", values}};
}

QByteArray pythonArchive(const QJsonObject &description)
{
    const test::ProcessResult r = test::runPython(QStringLiteral("archive_file_writer.py"), {QStringLiteral("bytes")},
                                                  QJsonDocument(description).toJson());
    if (r.exitCode != 0)
        qWarning("%s", r.err.constData());
    return r.out;
}

QString pythonName(const QJsonObject &description, const QString &templ)
{
    const test::ProcessResult r = test::runPython(QStringLiteral("archive_file_writer.py"), {QStringLiteral("name"), templ},
                                                  QJsonDocument(description).toJson());
    return QString::fromUtf8(r.out);
}

// Samples whose texts test the number and date formats: decimals that a
// single cannot hold, exponents both ways, a negative, zero, midnight.
TTracks awkwardTracks(qint64 t0)
{
    TTracks t;
    t.addTrack(QStringLiteral("Т_1"), QStringLiteral("255"));
    t.addTrack(QStringLiteral("Своя_2"), QStringLiteral("не цвет"));
    const float a[] = {21.5f, 0.1f, -3.25e-7f, 123456789.0f, 1e20f, 0.0f, -17.125f};
    const float b[] = {1e-5f, 2.0f / 3.0f, -0.5f, 65535.0f, 3.4e38f, 7.0f, 1.0f};
    const qint64 steps[] = {0, 1000, 2000, 3000, 4000, 50 * 60000 + 5000, 14 * 3600000};
    for (int i = 0; i < 7; ++i) {
        const float row[] = {a[i], b[i]};
        t.append(t0 + steps[i], row);
    }
    return t;
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TstGraphs : public QObject
{
    Q_OBJECT

private slots:
    void summaryAnswersAnyRange();
    void fileTimesAndNames();
    void archiveBytesAsTheIndependentWriter();
    void readsWhatTheIndependentWriterMade();
    void refusals_data();
    void refusals();
    void aRefusedArchiveLeavesTheGraph();
    void sampling();
    void samplesOfAStaleOrSlowPass();
    void blockFiles();
    void aFailedFirstWriteKeepsTheBlockBefore();
    void aNewRecordingKeepsTheLastOnesFiles();
    void twoGraphsUnderOneTemplate();
    void timeLookups();
    void valueAxis_data();
    void valueAxis();
    void windowFollowsUntilScrolledBack();
    void dragMovesTheSlice();
    void wheelSteps();
    void modeButtons();
    void pagesDeletedAndMoved();
    void archiveLocation();
    void settingsInTheVisualisationFile();
    void settingsWindowAndArchiveView();
    void trackValuesAtTheSlice();
    void csv();
    void mergingArchives();
};

void TstGraphs::summaryAnswersAnyRange()
{
    // Against a plain scan, over lengths that cross every level boundary.
    TrackSeries s;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> value(-100, 100);
    std::vector<float> plain;
    for (int i = 0; i < 5000; ++i) {
        plain.push_back(value(gen));
        s.append(plain.back());
    }
    std::uniform_int_distribution<int> at(0, 4999);
    for (int q = 0; q < 4000; ++q) {
        int a = at(gen), b = at(gen);
        if (q % 4 == 0)
            b = std::min(4999, a + q % 97); // short ranges too
        if (a > b)
            std::swap(a, b);
        const auto r = s.range(a, b);
        const auto [lo, hi] = std::minmax_element(plain.begin() + a, plain.begin() + b + 1);
        QCOMPARE(r.min, *lo);
        QCOMPARE(r.max, *hi);
    }
    // A series still growing: its last, partial blocks count.
    s.append(1000.0f);
    QCOMPARE(s.range(4900, 5000).max, 1000.0f);
    QCOMPARE(s.range(0, 5000).max, 1000.0f);
}

void TstGraphs::fileTimesAndNames()
{
    const qint64 t = wallMs(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678)));
    QCOMPARE(fileDateTimeText(t), QStringLiteral("02.01.2025 03:04:05"));
    QCOMPARE(fileDateTimeText(wallMs(QDateTime(QDate(2025, 1, 2), QTime(0, 0)))), QStringLiteral("02.01.2025"));
    QCOMPARE(fileNameTimeText(t), QStringLiteral("02_01_25 03_04_05"));
    QCOMPARE(parseFileDateTime(QStringLiteral("02.01.2025 03:04:05")), std::optional<qint64>(wholeSeconds(t)));
    QCOMPARE(parseFileDateTime(QStringLiteral("2.1.2025 3:04:05")), std::optional<qint64>(wholeSeconds(t)));
    QCOMPARE(parseFileDateTime(QStringLiteral("02.01.2025")), std::optional<qint64>(wallMs(QDateTime(QDate(2025, 1, 2), QTime(0, 0)))));
    for (const char *bad : {"", "31.02.2025", "02.01.25", "02.01.2025 24:00:00", "02.01.2025 03:04:05x", "02.01.2025 3:4:5"})
        QVERIFY2(!parseFileDateTime(QString::fromLatin1(bad)), bad);
    QCOMPARE(blockStart(1), qsizetype(0));
    QCOMPARE(blockStart(600), qsizetype(0));
    QCOMPARE(blockStart(601), qsizetype(600));
    QCOMPARE(blockStart(1200), qsizetype(600));
}

void TstGraphs::archiveBytesAsTheIndependentWriter()
{
    const TTracks t = awkwardTracks(wallMs(QDateTime(QDate(2024, 12, 31), QTime(10, 0, 0))));
    const QStringList names{QStringLiteral("Т_1:VD0.346"), QStringLiteral("Своя_2:VD2.100")};
    const QJsonObject d = describe(t, 0, t.count() - 1, names);
    const QByteArray ours = archiveBytes(t, 0, t.count() - 1, names);
    const QByteArray theirs = pythonArchive(d);
    QVERIFY(!theirs.isEmpty());
    QCOMPARE(ours, theirs);
    // A part of the samples, as a block file holds it.
    QCOMPARE(archiveBytes(t, 2, 5, names), pythonArchive(describe(t, 2, 5, names)));
    const QString templ = QStringLiteral("/d/Архив_График0/График0.arc");
    QCOMPARE(archiveFileName(templ, t.time(0), t.time(6)), pythonName(d, templ));
    QCOMPARE(archiveFileName(templ, t.time(0), t.time(6)),
             QStringLiteral("/d/Архив_График0/График0_с_31_12_24 10_00_00_до_01_01_25 00_00_00.arc"));
}

void TstGraphs::readsWhatTheIndependentWriterMade()
{
    const TTracks t = awkwardTracks(wallMs(QDateTime(QDate(2024, 12, 31), QTime(10, 0, 0))));
    const QStringList names{QStringLiteral("Т_1:VD0.346"), QStringLiteral("Своя_2:VD2.100")};
    const ArchiveRead r = readArchive(pythonArchive(describe(t, 0, t.count() - 1, names)));
    QVERIFY2(r.data, qPrintable(r.error));
    QCOMPARE(r.data->names, names);
    QCOMPARE(r.data->colours, t.ColorTracks);
    QCOMPARE(r.data->count(), t.count());
    for (qsizetype i = 0; i < t.count(); ++i) {
        QCOMPARE(r.data->times[size_t(i)], wholeSeconds(t.time(i)));
        for (int k = 0; k < 2; ++k)
            QCOMPARE(r.data->values[size_t(k)][size_t(i)], t.Data[size_t(k)][i]); // 15 digits bring a single back
    }
}

void TstGraphs::refusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << "\"Tracks\": [" << "\"Tracks\": [[" << archivetexts::kBadJson;
    QTest::newRow("another kind") << "\"Archive\"" << "\"Visualisation\"" << archivetexts::kNotArchive;
    QTest::newRow("no version") << "\"Version\": \"1.00\"," << "" << archivetexts::kNotArchive;
    QTest::newRow("version 2") << "\"1.00\"" << "\"2.00\"" << archivetexts::kVersion;
    QTest::newRow("names") << "\"NameTracks\"" << "\"Names\"" << archivetexts::kNames;
    QTest::newRow("colours") << "\"ColorTracks\"" << "\"ColourTracks\"" << archivetexts::kColours;
    QTest::newRow("data") << "\"Data\": [" << "\"Samples\": [" << archivetexts::kData;
    QTest::newRow("times") << "\"DataTime\"" << "\"Time\"" << archivetexts::kTimes;
    QTest::newRow("more points than samples") << "\"NumberPoint\": \"3\"" << "\"NumberPoint\": \"4\"" << archivetexts::kReadError;
    QTest::newRow("more tracks than names") << "\"NumberTracks\": \"2\"" << "\"NumberTracks\": \"3\"" << archivetexts::kReadError;
    QTest::newRow("a count that is no number") << "\"NumberPoint\": \"3\"" << "\"NumberPoint\": \"три\"" << archivetexts::kReadError;
    QTest::newRow("a negative count") << "\"NumberPoint\": \"3\"" << "\"NumberPoint\": \"-1\"" << archivetexts::kReadError;
    QTest::newRow("a sample that is no number") << "\"21,5\"" << "\"21.5\"" << archivetexts::kReadError;
    QTest::newRow("beyond a single") << "\"21,5\"" << "\"1e39\"" << archivetexts::kReadError;
    QTest::newRow("a time that is no time") << "\"30.03.2025 10:00:01\"" << "\"30.03.2025 10:61:01\"" << archivetexts::kReadError;
    QTest::newRow("no parts") << "\"Tracks\": [" << "\"Tracks\": \"\", \"x\": [" << archivetexts::kReadError;
}

void TstGraphs::refusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    TTracks t;
    t.addTrack(QStringLiteral("А"), QStringLiteral("1"));
    t.addTrack(QStringLiteral("Б"), QStringLiteral("2"));
    const qint64 t0 = wallMs(QDateTime(QDate(2025, 3, 30), QTime(10, 0, 0)));
    for (int i = 0; i < 3; ++i) {
        const float row[] = {21.5f + i, float(i)};
        t.append(t0 + i * 1000, row);
    }
    const QString good = cp1251::decode(archiveBytes(t, 0, 2, t.NameTracks));
    QVERIFY(readArchive(cp1251::encode(good)).data);
    QVERIFY2(good.contains(from), qPrintable(good));
    const ArchiveRead r = readArchive(cp1251::encode(QString(good).replace(from, to)));
    QVERIFY(!r.data);
    QCOMPARE(r.error, message);
}

void TstGraphs::aRefusedArchiveLeavesTheGraph()
{
    GraphRig rig;
    rig.g().RegimGraph = 1;
    rig.values({1, 2});
    QVERIFY(rig.tickAt(0));
    QVERIFY(rig.tickAt(1000));
    const QString file = rig.dir.filePath(QStringLiteral("плохой.arc"));
    QString text = cp1251::decode(archiveBytes(rig.g().Tracks, 0, 1, rig.g().Tracks.NameTracks));
    QVERIFY(test::writeAll(file, cp1251::encode(text.replace(QStringLiteral("\"ColorTracks\""), QStringLiteral("\"Цвета\"")))));
    test::ScriptedOperator op;
    op.answers = {Answer::Yes};
    rig.g().FileWithArch = file;
    pressButton(rig.v.ctx, 0, GraphButton::Read, true, op);
    QCOMPARE(op.messages, QStringList{archivetexts::kColours});
    QCOMPARE(rig.g().RegimGraph, 0);
    QCOMPARE(rig.g().Tracks.count(), qsizetype(2));
    QCOMPARE(rig.g().FileWithArch, QString());
    QCOMPARE(rig.v.tableGraph->cell(0, 0, vars::col::TrackName), QStringLiteral("Т_1:VD0.400")); // the grid as it was
}

void TstGraphs::sampling()
{
    GraphRig rig(3);
    vars::TImageAndParams &g = rig.g();
    rig.values({1.5f, 2, 3});
    QVERIFY(!rig.tickAt(0)); // off
    g.RegimGraph = 1;
    rig.tables.setVisualisationRunning(false);
    QVERIFY(!rig.tickAt(0)); // not visualising
    rig.tables.setVisualisationRunning(true);
    QVERIFY(rig.tickAt(0));
    QCOMPARE(g.Tracks.NameTracks, (QStringList{QStringLiteral("Т_1"), QStringLiteral("Т_2"), QStringLiteral("Т_3")}));
    QCOMPARE(g.Tracks.ColorTracks, (QStringList{QStringLiteral("255"), QStringLiteral("32768"), QStringLiteral("16711680")}));
    QCOMPARE(g.Tracks.Data[0][0], 1.5f);
    // The tracks stay as they were at the first sample.
    rig.v.tableGraph->setCell(0, 2, vars::col::TrackName, QString());
    // A value that is not a number repeats the track's last one.
    rig.values({4, 5, 6});
    rig.v.distrib.FValue[1].Value.clear();
    QVERIFY(rig.tickAt(1000));
    QCOMPARE(g.Tracks.trackCount(), 3);
    QCOMPARE(g.Tracks.Data[1][1], 2.0f);
    QCOMPARE(g.Tracks.Data[2][1], 6.0f);
    // A clock set back: the sample keeps the last time.
    QVERIFY(rig.tickAt(-5000));
    QCOMPARE(g.Tracks.time(2), rig.wall(1000));
    QCOMPARE(g.Tracks.time(1), rig.wall(1000));
    // The newest values in the value column of the grid.
    QCOMPARE(rig.v.tableGraph->cell(0, 0, vars::col::TrackValue), QStringLiteral("4"));
    // Emptied: the next sample takes the grid as it is now.
    clearSamples(g);
    QVERIFY(rig.tickAt(3000));
    QCOMPARE(g.Tracks.trackCount(), 2);
    QCOMPARE(g.Tracks.Data[0][0], 4.0f); // not a number for the first sample of a track: 0
    rig.v.distrib.FValue[0].Value.clear();
    clearSamples(g);
    QVERIFY(rig.tickAt(4000));
    QCOMPARE(g.Tracks.Data[0][0], 0.0f);
}

void TstGraphs::samplesOfAStaleOrSlowPass()
{
    GraphRig rig;
    rig.g().RegimGraph = 1;
    rig.values({1, 2});
    // A pass longer than a second: every tick samples the last finished one.
    for (int s = 0; s < 3; ++s)
        QVERIFY(rig.tickAt(s * 1000));
    QCOMPARE(rig.g().Tracks.count(), qsizetype(3));
    // The last cycle could not poll: no sample until a pass finishes again.
    rig.v.distrib.markStale();
    QVERIFY(!rig.tickAt(3000));
    QCOMPARE(rig.g().Tracks.count(), qsizetype(3));
    rig.values({7, 8});
    QVERIFY(rig.tickAt(4000));
    QCOMPARE(rig.g().Tracks.count(), qsizetype(4));
    // The track table has errors: no graph samples.
    rig.v.tableGraph->FFillError = true;
    QVERIFY(!rig.tickAt(5000));
}

void TstGraphs::blockFiles()
{
    GraphRig rig;
    test::ScriptedOperator op;
    pressButton(rig.v.ctx, 0, GraphButton::Write, true, op);
    QCOMPARE(rig.g().RegimGraph, 2);
    const QString templ = rig.g().TemplFileWithData;
    QCOMPARE(templ, rig.dir.filePath(QStringLiteral("Архив_График0/График0.arc")));
    const QString dir = QFileInfo(templ).path();
    rig.values({0, 0});
    QVERIFY(rig.tickAt(0)); // makes the tracks and the archive directory
    QVERIFY(QFileInfo(dir).isDir());
    // Most of the first block straight into the samples; the ticks around its end write.
    vars::TImageAndParams &g = rig.g();
    for (int i = 1; i < 598; ++i) {
        const float row[] = {float(i), float(-i)};
        g.Tracks.append(rig.wall(i * 1000), row);
    }
    auto tickValue = [&](int i) {
        rig.values({float(i), float(-i)});
        return rig.tickAt(i * 1000);
    };
    QVERIFY(tickValue(598));
    QVERIFY(tickValue(599));
    auto name = [&](int first, int last) { return QFileInfo(archiveFileName(templ, rig.wall(first * 1000), rig.wall(last * 1000))).fileName(); };
    QCOMPARE(filesIn(dir), QStringList{name(0, 599)});
    const QString full = dir + QLatin1Char('/') + name(0, 599);
    const QStringList names{QStringLiteral("Т_1:VD0.400"), QStringLiteral("Т_2:VD0.404")};
    QCOMPARE(test::readAll(full), pythonArchive(describe(g.Tracks, 0, 599, names)));
    // Sample 601 starts a second file of one sample; 602 replaces it.
    QVERIFY(tickValue(600));
    QCOMPARE(filesIn(dir), (QStringList{name(0, 599), name(600, 600)}));
    QVERIFY(tickValue(601));
    QCOMPARE(filesIn(dir), (QStringList{name(0, 599), name(600, 601)}));
    QCOMPARE(readArchive(test::readAll(dir + QLatin1Char('/') + name(600, 601))).data->count(), qsizetype(2));
    // Two ticks in one second name the same file: it is kept.
    rig.values({1, 1});
    QVERIFY(rig.tickAt(601500));
    QCOMPARE(filesIn(dir), (QStringList{name(0, 599), name(600, 601)}));
    QCOMPARE(readArchive(test::readAll(dir + QLatin1Char('/') + name(600, 601))).data->count(), qsizetype(3));
    QCOMPARE(test::readAll(full), pythonArchive(describe(g.Tracks, 0, 599, names)));
}

void TstGraphs::aFailedFirstWriteKeepsTheBlockBefore()
{
    GraphRig rig;
    QStringList log;
    rig.v.graphs.logLine = [&log](const QString &line) { log << line; };
    rig.g().RegimGraph = 2;
    rig.values({1, 2});
    QVERIFY(rig.tickAt(0));
    vars::TImageAndParams &g = rig.g();
    for (int i = 1; i < 599; ++i) {
        const float row[] = {1, 2};
        g.Tracks.append(rig.wall(i * 1000), row);
    }
    QVERIFY(rig.tickAt(599000)); // the block of 600 is written
    const QString dir = QFileInfo(g.TemplFileWithData).path();
    const QString first = archiveFileName(g.TemplFileWithData, rig.wall(0), rig.wall(599000));
    QVERIFY(QFileInfo::exists(first));
    // The first file of the next block cannot be written (something is in its way).
    const QString blocked = archiveFileName(g.TemplFileWithData, rig.wall(600000), rig.wall(600000));
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(rig.tickAt(600000));
    QVERIFY(!g.ArchiveError.isEmpty());
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains(QStringLiteral("Ошибка записи файла архива: ")), qPrintable(log[0]));
    QVERIFY(QFileInfo::exists(first));
    // Tried again at every tick, told once; the first success keeps the finished block.
    QVERIFY(rig.tickAt(600500)); // same second: the same name, still in the way
    QCOMPARE(log.size(), 1);
    QVERIFY(rig.tickAt(601000));
    QVERIFY(g.ArchiveError.isEmpty());
    QVERIFY(QFileInfo::exists(first));
    QVERIFY(QFileInfo::exists(archiveFileName(g.TemplFileWithData, rig.wall(600000), rig.wall(601000))));
    QCOMPARE(filesIn(dir).size(), 2);
}

void TstGraphs::aNewRecordingKeepsTheLastOnesFiles()
{
    GraphRig rig;
    test::ScriptedOperator op;
    pressButton(rig.v.ctx, 0, GraphButton::Write, true, op);
    rig.values({1, 2});
    QVERIFY(rig.tickAt(0));
    QVERIFY(rig.tickAt(1000));
    const QString dir = QFileInfo(rig.g().TemplFileWithData).path();
    QCOMPARE(filesIn(dir).size(), 1);
    // Visualisation starts again: the new recording's first file is of
    // another block; the last recording's file stays.
    ClearAllData(rig.v.graphs);
    QVERIFY(rig.tickAt(5000));
    QVERIFY(rig.tickAt(6000));
    QCOMPARE(filesIn(dir).size(), 2);
    // Leaving mode 2 forgets the file too.
    pressButton(rig.v.ctx, 0, GraphButton::Vis, true, op);
    pressButton(rig.v.ctx, 0, GraphButton::Write, true, op);
    QVERIFY(rig.tickAt(7000));
    QCOMPARE(filesIn(dir).size(), 3);
}

void TstGraphs::twoGraphsUnderOneTemplate()
{
    // Two graphs recording under one template: their files would take the
    // same names at every tick. The second is refused (and told), the
    // first's file holds the first's tracks.
    GraphRig rig;
    QStringList log;
    rig.v.graphs.logLine = [&log](const QString &line) { log << line; };
    rig.g(1).Tracks.addTrack(GraphRig::trackName(0), QStringLiteral("0"));
    for (int k = 0; k < 2; ++k) {
        rig.g(k).RegimGraph = 2;
        rig.g(k).TemplFileWithData = rig.dir.filePath(QStringLiteral("Архив_общий/общий.arc"));
    }
    QVERIFY(QDir(rig.dir.path()).mkpath(QStringLiteral("Архив_общий")));
    QVERIFY(QDir(rig.dir.path()).mkpath(QStringLiteral("Архив_второй")));
    rig.values({1, 2});
    QVERIFY(rig.tickAt(0));
    QVERIFY(rig.tickAt(1000));
    QCOMPARE(rig.g(1).Tracks.count(), qsizetype(2));
    const QString dir = QFileInfo(rig.g(0).TemplFileWithData).path();
    const QStringList files = filesIn(dir);
    QCOMPARE(files.size(), 1);
    const ArchiveRead read = readArchive(test::readAll(dir + QLatin1Char('/') + files[0]));
    QVERIFY(read.data);
    QCOMPARE(read.data->names.size(), 2);
    QVERIFY(rig.g(0).ArchiveError.isEmpty());
    QVERIFY(rig.g(1).ArchiveError.contains(QStringLiteral("График0")));
    QCOMPARE(log.size(), 1);
    // A template of its own: the second graph writes its whole block.
    rig.g(1).TemplFileWithData = rig.dir.filePath(QStringLiteral("Архив_второй/второй.arc"));
    QVERIFY(rig.tickAt(2000));
    QVERIFY(rig.g(1).ArchiveError.isEmpty());
    const QStringList second = filesIn(rig.dir.filePath(QStringLiteral("Архив_второй")));
    QCOMPARE(second.size(), 1);
    const ArchiveRead own = readArchive(test::readAll(rig.dir.filePath(QStringLiteral("Архив_второй/")) + second[0]));
    QVERIFY(own.data);
    QCOMPARE(own.data->names.size(), 1);
    QCOMPARE(own.data->count(), qsizetype(3));
}

void TstGraphs::timeLookups()
{
    vars::TImageAndParams g;
    g.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("1"));
    const qint64 times[] = {1000, 2000, 2000, 2000, 5000};
    for (qint64 t : times) {
        const float v = float(t);
        g.Tracks.append(t, &v);
    }
    QCOMPARE(XPointFromDT(g, 2000), qsizetype(1)); // the first equal time
    QCOMPARE(sliceIndex(g, 2000), qsizetype(3));   // the slice keeps the last
    QCOMPARE(XPointFromDT(g, 2500), qsizetype(4)); // the first not before
    QCOMPARE(sliceIndex(g, 2500), qsizetype(3));   // the value holding then
    QCOMPARE(XPointFromDT(g, 0), qsizetype(0));
    QCOMPARE(sliceIndex(g, 0), qsizetype(0));
    QCOMPARE(XPointFromDT(g, 9000), qsizetype(4));
    QCOMPARE(sliceIndex(g, 9000), qsizetype(4));
    // All samples at one time: no zero division anywhere.
    vars::TImageAndParams same;
    same.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("1"));
    for (int i = 0; i < 4; ++i) {
        const float v = float(i);
        same.Tracks.append(1000, &v);
    }
    prepareDrawing(same);
    QCOMPARE(same.XminDT, qint64(1000));
    QCOMPARE(same.XmaxDT, qint64(1000));
    same.XminYmaxX = 10, same.XmaxYminX = 10;
    QCOMPARE(timeToX(same, 1000), 10.0);
    QCOMPARE(xToTime(same, 50), qint64(1000));
}

void TstGraphs::valueAxis_data()
{
    QTest::addColumn<bool>("autoScale");
    QTest::addColumn<QList<float>>("first");
    QTest::addColumn<QList<float>>("second");
    QTest::addColumn<float>("ymin");
    QTest::addColumn<float>("ymax");
    QTest::newRow("constant 7") << true << QList<float>{7, 7, 7} << QList<float>{1, 2, 3} << 0.0f << 7.0f;
    QTest::newRow("constant 0") << true << QList<float>{0, 0, 0} << QList<float>{1, 2, 3} << 0.0f << 10.0f;
    QTest::newRow("constant -3") << true << QList<float>{-3, -3, -3} << QList<float>{1, 2, 3} << -3.0f << 0.0f;
    QTest::newRow("the active track") << true << QList<float>{-1, 4, 2} << QList<float>{100, 200, 300} << -1.0f << 4.0f;
    QTest::newRow("common") << false << QList<float>{-1, 4, 2} << QList<float>{100, 200, 300} << -1.0f << 300.0f;
    QTest::newRow("common, constant") << false << QList<float>{5, 5, 5} << QList<float>{5, 5, 5} << 0.0f << 5.0f;
}

void TstGraphs::valueAxis()
{
    QFETCH(bool, autoScale);
    QFETCH(QList<float>, first);
    QFETCH(QList<float>, second);
    QFETCH(float, ymin);
    QFETCH(float, ymax);
    vars::TImageAndParams g;
    g.AutoScale = autoScale;
    g.ActiveNameTrack = QStringLiteral("А");
    g.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("1"));
    g.Tracks.addTrack(QStringLiteral("Б"), QStringLiteral("2"));
    for (int i = 0; i < 3; ++i) {
        const float row[] = {first[i], second[i]};
        g.Tracks.append(1000 * i, row);
    }
    prepareDrawing(g);
    QCOMPARE(g.Ymin, ymin);
    QCOMPARE(g.Ymax, ymax);
    if (autoScale) {
        // The other track fills its band: a third of the axis in from each side (the last of two).
        const float lo = second[0] * g.Tracks.Mul[1] + g.Tracks.OffSet[1];
        const float hi = second[2] * g.Tracks.Mul[1] + g.Tracks.OffSet[1];
        const float third = (ymax - ymin) / 3;
        QVERIFY(qAbs(lo - (ymin + third)) < 1e-4f * (1 + qAbs(ymax)));
        QVERIFY(qAbs(hi - (ymax - third)) < 1e-4f * (1 + qAbs(ymax)));
    }
}

void TstGraphs::windowFollowsUntilScrolledBack()
{
    GraphRig rig;
    vars::TImageAndParams &g = rig.g();
    g.RegimGraph = 1;
    rig.values({1, 2});
    for (int s = 0; s < 100; ++s)
        rig.tickAt(s * 1000);
    // Whole recording, following.
    prepareDrawing(g);
    QCOMPARE(g.XminDT, rig.wall(0));
    QCOMPARE(g.XmaxDT, rig.wall(99000));
    // The plot rectangle of a drawing: 600 pixels for 100 samples.
    g.XminYmaxX = 100, g.XmaxYminX = 700, g.XminYmaxY = 20, g.XmaxYminY = 400;
    // Narrowed, then dragged to the newest sample: it moves on with new
    // samples, keeping its span.
    QVERIFY(wheel(g, false));
    QVERIFY(g.RegimScalesX);
    QVERIFY(mouseDown(g, 400, 200));
    for (int x = 399; x > 300 && g.RegimScalesX; --x)
        QVERIFY(mouseMove(g, x));
    mouseUp(g);
    QVERIFY(!g.RegimScalesX);
    QCOMPARE(g.XmaxDT, rig.wall(99000));
    const qint64 span = g.XmaxDT - g.XminDT;
    QVERIFY(rig.tickAt(100000));
    QCOMPARE(g.XmaxDT, rig.wall(100000));
    QCOMPARE(g.XmaxDT - g.XminDT, span);
    QCOMPARE(g.PosSlice, g.XmaxDT); // the slice follows the right end
    // Scrolled back by a drag to the right: it stays.
    QVERIFY(mouseDown(g, 400, 200));
    QVERIFY(g.LRScale);
    QVERIFY(mouseMove(g, 410));
    mouseUp(g);
    QVERIFY(g.RegimScalesX);
    const qint64 right = g.XmaxDT;
    QVERIFY(right < rig.wall(100000));
    QVERIFY(rig.tickAt(101000));
    prepareDrawing(g);
    QCOMPARE(g.XmaxDT, right);
    // Dragged back to the newest sample: it follows again.
    QVERIFY(mouseDown(g, 400, 200));
    for (int x = 399; x > 380 && g.RegimScalesX; --x)
        mouseMove(g, x);
    QVERIFY(!g.RegimScalesX);
    QCOMPARE(g.XmaxDT, rig.wall(101000));
    QVERIFY(rig.tickAt(102000));
    QCOMPARE(g.XmaxDT, rig.wall(102000));
    // Zoomed out so far that the right end is the newest: follows as well.
    QVERIFY(mouseMove(g, 420));
    QVERIFY(g.RegimScalesX);
    QVERIFY(wheel(g, true));
    QVERIFY(wheel(g, true));
    QVERIFY(!g.RegimScalesX);
    // Outside the plot nothing starts.
    QVERIFY(!mouseDown(g, 50, 200));
    QVERIFY(!mouseMove(g, 60));
}

void TstGraphs::dragMovesTheSlice()
{
    GraphRig rig;
    vars::TImageAndParams &g = rig.g();
    g.RegimGraph = 1;
    rig.values({1, 2});
    for (int s = 0; s <= 60; ++s)
        rig.tickAt(s * 1000);
    g.XminYmaxX = 100, g.XmaxYminX = 700, g.XminYmaxY = 20, g.XmaxYminY = 400;
    prepareDrawing(g);
    // Without the slice shown, a press at its place scrolls.
    QVERIFY(mouseDown(g, 698, 100));
    QVERIFY(g.LRScale);
    g.RegimSlice = true;
    QVERIFY(mouseDown(g, 697, 100)); // within 5 pixels of the slice at the right end
    QVERIFY(g.LRSlice);
    QVERIFY(mouseMove(g, 400)); // the middle: 30 s in
    QCOMPARE(g.PosSlice, rig.wall(30000));
    QVERIFY(mouseMove(g, 20)); // kept in the window
    QCOMPARE(g.PosSlice, rig.wall(0));
    mouseUp(g);
    // The placed slice stays while samples come; the values shown are its.
    QVERIFY(rig.tickAt(61000));
    prepareDrawing(g);
    QCOMPARE(g.PosSlice, rig.wall(0));
}

void TstGraphs::wheelSteps()
{
    vars::TImageAndParams g;
    g.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("1"));
    for (int i = 0; i < 3; ++i) {
        const float v = float(i);
        g.Tracks.append(1000 * i, &v);
    }
    prepareDrawing(g);
    QCOMPARE(g.XminDT, qint64(0));
    QCOMPARE(g.XmaxDT, qint64(2000));
    // Three samples narrowed to 1 .. 1: refused, nothing changes.
    QVERIFY(!wheel(g, false));
    QCOMPARE(g.XminDT, qint64(0));
    QCOMPARE(g.XmaxDT, qint64(2000));
    QVERIFY(!g.RegimScalesX);
    // Widening the whole recording cannot go past its ends.
    QVERIFY(wheel(g, true));
    QCOMPARE(g.XminDT, qint64(0));
    QCOMPARE(g.XmaxDT, qint64(2000));
}

void TstGraphs::modeButtons()
{
    GraphRig rig;
    test::ScriptedOperator op;
    vars::TImageAndParams &g = rig.g();
    vars::TableContext &ctx = rig.v.ctx;
    rig.values({1, 2});
    pressButton(ctx, 0, GraphButton::Vis, true, op);
    QCOMPARE(g.RegimGraph, 1);
    rig.tickAt(0);
    rig.tickAt(1000);
    // 1 -> 2 keeps the samples.
    pressButton(ctx, 0, GraphButton::Write, true, op);
    QCOMPARE(g.RegimGraph, 2);
    QCOMPARE(g.Tracks.count(), qsizetype(2));
    QCOMPARE(toolbarState(g).readEnabled, false);
    // The archive question answered No: nothing changes.
    pressButton(ctx, 0, GraphButton::Read, true, op);
    QCOMPARE(op.questions, QStringList{texts::kArchiveQuestion});
    QCOMPARE(g.RegimGraph, 2);
    QCOMPARE(g.Tracks.count(), qsizetype(2));
    // Yes, but no file chosen: off, the samples as they were.
    op.answers = {Answer::Yes};
    pressButton(ctx, 0, GraphButton::Read, true, op);
    QCOMPARE(g.RegimGraph, 0);
    QCOMPARE(op.dialogs.size(), 1);
    QVERIFY(op.dialogs[0].startsWith(texts::kChooseArchive + QStringLiteral("|Файл архива (*.arc)|*.arc|")));
    // An archive chosen: its samples, and its tracks in the grid.
    TTracks t = awkwardTracks(rig.wall(0));
    const QString file = rig.dir.filePath(QStringLiteral("a.arc"));
    QVERIFY(test::writeAll(file, archiveBytes(t, 0, 6, {QStringLiteral("Т_1:VD0.346"), QStringLiteral("Своя_2:VD2.100")})));
    op.answers = {Answer::Yes};
    op.files = {file};
    pressButton(ctx, 0, GraphButton::Read, true, op);
    QCOMPARE(g.RegimGraph, 3);
    QCOMPARE(g.FileWithArch, file);
    QCOMPARE(g.Tracks.count(), qsizetype(7));
    QCOMPARE(g.ActiveNameTrack, QStringLiteral("Т_1"));
    QCOMPARE(rig.v.tableGraph->rowCount(0), 2);
    QCOMPARE(rig.v.tableGraph->cell(0, 1, vars::col::TrackName), QStringLiteral("Своя_2:VD2.100"));
    QCOMPARE(rig.v.tableGraph->cell(0, 1, vars::col::Colour), QStringLiteral("не цвет"));
    QCOMPARE(toolbarState(g).clearEnabled, false);
    QCOMPARE(toolbarState(g).label, QDir::toNativeSeparators(file));
    // Archive view is not sampled.
    QVERIFY(!rig.tickAt(2000));
    // Leaving it empties the samples.
    pressButton(ctx, 0, GraphButton::Vis, true, op);
    QCOMPARE(g.RegimGraph, 1);
    QCOMPARE(g.Tracks.count(), qsizetype(0));
    // Released: off. The clear button asks first.
    rig.tickAt(3000);
    pressButton(ctx, 0, GraphButton::Vis, false, op);
    QCOMPARE(g.RegimGraph, 0);
    op.questions.clear();
    pressButton(ctx, 0, GraphButton::Clear, true, op);
    QCOMPARE(op.questions, QStringList{texts::kClearQuestion});
    QCOMPARE(g.Tracks.count(), qsizetype(1));
    op.answers = {Answer::Yes};
    pressButton(ctx, 0, GraphButton::Clear, true, op);
    QCOMPARE(g.Tracks.count(), qsizetype(0));
    pressButton(ctx, 0, GraphButton::Slice, true, op);
    pressButton(ctx, 0, GraphButton::Scale, true, op);
    QVERIFY(g.RegimSlice && g.AutoScale);
    const ToolbarState s = toolbarState(g);
    QVERIFY(!s.pressed[0] && !s.pressed[1] && !s.pressed[2] && s.pressed[3] && s.pressed[4]);
}

void TstGraphs::pagesDeletedAndMoved()
{
    // Deleting the second of four graph pages leaves the third and fourth
    // graphs, settings and samples, with their pages.
    GraphRig rig;
    rig.tables.setVisualisationRunning(false);
    vars::TTabless &tracks = *rig.v.tableGraph;
    tracks.addGroup();
    tracks.addGroup();
    QCOMPARE(rig.v.graphs.FCount(), 4);
    for (int k = 0; k < 4; ++k) {
        rig.g(k).TemplFileWithData = QStringLiteral("/a/%1.arc").arg(k);
        const float v = float(k);
        rig.g(k).Tracks.addTrack(QStringLiteral("Т"), QStringLiteral("1"));
        for (int i = 0; i <= k; ++i)
            rig.g(k).Tracks.append(i * 1000, &v);
    }
    QVERIFY(tracks.deleteGroup(1));
    QCOMPARE(rig.v.graphs.FCount(), 3);
    QCOMPARE(tracks.page(1).caption, QStringLiteral("График2"));
    QCOMPARE(rig.g(1).TemplFileWithData, QStringLiteral("/a/2.arc"));
    QCOMPARE(rig.g(2).Tracks.count(), qsizetype(4));
    tracks.moveGroup(2, 0);
    QCOMPARE(rig.g(0).TemplFileWithData, QStringLiteral("/a/3.arc"));
    QCOMPARE(rig.g(1).TemplFileWithData, QStringLiteral("/a/0.arc"));
    QCOMPARE(rig.g(2).TemplFileWithData, QStringLiteral("/a/2.arc"));
}

void TstGraphs::archiveLocation()
{
    GraphRig rig;
    test::ScriptedOperator op;
    vars::TableContext &ctx = rig.v.ctx;
    vars::TImageAndParams &g = rig.g();
    // A template whose directory is gone: the default beside the work file, made.
    g.TemplFileWithData = rig.dir.filePath(QStringLiteral("нет/x.arc"));
    ArchiveLocation(ctx, 0, &op);
    QCOMPARE(g.TemplFileWithData, rig.dir.filePath(QStringLiteral("Архив_График0/График0.arc")));
    QVERIFY(QFileInfo(rig.dir.filePath(QStringLiteral("Архив_График0"))).isDir());
    QVERIFY(op.dialogs.isEmpty());
    // It exists: the engineer names the archive; its directory is made.
    op.files = {rig.dir.filePath(QStringLiteral("место/котёл"))};
    ArchiveLocation(ctx, 0, &op);
    QCOMPARE(op.dialogs.size(), 1);
    QVERIFY(op.dialogs[0].startsWith(texts::kChooseLocation));
    QCOMPARE(g.TemplFileWithData, rig.dir.filePath(QStringLiteral("место/Архив_котёл/котёл.arc")));
    QVERIFY(QFileInfo(rig.dir.filePath(QStringLiteral("место/Архив_котёл"))).isDir());
    // A directory that cannot be made: the message, the template set all the same.
    QVERIFY(test::writeAll(rig.dir.filePath(QStringLiteral("место/Архив_файл")), "x"));
    op.files = {rig.dir.filePath(QStringLiteral("место/файл.arc"))};
    ArchiveLocation(ctx, 0, &op);
    QCOMPARE(op.messages, QStringList{texts::kDirectoryError});
    QCOMPARE(g.TemplFileWithData, rig.dir.filePath(QStringLiteral("место/Архив_файл/файл.arc")));
    // The popup: only in modes 2 and 3 with visualisation off.
    QVERIFY(!archiveMenuEnabled(g, false));
    g.RegimGraph = 2;
    QVERIFY(archiveMenuEnabled(g, false));
    QVERIFY(!archiveMenuEnabled(g, true));
    // Mode 2 while visualising, directory missing: the tick makes the default one.
    g.TemplFileWithData = rig.dir.filePath(QStringLiteral("нет/x.arc"));
    rig.values({1, 2});
    QVERIFY(rig.tickAt(0));
    QCOMPARE(g.TemplFileWithData, rig.dir.filePath(QStringLiteral("Архив_График0/График0.arc")));
    QCOMPARE(filesIn(rig.dir.filePath(QStringLiteral("Архив_График0"))).size(), 1);
}

void TstGraphs::settingsInTheVisualisationFile()
{
    // Paths with both slashes are kept as they are and written as the independent writer writes them.
    GraphRig rig;
    vars::TGraphList &graphs = rig.v.graphs;
    graphs.Items(0).TemplFileWithData = QStringLiteral("C:\\Архив\\котёл/x.arc");
    graphs.Items(0).RegimSlice = true;
    graphs.Items(0).PosSlice = wallMs(QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
    graphs.Items(1).FileWithArch = QStringLiteral("//server/share\\a.arc");
    graphs.Items(1).RegimGraph = 2;
    graphs.Items(1).AutoScale = true;
    const QString text = vars::tablefiles::documentText(rig.tables, vars::tablefiles::Kind::Visualisation);
    const std::optional<JsonValue> doc = json::parse(text);
    QVERIFY(doc);
    QJsonArray described;
    for (const vars::TImageAndParams &g : graphs.FValue)
        described.append(QJsonObject{{"PosSlice", fileDateTimeText(g.PosSlice)},
                                     {"TemplFileWithData", g.TemplFileWithData},
                                     {"FileWithArch", g.FileWithArch},
                                     {"RegimGraph", QString::number(g.RegimGraph)},
                                     {"RegimSlice", g.RegimSlice ? "True" : "False"},
                                     {"AutoScale", g.AutoScale ? "True" : "False"}});
    // The independent writer's graph settings, put in our document's place.
    const test::ProcessResult r = test::runPython(QStringLiteral("table_file_writer.py"), {},
                                                  QJsonDocument(QJsonObject{{"kind", "Visualisation"}, {"type", "Zelvarv2.00"},
                                                                            {"tables", QJsonArray{}}, {"graphs", described}})
                                                      .toJson());
    QCOMPARE(r.exitCode, 0);
    const QString theirs = cp1251::decode(r.out);
    const QString ours = cp1251::decode(cp1251::encode(text));
    const qsizetype at = ours.indexOf(QStringLiteral("  \"ImageAndParams\""));
    QVERIFY(at > 0);
    QCOMPARE(ours.mid(at), theirs.mid(theirs.indexOf(QStringLiteral("  \"ImageAndParams\""))));
    QVERIFY(ours.contains(QStringLiteral("C:\\\\Архив\\\\котёл\\/x.arc")));

    // Read back into fresh tables: the same settings, and the same bytes again.
    vars::DeviceTables t(devicetypes::byShortName(QStringLiteral("Zelvar")), nullptr);
    t.buildVisualEmpty({});
    const auto out = vars::tablefiles::readDocument(t, vars::tablefiles::Kind::Visualisation, cp1251::encode(text),
                                                    QStringLiteral("Zelvarv2.00"));
    QVERIFY(out.ok);
    QCOMPARE(out.messages, QStringList());
    QCOMPARE(t.visual().graphs.Items(0).TemplFileWithData, graphs.Items(0).TemplFileWithData);
    QCOMPARE(t.visual().graphs.Items(1).FileWithArch, graphs.Items(1).FileWithArch);
    QCOMPARE(t.visual().graphs.Items(0).PosSlice, graphs.Items(0).PosSlice);
    QCOMPARE(t.visual().graphs.Items(1).RegimGraph, 2);
    QCOMPARE(vars::tablefiles::documentText(t, vars::tablefiles::Kind::Visualisation), text);
}

void TstGraphs::settingsWindowAndArchiveView()
{
    // Graph settings in archive view read their archive; a window the file gives is kept inside it.
    GraphRig rig;
    const TTracks samples = awkwardTracks(rig.wall(0));
    const QString file = rig.dir.filePath(QStringLiteral("вид.arc"));
    QVERIFY(test::writeAll(file, archiveBytes(samples, 0, 6, samples.NameTracks)));
    auto settings = [&](const QString &first, const QString &mode, const QString &xmin, const QString &xmax) {
        JsonValue arr = JsonValue::array();
        for (int k = 0; k < 2; ++k) {
            JsonValue params = JsonValue::array();
            auto add = [&params](const char *key, const QString &value) {
                JsonValue o = JsonValue::object();
                o.insert(QString::fromLatin1(key), value);
                params.append(o);
            };
            add("PosSlice", fileDateTimeText(rig.wall(2000)));
            add("FileWithArch", k == 0 ? first : QString());
            add("RegimGraph", k == 0 ? mode : QStringLiteral("0"));
            if (!xmin.isEmpty()) {
                add("Xmin", xmin);
                add("Xmax", xmax);
            }
            JsonValue e = JsonValue::object();
            e.insert(QStringLiteral("Image%1").arg(k), params);
            arr.append(e);
        }
        return arr;
    };
    vars::TGraphList &graphs = rig.v.graphs;
    QStringList messages;
    QVERIFY(graphs.JSONToImageAndParams(settings(file, "3", fileDateTimeText(rig.wall(1000)), fileDateTimeText(rig.wall(3000))), &messages));
    QCOMPARE(messages, QStringList());
    vars::TImageAndParams &g = graphs.Items(0);
    QCOMPARE(g.RegimGraph, 3);
    QCOMPARE(g.Tracks.count(), qsizetype(7));
    QCOMPARE(g.XminDT, rig.wall(1000));
    QCOMPARE(g.XmaxDT, rig.wall(3000));
    QVERIFY(g.RegimScalesX);
    prepareDrawing(g);
    QCOMPARE(g.XmaxDT, rig.wall(3000));
    // A window outside the archive: the whole of it.
    QVERIFY(graphs.JSONToImageAndParams(settings(file, "3", "01.01.2000 00:00:01", "01.01.2000 00:00:02"), &messages));
    prepareDrawing(g);
    QCOMPARE(g.XminDT, samples.firstTime());
    QCOMPARE(g.XmaxDT, samples.lastTime());
    // No such file: off. A file that does not read: off, with its message.
    QVERIFY(graphs.JSONToImageAndParams(settings(rig.dir.filePath("нет.arc"), "3", {}, {}), &messages));
    QCOMPARE(g.RegimGraph, 0);
    QVERIFY(test::writeAll(file, "{}"));
    QVERIFY(graphs.JSONToImageAndParams(settings(file, "3", {}, {}), &messages));
    QCOMPARE(g.RegimGraph, 0);
    QCOMPARE(messages, QStringList{archivetexts::kNotArchive});
    // Fewer elements than graphs, a bad value: nothing read.
    JsonValue one = JsonValue::array();
    one.append(settings(file, "0", {}, {}).items()[0]);
    QVERIFY(!graphs.JSONToImageAndParams(one));
    QVERIFY(!graphs.JSONToImageAndParams(settings(file, "7", {}, {})));
}

void TstGraphs::trackValuesAtTheSlice()
{
    GraphRig rig;
    vars::TImageAndParams &g = rig.g();
    g.RegimGraph = 1;
    for (int s = 0; s < 5; ++s) {
        rig.values({float(s), float(10 * s)});
        rig.tickAt(s * 1000);
    }
    QCOMPARE(rig.v.tableGraph->cell(0, 1, vars::col::TrackValue), QStringLiteral("40"));
    g.RegimSlice = true;
    g.PosSlice = rig.wall(2000);
    rig.tickAt(5000);
    QCOMPARE(rig.v.tableGraph->cell(0, 0, vars::col::TrackValue), QStringLiteral("2"));
    QCOMPARE(rig.v.tableGraph->cell(0, 1, vars::col::TrackValue), QStringLiteral("20"));
    // Between samples: the value holding at that time.
    g.PosSlice = rig.wall(3500);
    rig.tickAt(6000);
    QCOMPARE(rig.v.tableGraph->cell(0, 0, vars::col::TrackValue), QStringLiteral("3"));
}

void TstGraphs::csv()
{
    TTracks t = awkwardTracks(wallMs(QDateTime(QDate(2024, 12, 31), QTime(10, 0, 0))));
    t.NameTracks[1] = QStringLiteral("Своя;\"2\"");
    const QStringList lines = QString::fromUtf8(csvBytes(t, 4, 6)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines, (QStringList{QStringLiteral("Время;Т_1;\"Своя;\"\"2\"\"\""), QStringLiteral("31.12.2024 10:00:04;1e+20;3,4e+38"),
                                 QStringLiteral("31.12.2024 10:50:05;0;7"), QStringLiteral("01.01.2025 00:00:00;-17,125;1"),
                                 QString()}));
}

void TstGraphs::mergingArchives()
{
    const qint64 t0 = wallMs(QDateTime(QDate(2025, 3, 30), QTime(10, 0, 0)));
    auto file = [&](int from, int to, const QString &second = QStringLiteral("Б")) {
        ArchiveData d;
        d.names = {QStringLiteral("А"), second};
        d.colours = {QStringLiteral("1"), QStringLiteral("2")};
        d.values.resize(2);
        for (int i = from; i <= to; ++i) {
            d.times.push_back(t0 + (i / 2) * 1000); // two samples a second
            d.values[0].push_back(float(i));
            d.values[1].push_back(float(i % 2));
        }
        return d;
    };
    // Given out of order, one file left beside its longer successor.
    QString error;
    const auto merged = mergeArchives({file(10, 19), file(0, 5), file(0, 9)}, {"c", "a", "b"}, &error);
    QVERIFY(merged);
    QCOMPARE(merged->count(), qsizetype(20));
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(merged->values[0][size_t(i)], float(i));
        QCOMPARE(merged->times[size_t(i)], t0 + (i / 2) * 1000);
    }
    // Two equal samples in one second of one file stay two.
    ArchiveData twice = file(0, 1);
    twice.values[0] = {5, 5};
    twice.values[1] = {1, 1};
    QCOMPARE(mergeArchives({twice, twice}, {"x", "y"}, &error)->count(), qsizetype(2));
    QVERIFY(!mergeArchives({file(0, 3), file(4, 5, QStringLiteral("В"))}, {"one", "two"}, &error));
    QCOMPARE(error, QStringLiteral("two: its tracks differ from those of one"));
}

QTEST_GUILESS_MAIN(TstGraphs)
#include "tst_graphs.moc"
