/*
 * Renders each track of a graph record straight into the pixel memory of an image, clipped to the
 * plot rectangle the record holds from its scale drawing. DrawTracks maps values to rows through
 * YScale, which applies the track's Mul and OffSet before the value axis. It writes pixels through
 * Raster, which keeps the image's bits and stride and assumes four bytes per pixel. When the shown
 * samples outnumber the pixel columns, a table of per-column sample boundaries, found with
 * lowerBound on sample time, gives each column one min-to-max stroke. Otherwise each sample is
 * plotted at its own x, and samples more than kMaxJoinGapMs apart are never joined.
 */
#include "TrackRaster.h"

#include "graphs/GraphWindow.h"

#include <cmath>
#include <vector>

namespace kelvo::graphs {
namespace {

// Pixels of one colour into the plot rectangle, clipped to it.
class Raster
{
public:
    // The pixel pointer and stride are taken once, so the image must keep its buffer and format
    // while the raster is used, and the clip must lie inside the image, which DrawTracks ensures
    // by intersecting it with image.rect().
    Raster(QImage &image, const QRect &clip) : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_clip(clip) {}

    void setColour(QRgb c) { m_colour = c; }

    // Fills a vertical run that includes both ends; the ends may come in either order and are
    // clamped to the clip. If the run lies wholly above or below the clip, y1 ends up past y2 and
    // the loop writes nothing. Example: clip rows 10..100, column(x, 120, 5) swaps to 5..120 and
    // fills 10..100.
    void column(int x, int y1, int y2)
    {
        if (x < m_clip.left() || x > m_clip.right())
            return;
        if (y1 > y2)
            std::swap(y1, y2);
        y1 = std::max(y1, m_clip.top());
        y2 = std::min(y2, m_clip.bottom());
        uchar *p = m_bits + qsizetype(y1) * m_stride + qsizetype(x) * 4;
        for (int y = y1; y <= y2; ++y, p += m_stride)
            *reinterpret_cast<QRgb *>(p) = m_colour;
    }

    // Each point is tested against the clip on its own, which lets line() walk through points
    // outside it.
    void pixel(int x, int y)
    {
        if (m_clip.contains(x, y))
            *reinterpret_cast<QRgb *>(m_bits + qsizetype(y) * m_stride + qsizetype(x) * 4) = m_colour;
    }

    // Bresenham, clipped pixel by pixel (the lines are short: neighbours).
    void line(int x0, int y0, int x1, int y1)
    {
        // A vertical segment is handed to column(), which clips it as one run instead of point by
        // point.
        if (x0 == x1) {
            column(x0, y0, y1);
            return;
        }
        // Segments lying wholly left or right of the clip are dropped; any other segment is walked
        // in full, and pixel() discards its points outside the clip.
        if ((x0 < m_clip.left() && x1 < m_clip.left()) || (x0 > m_clip.right() && x1 > m_clip.right()))
            return;
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // err holds dx minus |dy|; doubling it and comparing with dy and dx decides a step in x,
        // in y, or both, so each step reaches one of the eight neighbours. Example (0,0) to (3,1):
        // err 2, then the points (0,0), (1,0), (2,1), (3,1).
        int err = dx + dy;
        for (;;) {
            pixel(x0, y0);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

private:
    uchar *m_bits;
    qsizetype m_stride;
    QRect m_clip;
    // Opaque black until setColour is called.
    QRgb m_colour = 0xFF000000;
};

// Values to pixel rows of the plot, with a track's display transform.
struct YScale
{
    // bottom is the plot's bottom row, factor is rows per value unit (negative, since rows grow
    // downward), ymin is the value on the bottom row, and mul and off are the track's transform.
    // Example: bottom 300, top 100, Ymin 0, Ymax 10 give factor -20; the value 2.5 with mul 1 and
    // off 0 lands on row 250.
    double bottom, factor, ymin, mul, off;
    int operator()(float v) const
    {
        const double y = ((double(v) * mul + off) - ymin) * factor + bottom;
        // Far outside the plot is as good as just outside it, and safe to round.
        return int(std::lround(std::clamp(y, -1.0e6, 1.0e6)));
    }
};

} // namespace

void DrawTracks(const vars::TImageAndParams &g, QImage &image)
{
    const TTracks &t = g.Tracks;
    const ShownRange r = shownRange(g);
    // Nothing is drawn when the shown range is empty, when the record has no plot from a scale
    // drawing, or when there are no tracks.
    if (r.isEmpty() || !hasPlot(g) || t.trackCount() == 0)
        return;
    const int left = g.XminYmaxX, right = g.XmaxYminX, top = g.XminYmaxY, bottom = g.XmaxYminY;
    Raster raster(image, QRect(QPoint(left, top), QPoint(right, bottom)).intersected(image.rect()));
    // A zero value span is treated as 1 so that factor stays finite; every value equal to Ymin
    // then sits on the bottom row.
    double span = double(g.Ymax) - double(g.Ymin);
    if (span == 0)
        span = 1;
    const double factor = double(top - bottom) / span;
    // Both counts are inclusive: the samples r.l..r.c and the pixel columns left..right.
    const qsizetype shown = r.c - r.l + 1;
    const int columns = right - left + 1;
    const qint64 window = g.XmaxDT - g.XminDT;

    // The samples of each pixel column: column p holds the samples whose x
    // rounds to p, from first[p - left] to first[p - left + 1] - 1.
    std::vector<qsizetype> first;
    // Column mode needs more samples than columns and a positive time window, because the
    // boundaries below are spread across the window.
    const bool dense = shown > columns && window > 0;
    if (dense) {
        first.resize(size_t(columns) + 1);
        for (int p = 0; p <= columns; ++p) {
            // Boundary p is the time half a pixel before column p, so column p collects the
            // samples whose x rounds to left+p, and the entry at index columns closes the last
            // column. Clamping to r.l..r.c+1 keeps every column inside the shown range. Example: a
            // 1000 ms window over right-left 100 gives 10 ms per pixel, so boundary 3 falls at
            // XminDT+25 ms.
            const double at = double(g.XminDT) + (p - 0.5) * double(window) / double(right - left);
            first[size_t(p)] = std::clamp(t.lowerBound(qint64(std::ceil(at))), r.l, r.c + 1);
        }
    }

    for (int k = 0; k < t.trackCount(); ++k) {
        const TrackSeries &s = t.Data[size_t(k)];
        // Through QList::value, a track with no Mul or OffSet entry is drawn with 1 and 0.
        const YScale y{double(bottom), factor, double(g.Ymin), double(t.Mul.value(k, 1.0f)), double(t.OffSet.value(k, 0.0f))};
        raster.setColour(trackRgb(t.ColorTracks.value(k)));
        if (dense) {
            int lastX = 0;
            bool any = false;
            for (int p = 0; p < columns; ++p) {
                const qsizetype a = first[size_t(p)];
                const qsizetype b = first[size_t(p) + 1] - 1;
                // A column with no samples leaves a gap; the next filled column still joins back
                // to lastX when the time break is short enough.
                if (b < a)
                    continue;
                const int x = left + p;
                // Joined from the last sample of the column before, unless a break lies between.
                if (any && t.time(a) - t.time(a - 1) <= kMaxJoinGapMs)
                    raster.line(lastX, y(s[a - 1]), x, y(s[a]));
                // The stroke's ends come from s.range(a, b), not from a loop over the column's
                // samples here.
                const TrackSeries::Range m = s.range(a, b);
                raster.column(x, y(m.min), y(m.max));
                lastX = x;
                any = true;
            }
            continue;
        }
        // Sparse mode places each sample at its own rounded x. The first sample, and any sample
        // after a break over kMaxJoinGapMs, is a single pixel; every other sample is joined by a
        // line to the previous point.
        int px = 0, py = 0;
        for (qsizetype i = r.l; i <= r.c; ++i) {
            const int x = int(std::lround(timeToX(g, t.time(i))));
            const int yy = y(s[i]);
            if (i > r.l && t.time(i) - t.time(i - 1) <= kMaxJoinGapMs)
                raster.line(px, py, x, yy);
            else
                raster.pixel(x, yy);
            px = x;
            py = yy;
        }
    }
}

} // namespace kelvo::graphs
