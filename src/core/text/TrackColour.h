#pragma once

#include <QString>
#include <QStringList>

// Kept in the graphs' namespace: the plot draws tracks in it, and the track
// table shows the same colour beside the text.
namespace kelvo::graphs {

// A track's colour text (a Windows colour value, 0x00BBGGRR) as 0xFFRRGGBB;
// black when the text is not a number.
quint32 trackRgb(const QString &colour);

// The colour a new track gets (Windows colour text): the first of a palette
// of distinct colours, readable on white, that no track in `used` draws in;
// when all are taken the palette starts again.
QString paletteColour(const QStringList &used);

} // namespace kelvo::graphs
