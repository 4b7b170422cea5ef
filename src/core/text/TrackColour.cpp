/*
 * Converts track colours between the Windows text form, red in the low byte, and 0xFFRRGGBB, and
 * picks a new track's colour from a fixed palette. paletteColour compares used colours through
 * trackRgb, so the palette is kept as 0xRRGGBB and swapped back on return: 0xD00000 comes out as
 * "208".
 */
#include "TrackColour.h"

#include <QList>

#include <iterator>

namespace kelvo::graphs {

quint32 trackRgb(const QString &colour)
{
    bool ok = false;
    const uint v = colour.toUInt(&ok);
    const quint32 rgb = ok ? ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF) : 0;
    return 0xFF000000u | rgb;
}

QString paletteColour(const QStringList &used)
{
    static constexpr quint32 kPalette[] = {0xD00000, 0x0000D0, 0x008000, 0xC000C0, 0xFF8000,
                                           0x008080, 0x804000, 0x000080, 0x808000, 0x800000};
    constexpr int n = int(std::size(kPalette));
    QList<quint32> taken;
    for (const QString &c : used)
        if (!c.trimmed().isEmpty())
            taken << (trackRgb(c) & 0xFFFFFF);
    int pick = -1;
    for (int i = 0; i < n && pick < 0; ++i)
        if (!taken.contains(kPalette[i]))
            pick = i;
    // With every palette colour taken, the pick cycles with the count of non-blank colours in use:
    // 10 gives 0, 11 gives 1.
    if (pick < 0)
        pick = int(taken.size() % n);
    const quint32 rgb = kPalette[pick];
    // Windows colours hold the red in the low byte.
    return QString::number(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

} // namespace kelvo::graphs
