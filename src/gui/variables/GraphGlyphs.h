#pragma once

#include <QIcon>

namespace kelvo::gui {

// The glyph of toolbar button `index` (0..5: visualisation, archive writing,
// archive view, slice, scale, clear): the picture in the application's PIC
// folder when it is there, else one drawn here. A missing file is no error.
QIcon graphGlyph(int index);

} // namespace kelvo::gui
