// Modbus answers: the input's first byte picks RTU or ASCII (bit 7) and a
// function of the master action or one of the requests built on it; the
// bytes after it are its arguments, and each piece after those the line's
// answer to one request.
#include "FuzzLine.h"
#include "ProtocolDrive.h"
#include "protocols/ModbusLink.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    fuzz::Pieces in(data, size);
    const quint8 command = in.byte();
    fuzz::FuzzRig rig(in, ModbusLineTimeouts);
    ModbusLink link(rig.ctx);
    fuzz::runModbusCommand(command & 0x7F, command & 0x80, link, in);
    (void)rig.monitor.text();
    return 0;
}
