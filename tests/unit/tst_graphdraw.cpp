// The drawing of a graph onto an image: what shows with one, two and many
// samples, the value axis of constant tracks, a one-second spike in a week,
// breaks in the line, the slice and the overview, images of any size. Checked
// on the graph record and on chosen pixels, never against whole pictures.
#include "GraphRig.h"
#include "graphs/GraphTime.h"
#include "graphs/GraphWindow.h"
#include "graphs/draw/GraphDraw.h"

#include <QTest>

using namespace kelvo;
using namespace kelvo::graphs;

namespace {

constexpr QRgb kRed = 0xFFFF0000;   // Windows colour 255
constexpr QRgb kGreen = 0xFF008000; // the window bar and the slice

vars::TImageAndParams graphOf(const QList<float> &values, qint64 stepMs = 1000)
{
    vars::TImageAndParams g;
    g.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("255"));
    for (int i = 0; i < values.size(); ++i)
        g.Tracks.append(1'000'000 + i * stepMs, &values[i]);
    return g;
}

int countColour(const QImage &image, QRgb colour, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

QRect plotOf(const vars::TImageAndParams &g)
{
    return QRect(QPoint(g.XminYmaxX, g.XminYmaxY), QPoint(g.XmaxYminX, g.XmaxYminY));
}

// Track pixels in column x, within the plot.
int trackPixelsAt(const QImage &image, const vars::TImageAndParams &g, int x, QRgb colour = kRed)
{
    return countColour(image, colour, QRect(QPoint(x, g.XminYmaxY), QPoint(x, g.XmaxYminY)));
}

} // namespace

class TstGraphDraw : public QObject
{
    Q_OBJECT

private slots:
    void oneSampleIsBlank();
    void twoSamplesShowAxesWithoutTracks();
    void constantTracks_data();
    void constantTracks();
    void aSpikeInAWeekShows();
    void breaksAreNotJoined();
    void sliceAndOverview();
    void imagesOfAnySize_data();
    void imagesOfAnySize();
};

void TstGraphDraw::oneSampleIsBlank()
{
    vars::TImageAndParams g = graphOf({5});
    const QImage image = drawGraph(g, QSize(400, 300));
    QCOMPARE(countColour(image, 0xFFFFFFFF, image.rect()), 400 * 300);
    QVERIFY(!hasPlot(g));
}

void TstGraphDraw::twoSamplesShowAxesWithoutTracks()
{
    vars::TImageAndParams g = graphOf({1, 9});
    const QImage image = drawGraph(g, QSize(600, 400));
    QVERIFY(hasPlot(g));
    QVERIFY(g.nX >= 2 && g.nY >= 2);
    QCOMPARE(countColour(image, kRed, image.rect()), 0);
    QCOMPARE(countColour(image, kGreen, image.rect()), 0); // no window bar
    QVERIFY(countColour(image, 0xFF000000, image.rect()) > 100); // the frame, the labels, the grid
    QCOMPARE(image.pixel(300, 7), QColor(240, 240, 240).rgb()); // the overview strip, empty
    // The plot leaves room for the turned time labels below it and the value labels left of it.
    QVERIFY(g.XmaxYminY < 400 - 60);
    QVERIFY(g.XminYmaxX > 30);
    QVERIFY(g.XmaxYminX < 600);
}

void TstGraphDraw::constantTracks_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("atTop");
    QTest::addColumn<float>("ymin");
    QTest::addColumn<float>("ymax");
    QTest::newRow("7") << 7.0f << true << 0.0f << 7.0f;
    QTest::newRow("0") << 0.0f << false << 0.0f << 10.0f;
    QTest::newRow("-2") << -2.0f << false << -2.0f << 0.0f;
}

void TstGraphDraw::constantTracks()
{
    QFETCH(float, value);
    QFETCH(bool, atTop);
    QFETCH(float, ymin);
    QFETCH(float, ymax);
    vars::TImageAndParams g = graphOf(QList<float>(50, value));
    g.AutoScale = true;
    g.ActiveNameTrack = QStringLiteral("А");
    const QImage image = drawGraph(g, QSize(800, 500));
    QCOMPARE(g.Ymin, ymin);
    QCOMPARE(g.Ymax, ymax);
    const int y = atTop ? g.XminYmaxY : g.XmaxYminY;
    QVERIFY(countColour(image, kRed, QRect(g.XminYmaxX, y, g.XmaxYminX - g.XminYmaxX + 1, 1)) > (g.XmaxYminX - g.XminYmaxX) / 2);
}

void TstGraphDraw::aSpikeInAWeekShows()
{
    // 600 000 samples of a quiet track, one of them a spike; drawn whole on
    // 1600 pixels, each column holds hundreds of samples.
    vars::TImageAndParams g;
    g.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("255"));
    g.Tracks.addTrack(QStringLiteral("Б"), QStringLiteral("32768"));
    const qsizetype n = 600000, at = 345678;
    for (qsizetype i = 0; i < n; ++i) {
        const float row[] = {i == at ? 100.0f : float(i % 7) * 0.01f, float(i % 13)};
        g.Tracks.append(1'000'000 + i * 1000, row);
    }
    g.AutoScale = true;
    g.ActiveNameTrack = QStringLiteral("А");
    const QImage image = drawGraph(g, QSize(1600, 900));
    QCOMPARE(g.Ymax, 100.0f);
    const int x = int(std::lround(timeToX(g, g.Tracks.time(at))));
    QCOMPARE(image.pixel(x, g.XminYmaxY), kRed);
    // Only that column reaches the top.
    QCOMPARE(countColour(image, kRed, QRect(g.XminYmaxX, g.XminYmaxY, g.XmaxYminX - g.XminYmaxX + 1, 3)), 3);
    // Zoomed in around it, it is still there, now drawn from the raw samples.
    g.RegimScalesX = true;
    g.XminDT = g.Tracks.time(at - 300);
    g.XmaxDT = g.Tracks.time(at + 299);
    const QImage zoomed = drawGraph(g, QSize(1600, 900));
    const int zx = int(std::lround(timeToX(g, g.Tracks.time(at))));
    QCOMPARE(zoomed.pixel(zx, g.XminYmaxY), kRed);
}

void TstGraphDraw::breaksAreNotJoined()
{
    // Ten samples, ten seconds of nothing, ten samples: x comes from the time,
    // and the gap is left open.
    vars::TImageAndParams g;
    g.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("255"));
    for (int i = 0; i < 30; ++i) {
        if (i >= 10 && i < 20)
            continue;
        const float v = float(i % 3);
        g.Tracks.append(1'000'000 + i * 1000, &v);
    }
    const QImage image = drawGraph(g, QSize(900, 400));
    const int x9 = int(std::lround(timeToX(g, 1'000'000 + 9000)));
    const int x20 = int(std::lround(timeToX(g, 1'000'000 + 20000)));
    QVERIFY(x20 - x9 > 100); // plotted by time, not by index
    QCOMPARE(trackPixelsAt(image, g, (x9 + x20) / 2), 0);
    QVERIFY(trackPixelsAt(image, g, int(std::lround(timeToX(g, 1'000'000 + 4500)))) > 0); // joined within a second
    // The same in a dense window: many samples a column, one gap of a minute.
    vars::TImageAndParams d;
    d.Tracks.addTrack(QStringLiteral("А"), QStringLiteral("255"));
    for (int i = 0; i < 20000; ++i) {
        const float v = float(i % 5);
        d.Tracks.append(1'000'000 + i * 1000 + (i >= 10000 ? 600'000 : 0), &v);
    }
    const QImage dense = drawGraph(d, QSize(600, 400));
    const int gx = int(std::lround(timeToX(d, 1'000'000 + 10000 * 1000 + 300'000)));
    QCOMPARE(trackPixelsAt(dense, d, gx), 0);
    QVERIFY(trackPixelsAt(dense, d, gx - 20) > 0);
}

void TstGraphDraw::sliceAndOverview()
{
    QList<float> values;
    for (int i = 0; i < 100; ++i)
        values << float(i);
    vars::TImageAndParams g = graphOf(values);
    // The newest half in view, the slice placed in it.
    g.RegimScalesX = true;
    g.XminDT = g.Tracks.time(50);
    g.XmaxDT = g.Tracks.time(99);
    g.RegimSlice = true;
    g.PosSlice = g.Tracks.time(70);
    const QImage image = drawGraph(g, QSize(800, 500));
    const int x = int(std::lround(timeToX(g, g.PosSlice)));
    const int mid = (g.XminYmaxY + g.XmaxYminY) / 2;
    QCOMPARE(image.pixel(x - 1, mid), kGreen);
    QCOMPARE(image.pixel(x + 1, mid), kGreen);
    // The overview's green part: the right half of the strip.
    const int strip = 7;
    QCOMPARE(image.pixel(200, strip), QColor(240, 240, 240).rgb());
    QCOMPARE(image.pixel(600, strip), kGreen);
    // A slice outside the window is drawn at its edge.
    g.PosSlice = g.Tracks.time(10);
    const QImage edge = drawGraph(g, QSize(800, 500));
    QCOMPARE(edge.pixel(g.XminYmaxX + 1, mid), kGreen);
}

void TstGraphDraw::imagesOfAnySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("plot");
    QTest::newRow("1 x 1") << QSize(1, 1) << false;
    QTest::newRow("40 x 40") << QSize(40, 40) << false;
    QTest::newRow("short") << QSize(1000, 60) << false;
    QTest::newRow("narrow") << QSize(60, 800) << false;
    QTest::newRow("small") << QSize(320, 240) << true;
    QTest::newRow("large") << QSize(3000, 2000) << true;
}

void TstGraphDraw::imagesOfAnySize()
{
    QFETCH(QSize, size);
    QFETCH(bool, plot);
    vars::TImageAndParams g;
    test::fillWalk(g, 3, 5000, 1'000'000);
    const QImage image = drawGraph(g, size);
    QCOMPARE(image.size(), size);
    QCOMPARE(hasPlot(g), plot);
    if (plot)
        QVERIFY(image.rect().contains(plotOf(g)));
}

QTEST_MAIN(TstGraphDraw)
#include "tst_graphdraw.moc"
