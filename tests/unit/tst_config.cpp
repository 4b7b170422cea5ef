/*
 * Tests the configuration record TVarConf against its two byte forms, the device memory image and
 * the file image, and against the transfers that move it to and from a simulated controller.
 * Seeded generators build random images and records whose checked singles are kept plausible, so
 * unpack-then-pack and pack-then-unpack round trips can be compared byte for byte, or field by
 * field through recordJson. config_file_writer.py serves as an independent writer of singles, file
 * images and memory images. The transfer tests run ReadCfg and WriteFileConfigToPribor on the
 * simulated rig with injected faults. RecordingProgress captures the progress calls so each step's
 * attempts can be checked.
 */
#include "TestSupport.h"
#include "SimRig.h"
#include "SimBus.h"
#include "SimLine.h"
#include "SimZelvar.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "config/ConfigTransfer.h"
#include "config/VarConf.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ArdaxLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <unistd.h>

using namespace kelvo;
using namespace kelvo::sim;

namespace {

// Where the device memory holds singles read with the plausibility check.
QList<int> checkedSingleAddresses()
{
    // Collects 55 offsets: two per sensor, ten and five from two runs in four-byte steps, and four
    // per 18-byte entry. For example, sensor 0 gives 68 and 72, and entry 0 gives 494, 498, 502
    // and 506.
    QList<int> at;
    // Each sensor takes 14 bytes from 66. The singles at +2 and +6 are listed here. The one at +10
    // is left to randomImage, because it is a single only for some kinds.
    for (int i = 0; i < 6; ++i)
        at << 66 + 14 * i + 2 << 66 + 14 * i + 6;
    for (int a = 346; a < 386; a += 4)
        at << a;
    for (int a = 474; a < 494; a += 4)
        at << a;
    // Seven entries of 18 bytes from 494, each with singles at +0, +4, +8 and +12. The bytes after
    // those singles are not listed.
    for (int e = 0; e < 7; ++e)
        for (int k = 0; k < 4; ++k)
            at << 494 + 18 * e + 4 * k;
    return at;
}

// Copies the float's four native bytes to the offset. The caller must keep at + 4 within the
// image.
void putSingle(QByteArray &image, int at, float v)
{
    std::memcpy(image.data() + at, &v, 4);
}

float plausible(QRandomGenerator &g)
{
    // One time in four yields exactly 0. Otherwise it yields a value in [-60000, 60000), which
    // stays under the 65536 magnitude that singlesFromTheDevice shows the checked read treats as
    // damaged.
    return g.bounded(4) == 0 ? 0.0f : float(g.bounded(120000.0) - 60000.0);
}

// A memory image of random bytes whose checked singles are plausible.
QByteArray randomImage(quint32 seed)
{
    // The same seed always gives the same image, so a failing seed reproduces.
    QRandomGenerator g(seed);
    // Starts as a zeroed buffer of the full memory size, then every byte is overwritten with
    // noise.
    QByteArray image(TVarConf::kMemorySize, '\0');
    for (auto &c : image)
        c = char(g.bounded(256));
    // Noise in a checked single could read back as damaged and break the round trip, so those
    // offsets get plausible values instead.
    for (int at : checkedSingleAddresses())
        putSingle(image, at, plausible(g));
    for (int i = 0; i < 6; ++i) // the fourth value of a sensor is a single unless it is a thermometer
        if (image[66 + 14 * i] != 0)
            putSingle(image, 66 + 14 * i + 10, plausible(g));
    // Odd seeds put 0xFF at 395, the erased notch byte, so both the erased and the ordinary case
    // are exercised. expectedRepack turns 0xFF into 30.
    if (seed % 2)
        image[395] = char(0xFF);
    return image;
}

// What packing gives back for an image that was unpacked: the Year bytes
// go out as 0, an erased notch reads as 30, the reserve and every PID
// entry's spare byte as 0.
QByteArray expectedRepack(QByteArray image)
{
    // 323 and 329 are the sixth byte of the six-byte dates at 318 and 324, their Year field.
    image[323] = image[329] = 0;
    // Any other notch value is kept. Only 0xFF becomes 30.
    if (quint8(image[395]) == 0xFF)
        image[395] = 30;
    image[472] = image[473] = 0;
    // Byte 17 of each 18-byte entry: 511 for e = 0, 529 for e = 1.
    for (int e = 0; e < 7; ++e)
        image[494 + 18 * e + 17] = 0;
    // The image is taken by value, so the caller's copy is left as it was.
    return image;
}

// The parts of the memory that belong to the read blocks.
QByteArray blocksOf(const QByteArray &image)
{
    QByteArray out;
    // Concatenates the read blocks in their listed order. Two results therefore compare only the
    // bytes a transfer reads, and any gaps between blocks are ignored.
    for (const auto &b : configpacking::readBlocks())
        out += image.mid(b.address, b.length);
    return out;
}

void unpackAll(TVarConf &c, const QByteArray &image)
{
    for (const auto &b : configpacking::readBlocks()) {
        // The block at 620 is fed in 64-byte pieces at offsets 0, 64, …, 448, each unpacked at its
        // own address, the way the transfer reads it in eight requests. Every other block goes in
        // whole. Return values are not checked here.
        const int piece = b.address == 620 ? 64 : b.length; // the conditions come as eight pieces
        for (int off = 0; off < b.length; off += piece)
            configpacking::unpackBlock(c, b.address + off, image.mid(b.address + off, piece));
    }
}

// A record of random values in every field the file holds.
TVarConf randomRecord(quint32 seed)
{
    // Every field draws from one generator in a fixed order, so reordering the lines below changes
    // every later field for each seed.
    QRandomGenerator g(seed);
    auto u8 = [&] { return quint8(g.bounded(256)); };
    // Singles span about ±1e6, beyond the checked read's limit. The file round trip in
    // fileMatchesAnIndependentWriter still takes them back unchanged.
    auto f = [&] { return float(g.bounded(2.0e6) - 1.0e6); };
    TVarConf c;
    c.MB_Address = u8(), c.MB_Params = u8();
    for (auto &s : c.ArrSensors) {
        s.KindSensor = u8(), s.TypeClb = u8(), s.kept = {u8(), u8()}, s.Rbegin = f(), s.Rline = f();
        s.FValue = {u8(), u8(), u8(), u8()};
    }
    auto assign = [&](auto &list) {
        for (auto &a : list)
            a = {u8(), u8()};
    };
    assign(c.TargetAInputs), assign(c.TargetAOutputs), assign(c.TargetDInputs), assign(c.TargetDOutputs);
    c.SummerBegin = {u8(), u8(), u8(), u8(), u8(), u8()};
    c.WinterBegin = {u8(), u8(), u8(), u8(), u8(), u8()};
    c.DayBegin = {u8(), u8(), u8()};
    c.NightBegin = {u8(), u8(), u8()};
    c.DelayOnVent1 = u8(), c.DelayOnVent2 = u8(), c.TimeHeatDoor = u8(), c.DelayFlowCtrl = u8();
    // TminGlick is signed, so the cast wraps draws of 128..255 to negative values.
    c.TminGlick = qint8(u8()), c.KindSystems = u8(), c.Options = quint16(g.bounded(65536));
    c.QuantityAttemptLink = u8(), c.TimeNoAsking = u8();
    for (auto &v : c.setpoints)
        v = f();
    c.TempOffPumpH = u8(), c.TempOffPumpC = u8();
    c.TimeTempOffPumpH = quint16(g.bounded(65536)), c.TimeTempOffPumpC = quint16(g.bounded(65536));
    // TempDownNotch stays at -1, the erased value, so file round trips show it remains -1.
    c.MinTempBackWater = u8(), c.PresetTempBWNight = u8(), c.PresetTimeWarming = u8(), c.TempDownNotch = -1;
    c.TimeDownNotch = quint16(g.bounded(65536)), c.BotBorderForHeating = u8(), c.BotBorderForCooling = u8();
    for (auto &v : c.recuperation)
        v = u8();
    for (auto *t : {&c.TempStTempBW, &c.TempStTempH, &c.TempBWDeltaT})
        for (auto &v : *t)
            v = qint8(u8());
    for (auto &v : c.drives)
        v = u8();
    c.DCFlags = u8();
    for (auto &v : c.overload)
        v = u8();
    for (auto &s : c.Slaves)
        s = {u8(), u8(), u8()};
    c.DefaultSpeedInVent = u8(), c.DefaultSpeedOutVent = u8(), c.MaxQuantityHeat = u8();
    c.KoefOutVent = f();
    for (auto &k : c.KoefCounters)
        k = f();
    for (auto &p : c.SPVPIDKoef)
        p = {f(), f(), f(), f(), g.generate()};
    for (auto &p : c.PIDKoef)
        p = {f(), f(), f(), f(), g.generate()};
    for (auto &cond : c.Conditions) {
        for (auto &b : cond.b)
            b = u8();
        cond.Notch = f();
    }
    for (auto &b : c.Calendars)
        b = u8();
    return c;
}

// n raw bytes become a JSON array of integers 0..255.
QJsonArray bytes(const quint8 *p, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a << int(p[i]);
    return a;
}

template <class T>
QJsonArray numbers(const T &list)
{
    QJsonArray a;
    // Every element becomes a double, so integer and float lists share one JSON form, and signed
    // bytes stay negative.
    for (auto v : list)
        a << double(v);
    return a;
}

// The record as named values for the independent writer.
QByteArray recordJson(const TVarConf &c)
{
    QJsonObject o;
    // These key names and the array shapes below are what config_file_writer.py receives. A
    // renamed key is not seen by the comparison.
    o[u"MB_Address"] = c.MB_Address, o[u"MB_Params"] = c.MB_Params, o[u"Ardax_Modbus"] = c.Ardax_Modbus;
    QJsonArray sensors;
    for (const auto &s : c.ArrSensors)
        sensors << QJsonObject{{u"kind"_qs, s.KindSensor}, {u"clb"_qs, s.TypeClb}, {u"kept"_qs, bytes(s.kept.data(), 2)},
                               {u"rbegin"_qs, double(s.Rbegin)}, {u"rline"_qs, double(s.Rline)},
                               {u"fvalue"_qs, bytes(s.FValue.data(), 4)}};
    o[u"sensors"] = sensors;
    // Takes a pointer and a count rather than the container, so n must match each list: 14, 6, 32
    // and 32 as passed below.
    auto pairs = [](const auto *list, int n) {
        QJsonArray a;
        for (int i = 0; i < n; ++i)
            a << QJsonArray{list[i].Address, list[i].Number};
        return a;
    };
    o[u"ain"] = pairs(c.TargetAInputs.data(), 14), o[u"aout"] = pairs(c.TargetAOutputs.data(), 6);
    o[u"din"] = pairs(c.TargetDInputs.data(), 32), o[u"dout"] = pairs(c.TargetDOutputs.data(), 32);
    // Dates become arrays in the order Hour, Minute, Second, Day, Month, Year. Times keep only the
    // first three.
    auto dt = [](const MyDateTime &d) { return QJsonArray{d.Hour, d.Minute, d.Second, d.Day, d.Month, d.Year}; };
    auto t3 = [](const MyTime &t) { return QJsonArray{t.Hour, t.Minute, t.Second}; };
    o[u"summer"] = dt(c.SummerBegin), o[u"winter"] = dt(c.WinterBegin);
    o[u"day"] = t3(c.DayBegin), o[u"night"] = t3(c.NightBegin);
    o[u"DelayOnVent1"] = c.DelayOnVent1, o[u"DelayOnVent2"] = c.DelayOnVent2, o[u"TimeHeatDoor"] = c.TimeHeatDoor;
    o[u"DelayFlowCtrl"] = c.DelayFlowCtrl, o[u"TminGlick"] = c.TminGlick, o[u"KindSystems"] = c.KindSystems;
    o[u"Options"] = c.Options, o[u"QuantityAttemptLink"] = c.QuantityAttemptLink, o[u"TimeNoAsking"] = c.TimeNoAsking;
    o[u"setpoints"] = numbers(c.setpoints);
    o[u"TempOffPumpH"] = c.TempOffPumpH, o[u"TempOffPumpC"] = c.TempOffPumpC;
    o[u"TimeTempOffPumpH"] = c.TimeTempOffPumpH, o[u"TimeTempOffPumpC"] = c.TimeTempOffPumpC;
    o[u"MinTempBackWater"] = c.MinTempBackWater, o[u"PresetTempBWNight"] = c.PresetTempBWNight;
    o[u"PresetTimeWarming"] = c.PresetTimeWarming, o[u"TempDownNotch"] = c.TempDownNotch;
    o[u"TimeDownNotch"] = c.TimeDownNotch, o[u"BotBorderForHeating"] = c.BotBorderForHeating;
    o[u"BotBorderForCooling"] = c.BotBorderForCooling, o[u"recuperation"] = numbers(c.recuperation);
    o[u"TempStTempBW"] = numbers(c.TempStTempBW), o[u"TempStTempH"] = numbers(c.TempStTempH);
    o[u"TempBWDeltaT"] = numbers(c.TempBWDeltaT), o[u"drives"] = numbers(c.drives), o[u"DCFlags"] = c.DCFlags;
    o[u"overload"] = numbers(c.overload);
    QJsonArray slaves;
    for (const auto &s : c.Slaves)
        slaves << QJsonArray{s.Address, s.Kind, s.BaudOpt};
    o[u"slaves"] = slaves;
    o[u"DefaultSpeedInVent"] = c.DefaultSpeedInVent, o[u"DefaultSpeedOutVent"] = c.DefaultSpeedOutVent;
    o[u"MaxQuantityHeat"] = c.MaxQuantityHeat, o[u"KoefOutVent"] = double(c.KoefOutVent);
    o[u"SoundOn"] = c.SoundOn, o[u"TimeWorkPump"] = c.TimeWorkPump; // in the memory, not in the file
    o[u"KoefCounters"] = numbers(c.KoefCounters);
    auto pids = [](const auto &list) {
        QJsonArray a;
        for (const auto &p : list)
            a << QJsonArray{double(p.PropK), double(p.IntK), double(p.DifK), double(p.StartIntError), double(p.Period)};
        return a;
    };
    o[u"spv"] = pids(c.SPVPIDKoef), o[u"pid"] = pids(c.PIDKoef);
    QJsonArray conditions;
    for (const auto &cond : c.Conditions) {
        // Each condition becomes its twelve bytes followed by Notch as a thirteenth number.
        QJsonArray a = bytes(cond.b.data(), 12);
        a << double(cond.Notch);
        conditions << a;
    }
    o[u"conditions"] = conditions, o[u"calendars"] = bytes(c.Calendars.data(), 60);
    // Compact JSON. memoryMatchesAnIndependentWriter also parses it back to compare two records
    // key by key.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A random record whose values all come back from the device as they went:
// plausible singles, and the fields only the memory holds filled too.
TVarConf randomMemoryRecord(quint32 seed)
{
    // Starts from randomRecord. A second generator, seeded with seed + 1000, then overwrites every
    // single the device checks.
    TVarConf c = randomRecord(seed);
    QRandomGenerator g(seed + 1000);
    auto single = [&](float &v) { v = plausible(g); };
    // These three are held only in the memory, so they are randomised here for the memory round
    // trip to check.
    c.Ardax_Modbus = quint8(g.bounded(256)), c.SoundOn = quint8(g.bounded(256)), c.TimeWorkPump = quint8(g.bounded(256));
    for (auto &s : c.ArrSensors) {
        single(s.Rbegin), single(s.Rline);
        // For a nonzero kind, the four FValue bytes are a checked single, so a plausible float's
        // bytes replace the random ones. Kind 0 keeps its raw bytes, which pass unchecked.
        if (s.KindSensor != 0) {
            const float f = plausible(g);
            std::memcpy(s.FValue.data(), &f, 4);
        }
    }
    for (auto &v : c.setpoints)
        single(v);
    single(c.KoefOutVent);
    for (auto &k : c.KoefCounters)
        single(k);
    // Only the first three SPV entries and the first four PID entries are covered. The same counts
    // are used where the period is masked in memoryMatchesAnIndependentWriter.
    for (auto *entries : {c.SPVPIDKoef.data(), c.PIDKoef.data()})
        for (int i = 0; i < (entries == c.SPVPIDKoef.data() ? 3 : 4); ++i)
            single(entries[i].PropK), single(entries[i].IntK), single(entries[i].DifK), single(entries[i].StartIntError);
    if (seed % 2)
        c.TempDownNotch = qint8(g.bounded(256)); // else -1, the erased byte
    return c;
}

// The JSON objects' keys whose values differ.
QStringList differingKeys(const QJsonObject &a, const QJsonObject &b)
{
    QStringList keys;
    // Walks only a's keys, so a key present only in b is never reported. The caller passes the
    // expected object first.
    for (auto it = a.begin(); it != a.end(); ++it)
        if (b.value(it.key()) != it.value())
            keys << it.key();
    return keys;
}

// The progress lines, as the progress window would show them.
struct RecordingProgress : TransferProgress
{
    // lines holds the start line, every detail text in order, and a closing finish. steps counts
    // step calls and nothing else.
    QStringList lines;
    int steps = 0;
    void start(const QString &caption, const QString &title, int total) override
    {
        // Start is recorded as caption|title|total, which the transfer tests compare whole.
        lines << caption + u'|' + title + u'|' + QString::number(total);
    }
    void step() override { ++steps; }
    void detail(const QString &text) override { lines << text; }
    void finish() override { lines << QStringLiteral("finish"); }
    // Just the attempt numbers of each progress text, "text:1,2,3".
    QStringList attempts() const
    {
        QStringList out;
        // Drops the first line (start) and the last (finish), so both must have been recorded, or
        // real lines would be lost.
        for (const QString &l : lines.mid(1, lines.size() - 2)) {
            // Splits at the last space: the text before it, and the attempt number after it.
            const QString text = l.section(u' ', 0, -2), n = l.section(u' ', -1);
            // Consecutive lines with the same text merge: "A 1", "A 2", "B 1" give "A:1,2" and
            // "B:1". A text that returns after a different one starts a new entry.
            if (!out.isEmpty() && out.last().startsWith(text + u':'))
                out.last() += u',' + n;
            else
                out << text + u':' + n;
        }
        return out;
    }
};

using Rig = test::ArdaxSimRig;

} // namespace

// Each private slot is one test, which QTest runs in declaration order.
class TstConfig : public QObject
{
    Q_OBJECT

private slots:
    void singlesFromTheDevice();
    void unpackThenPackKeepsTheImage();
    void sensorFourthValue();
    void fileMatchesAnIndependentWriter();
    void memoryMatchesAnIndependentWriter();
    void fileReadingKeepsWhatItDoesNotHold();
    void fileErrors();
    void defaultsAndDates();
    void readFromSimulatedController();
    void readFromSilentController();
    void readWithCalendarFailing();
    void writeToSimulatedController();
    void writeToSilentController();
};

void TstConfig::singlesFromTheDevice()
{
    const QStringList cases = {
        u"00000000"_qs, u"00000080"_qs, u"00008047"_qs, u"00ff7f47"_qs, u"0000c041"_qs, u"000000b3"_qs,
        u"ffffff32"_qs, u"00000033"_qs, u"000000b3"_qs, u"0000803f"_qs, u"000080ff"_qs, u"0000c0ff"_qs,
        u"01000000"_qs, u"ffff7f00"_qs, u"ffff7fc7"_qs, u"00008047"_qs, u"0000807f"_qs, u"12345678"_qs,
        u"cdcc4c3e"_qs, u"0000c8c2"_qs, u"000080c7"_qs, u"ffff7f33"_qs, u"00000034"_qs, u"abcdef48"_qs,
    };
    // The writer gets the mode "single" and the hex cases. It prints one line per case: the input
    // hex, a space, then the expected checked result in hex.
    const auto oracle = test::runPython(QStringLiteral("config_file_writer.py"), QStringList{QStringLiteral("single")} + cases);
    QCOMPARE(oracle.exitCode, 0);
    const QStringList lines = QString::fromUtf8(oracle.out).split(u'\n', Qt::SkipEmptyParts);
    // One output line per case, duplicates included, or the oracle misread its input.
    QCOMPARE(lines.size(), cases.size());
    for (const QString &line : lines) {
        const QByteArray in = QByteArray::fromHex(line.section(u' ', 0, 0).toLatin1());
        const QByteArray want = QByteArray::fromHex(line.section(u' ', 1, 1).toLatin1());
        // The checked read must match the oracle bit for bit, so NaN or signed zero are compared
        // as bytes rather than as floats.
        const float got = BytesToSingle(true, reinterpret_cast<const quint8 *>(in.constData()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&got), 4).toHex(), want.toHex());
        // Unchecked, every value passes as it is.
        const float raw = BytesToSingle(false, reinterpret_cast<const quint8 *>(in.constData()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&raw), 4), in);
    }
    // The ruled edges: 65536.0 is damaged, 65535.0 is not.
    const quint8 big[4] = {0x00, 0x00, 0x80, 0x47}, edge[4] = {0x00, 0xFF, 0x7F, 0x47};
    QCOMPARE(BytesToSingle(true, big), kDamagedSingle);
    QCOMPARE(BytesToSingle(true, edge), 65535.0f);
}

void TstConfig::unpackThenPackKeepsTheImage()
{
    // Forty fixed seeds, half of them odd and therefore with an erased notch byte.
    for (quint32 seed = 1; seed <= 40; ++seed) {
        const QByteArray image = randomImage(seed);
        TVarConf c;
        unpackAll(c, image);
        // Packing always yields the full memory size, whatever the record holds.
        const QByteArray packed = configpacking::memoryImage(c);
        QCOMPARE(packed.size(), TVarConf::kMemorySize);
        // Only read-block bytes are compared. On a mismatch, every differing address is logged
        // before failing, so one run shows every broken field.
        if (blocksOf(packed) != blocksOf(expectedRepack(image))) {
            const QByteArray want = expectedRepack(image);
            for (const auto &b : configpacking::readBlocks())
                for (int i = b.address; i < b.address + b.length; ++i)
                    if (packed[i] != want[i])
                        qWarning("seed %u: address %d: %02x, want %02x", seed, i, quint8(packed[i]), quint8(want[i]));
            QFAIL("repacked image differs");
        }
        // The two bytes from 1192 come out the same for every seed; they do not depend on the
        // unpacked image.
        QCOMPARE(packed.mid(1192), QByteArray("\xC8\x00", 2));
    }
    // The general block reports dates that are none.
    TVarConf c;
    // A 28-byte general block from a default record must unpack. That sets the baseline before
    // single bytes are broken.
    QByteArray general = configpacking::memoryImage(c).mid(318, 28);
    QVERIFY(configpacking::unpackBlock(c, 318, general));
    // Bytes 3 and 4 of the block are the summer date's Day and Month.
    general[3] = 31, general[4] = 2; // 31 February
    QVERIFY(!configpacking::unpackBlock(c, 318, general));
    // Rebuilt from a fresh record, so only the hour set below is out of range.
    general = configpacking::memoryImage(TVarConf()).mid(318, 28);
    // Byte 12 is offset 330, the day start's Hour.
    general[12] = 24; // the day starting at 24:00
    QVERIFY(!configpacking::unpackBlock(c, 318, general));
}

void TstConfig::sensorFourthValue()
{
    // A thermometer's four bytes pass bit for bit; for other kinds they are
    // a checked single.
    QByteArray block = configpacking::memoryImage(TVarConf()).mid(66, 84);
    // These four bytes become the fourth value of sensor 0 (kind 0) and sensor 1 (kind 255).
    const QByteArray odd("\x03\x05\xFF\xFF", 4);
    // Sensor 0 begins at block offset 0, and its fourth value is at +10.
    block[0] = 0, block.replace(10, 4, odd);
    // Sensor 1 begins at 14, so its kind is at 14 and its fourth value at 24.
    block[14] = char(255), block.replace(24, 4, odd);
    TVarConf c;
    configpacking::unpackBlock(c, 66, block);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(c.ArrSensors[0].FValue.data()), 4), odd);
    float f;
    std::memcpy(&f, c.ArrSensors[1].FValue.data(), 4);
    // Read as a checked single for kind 255, the same bytes give the damaged marker.
    QCOMPARE(f, kDamagedSingle);
    // Packing writes sensor 0's bytes back unchanged at 76.
    QCOMPARE(configpacking::memoryImage(c).mid(66 + 10, 4), odd);
}

void TstConfig::fileMatchesAnIndependentWriter()
{
    // Seed 7 runs a random record. Seed 8 runs a default-constructed one.
    for (quint32 seed : {7u, 8u}) {
        const TVarConf c = seed == 7 ? randomRecord(seed) : TVarConf();
        // Without a mode argument, the writer's output is taken as a file image and must be
        // exactly kFileSize bytes.
        const auto oracle = test::runPython(QStringLiteral("config_file_writer.py"), {}, recordJson(c));
        QVERIFY2(oracle.exitCode == 0, oracle.err.constData());
        QCOMPARE(oracle.out.size(), TVarConf::kFileSize);
        const QByteArray mine = configpacking::fileImage(c);
        // The first differing offset fails the test, naming both byte values.
        for (int i = 0; i < mine.size(); ++i)
            if (mine[i] != oracle.out[i])
                QFAIL(qPrintable(QStringLiteral("offset %1: %2, want %3").arg(i).arg(quint8(mine[i])).arg(quint8(oracle.out[i]))));
        // And the file reads back into the same record.
        TVarConf back;
        // Initialised first, so fields the file does not hold have defined values before the file
        // is read over them.
        back.InitialParamsEEPROM();
        configpacking::readFileImage(back, mine);
        QCOMPARE(configpacking::fileImage(back), mine);
        QCOMPARE(back.TempDownNotch, c.TempDownNotch); // -1 stays -1 from a file
    }
}

void TstConfig::memoryMatchesAnIndependentWriter()
{
    // The blocks written from the memory map in Python, against our packing
    // both ways: record -> blocks, and blocks -> record.
    // A failure names its seed; KELVO_CONFIG_SEED=N runs from that seed again.
    bool fixed = false;
    // fixed becomes true only when the variable is set and parses as an integer.
    const quint32 given = quint32(qEnvironmentVariableIntValue("KELVO_CONFIG_SEED", &fixed));
    // Otherwise the start is random and below 100000. It appears in every failure message.
    const quint32 first = fixed ? given : QRandomGenerator::global()->generate() % 100000;
    // Four consecutive seeds per run.
    for (quint32 seed = first; seed < first + 4; ++seed) {
        const QByteArray seedText = "seed " + QByteArray::number(seed);
        const TVarConf c = randomMemoryRecord(seed);
        // The "memory" mode makes the writer produce a full memory image of kMemorySize bytes.
        const auto oracle = test::runPython(QStringLiteral("config_file_writer.py"), {QStringLiteral("memory")}, recordJson(c));
        QVERIFY2(oracle.exitCode == 0, (seedText + ": " + oracle.err).constData());
        QCOMPARE(oracle.out.size(), TVarConf::kMemorySize);
        const QByteArray theirs = oracle.out;

        const QByteArray mine = configpacking::memoryImage(c);
        // Only bytes inside the read blocks are compared here.
        for (const auto &b : configpacking::readBlocks())
            for (int i = b.address; i < b.address + b.length; ++i)
                if (mine[i] != theirs[i])
                    QFAIL(qPrintable(QStringLiteral("%1: address %2: %3, want %4")
                                         .arg(QString::fromLatin1(seedText)).arg(i).arg(quint8(mine[i])).arg(quint8(theirs[i]))));
        // The tail from 1192 is compared separately, outside the block loop.
        QVERIFY2(mine.mid(1192) == theirs.mid(1192), seedText.constData());

        // Read back from those bytes, the record holds what was written, save
        // what the device does not keep: no years, an erased notch reads as
        // 30, a PID period only its low byte, no file-only bytes.
        TVarConf back;
        // Unpacking the writer's bytes rather than ours tests the reading direction independently
        // of memoryImage.
        unpackAll(back, theirs);
        TVarConf expected = c;
        // The device keeps no years, so both are expected as 0.
        expected.SummerBegin.Year = expected.WinterBegin.Year = 0;
        if (expected.TempDownNotch == -1)
            expected.TempDownNotch = 30;
        // Only the low byte of each covered Period survives: 0x12345678 comes back as 0x78.
        for (auto *entries : {expected.SPVPIDKoef.data(), expected.PIDKoef.data()})
            for (int i = 0; i < (entries == expected.SPVPIDKoef.data() ? 3 : 4); ++i)
                entries[i].Period &= 0xFF;
        // kept is taken from the result, because the memory does not carry it, so its value is not
        // compared.
        for (size_t i = 0; i < expected.ArrSensors.size(); ++i)
            expected.ArrSensors[i].kept = back.ArrSensors[i].kept;
        // Comparing the parsed JSON covers every field recordJson writes. differingKeys names
        // those that differ.
        const QJsonObject got = QJsonDocument::fromJson(recordJson(back)).object();
        const QJsonObject want = QJsonDocument::fromJson(recordJson(expected)).object();
        QVERIFY2(got == want, (seedText + ": fields differ: " + differingKeys(want, got).join(u", ").toUtf8()).constData());
    }
}

void TstConfig::fileReadingKeepsWhatItDoesNotHold()
{
    QTemporaryDir dir;
    // A file name with non-Latin characters, so the file functions are run with such a path.
    const QString path = dir.filePath(u"Конф_Zelvar.bin"_qs);
    TVarConf written = randomRecord(3);
    QVERIFY(configfile::WriteConfToFile(written, path));
    QCOMPARE(QFileInfo(path).size(), qint64(TVarConf::kFileSize));
    // FileConfigChange is false when the file matches the record just written.
    QVERIFY(!configfile::FileConfigChange(written, path));

    TVarConf read;
    // Fields the file does not hold get values unlike written's, to show that reading leaves them
    // alone.
    read.SoundOn = 1, read.TimeWorkPump = 9, read.Ardax_Modbus = 0x55, read.AddressArdax = 12;
    read.calibration[3] = 1.5f, read.CfgVersion = 150;
    QVERIFY(configfile::ReadConfigFile(read, path));
    // Every field the file holds now equals written's.
    QCOMPARE(configpacking::fileImage(read), configpacking::fileImage(written));
    QCOMPARE(int(read.SoundOn), 1);
    QCOMPARE(int(read.TimeWorkPump), 9);
    QCOMPARE(int(read.Ardax_Modbus), 0x55);
    QCOMPARE(int(read.AddressArdax), 12);
    QCOMPARE(read.calibration[3], 1.5f);
    QCOMPARE(int(read.CfgVersion), 150);

    // An edit is a change; a file shorter than the image fills only its fields.
    read.Calendars[59] ^= 1;
    // One flipped calendar bit makes the record differ from the file.
    QVERIFY(configfile::FileConfigChange(read, path));
    // A file that does not exist counts as a change.
    QVERIFY(configfile::FileConfigChange(read, dir.filePath(u"none.bin"_qs)));
    const QString shortPath = dir.filePath(u"short.bin"_qs);
    // Only the first 300 bytes of a valid image are written.
    QVERIFY(test::writeAll(shortPath, configpacking::fileImage(written).left(300)));
    TVarConf partial;
    // A short file still reads successfully.
    QVERIFY(configfile::ReadConfigFile(partial, shortPath));
    // The first setpoint (294..297) is whole in it, the second (298..301) is cut and stays.
    QCOMPARE(configpacking::fileImage(partial).left(298), configpacking::fileImage(written).left(298));
    QCOMPARE(configpacking::fileImage(partial).mid(298), configpacking::fileImage(TVarConf()).mid(298));
}

void TstConfig::fileErrors()
{
    QTemporaryDir dir;
    TVarConf c = randomRecord(5);
    // A copy taken before the failing calls, to prove they leave the record as it was.
    const TVarConf before = c;
    QString error;
    const QString missing = dir.filePath(u"missing.bin"_qs);
    // A missing file fails, puts the path into the error text, and leaves the record untouched.
    QVERIFY(!configfile::ReadConfigFile(c, missing, &error));
    QCOMPARE(error, QStringLiteral("Файла \"%1\" не существует!").arg(missing));
    QCOMPARE(configpacking::fileImage(c), configpacking::fileImage(before));
    // Something longer than a configuration (a project file chosen by mistake) is refused.
    const QString longer = dir.filePath(u"site.prj"_qs);
    // 2000 bytes, more than a configuration file holds.
    QVERIFY(test::writeAll(longer, QByteArray(2000, '{')));
    QVERIFY(!configfile::ReadConfigFile(c, longer, &error));
    QVERIFY(error.contains(u"не является файлом конфигурации"_qs));
    QCOMPARE(configpacking::fileImage(c), configpacking::fileImage(before));

    // A file that cannot be written keeps the old one and says why.
    const QString path = dir.filePath(u"kept.bin"_qs);
    QVERIFY(configfile::WriteConfToFile(before, path));
    // With only read and execute on the directory, the write of the same path is expected to fail.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool refused = !configfile::WriteConfToFile(TVarConf(), path, &error);
    // Permissions are restored before any check, so a failing QVERIFY still leaves a directory
    // that QTemporaryDir can remove.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root ignores permission bits, so the checks only run for other users.
    if (::geteuid() != 0) {
        QVERIFY(refused);
        QVERIFY(!error.isEmpty());
        // The earlier file keeps its earlier contents.
        QCOMPARE(test::readAll(path), configpacking::fileImage(before));
    }
}

void TstConfig::defaultsAndDates()
{
    TVarConf c;
    // Values set before InitialParamsEEPROM show which fields it keeps and which it resets.
    c.TimeWorkPump = 4, c.MB_Address = 7, c.CfgVersion = 200;
    c.setpoints[0] = 5;
    c.InitialParamsEEPROM();
    QCOMPARE(int(c.TimeWorkPump), 4);
    QCOMPARE(int(c.MB_Address), 7);
    // The setpoint is reset, to 24.
    QCOMPARE(c.setpoints[0], 24.0f);
    // The default calendar marks the Saturdays and Sundays of 2000: January
    // has them on 1, 2, 8, 9, 15, 16, 22, 23, 29, 30.
    const QByteArray jan(reinterpret_cast<const char *>(c.Calendars.data()), 5);
    QCOMPARE(jan.toHex(), QByteArray("0183c16030"));
    // The initial dates and times are valid.
    QVERIFY(c.datesValid());
    // February 30 and minute 60 are invalid. October 31 is a real date.
    c.SummerBegin.Day = 30, c.SummerBegin.Month = 2;
    c.NightBegin.Minute = 60;
    c.WinterBegin.Day = 31, c.WinterBegin.Month = 10; // real
    QVERIFY(!c.datesValid());
    // repairDates replaces only what is invalid: the summer day becomes 3, the night start becomes
    // 19:00, and October 31 stays.
    c.repairDates();
    QVERIFY(c.datesValid());
    QCOMPARE(int(c.SummerBegin.Day), 3);
    QCOMPARE(int(c.NightBegin.Hour), 19);
    QCOMPARE(int(c.NightBegin.Minute), 0);
    QCOMPARE(int(c.WinterBegin.Day), 31);
}

void TstConfig::readFromSimulatedController()
{
    Rig r;
    // Seed 11 is odd, so the device image has an erased notch byte.
    const QByteArray image = randomImage(11);
    QByteArray device = image;
    // Real dates in the summer and winter slots, where noise could give days such as February 31
    // and make the read report errors.
    device[318 + 3] = 12, device[318 + 4] = 6, device[324 + 3] = 1, device[324 + 4] = 10; // real dates
    // Day start at hour 6 and night start at hour 20, with the zeroed minutes and seconds below,
    // keep every time field in range.
    device[330] = 6, device[334] = 20;
    device[318] = device[324] = 5, device[319] = device[325] = device[320] = device[326] = 0;
    device[331] = device[332] = device[335] = device[336] = 0;
    // The simulated device's first bank takes the prepared image from offset 0.
    r.zelvar->bank0.replace(0, device.size(), device);
    TVarConf c;
    c.AddressArdax = 127;
    RecordingProgress progress;
    const auto outcome = configtransfer::ReadCfg(c, r.cmd, r.ctx, &progress);
    QVERIFY(!outcome.error);
    QVERIFY(!outcome.errorsFound);
    // The record holds exactly what the device held, apart from the bytes that expectedRepack
    // adjusts.
    QCOMPARE(blocksOf(configpacking::memoryImage(c)), blocksOf(expectedRepack(device)));
    // Thirteen steps, one per read block.
    QCOMPARE(progress.lines.first(), QStringLiteral("Kelvo|Чтение данных из прибора|13"));
    QCOMPARE(progress.steps, 13);
    QCOMPARE(progress.attempts().size(), 13);
    // Entry 11, the conditions, shows a single first attempt, although eight requests go out for
    // it.
    QCOMPARE(progress.attempts()[11], QStringLiteral("Чтение адресов 620-1131 (512). Запрос:1"));
    // Thirteen blocks, the conditions as eight reads: twenty requests, none written.
    QCOMPARE(r.zelvar->received.size(), 20);
    QVERIFY(r.zelvar->memoryWrites.isEmpty());

    // Dates that are none: read, and reported.
    r.zelvar->bank0[318 + 3] = 31, r.zelvar->bank0[318 + 4] = 4;
    QVERIFY(configtransfer::ReadCfg(c, r.cmd, r.ctx, nullptr).errorsFound);
}

void TstConfig::readFromSilentController()
{
    Rig r;
    // No request gets an answer.
    r.bus.addFault({Fault::Silence});
    TVarConf c = randomRecord(21);
    c.AddressArdax = 127;
    const QByteArray before = configpacking::fileImage(c);
    RecordingProgress progress;
    QVERIFY(configtransfer::ReadCfg(c, r.cmd, r.ctx, &progress).error);
    // Nothing was received, so the file-held fields are unchanged.
    QCOMPARE(configpacking::fileImage(c), before);
    const QStringList attempts = progress.attempts();
    QCOMPARE(attempts.size(), 13);
    // Every block is still tried after the earlier ones fail, each four times, under its own
    // trimmed text.
    for (int i = 0; i < 13; ++i)
        QCOMPARE(attempts[i], QString::fromUtf16(configpacking::readBlocks()[i].text).trimmed() + u":1,2,3,4"_qs);
    QCOMPARE(r.zelvar->received.size(), 52); // the first conditions read fails each attempt
}

void TstConfig::readWithCalendarFailing()
{
    Rig r;
    // Requests touching 1132..1191, the calendar, fail.
    r.bus.addFault({.kind = Fault::FailRange, .from = 1132, .to = 1191});
    TVarConf c;
    c.AddressArdax = 127;
    // A marker value, to show that the calendar is not overwritten by a failed read.
    c.Calendars.fill(0xAB);
    const auto outcome = configtransfer::ReadCfg(c, r.cmd, r.ctx, nullptr);
    QVERIFY(outcome.error);
    const QByteArray device = r.memory();
    // Everything read before the calendar, which is the last 60 bytes of blocksOf, is applied
    // despite the error.
    QCOMPARE(blocksOf(configpacking::memoryImage(c)).left(blocksOf(device).size() - 60),
             blocksOf(expectedRepack(device)).chopped(60));
    // The calendar keeps the marker.
    QCOMPARE(configpacking::memoryImage(c).mid(1132, 60), QByteArray(60, char(0xAB)));
}

void TstConfig::writeToSimulatedController()
{
    Rig r;
    QByteArray before = r.memory();
    before[443] = 1;                       // sound on: the full write leaves it
    before[472] = before[473] = char(0xAA); // the reserve goes to 0
    // Bytes 6..65 get a pattern that the write must leave in place.
    for (int i = 6; i < 66; ++i)
        before[i] = char(i);
    r.zelvar->bank0.replace(0, before.size(), before);
    TVarConf c = randomRecord(31);
    c.AddressArdax = 127, c.Ardax_Modbus = 0, c.TimeWorkPump = 7, c.SoundOn = 0;
    RecordingProgress progress;
    QVERIFY(configtransfer::WriteFileConfigToPribor(c, r.cmd, r.ctx, &progress));

    // The expected device memory is our packing, with bytes 0..2, 6..65 and 443 taken from before,
    // since the write does not change them.
    QByteArray expected = configpacking::memoryImage(c);
    expected.replace(0, 3, before.left(3));
    expected.replace(6, 60, before.mid(6, 60));
    expected[443] = before[443];
    // Packing puts TimeWorkPump at 471.
    QCOMPARE(int(expected[471]), 7);
    QCOMPARE(expected.mid(472, 2), QByteArray(2, '\0'));
    // The summer Year byte goes out as 0.
    QCOMPARE(expected.mid(323, 1), QByteArray(1, '\0'));
    const QByteArray after = r.memory();
    // The whole memory is compared, not just the read blocks.
    for (int i = 0; i < after.size(); ++i)
        if (after[i] != expected[i])
            QFAIL(qPrintable(QStringLiteral("address %1: %2, want %3").arg(i).arg(quint8(after[i])).arg(quint8(expected[i]))));
    QCOMPARE(after.mid(1192), QByteArray("\xC8\x00", 2));

    // Every step on its first attempt; the version three times; the pump time
    // after the block that cleared it.
    QCOMPARE(progress.lines.first(), QStringLiteral("Kelvo|Запись данных в прибор|12"));
    QCOMPARE(progress.attempts().size(), 12);
    for (const QString &a : progress.attempts())
        QVERIFY2(a.endsWith(u":1"), qPrintable(a));
    // Scans the writes in the order they reached the device.
    int versions = 0, cleared = -1, pump = -1;
    for (int i = 0; i < r.zelvar->memoryWrites.size(); ++i) {
        const auto &w = r.zelvar->memoryWrites[i];
        versions += w.address == 1192;
        if (w.address == 468) {
            cleared = i;
            // The write at 468 carries bytes 471..473, the pump time and the reserve, as zeros.
            QCOMPARE(w.data.mid(3, 3), QByteArray(3, '\0'));
        }
        if (w.address == 471)
            pump = i;
    }
    QCOMPARE(versions, 3);
    // The pump time is written after 468. In the reverse order, the write at 468 would zero it
    // again.
    QVERIFY(cleared >= 0 && pump > cleared);
}

void TstConfig::writeToSilentController()
{
    Rig r;
    // No request gets an answer.
    r.bus.addFault({Fault::Silence});
    TVarConf c;
    c.AddressArdax = 127;
    RecordingProgress progress;
    QVERIFY(!configtransfer::WriteFileConfigToPribor(c, r.cmd, r.ctx, &progress));
    const QStringList attempts = progress.attempts();
    QCOMPARE(attempts.size(), 12);
    // The first step is tried four times. Each later step then shows only its first attempt.
    QCOMPARE(attempts[0], QStringLiteral("Запись датчиков. Запрос:1,2,3,4"));
    for (int i = 1; i < 12; ++i)
        QVERIFY2(attempts[i].endsWith(u"Запрос:1"), qPrintable(attempts[i]));
    // The last step is the calendar write.
    QCOMPARE(attempts[11], QStringLiteral("Запись календаря. Запрос:1"));
}

// Runs the test slots without a GUI application object.
QTEST_GUILESS_MAIN(TstConfig)
#include "tst_config.moc"
