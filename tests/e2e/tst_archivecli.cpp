// kelvo-cli archive: files made by the independent writer shown, exported as
// one CSV in time order whatever order they are given in, drawn as a PNG;
// the refusals with their messages and exit codes.
#include "TestSupport.h"
#include "graphs/ArchiveFile.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

// A block of a recording that starts at 10:00:00: samples from..to, one a second.
QByteArray block(int from, int to, const QStringList &names = {"Т_1:VD0.346", "Насос:DOut0.3"})
{
    // Sample i is stamped 10:00:00 + i seconds, the first track holds 20 + 0.25·i and the second i
    // % 2. For i = 3 that gives 10:00:03, 20.75 and 1.
    QJsonArray times, first, second;
    const QDateTime t0(QDate(2025, 3, 30), QTime(10, 0, 0));
    for (int i = from; i <= to; ++i) {
        const QDateTime t = t0.addSecs(i);
        times.append(QJsonArray{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()});
        first.append(20.0 + i * 0.25);
        second.append(i % 2);
    }
    QStringList keys;
    // Each key is the name up to its colon, so "Т_1:VD0.346" gets the key "Т_1".
    for (const QString &n : names)
        keys << n.section(QLatin1Char(':'), 0, 0);
    const QJsonObject d{{"names", QJsonArray::fromStringList(names)},
                        {"keys", QJsonArray::fromStringList(keys)},
                        {"colours", QJsonArray{"255", "16711680"}},
                        {"times", times},
                        {"values", QJsonArray{first, second}}};
    // The Python writer turns the JSON description into archive file bytes. Only standard output
    // is kept, so a failed writer yields an empty file and the QVERIFY on writeAll or later checks
    // fail.
    return test::runPython(QStringLiteral("archive_file_writer.py"), {QStringLiteral("bytes")}, QJsonDocument(d).toJson()).out;
}

test::ProcessResult cli(const QStringList &args)
{
    // Every call goes through the archive command with the 60 s default timeout of run.
    return test::run(test::cliPath(), QStringList{QStringLiteral("archive")} + args);
}

} // namespace

class TstArchiveCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void show();
    void exportMergesInTimeOrder();
    void refusals_data();
    void refusals();
    void plot();

private:
    // The files are made once for all test functions and vanish with the temporary directory.
    QTemporaryDir m_dir;
    QString m_a, m_b, m_bShort, m_other, m_broken;
};

void TstArchiveCli::initTestCase()
{
    m_a = m_dir.filePath(QStringLiteral("a.arc"));
    m_b = m_dir.filePath(QStringLiteral("b.arc"));
    m_bShort = m_dir.filePath(QStringLiteral("b-short.arc"));
    m_other = m_dir.filePath(QStringLiteral("other.arc"));
    m_broken = m_dir.filePath(QStringLiteral("broken.arc"));
    QVERIFY(test::writeAll(m_a, block(0, 5)));
    // a holds samples 0..5 and b holds 6..9, so together they cover 10:00:00 to 10:00:09 without a
    // gap.
    QVERIFY(test::writeAll(m_b, block(6, 9)));
    // b-short repeats b's samples 6 and 7, so the export must not write them twice.
    QVERIFY(test::writeAll(m_bShort, block(6, 7))); // an earlier state of b left beside it
    // other shares only its first track with a, so the tracks differ and export refuses the pair.
    QVERIFY(test::writeAll(m_other, block(10, 11, {"Т_1:VD0.346", "Другой:VD0.400"})));
    // Renaming the "ColorTracks" key to "Colours" leaves a file the reader rejects with the
    // kColours text.
    QVERIFY(test::writeAll(m_broken, QByteArray(block(0, 1)).replace("\"ColorTracks\"", "\"Colours\"")));
}

void TstArchiveCli::show()
{
    // Tracks are listed with their index, name and colour, then the sample count and the first and
    // last times in dd.MM.yyyy form.
    const auto r = cli({"show", m_a, m_b});
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    QVERIFY2(out.contains(m_a + QStringLiteral("\n  tracks: 2\n    1\tТ_1:VD0.346\tcolour 255\n    2\tНасос:DOut0.3\tcolour 16711680\n"
                                             "  samples: 6\n  first: 30.03.2025 10:00:00\n  last: 30.03.2025 10:00:05\n")),
             qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("  samples: 4\n  first: 30.03.2025 10:00:06\n  last: 30.03.2025 10:00:09\n")));
}

void TstArchiveCli::exportMergesInTimeOrder()
{
    const QString csv = m_dir.filePath(QStringLiteral("out.csv"));
    // The files are given as b, b-short, a: out of time order and with an overlap, yet the output
    // must be one row per second from 0 to 9.
    const auto r = cli({"export", m_b, m_bShort, m_a, "--csv", csv});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QStringList expected{QStringLiteral("Время;Т_1:VD0.346;Насос:DOut0.3")};
    for (int i = 0; i <= 9; ++i)
        expected << QStringLiteral("30.03.2025 10:00:%1;%2;%3")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(QString::number(20.0 + i * 0.25).replace(QLatin1Char('.'), QLatin1Char(',')))
                        .arg(i % 2);
    // Rows end in CRLF, including the last one.
    QCOMPARE(QString::fromUtf8(test::readAll(csv)), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QVERIFY(QString::fromUtf8(r.out).contains(QStringLiteral("10 samples of 2 tracks")));
}

void TstArchiveCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString out = m_dir.filePath(QStringLiteral("x.csv"));
    // Exit code 1 means a file was unreadable or unfit; exit code 2 means the command line itself
    // was refused, with the usage text.
    QTest::newRow("tracks differ") << QStringList{"export", m_a, m_other, "--csv", out} << 1
                                   << m_other + QStringLiteral(": its tracks differ from those of ") + m_a;
    QTest::newRow("a broken file") << QStringList{"show", m_a, m_broken} << 1
                                   << m_broken + QStringLiteral(": ") + graphs::archivetexts::kColours;
    QTest::newRow("no such file") << QStringList{"plot", m_dir.filePath("нет.arc"), "--png", out} << 1
                                  << m_dir.filePath("нет.arc") + QStringLiteral(": ") + graphs::archivetexts::kReadError;
    QTest::newRow("no file") << QStringList{"show"} << 2 << QStringLiteral("archive show FILE.arc...");
    QTest::newRow("export without --csv") << QStringList{"export", m_a} << 2 << QStringLiteral("archive show FILE.arc...");
    // A size with a zero side is refused before anything is drawn.
    QTest::newRow("a bad size") << QStringList{"plot", m_a, "--png", out, "--size", "0x10"} << 2 << QStringLiteral("--size takes");
    QTest::newRow("unknown") << QStringList{"draw", m_a} << 2 << QStringLiteral("archive show FILE.arc...");
}

void TstArchiveCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const auto r = cli(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // In every refusal row x.csv is never created, so a refused export or plot must not leave a
    // partial output file.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x.csv"))));
}

void TstArchiveCli::plot()
{
    const QString png = m_dir.filePath(QStringLiteral("graph.png"));
    auto r = cli({"plot", m_b, m_a, "--png", png, "--size", "640x360"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QImage image(png);
    QCOMPARE(image.size(), QSize(640, 360));
    // The first track in red and the second in blue are both drawn.
    int red = 0, blue = 0;
    // Only exact opaque red (0xFFFF0000) and blue (0xFF0000FF) pixels are counted. Anti-aliased
    // edges do not count, so the 100-pixel threshold asks for real strokes of each colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red += image.pixel(x, y) == 0xFFFF0000;
            blue += image.pixel(x, y) == 0xFF0000FF;
        }
    QVERIFY(red > 100);
    QVERIFY(blue > 100);
    // Without --size the image comes out at 1200×700, and --common-scale is accepted.
    r = cli({"plot", m_a, "--png", png, "--common-scale"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(QImage(png).size(), QSize(1200, 700));
}

QTEST_GUILESS_MAIN(TstArchiveCli)
#include "tst_archivecli.moc"
