#pragma once

namespace kelvo {

class TPribor;

// A few variables of the device's type declared, watched and plotted in its
// visualisation tables, for the demonstration and the gallery. The tables
// must have their pages (a visualisation file attached or opened).
void fillDemoVariables(TPribor &device);

// Graph page `page` (added when missing) plotting the first page's tracks
// with an hour of made-up samples up to now, the automatic scale and the
// slice two thirds in, and shown: for the gallery. Call it with
// visualisation off (a start empties the samples of the live graphs).
void fillDemoGraph(TPribor &device, int page);

} // namespace kelvo
