/*
 * Paints a graph into an image: the background, a strip showing where the window lies in the
 * recording, the axes with their labels and grid, the slice and then the tracks. DrawImage first
 * brings the window and axis up to date. DrawScale then lays out the plot from the image size and
 * font and stores the plot rectangle in the graph, where the track drawing and the mouse handling
 * read it. When the image is too small, the rectangle is zeroed and no tracks are drawn.
 */
#include "GraphDraw.h"

#include "TrackRaster.h"
#include "graphs/GraphTime.h"
#include "graphs/GraphWindow.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace kelvo::graphs {
namespace {

// A sample time, in days, of a window span in milliseconds.
double days(qint64 ms)
{
    return double(ms) / double(kMsPerDay);
}

void clearPlot(vars::TImageAndParams &g)
{
    g.XminYmaxX = g.XminYmaxY = g.XmaxYminX = g.XmaxYminY = 0;
    g.nX = g.nY = 0;
    g.dTOnXp = 0;
}

void DrawPreView(QPainter &p, const vars::TImageAndParams &g, const QRect &r, const DrawStyle &style)
{
    p.setPen(style.windowText);
    p.setBrush(style.buttonFace);
    p.drawRect(r);
    const TTracks &t = g.Tracks;
    if (t.count() <= 2 || t.lastTime() <= t.firstTime())
        return;
    const double span = double(t.lastTime() - t.firstTime());
    const int w = r.width();
    // Example: for a recording of 0..1000 ms, a window of 250..500 and a 200-pixel strip, the fill
    // runs from 50 to 100 pixels past the left edge.
    const int x1 = r.left() + int(std::lround(w * double(std::max(t.firstTime(), g.XminDT) - t.firstTime()) / span));
    const int x2 = r.left() + int(std::lround(w * double(std::min(g.XmaxDT, t.lastTime()) - t.firstTime()) / span));
    if (x2 >= x1)
        p.fillRect(QRect(QPoint(x1, r.top()), QPoint(x2, r.bottom())), style.green);
}

// The axes, their labels and the dotted grid; stores the plot rectangle.
// False when the image is too small for a plot.
bool DrawScale(QPainter &p, vars::TImageAndParams &g, const QSize &size, const DrawStyle &style)
{
    const int width = size.width();
    const int height = size.height();
    DrawPreView(p, g, QRect(QPoint(5, 5), QPoint(width - 5, 10)), style);

    const QFontMetrics fm(style.font, p.device());
    const int th = fm.height();
    // The current time's text only measures a date label's width, which sets the room left below
    // the axis for the turned labels.
    const QString stamp = dateTimeText(wallMs(QDateTime::currentDateTime()));
    const int dw = fm.horizontalAdvance(stamp);
    const int dh = th;
    const int y0 = height - (dw + 15);
    // Roughly one value interval per three text heights, never fewer than two.
    int nY = std::max(2, (y0 - 5) / std::max(1, 3 * th));
    // Every value label fits left of the axis.
    int labelWidth = 0;
    for (int i = 0; i <= nY; ++i)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(floatToStrF(g.Ymin + i * (double(g.Ymax) - g.Ymin) / nY, 3)));
    const int L = 15 + labelWidth;
    const int W = width - L;
    const int H = y0 - 5;
    // Example: H 270, a text height of 13 and six intervals give round(247 / 6) = 41 pixels per
    // step.
    const int pY = std::max(1, int(std::lround(double(H - th - 10) / nY)));
    const int nX = std::max(2, W / std::max(1, 3 * dh));
    const int pX = std::max(1, int(std::lround(double(W - dh - 10) / nX)));
    // Less than one pixel per interval leaves no plot.
    if (H - th - 10 < nY || W - dh - 10 < nX) {
        clearPlot(g);
        return false;
    }

    QPen solid(style.windowText, 0, Qt::SolidLine);
    QPen dotted(style.windowText, 0, Qt::DotLine);
    p.setBrush(Qt::NoBrush);
    const qint64 span = g.XmaxDT - g.XminDT;
    for (int i = 0; i <= nX; ++i) {
        const int x = L + i * pX;
        const QString text = dateTimeText(g.XminDT + qint64(std::llround(double(span) * i / nX)));
        p.save();
        // Turned to read upward, centred on its tick.
        p.translate(x, height - 5);
        p.rotate(-90);
        p.setPen(style.windowText);
        // After the turn, this baseline offset centres the text's height on the tick line.
        p.drawText(QPointF(0, (fm.ascent() - fm.descent()) / 2.0), text);
        p.restore();
        p.setPen(solid);
        p.drawLine(x, height - dw - 10, x, height - dw - 15);
        p.setPen(dotted);
        p.drawLine(x, height - dw - 15, x, 15);
    }
    for (int i = 0; i <= nY; ++i) {
        const int y = y0 - i * pY;
        p.setPen(style.windowText);
        p.drawText(QPointF(5, y - th / 2.0 + fm.ascent()), floatToStrF(g.Ymin + i * (double(g.Ymax) - g.Ymin) / nY, 3));
        p.setPen(solid);
        p.drawLine(L - 5, y, L, y);
        p.setPen(dotted);
        p.drawLine(L, y, width - 1, y);
    }
    p.setPen(dotted);
    p.drawLine(L, y0, L + W, y0);
    p.drawLine(L, y0, L, 15);

    g.nX = nX;
    g.nY = nY;
    g.XminYmaxX = L;
    g.XminYmaxY = y0 - nY * pY;
    // The stored edges are the last ticks, which the rounding of pX and pY can leave short of the
    // image, so times and values map onto the ticks.
    g.XmaxYminX = L + nX * pX;
    g.XmaxYminY = y0;
    g.dTOnXp = days(span) / (g.XmaxYminX - g.XminYmaxX);
    return true;
}

void DrawSlice(QPainter &p, const vars::TImageAndParams &g, const DrawStyle &style)
{
    if (!g.RegimSlice)
        return;
    // A slice outside the window is drawn at its nearer edge.
    const qint64 at = std::clamp(g.PosSlice, g.XminDT, std::max(g.XminDT, g.XmaxDT));
    const int x = int(std::lround(timeToX(g, at)));
    p.setPen(QPen(style.green, 0));
    p.drawLine(x - 1, g.XmaxYminY, x - 1, g.XminYmaxY);
    p.drawLine(x + 1, g.XmaxYminY, x + 1, g.XminYmaxY);
}

} // namespace

QFont DrawStyle::defaultFont()
{
    QFont f;
    f.setPixelSize(11);
    return f;
}

void DrawImage(vars::TImageAndParams &g, QImage &image, const DrawStyle &style)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied
        && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    image.fill(style.window);
    if (g.Tracks.count() <= 1 || image.isNull()) {
        clearPlot(g);
        return;
    }
    prepareDrawing(g);
    bool plot = false;
    {
        // The painter lives only in this block, so it is finished with the image before DrawTracks
        // works on it.
        QPainter p(&image);
        p.setFont(style.font);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        plot = DrawScale(p, g, image.size(), style);
        if (plot)
            DrawSlice(p, g, style);
    }
    // Tracks need more than two samples, the same limit the window functions use.
    if (plot && g.Tracks.count() > 2)
        DrawTracks(g, image);
}

bool savePng(const QImage &image, const QString &path, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Because the picture is encoded first, one that cannot be encoded never reaches the file.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("the picture cannot be encoded");
        return false;
    }
    return saveFileSafely(path, bytes, error);
}

QImage drawGraph(vars::TImageAndParams &g, QSize size, const DrawStyle &style)
{
    // A zero or negative size is raised to one pixel, so the image is never null.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    DrawImage(g, image, style);
    return image;
}

} // namespace kelvo::graphs
