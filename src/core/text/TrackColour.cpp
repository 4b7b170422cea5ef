#include "TrackColour.h"

namespace kelvo::graphs {

quint32 trackRgb(const QString &colour)
{
    bool ok = false;
    const uint v = colour.toUInt(&ok);
    const quint32 rgb = ok ? ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF) : 0;
    return 0xFF000000u | rgb;
}

} // namespace kelvo::graphs
