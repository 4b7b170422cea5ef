// One description of each layout (memory blocks, the file) drives both
// directions: a visitor either packs the record's fields into bytes or
// unpacks bytes into them, so the two can never disagree.
#include "ConfigPacking.h"

#include <QtEndian>

#include <cstring>

namespace kelvo::configpacking {
namespace {

// Packs fields into bytes.
class Packer
{
public:
    // Lets a layout tell the two directions apart at compile time; sensorsBlock copies a temporary
    // float back into the record only when this is true.
    static constexpr bool reading = false;
    QByteArray out;

    void u8(const quint8 &v) { out.append(char(v)); }
    void i8(const qint8 &v) { out.append(char(v)); }
    // Little-endian, low byte first: 0x1234 packs as 34 12. u32 packs two such halves, low half
    // first, so 0x01020304 packs as 04 03 02 01.
    void u16(const quint16 &v) { out.append(char(v & 0xFF)), out.append(char(v >> 8)); }
    void u32(const quint32 &v) { u16(quint16(v & 0xFFFF)), u16(quint16(v >> 16)); }
    // Unlike the integers, a float goes out as its in-memory bytes. checkedF32 packs exactly the
    // same bytes, because the plausibility check applies only to reading.
    void f32(const float &v) { out.append(reinterpret_cast<const char *>(&v), 4); }
    void checkedF32(const float &v) { f32(v); }
    void raw(const quint8 *p, int n) { out.append(reinterpret_cast<const char *>(p), n); }
    void zeros(int n) { out.append(QByteArray(n, '\0')); }
    // When packing, both skip and zeros pad with zero bytes. Only the unpacker treats them
    // differently from a field.
    void skip(int n) { zeros(n); }
    void yearToDevice(const quint8 &) { out.append('\0'); } // the device keeps no year here
    // Only the low byte of the 32-bit Period goes out, followed by a zero: 0x0105 packs as 05 00.
    void periodByte(const quint32 &v) { out.append(char(v & 0xFF)), out.append('\0'); }
    void notch(const qint8 &v) { i8(v); }
};

// Unpacks bytes into fields; past the end of the bytes nothing changes.
class Unpacker
{
public:
    static constexpr bool reading = true;
    // Keeps a reference to `in`, so the bytes must outlive the unpacker. checkedFloats picks the
    // check for checkedF32. device turns on the notch rule.
    Unpacker(const QByteArray &in, bool checkedFloats, bool device) : m_in(in), m_checked(checkedFloats), m_device(device) {}

    void u8(quint8 &v)
    {
        if (have(1))
            v = at(0);
        // The position moves on even when the bytes ran out, so every later field keeps its offset
        // and also keeps its old value.
        m_pos += 1;
    }
    void i8(qint8 &v)
    {
        if (have(1))
            v = qint8(at(0));
        m_pos += 1;
    }
    void u16(quint16 &v)
    {
        if (have(2))
            v = quint16(at(0) | (at(1) << 8));
        m_pos += 2;
    }
    void u32(quint32 &v)
    {
        // The top byte is widened to quint32 before the shift by 24, so a byte of 0x80 or more
        // does not land in an int's sign bit.
        if (have(4))
            v = quint32(at(0) | (at(1) << 8) | (at(2) << 16) | (quint32(at(3)) << 24));
        m_pos += 4;
    }
    void f32(float &v) { readFloat(v, false); }
    void checkedF32(float &v) { readFloat(v, m_checked); }
    void raw(quint8 *p, int n)
    {
        // Copies byte by byte, so a short input still fills the leading part of the array and
        // leaves the rest as it was.
        for (int i = 0; i < n; ++i)
            if (have(i + 1))
                p[i] = at(i);
        m_pos += n;
    }
    void zeros(int n) { m_pos += n; }
    void skip(int n) { m_pos += n; }
    void yearToDevice(quint8 &v) { u8(v); }
    // Only the low byte of the record's field comes from the device.
    void periodByte(quint32 &v)
    {
        if (have(1))
            v = (v & ~quint32(0xFF)) | at(0);
        // Takes two bytes and uses only the first; the device's second byte is ignored. A record
        // value of 0x0305 with bytes 07 xx becomes 0x0307, so the high bits survive.
        m_pos += 2;
    }
    // A notch of 0xFF from the device is an erased byte: it reads as 30.
    void notch(qint8 &v)
    {
        i8(v);
        // i8 turns the byte 0xFF into -1, which is what is tested here.
        if (m_device && v == -1)
            v = 30;
    }

private:
    // True when n bytes remain from the current position. All reads past the end are guarded by
    // this.
    bool have(int n) const { return m_pos + n <= m_in.size(); }
    quint8 at(int i) const { return quint8(m_in[m_pos + i]); }
    void readFloat(float &v, bool checked)
    {
        if (have(4)) {
            quint8 b[4];
            std::memcpy(b, m_in.constData() + m_pos, 4);
            // Plain f32 passes false here, so only checkedF32 fields from the device go through
            // the rule in BytesToSingle.
            v = BytesToSingle(checked, b);
        }
        m_pos += 4;
    }
    const QByteArray &m_in;
    int m_pos = 0;
    bool m_checked;
    bool m_device;
};

// --- the device's memory, block by block ---

template <class IO, class R>
void modbusBlock(IO &io, R &c)
{
    io.u8(c.MB_Params), io.u8(c.Ardax_Modbus), io.u8(c.MB_Address);
}

template <class IO, class R>
void sensorsBlock(IO &io, R &c)
{
    // Each sensor takes 14 bytes (two bytes, then three 4-byte values), so the 84-byte block at 66
    // holds six sensors.
    for (auto &s : c.ArrSensors) {
        io.u8(s.KindSensor), io.u8(s.TypeClb);
        io.checkedF32(s.Rbegin), io.checkedF32(s.Rline);
        if (s.KindSensor == 0) {
            io.raw(s.FValue.data(), 4); // a thermometer's four bytes pass bit for bit
        } else {
            // f starts as the record's current bytes. If the input is too short, readFloat leaves
            // f alone, and copying it back keeps the old value. The packer never copies back, so
            // the const record it is given is not changed.
            float f;
            std::memcpy(&f, s.FValue.data(), 4);
            io.checkedF32(f);
            if constexpr (IO::reading)
                std::memcpy(s.FValue.data(), &f, 4);
        }
    }
}

template <class IO, class A>
void assignments(IO &io, A &entries, int count)
{
    // Two bytes per entry: 14 analogue inputs make the 28 bytes of the block at 150, and 32
    // discrete inputs make 64 bytes.
    for (int i = 0; i < count; ++i)
        io.u8(entries[size_t(i)].Address), io.u8(entries[size_t(i)].Number);
}

template <class IO, class D>
void dateTime(IO &io, D &d, bool deviceYear)
{
    io.u8(d.Hour), io.u8(d.Minute), io.u8(d.Second), io.u8(d.Day), io.u8(d.Month);
    // On the device, the year byte is packed as zero but still read. The file keeps it as a plain
    // byte.
    if (deviceYear)
        io.yearToDevice(d.Year);
    else
        io.u8(d.Year);
}

template <class IO, class T>
void time3(IO &io, T &t)
{
    io.u8(t.Hour), io.u8(t.Minute), io.u8(t.Second);
}

template <class IO, class R>
void generalBlock(IO &io, R &c) // 318..345
{
    // Adds up to the block's 28 bytes: two dates of 6, two times of 3, six single bytes, the
    // 2-byte Options and two more bytes.
    dateTime(io, c.SummerBegin, true);
    dateTime(io, c.WinterBegin, true);
    time3(io, c.DayBegin);
    io.u8(c.DelayOnVent1);
    time3(io, c.NightBegin);
    io.u8(c.DelayOnVent2), io.u8(c.TimeHeatDoor), io.u8(c.DelayFlowCtrl), io.i8(c.TminGlick), io.u8(c.KindSystems);
    io.u16(c.Options);
    io.u8(c.QuantityAttemptLink), io.u8(c.TimeNoAsking);
}

template <class IO, class R>
void setpointsBlock(IO &io, R &c, bool device) // 346..431
{
    // Setpoints from the device are checked. The file layout passes device = false and stores them
    // as they are.
    for (auto &f : c.setpoints)
        device ? io.checkedF32(f) : io.f32(f);
    io.u8(c.TempOffPumpH), io.u8(c.TempOffPumpC), io.u16(c.TimeTempOffPumpH), io.u16(c.TimeTempOffPumpC);
    io.u8(c.MinTempBackWater), io.u8(c.PresetTempBWNight), io.u8(c.PresetTimeWarming);
    device ? io.notch(c.TempDownNotch) : io.i8(c.TempDownNotch);
    io.u16(c.TimeDownNotch), io.u8(c.BotBorderForHeating), io.u8(c.BotBorderForCooling);
    for (auto &b : c.recuperation)
        io.u8(b);
    // The three tables go one after another as signed bytes, in this order.
    for (auto *table : {&c.TempStTempBW, &c.TempStTempH, &c.TempBWDeltaT})
        for (auto &v : *table)
            io.i8(v);
}

template <class IO, class R>
void drivesBlock(IO &io, R &c) // 432..493
{
    for (auto &b : c.drives)
        io.u8(b);
    io.u8(c.DCFlags);
    for (auto &b : c.overload)
        io.u8(b);
    io.u8(c.SoundOn);
    for (auto &s : c.Slaves)
        io.u8(s.Address), io.u8(s.Kind), io.u8(s.BaudOpt);
    io.u8(c.DefaultSpeedInVent), io.u8(c.DefaultSpeedOutVent), io.u8(c.MaxQuantityHeat), io.u8(c.TimeWorkPump);
    // Packs two zero bytes. When unpacking it only moves past them, so the record has no field for
    // them.
    io.skip(2); // reserved: 0 on writing, not read
    io.checkedF32(c.KoefOutVent);
    for (auto &k : c.KoefCounters)
        io.checkedF32(k);
}

template <class IO, class P>
void pidEntries(IO &io, P &entries)
{
    for (auto &p : entries) {
        io.checkedF32(p.PropK), io.checkedF32(p.IntK), io.checkedF32(p.DifK), io.checkedF32(p.StartIntError);
        // Four floats plus the two Period bytes make 18 per entry, so the 54-byte block at 494
        // holds three entries and the 72-byte block at 548 holds four.
        io.periodByte(p.Period);
    }
}

template <class IO, class C>
void conditions(IO &io, C *first, int count)
{
    for (int i = 0; i < count; ++i) {
        // Twelve raw bytes and a float make 16 bytes per condition, so the 512 bytes from 620 hold
        // 32 conditions.
        io.raw(first[i].b.data(), 12);
        io.f32(first[i].Notch); // never checked: a notch may hold any value
    }
}

// Runs the visitor of the block at `address` over the record.
template <class IO, class R>
bool visitBlock(IO &io, R &c, int address)
{
    // Only exact block starts are recognised. Any other address returns false and nothing is
    // visited.
    if (address == 3)
        modbusBlock(io, c);
    else if (address == 66)
        sensorsBlock(io, c);
    else if (address == 150)
        assignments(io, c.TargetAInputs, 14);
    else if (address == 178)
        assignments(io, c.TargetAOutputs, 6);
    else if (address == 190)
        assignments(io, c.TargetDInputs, 32);
    else if (address == 254)
        assignments(io, c.TargetDOutputs, 32);
    else if (address == 318)
        generalBlock(io, c);
    else if (address == 346)
        setpointsBlock(io, c, true);
    else if (address == 432)
        drivesBlock(io, c);
    else if (address == 494)
        pidEntries(io, c.SPVPIDKoef);
    else if (address == 548)
        pidEntries(io, c.PIDKoef);
    else if (address >= 620 && address < 1132 && (address - 620) % 64 == 0)
        conditions(io, c.Conditions.data() + (address - 620) / 16, address == 620 && !IO::reading ? 32 : 4);
    else if (address == 1132)
        io.raw(c.Calendars.data(), 60);
    else
        return false;
    return true;
}

} // namespace

const QList<ReadBlock> &readBlocks()
{
    // Built once on first use. The order is the read order of ReadCfg. Together the blocks cover
    // 3..1191 with no gaps.
    static const QList<ReadBlock> blocks = {
        {3, 3, u"Чтение адресов 3-5 (3). Запрос "},
        {66, 84, u"Чтение адресов 66-149 (84). Запрос "},
        {150, 28, u"Чтение адресов 150-177 (28). Запрос "},
        {178, 12, u"Чтение адресов 178-189 (12). Запрос "},
        {190, 64, u"Чтение адресов 190-253 (64). Запрос "},
        {254, 64, u"Чтение адресов 254-317 (64). Запрос "},
        {318, 28, u"Чтение адресов 318-345 (28). Запрос "},
        {346, 86, u"Чтение адресов 346-431 (86). Запрос "},
        {432, 62, u"Чтение адресов 432-493 (62). Запрос "},
        {494, 54, u"Чтение адресов 494-547 (54). Запрос "},
        {548, 72, u"Чтение адресов 548-619 (72). Запрос "},
        {620, 512, u"Чтение адресов 620-1131 (512). Запрос "},
        {1132, 60, u"Чтение адресов 1132-1191 (60). Запрос "},
    };
    return blocks;
}

bool unpackBlock(TVarConf &record, int address, const QByteArray &bytes)
{
    Unpacker u(bytes, true, true);
    // An address that is no block start counts as success: nothing is unpacked and no error is
    // raised.
    if (!visitBlock(u, record, address))
        return true;
    // Only the general block at 318 is checked for dates, through the record's datesValid.
    return address != 318 || record.datesValid();
}

QByteArray memoryImage(const TVarConf &record)
{
    // Starting from zeros leaves every byte no visitor writes at zero; these include 1..2 and the
    // reserve at 472..473.
    QByteArray image(TVarConf::kMemorySize, '\0');
    // The visitors take non-const references, but every Packer method takes a const reference or a
    // copy, so nothing is written through c.
    TVarConf &c = const_cast<TVarConf &>(record); // the packer only reads
    for (const ReadBlock &b : readBlocks()) {
        Packer p;
        visitBlock(p, c, b.address);
        // Catches any layout whose byte count no longer matches the length in the table.
        Q_ASSERT(p.out.size() == b.length);
        image.replace(b.address, b.length, p.out);
    }
    // Byte 0 and the calibration values at 6..65 lie outside every read block. They are filled
    // only here and never read back by ReadCfg.
    image[0] = char(record.AddressArdax);
    for (int i = 0; i < 15; ++i)
        std::memcpy(image.data() + 6 + 4 * i, &record.calibration[size_t(i)], 4);
    // The version goes to 1192..1193, low byte first.
    image[1192] = char(TVarConf::kVersion & 0xFF);
    image[1193] = char(TVarConf::kVersion >> 8);
    return image;
}

namespace {

template <class IO, class R>
void fileLayout(IO &io, R &c)
{
    // The file order differs from memory: MB_Address comes before MB_Params, and Ardax_Modbus is
    // absent. Each sensor carries its two kept bytes, and every float is stored unchecked.
    io.u8(c.MB_Address), io.u8(c.MB_Params);
    for (auto &s : c.ArrSensors) {
        io.u8(s.KindSensor), io.u8(s.TypeClb), io.raw(s.kept.data(), 2);
        io.f32(s.Rbegin), io.f32(s.Rline), io.raw(s.FValue.data(), 4);
    }
    assignments(io, c.TargetAInputs, 14);
    assignments(io, c.TargetAOutputs, 6);
    assignments(io, c.TargetDInputs, 32);
    assignments(io, c.TargetDOutputs, 32);
    dateTime(io, c.SummerBegin, false);
    dateTime(io, c.WinterBegin, false);
    time3(io, c.DayBegin);
    time3(io, c.NightBegin);
    // The four delays are grouped after NightBegin here, unlike in memory, where they sit between
    // the times.
    io.u8(c.DelayOnVent1), io.u8(c.DelayOnVent2), io.u8(c.TimeHeatDoor), io.u8(c.DelayFlowCtrl), io.i8(c.TminGlick);
    io.u8(c.KindSystems), io.u16(c.Options), io.u8(c.QuantityAttemptLink), io.u8(c.TimeNoAsking);
    setpointsBlock(io, c, false);
    for (auto &b : c.drives)
        io.u8(b);
    io.u8(c.DCFlags);
    for (auto &b : c.overload)
        io.u8(b);
    for (auto &s : c.Slaves)
        io.u8(s.Address), io.u8(s.Kind), io.u8(s.BaudOpt);
    io.u8(c.DefaultSpeedInVent), io.u8(c.DefaultSpeedOutVent), io.u8(c.MaxQuantityHeat);
    // The file has no TimeWorkPump; its byte and the 2-byte reserve become three zero bytes.
    io.zeros(3); // reserved
    io.f32(c.KoefOutVent);
    for (auto &k : c.KoefCounters)
        io.f32(k);
    for (auto *entries : {c.SPVPIDKoef.data(), c.PIDKoef.data()}) {
        // Three SPV entries and four PID entries. Here Period is a full u32, so each file entry
        // takes 20 bytes instead of the 18 in memory.
        const int n = entries == c.SPVPIDKoef.data() ? 3 : 4;
        for (int i = 0; i < n; ++i) {
            auto &p = entries[i];
            io.f32(p.PropK), io.f32(p.IntK), io.f32(p.DifK), io.f32(p.StartIntError), io.u32(p.Period);
        }
    }
    // All 32 conditions in one run, unlike the 64-byte pieces of the device.
    conditions(io, c.Conditions.data(), 32);
    io.raw(c.Calendars.data(), 60);
}

} // namespace

QByteArray fileImage(const TVarConf &record)
{
    Packer p;
    fileLayout(p, const_cast<TVarConf &>(record));
    // The file has a fixed size of kFileSize bytes, which ReadConfigFile relies on when it refuses
    // longer files.
    Q_ASSERT(p.out.size() == TVarConf::kFileSize);
    return p.out;
}

void readFileImage(TVarConf &record, const QByteArray &bytes)
{
    // No float check and no notch rule: file values come back exactly as they were stored.
    Unpacker u(bytes, false, false);
    fileLayout(u, record);
}

} // namespace kelvo::configpacking
