#pragma once

#include "TrackSeries.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace kelvo::graphs {

// The samples of one graph: its tracks (names and colours), one series of
// single-precision values per track and one time per sample shared by all
// tracks (wall-clock milliseconds, never going back). `Mul` and `OffSet` are
// each track's display transform of the last drawing: value x Mul + OffSet.
struct TTracks
{
    QStringList NameTracks;
    QStringList ColorTracks;
    std::vector<TrackSeries> Data;
    ChunkedArray<qint64> DataTime;
    QList<float> Mul;
    QList<float> OffSet;

    int trackCount() const { return int(NameTracks.size()); }
    qsizetype count() const { return DataTime.size(); }
    qint64 time(qsizetype i) const { return DataTime[i]; }
    qint64 firstTime() const { return DataTime[0]; }
    qint64 lastTime() const { return DataTime.back(); }

    // Tracks and samples emptied.
    void clear();
    void addTrack(const QString &name, const QString &colour);
    // One sample of every track (`values` holds one per track). Its time is
    // `time`, raised to the last sample's time when the clock went back.
    void append(qint64 time, const float *values);

    // The first sample whose time is not before `t` (count() when none).
    qsizetype lowerBound(qint64 t) const;
    // The first sample whose time is after `t` (count() when none).
    qsizetype upperBound(qint64 t) const;
    // The index of the track whose name, cut before ":", is `name`; -1 when none.
    int trackOfName(const QString &name) const;

    // What the samples and their summaries hold in memory.
    size_t bytes() const;
};

// A track's colour text (a Windows colour value, 0x00BBGGRR) as 0xFFRRGGBB;
// black when the text is not a number.
quint32 trackRgb(const QString &colour);

// The colour a new track gets (Windows colour text): the first of a palette
// of distinct colours, readable on white, that no track in `used` draws in;
// when all are taken the palette starts again.
QString paletteColour(const QStringList &used);

// A value's text (decimal comma) as a sample: a number within single
// precision, else nothing.
std::optional<float> sampleOfText(const QString &text);

} // namespace kelvo::graphs
