/*
 * Supplies the six toolbar glyphs of a graph page. When the bitmap with the button's name in the
 * PIC folder beside the executable loads, that bitmap is used. Otherwise a 24×24 picture is
 * painted with QPainter on a transparent pixmap. Both paths take the index modulo 6, so the file
 * list and the drawn cases stay in step.
 */
#include "GraphGlyphs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelvo::gui {
namespace {

// File names in button order, 0 to 5, matching the cases of drawn.
const char *const kFiles[] = {"Chart.bmp", "book_Close.bmp", "book_Open.bmp", "Slice.bmp", "Scale.bmp", "Clear.bmp"};

// Draws the archive book: open, as two facing pages with text lines; closed, as a cover with a
// page edge and a red dot.
void book(QPainter &p, bool open)
{
    p.setPen(QPen(QColor(60, 40, 20), 1.5));
    if (open) {
        p.setBrush(QColor(250, 245, 225));
        p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(12, 8), QPointF(12, 22), QPointF(2, 20)}));
        p.drawPolygon(QPolygonF({QPointF(22, 6), QPointF(12, 8), QPointF(12, 22), QPointF(22, 20)}));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        // Three pairs of lines at y 11, 14 and 17, the right ones sloping the other way to mirror
        // the left page.
        for (int y = 11; y <= 17; y += 3) {
            p.drawLine(QPointF(4, y), QPointF(10, y + 1));
            p.drawLine(QPointF(14, y + 1), QPointF(20, y));
        }
        return;
    }
    p.setBrush(QColor(140, 60, 30));
    p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(QRectF(7, 18, 12, 3));
    // The red mark of recording.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(QPointF(16, 8), 4, 4);
}

QPixmap drawn(int index)
{
    QPixmap pm(24, 24);
    // The transparent fill lets the button's background show where nothing is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Antialiasing keeps the fractional coordinates and 1.5-pixel pens smooth at this small size.
    p.setRenderHint(QPainter::Antialiasing);
    const QPen axis(QColor(40, 40, 40), 1.5);
    switch (index) {
    case 0: // a chart
        p.setPen(axis);
        p.drawLine(QPointF(3, 3), QPointF(3, 21));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(9, 9), QPointF(13, 14), QPointF(17, 5), QPointF(21, 10)}));
        break;
    case 1:
        book(p, false);
        break;
    case 2:
        book(p, true);
        break;
    case 3: { // a slice across a curve
        p.setPen(QPen(QColor(0, 0, 200), 1.5));
        QPainterPath curve(QPointF(2, 16));
        curve.cubicTo(QPointF(8, 2), QPointF(14, 24), QPointF(22, 8));
        p.drawPath(curve);
        p.setPen(QPen(QColor(0, 128, 0), 1.5));
        p.drawLine(QPointF(11, 2), QPointF(11, 22));
        p.drawLine(QPointF(14, 2), QPointF(14, 22));
        break;
    }
    case 4: // the axis stretched to fit
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(12, 3), QPointF(16, 7)}));
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(12, 21), QPointF(16, 17)}));
        p.setPen(QPen(QColor(220, 0, 0), 1.5));
        p.drawLine(QPointF(4, 5), QPointF(4, 19));
        p.drawLine(QPointF(20, 5), QPointF(20, 19));
        break;
    // The default draws index 5, the only other index that reaches it through graphGlyph's modulo.
    default: // clear: a chart crossed out
        p.setPen(axis);
        p.drawLine(QPointF(3, 3), QPointF(3, 21));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        p.drawLine(QPointF(7, 6), QPointF(19, 18));
        p.drawLine(QPointF(19, 6), QPointF(7, 18));
        break;
    }
    return pm;
}

} // namespace

QIcon graphGlyph(int index)
{
    // Example: index 7 becomes 1 and looks for "book_Close.bmp" in the PIC folder.
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/PIC/") + QString::fromLatin1(kFiles[index % 6]);
    // A missing file, or one QPixmap cannot read, falls through to the drawn glyph.
    if (QFileInfo(file).isFile()) {
        const QPixmap pm(file);
        if (!pm.isNull())
            return QIcon(pm);
    }
    return QIcon(drawn(index % 6));
}

} // namespace kelvo::gui
