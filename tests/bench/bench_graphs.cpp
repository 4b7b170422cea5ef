// Graphs at a week of samples: the redraw of one graph of 10 tracks x 604 800
// samples (seven days at one a second; a random walk with rare spikes, so
// every pixel column spans a wide range) into a 1600 x 900 image, with the
// window at the whole week, at the last hour and during wheel zoom steps,
// against the redraw of a 600-sample graph on the same image; one graph tick
// that appends a sample to 10 tracks and writes a full 600-sample archive
// block; and the memory the week's samples take. Medians; run a Release build.
#include "GraphRig.h"
#include "graphs/ArchiveFile.h"
#include "graphs/GraphWindow.h"
#include "graphs/draw/GraphDraw.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

using namespace kelvo;
using namespace kelvo::graphs;

namespace {

constexpr int kTracks = 10;
constexpr qsizetype kWeek = 7 * 24 * 3600;
const QSize kImage(1600, 900);

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

size_t heapInUse()
{
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#ifndef NDEBUG
    std::printf("note: a Debug build; the figures that count come from a Release build\n");
#endif
    const qint64 t0 = wallMs(QDateTime(QDate(2025, 3, 24), QTime(0, 0)));

    // --- memory: the graph's own allocations for the week ---
    const size_t before = heapInUse();
    vars::TImageAndParams week;
    test::fillWalk(week, kTracks, kWeek, t0);
    const size_t heap = heapInUse() - before;
    std::printf("memory, %d tracks x %lld samples: %.1f MB held by the samples and their summaries "
                "(the heap grew by %.1f MB)\n",
                kTracks, qlonglong(kWeek), week.Tracks.bytes() / 1048576.0, heap / 1048576.0);

    // --- redraw ---
    week.AutoScale = true;
    week.ActiveNameTrack = test::GraphRig::trackName(0);
    QImage image(kImage, QImage::Format_RGB32);
    const double whole = medianMs(31, [&] { DrawImage(week, image); });
    week.RegimScalesX = true;
    week.XminDT = week.Tracks.time(kWeek - 3600);
    week.XmaxDT = week.Tracks.time(kWeek - 1);
    const double hour = medianMs(31, [&] { DrawImage(week, image); });
    // Zoom steps between the whole week and about an hour, in and out again.
    week.XminDT = week.Tracks.firstTime();
    week.XmaxDT = week.Tracks.lastTime();
    week.RegimScalesX = false;
    int step = 0;
    const double zoom = medianMs(41, [&] {
        wheel(week, (step++ / 8) % 2 == 1);
        DrawImage(week, image);
    });
    vars::TImageAndParams small;
    test::fillWalk(small, kTracks, 600, t0);
    small.AutoScale = true;
    const double base = medianMs(31, [&] { DrawImage(small, image); });
    std::printf("redraw into %dx%d, median: whole week %.2f ms, last hour %.2f ms, wheel zoom step %.2f ms\n", kImage.width(),
                kImage.height(), whole, hour, zoom);
    std::printf("  600 samples: %.2f ms; the week costs %.2fx, %.2fx, %.2fx of that\n", base, whole / base, hour / base, zoom / base);

    // --- a tick: one sample appended to 10 tracks, a full block written ---
    test::GraphRig rig(kTracks);
    rig.g().RegimGraph = 2;
    QList<float> values;
    for (int k = 0; k < kTracks; ++k)
        values << 20.0f + k;
    rig.values(values);
    rig.tickAt(0);
    qint64 second = 1;
    // Values of a plant, not round numbers: their texts are as long as they come.
    std::vector<float> row(kTracks, 20.0f);
    std::mt19937 gen(11);
    std::normal_distribution<float> drift(0.0f, 0.1f);
    std::vector<double> ticks;
    QElapsedTimer t;
    for (int block = 0; block < 25; ++block) {
        // The samples before the block's last go straight in; the last one through the tick.
        while ((rig.g().Tracks.count() + 1) % kBlockSize != 0) {
            for (float &v : row)
                v += drift(gen);
            rig.g().Tracks.append(rig.wall(1000 * second++), row.data());
        }
        t.start();
        rig.tickAt(1000 * second++);
        ticks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ticks.begin(), ticks.end());
    std::printf("graph tick appending to %d tracks and writing a full %d-sample block, median: %.2f ms\n", kTracks,
                int(kBlockSize), ticks[ticks.size() / 2]);
    return 0;
}
