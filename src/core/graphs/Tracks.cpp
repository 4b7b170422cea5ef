#include "Tracks.h"

#include "text/Numbers.h"
#include "variables/Identifiers.h"

#include <algorithm>
#include <cfloat>
#include <iterator>

namespace kelvo::graphs {

void TTracks::clear()
{
    NameTracks.clear();
    ColorTracks.clear();
    Data = {};
    DataTime.clear();
    Mul.clear();
    OffSet.clear();
}

void TTracks::addTrack(const QString &name, const QString &colour)
{
    NameTracks << name;
    ColorTracks << colour;
    Data.emplace_back();
    Mul << 1.0f;
    OffSet << 0.0f;
}

void TTracks::append(qint64 t, const float *values)
{
    if (!DataTime.isEmpty())
        t = std::max(t, DataTime.back());
    DataTime.append(t);
    for (size_t k = 0; k < Data.size(); ++k)
        Data[k].append(values[k]);
}

qsizetype TTracks::lowerBound(qint64 t) const
{
    qsizetype lo = 0, hi = count();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (DataTime[mid] < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qsizetype TTracks::upperBound(qint64 t) const
{
    qsizetype lo = 0, hi = count();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (DataTime[mid] <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TTracks::trackOfName(const QString &name) const
{
    for (int k = 0; k < NameTracks.size(); ++k)
        if (vars::namePart(NameTracks[k]) == name)
            return k;
    return -1;
}

size_t TTracks::bytes() const
{
    size_t b = DataTime.bytes() + Data.capacity() * sizeof(TrackSeries);
    for (const TrackSeries &s : Data)
        b += s.bytes();
    return b;
}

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
    if (pick < 0)
        pick = int(taken.size() % n);
    const quint32 rgb = kPalette[pick];
    // Windows colours hold the red in the low byte.
    return QString::number(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

std::optional<float> sampleOfText(const QString &text)
{
    const std::optional<double> v = strToFloat(text);
    if (!v || *v > FLT_MAX || *v < -FLT_MAX)
        return std::nullopt;
    return float(*v);
}

} // namespace kelvo::graphs
