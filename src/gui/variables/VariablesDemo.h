#pragma once

namespace kelvo {

class TPribor;

// A few variables of the device's type declared, watched and plotted in its
// visualisation tables, for the demonstration and the gallery. The tables
// must have their pages (a visualisation file attached or opened).
void fillDemoVariables(TPribor &device);

} // namespace kelvo
