/*
 * Connects a device to the exchange passes. Each step looks up the device's type object by name
 * and builds the Modbus target from the device's address and the line's format. It then hands the
 * device's tables to the query or configuration-transfer code. A device with no type gives an
 * empty error for the visual pass and the failure message for table transfers.
 */
#include "CycleSteps.h"

#include "ConfigTableTransfer.h"
#include "project/DeviceTables.h"
#include "QueryPass.h"
#include "config/ConfigPacking.h"
#include "link/LineParams.h"
#include "project/Pribor.h"
#include "protocols/ArdaxCommands.h"

namespace kelvo::vars::cyclesteps {
namespace {

// The device type itself: its poll preparation and actions keep state in it.
TSpaceVar *typeOf(const TPribor &device)
{
    // A device without a type space gives nullptr, and every caller turns that into its own empty
    // or failure answer.
    return device.FSpaceVar ? devicetypes::byName(device.FSpaceVar->FSVName) : nullptr;
}

ModbusTarget targetOf(const TPribor &device, const QString &format, ModbusMaster &modbus)
{
    return ModbusTarget{&modbus, format, device.address.modbus};
}

// A table read or written before it was ever built starts from the device type.
TTabless &configTable(TPribor &device)
{
    DeviceTables &t = device.tables();
    // A table with no pages was never built. Building it empty from the type lets the transfer
    // find its rows by name.
    if (t.config().tableVis->pageCount() == 0)
        t.buildConfigEmpty();
    return *t.config().tableVis;
}

} // namespace

QString visualPass(TPribor &device, const QString &protocolAndFormat, ArdaxCommands &ardax, ModbusMaster &modbus,
                   ReadMerging *merge)
{
    TSpaceVar *type = typeOf(device);
    if (!type)
        return {};
    VariablesSide &side = device.tables().visual();
    QString error;
    // Ardax queries need both a Zelvar-type device and an Ardax format. Any other combination goes
    // over Modbus, with the float word order taken from the device address.
    if (type->isZelvar() && isArdaxFormat(protocolAndFormat)) {
        ardax.address = device.address.ardax;
        error = QueryArdax(side, type, ardax, merge);
    } else {
        error = QueryModBus(side, type, targetOf(device, protocolAndFormat, modbus),
                            device.address.floatOrder() == FloatOrder::OrdMant, merge);
    }
    // The distribution list is refreshed even when the pass reported an error.
    side.distrib.DataToDistribList(side.poll);
    return error;
}

void stale(TPribor &device)
{
    if (!device.hasTables())
        return;
    VariablesSide &side = device.tables().visual();
    // Nothing was ever read: the watched variables are there all the same, unread.
    if (side.distrib.Count() == 0)
        side.tableVis->FillVisList(side.distrib);
    side.distrib.markStale();
}

QString readConfigTable(TPribor &device, const QString &protocolAndFormat, ModbusMaster &modbus, TransferProgress *progress)
{
    TSpaceVar *type = typeOf(device);
    if (!type)
        return configtable::kReadFailed;
    return configtable::read(configTable(device), *type, targetOf(device, protocolAndFormat, modbus), progress);
}

QString writeConfigTable(TPribor &device, const QString &protocolAndFormat, ModbusMaster &modbus, TransferProgress *progress,
                         int index)
{
    TSpaceVar *type = typeOf(device);
    if (!type)
        return configtable::kWriteFailed;
    return configtable::write(configTable(device), *type, targetOf(device, protocolAndFormat, modbus), progress, index);
}

bool readIoAssignments(TPribor &device, ArdaxCommands &ardax)
{
    ardax.address = device.address.ardax;
    // The four blocks of the analog and discrete inputs and outputs.
    for (const configpacking::ReadBlock &b : configpacking::readBlocks()) {
        // Only blocks addressed 150..254 are read here. The first block that fails ends the step,
        // and blocks already unpacked stay in VarConfig.
        if (b.address < 150 || b.address > 254)
            continue;
        const auto bytes = ardax.ReadDeviceMemory(quint32(b.address), b.length);
        if (!bytes)
            return false;
        configpacking::unpackBlock(device.VarConfig, b.address, *bytes);
    }
    return true;
}

} // namespace kelvo::vars::cyclesteps
