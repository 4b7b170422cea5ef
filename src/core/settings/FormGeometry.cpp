/*
 * Converts the main window's geometry to and from its fixed 29-byte file form and fits it to a
 * screen. Reading accepts only an image of exactly the right size whose state byte is valid.
 * Saving writes the bytes through saveFileSafely.
 */
#include "FormGeometry.h"

#include "text/SafeSave.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace kelvo {

std::optional<FormGeometry> FormGeometry::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != kFileSize)
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // Byte 28 follows the seven 4-byte integers at offsets 0 to 24.
    const quint8 state = p[28];
    if (state > Maximised)
        return std::nullopt;
    // Every stored integer is raised to at least 5, so a zero or negative width read as -100
    // becomes 5.
    auto at = [&](int i) { return std::max(5, int(qFromLittleEndian<qint32>(p + 4 * i))); };
    FormGeometry g;
    g.height = at(0);
    g.left = at(1);
    g.top = at(2);
    g.width = at(3);
    g.sidePanelWidth = at(4);
    g.treePanelWidth = at(5);
    g.bottomPanelHeight = at(6);
    g.state = state;
    return g;
}

QByteArray FormGeometry::toBytes() const
{
    QByteArray out(kFileSize, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    const int values[] = {height, left, top, width, sidePanelWidth, treePanelWidth, bottomPanelHeight};
    for (int i = 0; i < 7; ++i)
        qToLittleEndian<qint32>(values[i], p + 4 * i);
    p[28] = state;
    return out;
}

FormGeometry FormGeometry::fittedTo(const QRect &screen) const
{
    // In 64 bits: the file's numbers may put the window's far edge past the
    // range of an int, where a QRect cannot hold it.
    const bool meets = qint64(left) <= screen.right() && qint64(left) + width > screen.left()
                       && qint64(top) <= screen.bottom() && qint64(top) + height > screen.top();
    // Example: on a 1920x1080 screen at 0,0, a window with left 2000 does not meet it, so it is
    // moved to 0,0 and given the full 1920x1080; the bottom panel height and the state are kept.
    if (screen.height() >= height && screen.width() >= width && meets)
        return *this;
    FormGeometry g = *this;
    g.left = screen.left();
    g.top = screen.top();
    g.width = screen.width();
    g.height = screen.height();
    g.sidePanelWidth = 60;
    g.treePanelWidth = 100;
    return g;
}

std::optional<FormGeometry> FormGeometry::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the image is read so that a longer file fails the exact-size check in
    // fromBytes.
    return fromBytes(f.read(kFileSize + 1));
}

bool FormGeometry::save(const QString &path) const
{
    return saveFileSafely(path, toBytes());
}

} // namespace kelvo
