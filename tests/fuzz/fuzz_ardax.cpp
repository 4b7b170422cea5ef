// Ardax answers: the input's first byte picks a command of the program, the
// bytes after it are its arguments, and each piece after those is the line's
// answer to one request. Every answer goes through the transaction layer and
// the command's own checks, on the test clock.
#include "FuzzLine.h"
#include "ProtocolDrive.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    fuzz::Pieces in(data, size);
    const int command = in.byte();
    fuzz::FuzzRig rig(in, ArdaxLineTimeouts);
    ArdaxLink link(rig.ctx);
    ArdaxCommands commands(link);
    commands.setRandom([] { return quint8(0x5A); });
    fuzz::runArdaxCommand(command, commands, rig.ctx, in);
    // The trace is text only when shown: every frame kept is formatted once.
    (void)rig.monitor.text();
    return 0;
}
