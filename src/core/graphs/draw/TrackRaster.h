#pragma once

#include "graphs/GraphList.h"

#include <QImage>

namespace kelvo::graphs {

// A break longer than this between two samples breaks the track's line.
constexpr qint64 kMaxJoinGapMs = 2000;

// The tracks of `g` into the plot rectangle of its last scale drawing,
// written straight into the scan lines of `image` (32-bit), each track in
// order over the ones before. A sample's x comes from its time. A window with
// more samples than pixel columns shows, per column, a stroke from the
// minimum to the maximum of its samples, joined to the next column; fewer
// samples are joined point to point. Breaks of more than two seconds are not joined.
void DrawTracks(const vars::TImageAndParams &g, QImage &image);

} // namespace kelvo::graphs
