/*
 * Turns input bytes into protocol commands for the fuzz harnesses. A command number picks a case,
 * and the case draws its arguments from the same Pieces. Where a call returns a result, require
 * checks the shape it promises and aborts the process when it does not, so the fuzzer records that
 * input as a crash. The name tables label the same command numbers, so their order must match the
 * switch cases.
 */
#include "ProtocolDrive.h"

#include "config/ConfigTransfer.h"
#include "config/VarConf.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ModbusLink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvo::fuzz {
namespace {

const char *const kArdaxNames[kArdaxCommands] = {
    "poll-notice",   "acknowledge",  "identity",      "version-suffix", "change-address",  "link-key",
    "set-discrete",  "set-float",    "restart",       "status",         "write-clock",     "read-clock",
    "write-param",   "read-param",   "write-memory",  "read-memory",    "variable-group",  "transit",
    "transit-timed", "slave-read",   "slave-write",   "config-read",    "config-write",
};

const char *const kModbusNames[kModbusCommands] = {
    "coils", "discrete-inputs", "holding", "input-registers", "write-coil", "write-register", "write-registers",
    "identify", "to-ardax", "restart",
};

// `in`'s next byte says how many bytes follow it, at most `max`.
QByteArray data(Pieces &in, int max)
{
    // The count runs from 0 to max. With max 40, a byte of 200 gives 200 % 41 = 36 bytes. Past the
    // input's end the byte is 0, so the data is empty.
    const int n = in.byte() % (max + 1);
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += char(in.byte());
    return out;
}

quint32 address24(Pieces &in)
{
    // Three bytes make a value from 0 to 0xFFFFFF, so the whole range below 2^24 is reachable.
    return quint32(in.byte()) | quint32(in.byte()) << 8 | quint32(in.byte()) << 16;
}

} // namespace

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

const char *ardaxCommandName(int command)
{
    // The modulo lets any non-negative command number name a case, using the same count as the
    // switch in runArdaxCommand.
    return kArdaxNames[command % kArdaxCommands];
}

const char *modbusCommandName(int command)
{
    return kModbusNames[command % kModbusCommands];
}

void runArdaxCommand(int command, ArdaxCommands &c, LinkContext &ctx, Pieces &in)
{
    switch (command % kArdaxCommands) {
    case 0:
        if (const auto n = c.PollNotice())
            require(n->kind >= 0 && n->kind <= 2 && n->data.size() <= 256, "a notice within its frame");
        break;
    case 1:
        c.Acknowledge();
        break;
    case 2:
        c.ReadDeviceIdentity(in.byte());
        break;
    case 3:
        c.ReadVersionSuffix(in.byte());
        break;
    case 4: {
        const quint8 to = in.byte();
        if (c.ChangeArdaxAddress(to))
            c.address = to; // as the exchange does: later requests go to the new address
        c.ReadDeviceStatus();
        break;
    }
    case 5:
        // A key taken unmasks later answers: one more command reads through it.
        c.SendLinkKey(in.byte());
        c.ReadDeviceClock();
        break;
    case 6: {
        const quint8 number = in.byte();
        c.SetDiscreteVariable(number, in.byte() & 1);
        break;
    }
    case 7: {
        const quint8 number = in.byte();
        float value;
        // Four input bytes become the float's raw bits, so NaN, infinities and denormals reach
        // SetFloatVariable as well as ordinary values.
        const quint32 bits = quint32(in.word()) | quint32(in.word()) << 16;
        std::memcpy(&value, &bits, 4);
        c.SetFloatVariable(number, value);
        break;
    }
    case 8:
        c.RestartDevice();
        break;
    case 9:
        c.ReadDeviceStatus();
        break;
    case 10: {
        std::array<quint8, 6> t{};
        for (quint8 &b : t)
            b = in.byte();
        c.WriteDeviceClock(t);
        break;
    }
    case 11:
        c.ReadDeviceClock();
        break;
    case 12: {
        const quint8 parameter = in.byte();
        c.WriteParameter(parameter, in.word());
        break;
    }
    case 13:
        c.ReadParameter(in.byte());
        break;
    case 14: {
        const quint32 a = address24(in);
        c.WriteDeviceMemory(a, data(in, ArdaxCommands::kMaxMemoryWrite));
        break;
    }
    case 15: {
        const quint32 a = address24(in);
        // The count runs from 0 to 255, and require holds the reader to exactly that many bytes,
        // including none for a count of 0.
        const int count = in.byte();
        if (const auto got = c.ReadDeviceMemory(a, count))
            require(got->size() == count, "a memory read hands back the bytes asked for");
        break;
    }
    case 16: {
        const quint8 kind = in.byte();
        // Only the low two bits are kept, so the type is 0 to 3.
        const quint8 type = in.byte() & 3;
        c.ReadVariableGroup(kind, type, data(in, 40));
        break;
    }
    case 17:
        c.SlaveTransit(data(in, 40));
        break;
    case 18: {
        QString message;
        c.SlaveTransitTimed(data(in, 40), &message);
        break;
    }
    case 19: {
        const quint8 slave = in.byte();
        const quint32 a = address24(in);
        const quint8 count = in.byte();
        QString message;
        if (const auto got = c.ReadSlaveMemory(slave, a, count, &message))
            require(got->size() == count, "a slave memory read hands back the bytes asked for");
        break;
    }
    case 20: {
        const quint8 slave = in.byte();
        const quint32 a = address24(in);
        QString message;
        c.WriteSlaveMemory(slave, a, data(in, 40), &message);
        break;
    }
    case 21: {
        // The configuration read: thirteen blocks into a record, every value through its checks.
        TVarConf record;
        record.AddressArdax = c.address;
        // The record's ArrKod is lent to c only for ReadCfg and taken back after it, since record
        // is destroyed when this case ends.
        c.setArrKod(&record.ArrKod);
        configtransfer::ReadCfg(record, c, ctx, nullptr);
        c.setArrKod(nullptr);
        break;
    }
    case 22: {
        // The configuration write: twelve page steps, each answer checked.
        TVarConf record;
        record.AddressArdax = c.address;
        configtransfer::WriteFileConfigToPribor(record, c, ctx, nullptr);
        break;
    }
    }
}

void runModbusCommand(int command, bool ascii, ModbusLink &link, Pieces &in)
{
    // Every Modbus command in one call uses the framing chosen by ascii. The slave and register
    // address are drawn first, before the case's own arguments.
    const QString format = ascii ? QStringLiteral("MODBUS ASCII 7E1") : QStringLiteral("MODBUS RTU 8N1");
    const quint8 slave = in.byte();
    TMBStruct mb;
    mb.TypeModBus = format;
    mb.SlaveAddress = slave;
    mb.RegAddress = in.word();
    // Cases 0 to 3 read with functions 1 to 4, and cases 4 and 5 write one value with functions 5
    // and 6. Entry 6 holds 16, but case 6 sets that code directly.
    const int fn[] = {1, 2, 3, 4, 5, 6, 16};
    switch (command % kModbusCommands) {
    case 0:
    case 1:
    case 2:
    case 3: {
        mb.Func = quint8(fn[command % kModbusCommands]);
        // The point count runs from 1 to 256, so a count of zero never reaches the link.
        mb.NumberPoints = quint32(in.byte()) + 1;
        const QString result = link.ModBusAction(mb);
        if (result.isEmpty()) {
            // Bit reads (functions 1 and 2) expect one entry per started group of eight points: 9
            // points give (9 + 7) / 8 = 2. Register reads expect one entry per point. The check
            // runs only when ModBusAction returns an empty string.
            const int expected = mb.Func <= 2 ? std::max(1, int(mb.NumberPoints + 7) / 8) : int(mb.NumberPoints);
            require(mb.Bufer.size() == expected, "a read hands back the values asked for");
        }
        break;
    }
    case 4:
    case 5:
        mb.Func = quint8(fn[command % kModbusCommands]);
        mb.NumberPoints = 1;
        mb.Bufer = {qint16(in.word())};
        link.ModBusAction(mb);
        break;
    case 6: {
        mb.Func = 16;
        // One to 60 registers are written, each value taken from a further word of input.
        mb.NumberPoints = quint32(in.byte() % 60) + 1;
        for (quint32 i = 0; i < mb.NumberPoints; ++i)
            mb.Bufer << qint16(in.word());
        link.ModBusAction(mb);
        break;
    }
    case 7:
        // The third argument is 2 or 3, taken from the byte's low bit, and the identity returned
        // is not checked.
        if (const auto id = link.identify(format, slave, 2 + (in.byte() & 1)))
            (void)id;
        break;
    case 8:
        link.ToArdax(slave);
        break;
    case 9: {
        static const QString types[] = {QStringLiteral("Zelvarv2.00"), QStringLiteral("Dorvik_v1.00"), QStringLiteral("Ferrelv1.00")};
        // The byte modulo 3 picks one of the three type strings, with the same framing and slave
        // as the rest of this command.
        link.ResetModBus(types[in.byte() % 3], format, slave);
        break;
    }
    }
}

} // namespace kelvo::fuzz
