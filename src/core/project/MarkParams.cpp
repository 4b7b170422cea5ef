/*
 * Keeps three copies of the marked device's link in step: its project record, its TPribor (address
 * and configuration image) and the project's current line. adoptMark fills the object from the
 * record. The other two functions write values the controller reported back into the record and
 * the current line.
 */
#include "MarkParams.h"

#include "ParamsProject.h"
#include "Pribor.h"
#include "Project.h"
#include "TreeTags.h"
#include "config/VarConf.h"
#include "link/LineParams.h"

namespace kelvo {

TPribor *adoptMark(Project &project)
{
    TParamsProject &p = project.params();
    // A mark that DefineCurrentPribTree cannot resolve makes no device current.
    if (p.LocationMark == 0 || !project.DefineCurrentPribTree(p.LocationMark))
        return nullptr;
    TPribor *marked = project.CurrentPribor();
    const TParamsPrib &rec = *marked->FParamsPrib;
    // From here on, requests go to the record's addresses.
    marked->address = DeviceAddress{rec.AddressArdax, rec.MBAddress, rec.MBParams};
    // The image starts from the same values: a configuration written now sends them.
    marked->VarConfig.AddressArdax = rec.AddressArdax;
    marked->VarConfig.MB_Address = rec.MBAddress;
    marked->VarConfig.MB_Params = rec.MBParams;
    if (tags::decode(p.LocationMark).kind == tags::Kind::Single) {
        p.BaudRateCurrent = rec.BaudRate;
        p.ProtocolAndFormatCurrent = rec.ProtocolAndFormat;
    }
    return marked;
}

void MB_ParamsToProject(TParamsProject &project, TParamsPrib *marked, quint8 mbParams, quint8 mbAddress, bool line)
{
    const ModbusLineParams read = ModbusLineParams::decode(mbParams);
    const QString baud = read.baud(), format = read.frame();
    const auto kind = tags::decode(project.LocationMark).kind;
    // The current line is updated even when marked is null.
    if (kind == tags::Kind::Single && line) {
        project.BaudRateCurrent = baud;
        project.ProtocolAndFormatCurrent = format;
    }
    if (!marked)
        return;
    marked->MBAddress = mbAddress;
    if (kind == tags::Kind::Single) {
        if (line) {
            marked->BaudRate = baud;
            marked->ProtocolAndFormat = format;
        }
        // A single device keeps its own line bits and takes only the float order from the reported
        // byte; other kinds take the whole byte.
        marked->MBParams = withFloatOrder(marked->MBParams, read.order);
    } else {
        marked->MBParams = mbParams;
    }
}

void ArdaxParamsToProject(TParamsProject &project, TParamsPrib *marked)
{
    // The project always gets the Ardax line; only a single device also keeps it in its record.
    project.BaudRateCurrent = QStringLiteral("9600");
    project.ProtocolAndFormatCurrent = kArdaxFormat;
    if (marked && tags::decode(project.LocationMark).kind == tags::Kind::Single) {
        marked->BaudRate = project.BaudRateCurrent;
        marked->ProtocolAndFormat = project.ProtocolAndFormatCurrent;
    }
}

} // namespace kelvo
