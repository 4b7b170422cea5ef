#pragma once

#include <QString>

namespace kelvo {
class ArdaxCommands;
class ModbusMaster;
class TPribor;
class TransferProgress;
} // namespace kelvo

// The exchange cycle's steps that belong to the variables.
namespace kelvo::vars {
struct ReadMerging;
}

namespace kelvo::vars::cyclesteps {

// The visualisation step: one pass over the device's watch table and graph
// tracks (Ardax for a controller on an Ardax line, Modbus otherwise), then the
// poll list copied into the distribution list. The answer is the pass's
// error text. `merge`, when on, lets variables side by side share a read.
QString visualPass(TPribor &device, const QString &protocolAndFormat, ArdaxCommands &ardax, ModbusMaster &modbus,
                   ReadMerging *merge = nullptr);

// A cycle that could not poll while visualisation runs: the distributed
// values are emptied, so that a silent device shows "???", never its last values.
void stale(TPribor &device);

// The ReadConfig and WriteConfig tasks of a Dorvik or Ferrel: its
// configuration table from and to the device. The answer is the message the
// task shows.
QString readConfigTable(TPribor &device, const QString &protocolAndFormat, ModbusMaster &modbus, TransferProgress *progress);
QString writeConfigTable(TPribor &device, const QString &protocolAndFormat, ModbusMaster &modbus, TransferProgress *progress,
                         int index);

// The controller's I/O assignment tables (which device and point each
// logical input and output is), read into its configuration record: the
// variable table names I/O points by them. False when a block did not read.
bool readIoAssignments(TPribor &device, ArdaxCommands &ardax);

} // namespace kelvo::vars::cyclesteps
