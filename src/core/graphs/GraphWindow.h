#pragma once

#include "GraphList.h"

namespace kelvo::graphs {

using vars::TImageAndParams;

// The shown samples: l, the first sample of the window, and c, its last.
// Empty (c < l) when no sample falls in the window.
struct ShownRange
{
    qsizetype l = 0;
    qsizetype c = -1;
    bool isEmpty() const { return c < l; }
};

// The first sample whose time is not before `t`, kept within the samples (0 when there is none).
qsizetype XPointFromDT(const TImageAndParams &g, qint64 t);
// The last sample whose time is not after `t` (the slice's sample); 0 before the first.
qsizetype sliceIndex(const TImageAndParams &g, qint64 t);
ShownRange shownRange(const TImageAndParams &g);

// The window follows the newest sample unless it was scrolled back, and the
// slice follows the window's right end unless it was placed.
void DefineXminXmax(TImageAndParams &g);
// After a new sample (`previousNewest` the newest time before it): a window
// that follows and does not start at the first sample moves on by the time
// its right end moved, keeping its span; one that starts there grows.
void followNewSample(TImageAndParams &g, qint64 previousNewest);
// A window outside the samples falls back to their ends.
void CheckScaleX(TImageAndParams &g);
// The value axis and every track's display transform over the shown samples.
void DefineYmaxYminKoefGraph(TImageAndParams &g);
// The three above in order, as a drawing needs them (more than one sample).
void prepareDrawing(TImageAndParams &g);
// The window becomes the whole recording (emptied or replaced samples).
void wholeRecording(TImageAndParams &g);

// Pixels and times of the plot rectangle of the last drawing.
bool hasPlot(const TImageAndParams &g);
double timeToX(const TImageAndParams &g, qint64 t);
qint64 xToTime(const TImageAndParams &g, int x);

// --- the mouse on the plot ---
// The left button pressed at (x, y): a drag starts inside the plot, moving
// the slice when within 5 pixels of it, scrolling otherwise. Answers whether
// a drag started (LRScale or LRSlice is set).
bool mouseDown(TImageAndParams &g, int x, int y);
// The mouse moved to x with the left button held: answers whether the
// window or the slice changed (the graph is to be drawn again).
bool mouseMove(TImageAndParams &g, int x);
void mouseUp(TImageAndParams &g);
// One wheel step: forward widens the window by a quarter on each side,
// backward narrows it. Answers whether it changed.
bool wheel(TImageAndParams &g, bool forward);

} // namespace kelvo::graphs
