#pragma once

#include <QtGlobal>

namespace kelvo {

class Project;
class TPribor;
struct TParamsPrib;
struct TParamsProject;

// The device under the project's mark becomes the current one; its addresses
// and Modbus line go to its configuration record and, for a single device,
// its baud rate and format become the project's current line. nullptr when
// the mark names no device.
TPribor *adoptMark(Project &project);

// The controller's Modbus settings (its parameter byte and address) into
// the marked device's record. After the switch to Modbus (`line`) they are
// also the line the program reaches it on: the project's current line and
// a single device's own baud rate and format.
void MB_ParamsToProject(TParamsProject &project, TParamsPrib *marked, quint8 mbParams, quint8 mbAddress, bool line = true);
// After the switch back to Ardax: the same for the Ardax line, so that the
// project remembers the switch when the device is marked again.
void ArdaxParamsToProject(TParamsProject &project, TParamsPrib *marked);

} // namespace kelvo
