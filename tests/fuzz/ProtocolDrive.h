#pragma once

// The protocol commands a harness input runs, shared by the harnesses and
// the tool that records their seeds from the simulator. An input is the
// command's number, its arguments, then the answers the line gives, one
// piece per request.
#include "FuzzSupport.h"

namespace kelvo {
class ArdaxCommands;
class LinkContext;
class ModbusLink;
} // namespace kelvo

namespace kelvo::fuzz {

constexpr int kArdaxCommands = 23;
const char *ardaxCommandName(int command);
// Runs one Ardax command (the number modulo kArdaxCommands) with its
// arguments taken from `in`, and checks what it hands back.
void runArdaxCommand(int command, ArdaxCommands &commands, LinkContext &ctx, Pieces &in);

// Modbus: the function of the master action, or identification, the switch
// to Ardax and the restart; in RTU and in ASCII.
constexpr int kModbusCommands = 10;
const char *modbusCommandName(int command);
void runModbusCommand(int command, bool ascii, ModbusLink &link, Pieces &in);

// Aborts: a result that breaks what the command promises is as bad as a crash.
void require(bool condition, const char *what);

} // namespace kelvo::fuzz
