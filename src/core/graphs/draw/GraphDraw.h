#pragma once

#include "graphs/GraphList.h"

#include <QColor>
#include <QFont>
#include <QImage>

// The drawing of a graph: a function of the graph record onto an image,
// shared by the graph pages, the tests and kelvo-cli. Qt Gui only, no widgets.
namespace kelvo::graphs {

struct DrawStyle
{
    QFont font = defaultFont();
    QColor window = QColor(255, 255, 255);
    QColor windowText = QColor(0, 0, 0);
    QColor buttonFace = QColor(240, 240, 240);
    QColor green = QColor(0, 128, 0);

    static QFont defaultFont();
};

// Draws graph `g` onto `image`, whose size is the drawing's: with more than
// one sample the overview strip, the axes with their labels and dotted grid,
// the slice and the tracks; otherwise a blank image. The record gets the
// window, value axis, track transforms and plot rectangle of this drawing
// (the mouse works on them). Costs what the plot's width costs, whatever the
// number of samples: a pixel column shows the minimum to the maximum of the
// samples that fall in it, read from the tracks' summaries.
void DrawImage(vars::TImageAndParams &g, QImage &image, const DrawStyle &style = DrawStyle());
// The same onto a new image of `size`.
QImage drawGraph(vars::TImageAndParams &g, QSize size, const DrawStyle &style = DrawStyle());
// A drawing as a PNG file, saved safely: an earlier file of the name stays
// whole until the new one is complete. False with the reason otherwise.
bool savePng(const QImage &image, const QString &path, QString *error);

} // namespace kelvo::graphs
