/*
 * Keeps a graph's visible time window, slice position and value axis in step with its samples and
 * with mouse and wheel input. The window is a pair of times, XminDT..XmaxDT, mapped to sample
 * indices by binary search whenever samples are needed. RegimScalesX says whether the right end
 * stops following the newest sample, and RegimSlice whether the slice was placed. prepareDrawing
 * updates the window, the axis and each track's Mul and OffSet; the drawing code then stores the
 * plot rectangle that timeToX, xToTime and the mouse handlers read.
 */
#include "GraphWindow.h"

#include <algorithm>
#include <cmath>

namespace kelvo::graphs {
namespace {

void keepSliceInWindow(TImageAndParams &g)
{
    // The upper bound is raised to XminDT because std::clamp needs lo <= hi; an inverted window
    // pins the slice to XminDT.
    g.PosSlice = std::clamp(g.PosSlice, g.XminDT, std::max(g.XminDT, g.XmaxDT));
}

// The window becomes the samples l..c; the right end decides whether it follows new samples.
bool setWindow(TImageAndParams &g, qsizetype l, qsizetype c)
{
    const TTracks &t = g.Tracks;
    l = std::max<qsizetype>(l, 0);
    c = std::min(c, t.count() - 1);
    if (l >= c)
        return false;
    // Reaching the newest sample turns following back on; any other right end stops it.
    g.RegimScalesX = c != t.count() - 1;
    g.XminDT = t.time(l);
    g.XmaxDT = t.time(c);
    keepSliceInWindow(g);
    return true;
}

// A constant value v gives the axis 0..v (v..0 below zero); zero gives 0..10.
std::pair<double, double> axisOf(double lo, double hi)
{
    // Example: a constant 5 gives 0..5, a constant -3 gives -3..0, and all zero gives 0..10, so
    // the axis never has zero height.
    if (lo < hi)
        return {lo, hi};
    if (hi > 0)
        return {0, hi};
    if (hi < 0)
        return {hi, 0};
    return {0, 10};
}

} // namespace

qsizetype XPointFromDT(const TImageAndParams &g, qint64 t)
{
    const qsizetype n = g.Tracks.count();
    return n == 0 ? 0 : std::min(g.Tracks.lowerBound(t), n - 1);
}

qsizetype sliceIndex(const TImageAndParams &g, qint64 t)
{
    const qsizetype u = g.Tracks.upperBound(t);
    return u == 0 ? 0 : u - 1;
}

ShownRange shownRange(const TImageAndParams &g)
{
    if (g.Tracks.count() == 0)
        return {};
    // Samples exactly at either end are included; a window between two samples gives c = l - 1,
    // which isEmpty reports.
    return {g.Tracks.lowerBound(g.XminDT), g.Tracks.upperBound(g.XmaxDT) - 1};
}

void DefineXminXmax(TImageAndParams &g)
{
    const TTracks &t = g.Tracks;
    if (t.count() <= 2)
        return;
    if (!g.RegimScalesX)
        g.XmaxDT = t.lastTime();
    if (!g.RegimSlice)
        g.PosSlice = g.XmaxDT;
}

void followNewSample(TImageAndParams &g, qint64 previousNewest)
{
    const TTracks &t = g.Tracks;
    if (t.count() <= 2 || g.RegimScalesX)
        return;
    if (g.XminDT > t.firstTime()) {
        // Example: with XminDT 1000, a previous newest of 5000 and a new newest of 6000, moved is
        // 1000 and XminDT becomes the first sample time at or after 2000.
        const qint64 moved = std::max<qint64>(0, t.lastTime() - previousNewest);
        g.XminDT = t.time(std::min(t.lowerBound(g.XminDT + moved), t.count() - 1));
    }
    DefineXminXmax(g);
}

void CheckScaleX(TImageAndParams &g)
{
    const TTracks &t = g.Tracks;
    if (t.count() <= 1)
        return;
    const qint64 tmin = t.firstTime();
    const qint64 tmax = t.lastTime();
    if (g.XminDT < tmin || g.XminDT >= tmax)
        g.XminDT = tmin;
    if (g.XmaxDT > tmax || g.XmaxDT <= tmin)
        g.XmaxDT = tmax;
    // A window that is empty or upside down shows everything.
    if (g.XmaxDT <= g.XminDT) {
        g.XminDT = tmin;
        g.XmaxDT = tmax;
    }
}

void DefineYmaxYminKoefGraph(TImageAndParams &g)
{
    TTracks &t = g.Tracks;
    const int n = t.trackCount();
    // The transforms are reset on every call; without auto-scaling every track keeps them and
    // draws in its own values against one shared axis.
    t.Mul = QList<float>(n, 1.0f);
    t.OffSet = QList<float>(n, 0.0f);
    const ShownRange r = shownRange(g);
    if (r.isEmpty() || n == 0)
        return;
    if (!g.AutoScale) {
        double lo = INFINITY, hi = -INFINITY;
        for (int k = 0; k < n; ++k) {
            const TrackSeries::Range m = t.Data[size_t(k)].range(r.l, r.c);
            lo = std::min<double>(lo, m.min);
            hi = std::max<double>(hi, m.max);
        }
        const auto [ymin, ymax] = axisOf(lo, hi);
        g.Ymin = float(ymin);
        g.Ymax = float(ymax);
        return;
    }
    // The active track sets the axis; with none named, the first track does
    // (the bands of the others are counted from the active one).
    int active = t.trackOfName(g.ActiveNameTrack);
    if (active < 0)
        active = 0;
    const TrackSeries::Range a = t.Data[size_t(active)].range(r.l, r.c);
    const auto [ymin, ymax] = axisOf(a.min, a.max);
    g.Ymin = float(ymin);
    g.Ymax = float(ymax);
    // Each other track is fitted into a band inset by a multiple of step, the innermost a third of
    // the axis high. Example: axis 0..90 with four tracks gives step 10 and bands 10..80, 20..70
    // and 30..60.
    const double step = n > 1 ? (ymax - ymin) / 3.0 / (n - 1) : 0.0;
    int band = 0;
    for (int k = 0; k < n; ++k) {
        if (k == active)
            continue;
        const double f = step * ++band;
        const double lo = ymin + f;
        const double hi = ymax - f;
        const TrackSeries::Range m = t.Data[size_t(k)].range(r.l, r.c);
        double mul = 1, off = 0;
        if (m.min < m.max) {
            // Example: a track from 5 to 15 in band 10..80 gets Mul 7 and OffSet 10 - 35 = -25, so
            // 5 draws at 10 and 15 at 80.
            mul = (hi - lo) / (double(m.max) - double(m.min));
            off = lo - double(m.min) * mul;
        } else if (m.max != 0) {
            // A constant nonzero track is scaled onto the band's top edge; a constant zero track
            // is moved there by the offset alone.
            mul = hi / double(m.max);
        } else {
            off = hi;
        }
        t.Mul[k] = float(mul);
        t.OffSet[k] = float(off);
    }
}

void prepareDrawing(TImageAndParams &g)
{
    if (g.Tracks.count() <= 1)
        return;
    // The order matters: the window first follows the newest sample, then is pulled back inside
    // the samples, and only then is the axis measured over what is shown.
    DefineXminXmax(g);
    CheckScaleX(g);
    DefineYmaxYminKoefGraph(g);
}

void wholeRecording(TImageAndParams &g)
{
    const TTracks &t = g.Tracks;
    // Following is turned on, so later samples extend the window.
    g.RegimScalesX = false;
    g.XminDT = t.count() > 0 ? t.firstTime() : 0;
    g.XmaxDT = t.count() > 0 ? t.lastTime() : 0;
    if (!g.RegimSlice)
        g.PosSlice = g.XmaxDT;
}

bool hasPlot(const TImageAndParams &g)
{
    // clearPlot zeroes the rectangle, so after a drawing with no room this is false and mouse
    // presses are ignored.
    return g.XmaxYminX > g.XminYmaxX && g.XmaxYminY > g.XminYmaxY;
}

double timeToX(const TImageAndParams &g, qint64 t)
{
    const qint64 span = g.XmaxDT - g.XminDT;
    if (span <= 0)
        return g.XminYmaxX;
    // Example: a window of 0..1000 ms over pixels 100..300 puts t = 500 at 200. A zero span puts
    // every time on the left edge.
    return g.XminYmaxX + double(t - g.XminDT) * (g.XmaxYminX - g.XminYmaxX) / double(span);
}

qint64 xToTime(const TImageAndParams &g, int x)
{
    const int width = g.XmaxYminX - g.XminYmaxX;
    if (width <= 0)
        return g.XminDT;
    return g.XminDT + qint64(std::llround(double(x - g.XminYmaxX) * double(g.XmaxDT - g.XminDT) / width));
}

bool mouseDown(TImageAndParams &g, int x, int y)
{
    // Both flags are cleared first, so a press that misses the plot also ends any drag in
    // progress.
    g.LRScale = false;
    g.LRSlice = false;
    if (g.Tracks.count() <= 1 || !hasPlot(g) || x < g.XminYmaxX || x > g.XmaxYminX || y < g.XminYmaxY || y > g.XmaxYminY)
        return false;
    // The slice line is there to be taken only while it is shown.
    const double slice = timeToX(g, std::clamp(g.PosSlice, g.XminDT, std::max(g.XminDT, g.XmaxDT)));
    if (g.RegimSlice && std::abs(x - slice) <= 5)
        g.LRSlice = true;
    else
        g.LRScale = true;
    g.X_Old = x;
    return true;
}

bool mouseMove(TImageAndParams &g, int x)
{
    const TTracks &t = g.Tracks;
    if ((!g.LRScale && !g.LRSlice) || x == g.X_Old || t.count() <= 2)
        return false;
    const ShownRange r = shownRange(g);
    if (r.isEmpty())
        return false;
    if (g.LRScale) {
        // A tenth of the window per move when it holds at least a sample a
        // pixel, one sample otherwise; moving left brings newer samples.
        const qsizetype shown = r.c - r.l;
        // Example: 1000 samples shown over 500 pixels gives a step of 100; 200 samples over 500
        // pixels gives 1.
        qsizetype step = shown >= g.XmaxYminX - g.XminYmaxX ? qsizetype(std::llround(shown * 0.1)) : 1;
        step = std::max<qsizetype>(step, 1);
        if (x > g.X_Old)
            step = -step;
        qsizetype l = r.l + step;
        qsizetype c = r.c + step;
        // At an end the window does not slide past it: the far end stays and the window stretches
        // to the first or newest sample.
        if (l < 0) {
            l = 0;
            c = r.c;
        }
        if (c > t.count() - 1) {
            c = t.count() - 1;
            l = r.l;
        }
        g.RegimScalesX = c != t.count() - 1;
        if (l < c) {
            g.XminDT = t.time(l);
            g.XmaxDT = t.time(c);
        }
        keepSliceInWindow(g);
    } else {
        // The slice goes to the sample nearest to the time under the mouse.
        const qint64 at = xToTime(g, x);
        qsizetype i = std::clamp(t.lowerBound(at), r.l, r.c);
        // Steps back only when the earlier sample is strictly closer; a tie goes to the later one.
        if (i > r.l && at - t.time(i - 1) < t.time(i) - at)
            --i;
        g.PosSlice = t.time(i);
    }
    g.X_Old = x;
    return true;
}

void mouseUp(TImageAndParams &g)
{
    g.LRScale = false;
    g.LRSlice = false;
}

bool wheel(TImageAndParams &g, bool forward)
{
    if (g.Tracks.count() <= 2)
        return false;
    const ShownRange r = shownRange(g);
    if (r.isEmpty())
        return false;
    // Example: a shown range of 100..500 gives e = 100, so forward asks for 0..600 and backward
    // for 200..400; setWindow clamps to the samples and refuses fewer than two.
    const qsizetype e = std::max<qsizetype>(1, (r.c - r.l) / 4);
    return forward ? setWindow(g, r.l - e, r.c + e) : setWindow(g, r.l + e, r.c - e);
}

} // namespace kelvo::graphs
