#pragma once

#include <QString>

// Kept in the graphs' namespace: the plot draws tracks in it, and the track
// table shows the same colour beside the text.
namespace kelvo::graphs {

// A track's colour text (a Windows colour value, 0x00BBGGRR) as 0xFFRRGGBB;
// black when the text is not a number.
quint32 trackRgb(const QString &colour);

} // namespace kelvo::graphs
