#pragma once

namespace kelvo {

// The main window's work area: which of its modes shows. The open work file
// selects it, the side panel and the service menu switch it, and
// "VarIDE.ini" keeps it by its number under "Regim", so the numbers stay.
enum class ViewMode { Configuration = 0, Events = 1, Visualisation = 2, Service = 3 };

} // namespace kelvo
