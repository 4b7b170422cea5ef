/*
 * Simulates a Dorvik or Ferrel Modbus unit on a ModbusSpace. The registers come first from the
 * model's variable table, then the model's fixed registers and hooks are added on top. The read
 * hooks compute live values from now(), and the write hooks record what the program sent in
 * serviceWords, restarts, calibrations, brokenCalibrations and capacityCommands, for tests to
 * inspect. modbusRequest logs each PDU and hands it to the space.
 */
#include "SimModbusDevice.h"

#include "devices/SpaceVar.h"
#include "text/Numbers.h"
#include "SimFrames.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace kelvo::sim {
namespace {

// The Dorvik's calibration frame as its firmware checks it.
constexpr quint16 kCalibrationStart = 0x5CA1;
constexpr quint16 kCalibrationEnd = 0xCA15;
// The six label words carry these eleven letters and the terminating zero, low byte first.
constexpr char kCalibrationLabel[12] = "CALIBRATION";

quint16 floatWord(float f, bool high)
{
    quint32 bits = 0;
    std::memcpy(&bits, &f, 4);
    // 24.0f is 0x41C00000, so its high word is 41C0 and its low word is 0000.
    return high ? quint16(bits >> 16) : quint16(bits & 0xFFFF);
}

} // namespace

SimModbusDevice::SimModbusDevice(Model model, quint8 u) : unit(u), m_model(model)
{
    // The table goes first so that the model's own assignments below override its values.
    buildFromTable();
    if (model == Model::Dorvik)
        buildDorvik();
    else
        buildFerrel();
}

void SimModbusDevice::buildFromTable()
{
    const TSpaceVar type(m_model == Model::Dorvik ? TSpaceVar::kDorvik : TSpaceVar::kFerrel);
    for (const TVariable &v : type.FValue) {
        if (!v.FuncReadMB && !v.FuncWriteMB)
            continue;
        if (v.AdrRegMB == 0 && !v.ActionByRead.isEmpty())
            continue; // a register the module computes at run time
        const quint16 reg = quint16(v.AdrRegMB);
        // A "VD" variable takes two consecutive registers, and every other type takes one.
        const int words = v.Types == QLatin1String("VD") ? 2 : 1;
        quint16 initial = 0;
        if (!v.Image.isEmpty()) {
            const QByteArray raw = type.ValueFromImage(v.Image, v.DefValue);
            if (raw.size() >= 2)
                initial = quint16(quint8(raw[0]) | (quint8(raw[1]) << 8));
        } else if (const auto n = parseInt(v.DefValue)) {
            initial = quint16(*n);
        }
        // The read function picks the space when a variable has one: 1 or 5 gives coils, 2 gives
        // discrete inputs, 4 gives input registers, and anything else gives holding registers.
        const quint8 f = v.FuncReadMB ? v.FuncReadMB : v.FuncWriteMB;
        if (f == 1 || f == 5) {
            space.coils.insert(reg, initial != 0);
            if (v.FuncWriteMB == 5)
                space.writableCoils << reg;
        } else if (f == 2) {
            space.discrete.insert(reg, initial != 0);
        } else {
            QMap<quint16, quint16> &s = f == 4 ? space.input : space.holding;
            // A register that is already present keeps its value, so the first variable to claim
            // an address wins, and the second word of a "VD" starts at 0.
            for (int w = 0; w < words; ++w)
                if (!s.contains(quint16(reg + w)))
                    s.insert(quint16(reg + w), w == 0 ? initial : 0);
            // Only write functions 6 or 16 make holding words writable; input registers never
            // become writable.
            if (f != 4 && (v.FuncWriteMB == 6 || v.FuncWriteMB == 16))
                for (int w = 0; w < words; ++w)
                    space.writableHolding << quint16(reg + w);
        }
    }
}

void SimModbusDevice::buildDorvik()
{
    space.holding[60001] = 62;
    space.holding[60002] = 105; // software version
    space.holding[60003] = 100; // device version
    space.holding[60000] = 0;
    space.writableHolding << 60000;
    // Thirty-two input registers from 40024 are created so that readWord lets the hook compute
    // them; the hook is never consulted for absent registers.
    for (quint16 r = 40024; r < 40024 + 4 * 8; ++r)
        space.input[r] = 0; // the display block, laid out by the display mask
    space.readHook = [this](quint16 reg, bool in) { return dorvikReading(reg, in); };
    space.writeHook = [this](quint16 reg, quint16 value) {
        if (reg != 60000)
            return false;
        serviceWords << value;
        // Once a calibration frame has started, every written word goes into it, whatever its
        // value, until twelve words have arrived.
        if (!m_calibration.isEmpty() || value == kCalibrationStart)
            calibrationWord(value);
        else if (value == 0x55AA)
            ++restarts;
        // The hook takes every write to 60000, so the stored value stays as it was set.
        return true;
    };
}

void SimModbusDevice::calibrationWord(quint16 value)
{
    m_calibration << value;
    if (m_calibration.size() < 12)
        return;
    // std::exchange empties the buffer so the next frame starts fresh, whether or not this one
    // passes.
    const QList<quint16> w = std::exchange(m_calibration, {});
    bool ok = w[11] == kCalibrationEnd;
    for (int i = 0; i < 6; ++i)
        ok = ok && (w[1 + i] & 0xFF) == quint8(kCalibrationLabel[2 * i]) && (w[1 + i] >> 8) == quint8(kCalibrationLabel[2 * i + 1]);
    // The kind is three letters in words 7 and 8, low byte first: "AIN" is 'A' | 'I' << 8 followed
    // by 'N'. The high byte of word 8 must be zero.
    const QByteArray kind = QByteArray(1, char(w[7] & 0xFF)) + char(w[7] >> 8) + char(w[8] & 0xFF);
    const bool supply = kind == "PWR";
    // The channel in word 9 may be 1 to 2 for "PWR" and 1 to 4 for "AIN"; word 0 is the start
    // word, which writeHook already required.
    ok = ok && (supply || kind == "AIN") && (w[8] >> 8) == 0 && w[9] >= 1 && w[9] <= (supply ? 2 : 4);
    if (ok)
        calibrations << Calibration{supply, w[9], w[10]};
    else
        ++brokenCalibrations;
}

std::optional<quint16> SimModbusDevice::dorvikReading(quint16 reg, bool in) const
{
    const double t = double(now()) / 1000.0;
    // A register at base + 128 * n, for n from 0 to 3, gives channel n, and anything else gives
    // -1: 8194 + 256 is channel 2.
    auto channel = [](quint16 r, quint16 base) { return (r >= base && r < base + 512 && (r - base) % 128 == 0) ? (r - base) / 128 : -1; };
    // Channel 0 swings between 3.5 and 4.5, and channel 3 peaks at 10.5, which is 10500 once
    // scaled by 1000.
    auto measurement = [&](int n) { return 4.0 + 2.0 * n + 0.5 * std::sin(t / 30.0 + n); }; // volts, say
    if (!in && reg == 40043) { // the display mask mirrors the six display coils
        quint16 mask = 0;
        // With coils 40043 and 40045 on, the mask reads 5.
        for (int i = 0; i < 6; ++i)
            if (space.coils.value(quint16(40043 + i)))
                mask |= quint16(1u << i);
        return mask;
    }
    if (!in)
        return std::nullopt;
    if (const int n = channel(reg, 8194); n >= 0) return quint16(qint16(measurement(n) * 1000));
    if (const int n = channel(reg, 8196); n >= 0) return quint16(12000 + 300 * n);
    if (const int n = channel(reg, 8198); n >= 0) return quint16(qint16(measurement(n) * 1000));
    // A float takes two neighbouring registers, base and base + 1, with its high word at the lower
    // address.
    if (const int n = channel(reg, 8199); n >= 0) return floatWord(float(measurement(n)), true);
    if (const int n = channel(reg, 8200); n >= 0) return floatWord(float(measurement(n)), false);
    if (const int n = channel(reg, 8202); n >= 0) return quint16(qint16(measurement(n) * 1000));
    if (const int n = channel(reg, 8203); n >= 0) return floatWord(float(measurement(n) * 2.5), true);
    if (const int n = channel(reg, 8204); n >= 0) return floatWord(float(measurement(n) * 2.5), false);
    if (const int n = channel(reg, 8206); n >= 0) return quint16(25);
    if (reg >= 40024 && reg < 40056)
        return quint16(qint16(measurement((reg - 40024) / 8) * 100));
    if (reg == 24582 || reg == 24710)
        return quint16(24000 + (reg == 24710 ? 150 : 0));
    if (reg == 24583 || reg == 24711)
        return floatWord(24.0f, true);
    if (reg == 24584 || reg == 24712)
        return floatWord(24.0f, false);
    // Returning nothing lets readWord fall back to the stored value.
    return std::nullopt;
}

void SimModbusDevice::buildFerrel()
{
    // The unit's identification is two registers: 60001 and 60002, no more.
    space.holding[60001] = 64;
    space.holding[60002] = 103;
    // These four registers are stored as 0 and made writable so that function 6 and 16 writes pass
    // the address checks.
    for (quint16 r : {quint16(46141), quint16(46142), quint16(46172), quint16(46173)}) {
        space.holding[r] = 0;
        space.writableHolding << r;
    }
    // The event buffer: 30 recorded events, one with a damaged date, one unknown code.
    const int codes[] = {1, 2, 20, 21, 149, 152, 192, 193, 194, 195, 196, 197, 198, 199, 200, 202, 203, 204, 205, 211};
    QDateTime t(QDate::currentDate().addDays(-10), QTime(8, 0, 0));
    // Ninety-five slots of four registers each start at 46300; only the first 30 are filled, and
    // the rest are zero.
    for (int i = 0; i < 95; ++i) {
        const quint16 base = quint16(46300 + 4 * i);
        if (i >= 30) {
            for (int k = 0; k < 4; ++k)
                space.holding[quint16(base + k)] = 0;
            continue;
        }
        // Starting at 08:00 ten days ago, each event comes 5 hours plus i minutes after the one
        // before.
        t = t.addSecs(3600 * 5 + 60 * i);
        // Event 17 gets code 77, which is outside the list, and event 9 gets month 13; every other
        // event follows the list cyclically and the real date.
        const int code = i == 17 ? 77 : codes[i % int(std::size(codes))];
        const int month = i == 9 ? 13 : t.date().month();
        // The code sits in the high byte of the first word; the next words pack hour and minute,
        // second and day, then month and year - 2000.
        space.holding[base] = quint16(code << 8);
        space.holding[quint16(base + 1)] = quint16((t.time().hour() << 8) | t.time().minute());
        space.holding[quint16(base + 2)] = quint16((t.time().second() << 8) | t.date().day());
        space.holding[quint16(base + 3)] = quint16((month << 8) | (t.date().year() - 2000));
    }
    space.holding[46163] = 30;
    space.holding[40200] = 95;
    space.readHook = [this](quint16 reg, bool in) { return ferrelReading(reg, in); };
    // The capacity command: command, then the time's high and low byte.
    space.blockWriteHook = [this](quint16 start, const QList<quint16> &v) -> std::optional<QByteArray> {
        // Only a three-word write at 46172 is handled here; everything else, a single write at
        // 46172 included, takes the usual path.
        if (start != 46172 || v.size() != 3)
            return std::nullopt;
        if ((v[0] != 9 && v[0] != 10) || v[1] > 255 || v[2] > 255)
            return ModbusSpace::exception(16, 3);
        serviceWords << v;
        // The time is high byte times 256 plus low byte: 2 and 30 give 542.
        capacityCommands << CapacityCommand{v[0], v[1] * 256 + v[2]};
        return QByteArray(1, char(16)) + u16be(start) + u16be(3);
    };
    space.writeHook = [this](quint16 reg, quint16 value) {
        if (reg == 46172) {
            serviceWords << value;
            return true;
        }
        // The words 46172 and 46173 are taken by the hook and never stored; other registers are
        // stored as usual.
        if (reg == 46173) {
            ++restarts;
            return true;
        }
        return false;
    };
}

std::optional<quint16> SimModbusDevice::ferrelReading(quint16 reg, bool in) const
{
    if (in)
        return std::nullopt;
    const double t = double(now()) / 1000.0;
    switch (reg) {
    // Values are in units of 1/256: 13.6 * 256 is 3481.6, which is truncated to 3481.
    case 40050: return quint16(13.6 * 256);                               // output voltage
    case 40051: return quint16((0.8 + 0.1 * std::sin(t / 20.0)) * 256);  // current
    case 40052: return quint16(13.2 * 256);                               // battery
    case 40053: return quint16(13.8 * 256);                               // charger
    // 228 * 256 / 16 is 3648.
    case 40054: return quint16(228.0 * 256 / 16);                         // mains, scaled
    case 40150: return quint16(17.5 * 256);                               // measured capacity
    case 40151: return quint16((14 << 8) | 30);                           // 14 h 30 min in reserve
    case 40152: return quint16((2 << 8) | 15);
    case 40153: return quint16(18.0 * 256);
    case 40154: return quint16(87);                                       // charge scale, %
    default: return std::nullopt;
    }
}

std::optional<QByteArray> SimModbusDevice::modbusRequest(const QByteArray &pdu)
{
    received << pdu;
    // An empty PDU yields an empty answer wrapped in the optional, not an absent one.
    return space.handle(pdu);
}

} // namespace kelvo::sim
