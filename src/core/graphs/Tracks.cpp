/*
 * Stores and searches a graph's shared sample times and its per-track series. Entry k of the
 * names, colours, series and transforms belongs to track k. Appends keep the times non-decreasing,
 * which both binary searches depend on.
 */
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
    // Raising a time that went back keeps the times sorted; equal times are allowed.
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
        // Example: times 10, 20, 20, 30 give lowerBound(20) = 1 and upperBound(20) = 3.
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
    // With duplicate names, the first match wins.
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

std::optional<float> sampleOfText(const QString &text)
{
    const std::optional<double> v = strToFloat(text);
    // Values beyond single precision are refused rather than turned into infinities by the cast.
    if (!v || *v > FLT_MAX || *v < -FLT_MAX)
        return std::nullopt;
    return float(*v);
}

} // namespace kelvo::graphs
