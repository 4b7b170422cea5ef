/*
 * Tests the configuration pages the way an operator and a script drive them. A record is built
 * from a memory image through the program's block unpacking, shown on a page, edited by key,
 * applied through a StrTo value check, and compared back as bytes. PageOn bundles a page, its own
 * copy of the record and a scripted operator that collects messages, so each test reads refusals
 * from op.messages and outcomes from the record. RecordMaker fills random images whose shaped
 * fields stay within what the pages accept. roundTrip uses those images to require that an
 * unedited apply changes only normalised bytes, and that a second apply changes nothing.
 */
#include "TestSupport.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"
#include "config/pages/AssignPage.h"
#include "config/pages/CalendarPage.h"
#include "config/pages/ConditionsPage.h"
#include "config/pages/ConfigScript.h"
#include "config/pages/DriveGeneralPages.h"
#include "config/pages/GridModels.h"
#include "config/pages/PageNumbers.h"
#include "config/pages/PageRegistry.h"
#include "config/pages/SensorsPage.h"
#include "config/pages/StrTo.h"
#include "config/pages/StrategyPages.h"
#include "config/pages/SystemPage.h"
#include "tasks/DeviceTasks.h"
#include "text/Numbers.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using namespace kelvo;
using namespace kelvo::cfgpages;

namespace {

// The single's four bytes in host order. pageFields expects a float in this form both in patched
// images and in recordBytes.
QByteArray singleBytes(float v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// Every byte of the record that a page could touch, laid out as the
// configuration memory (0..1193, with the Year bytes, the PID spare bytes
// and the version as the record holds them), then the bytes the memory has
// no place for: the sensors' two kept bytes and the PID fields' upper bytes.
QByteArray recordBytes(const TVarConf &r)
{
    QByteArray b = configpacking::memoryImage(r);
    // SummerBegin starts at 318 with the time (318..320), then day, month and year, so 323 is its
    // year byte. WinterBegin ends the same way at 329. Both take the record's Year as it stands.
    b[323] = char(r.SummerBegin.Year);
    b[329] = char(r.WinterBegin.Year);
    // rezerv goes in low byte first at 472..473, between the slave table and the PID entries.
    b[472] = char(r.rezerv & 0xFF);
    b[473] = char(r.rezerv >> 8);
    // The version fills the last two bytes of the memory, low byte first.
    b[1192] = char(r.CfgVersion & 0xFF);
    b[1193] = char(r.CfgVersion >> 8);
    // PID entries are 18 bytes each, starting at 494: four singles, PeriodDif at +16, and here
    // bits 8..15 of Period at +17. Entries 0..2 come from SPVPIDKoef and 3..6 from PIDKoef. For e
    // = 4 this is byte 494 + 72 + 17 = 583, next to PIDKoef[1].PeriodDif at 582.
    for (int e = 0; e < 7; ++e) {
        const quint32 period = e < 3 ? r.SPVPIDKoef[size_t(e)].Period : r.PIDKoef[size_t(e - 3)].Period;
        b[494 + 18 * e + 17] = char((period >> 8) & 0xFF);
    }
    // Past the memory come each sensor's two kept bytes, then bits 16..31 of every Period in the
    // same entry order. differences therefore reports any change in this tail as address 10000.
    for (const auto &s : r.ArrSensors)
        b.append(char(s.kept[0])).append(char(s.kept[1]));
    for (const auto *list : {r.SPVPIDKoef.data(), r.PIDKoef.data()})
        for (int e = 0; e < (list == r.SPVPIDKoef.data() ? 3 : 4); ++e)
            b.append(char(list[e].Period >> 16)).append(char(list[e].Period >> 24));
    return b;
}

// A record as the device would give it: the memory image unpacked block by
// block with the program's block packing, none of the page code.
TVarConf fromMemory(const QByteArray &image)
{
    // Only the listed blocks are written, so any field outside them keeps the value of a
    // default-constructed record.
    TVarConf c;
    for (const auto &b : configpacking::readBlocks()) {
        // The block at 620 is the condition table. It is fed to unpackBlock in 64-byte pieces,
        // four 16-byte entries at a time; every other block is passed whole.
        const int piece = b.address == 620 ? 64 : b.length;
        for (int off = 0; off < b.length; off += piece)
            configpacking::unpackBlock(c, b.address + off, image.mid(b.address + off, piece));
    }
    return c;
}

// "addr:hex addr:hex" patches into a memory image.
void patch(QByteArray &image, const QString &patches)
{
    // Each patch is "address:hex" and overwrites the image from that address on. For example,
    // "76:0202" sets bytes 76 and 77 to 2, and "324:0700000d0d0f" sets six bytes from 324.
    for (const QString &p : patches.split(u' ', Qt::SkipEmptyParts)) {
        const auto parts = p.split(u':');
        const QByteArray bytes = QByteArray::fromHex(parts[1].toLatin1());
        image.replace(parts[0].toInt(), bytes.size(), bytes);
    }
}

QByteArray defaultImage()
{
    // The packed form of a default record. Tests patch this image rather than setting record
    // fields one by one, so the bytes reach the page through the same unpacking a device read
    // uses.
    return configpacking::memoryImage(TVarConf());
}

// A page bound to a private record copy, with an operator that records every message and a value
// check that reports to that operator.
struct PageOn
{
    std::unique_ptr<TCfgPage> page;
    TVarConf record;
    // op is declared before check because check is constructed from it, and members are
    // initialised in declaration order.
    test::ScriptedOperator op;
    StrTo check{op};

    // The page is created for the id, pointed at this object's own record and shown, so its fields
    // hold the record's texts before any typing. Typed texts reach record only through apply.
    explicit PageOn(const QString &id, const TVarConf &r = TVarConf()) : page(createPage(id)), record(r)
    {
        page->setRecord(&record);
        page->show();
    }
    // An apply action as its "Применить" runs it; false when a value was refused.
    bool apply(int group = 0)
    {
        // Clearing first matters. StrTo stays quiet after its first refusal until cleared, so a
        // refusal left from an earlier apply would make every check of this one return its
        // fallback without a message.
        check.clear();
        // group selects which of the page's groups is checked and stored; a page reports its count
        // through groupCount().
        page->apply(check, group);
        return !check.failed();
    }
    // The key must name a field of the page, because the field pointer is used without a check.
    QString text(const QString &key) const { return page->field(key)->valueText(); }
    // Types a value the way a script does, by key and text. A refusal fails the test and shows the
    // page's reason.
    void type(const QString &key, const QString &value)
    {
        QString why;
        QVERIFY2(page->setValue(key, value, &why), qPrintable(why));
    }
};

// --- random valid records, from the memory map ---

class RecordMaker
{
public:
    // Seeded, so that a seed printed by roundTrip rebuilds the same record.
    explicit RecordMaker(quint32 seed) : g(seed) {}

    TVarConf make()
    {
        // Starts from random bytes over the whole memory. Every field whose bytes a page checks or
        // interprets is then overwritten with a value the page can show and apply again without a
        // refusal.
        QByteArray m(TVarConf::kMemorySize, '\0');
        for (auto &c : m)
            c = char(g.bounded(256));
        for (int i = 0; i < 6; ++i)
            sensor(m, i);
        // Summer and winter begin at 318 and 324 as date-times. NightBegin and the field at 330
        // are plain three-byte times.
        for (int at : {318, 324})
            date(m, at);
        for (int at : {330, 334})
            time(m, at);
        // Ten setpoint singles start at 346, four bytes apart. Index 1 (350, the warming
        // temperature) and index 2 (354, hot water) run from 0 up to their range; the others run
        // from minus to plus their range, e.g. -100..100 for index 0.
        const float setpointRanges[10] = {100, 200, 100, 10000, 10000, 10000, 10000, 10000, 10000, 100};
        for (int i = 0; i < 10; ++i)
            put(m, 346 + 4 * i, single(i == 1 || i == 2 ? 0 : -setpointRanges[i], setpointRanges[i]));
        // The high nibble of 341 picks the recovery kind. Only for 0x40 does byte 401 read as a
        // percent, so only then is it kept within 0..100.
        if ((quint8(m[341]) & 0xF0) == 0x40)
            m[401] = char(g.bounded(101)); // the tubular kind's percent
        // 441 is the overload percent of pageFields, which the general page limits to 100
        // (generalOverload refuses 101). 439 gets the same range.
        m[439] = char(g.bounded(101));
        m[441] = char(g.bounded(101));
        // Five singles at 474..490: the exhaust coefficient at 474 and KoefCounters[0..3] at
        // 478..490.
        for (int a = 474; a < 494; a += 4)
            put(m, a, single(-10000, 10000));
        // Eight slave rows of three bytes each from 444: address, kind and line byte.
        for (int n = 0; n < 8; ++n)
            slave(m, 444 + 3 * n);
        // Thirty-two condition entries of 16 bytes each, from 620 to 1131.
        for (int r = 0; r < 32; ++r)
            condition(m, 620 + 16 * r);
        for (int e = 0; e < 7; ++e) {
            for (int k = 0; k < 4; ++k)
                put(m, 494 + 18 * e + 4 * k, single(-10000, 10000));
            // PeriodDif at +16 is drawn from 1..31; the four singles before it stay within ±10000.
            m[494 + 18 * e + 16] = char(1 + g.bounded(31));
        }
        // The image passes through the program's own block unpacking, so the record holds whatever
        // that code makes of these bytes.
        TVarConf c = fromMemory(m);
        // Fields with no place in memory are randomised on the record itself: each sensor's kept
        // bytes, and every Period above its low byte, which is taken from PeriodDif().
        for (auto &s : c.ArrSensors)
            s.kept = {u8(), u8()};
        for (auto *list : {c.SPVPIDKoef.data(), c.PIDKoef.data()})
            for (int e = 0; e < (list == c.SPVPIDKoef.data() ? 3 : 4); ++e)
                list[e].Period = (g.generate() & 0xFFFFFF00u) | list[e].PeriodDif();
        return c;
    }

private:
    quint8 u8() { return quint8(g.bounded(256)); }
    void put(QByteArray &m, int at, float v) { m.replace(at, 4, singleBytes(v)); }

    // Within [lo, hi] and plausible as the device's singles are: zero, a
    // value of one or two decimals, or any single of the range.
    float single(float lo, float hi)
    {
        // Four equally likely shapes: zero, a value rounded to tenths, one rounded to hundredths,
        // or an unrounded value. With lo = -100 and hi = 100, case 1 draws r in [0, 200) and
        // returns qRound(r*10 - 1000)/10; r = 121.37 gives 21.4. Rounding can reach hi itself but
        // never pass it.
        switch (g.bounded(4)) {
        case 0:
            return 0.0f;
        case 1:
            return float(qRound(g.bounded(double(hi) - lo) * 10 + lo * 10)) / 10.0f;
        case 2:
            return float(qRound(g.bounded(double(hi) - lo) * 100 + lo * 100)) / 100.0f;
        default: {
            const float v = float(g.bounded(double(hi) - lo) + lo);
            // Magnitudes under 0.001 are returned as exactly zero.
            return std::fabs(v) < 1e-3f ? 0.0f : v;
        }
        }
    }

    void sensor(QByteArray &m, int i)
    {
        // Sensor i's 14 bytes start at 66 + 14*i (66, 80, …, 136). The kind is at +0 and singles
        // at +2 and +6. Then comes either two list bytes at +10 and +11 (thermometers) or one
        // single at +10.
        const int a = 66 + 14 * i;
        // Ten draws: kinds 0 and 255 come twice as often as the rest. Kind 7 is one the sensors
        // page has no entry for and shows as no sensor.
        static const quint8 kinds[] = {0, 0, 1, 2, 3, 4, 5, 255, 255, 7};
        const quint8 kind = kinds[g.bounded(10)];
        m[a] = char(kind);
        // Kinds 0, 1, 4 and 5 take a non-negative +2 single up to 10000; the others any value
        // within ±60000.
        const bool resistance = kind == 0 || kind == 1 || kind == 4 || kind == 5;
        put(m, a + 2, resistance ? single(0, 10000) : single(-60000, 60000));
        put(m, a + 6, kind <= 1 ? single(0, 10000) : single(-60000, 60000));
        if (kind == 0) {
            // Wiring and material mostly from their lists, now and then a byte the lists do not know.
            m[a + 10] = char(g.bounded(8) == 0 ? u8() : 2 + g.bounded(2));
            m[a + 11] = char(g.bounded(8) == 0 ? u8() : g.bounded(6));
            // Wiring 3 is a three-wire sensor, which takes the following sensor's line. Sensor 6
            // has no line after it, so the page would drop it with a message; the wiring is forced
            // back to 2.
            if (i == 5 && m[a + 10] == 3) // sensor 6 has no line after it
                m[a + 10] = 2;
        } else {
            put(m, a + 10, single(-60000, 60000));
        }
    }

    // Slaves of the types the page knows carry an address it accepts.
    void slave(QByteArray &m, int at)
    {
        // Kinds 255 and 40 keep their random address byte. The other kinds get 1..127, the range
        // the general page accepts (slaveRows sees 128 refused).
        static const quint8 kinds[] = {2, 3, 9, 34, 32, 65, 67, 69, 255, 40};
        const quint8 kind = kinds[g.bounded(10)];
        m[at + 1] = char(kind);
        if (kind != 255 && kind != 40)
            m[at] = char(1 + g.bounded(127));
    }

    // A packed time the editor shows and takes back: hours 0..23, minutes and seconds 0..59.
    void packedTime(QByteArray &m, int at)
    {
        // Hours go in bits 11..15, minutes in bits 5..10, and the low five bits hold seconds in
        // steps of two. For example, 1:02:04 packs to (1<<11)|(2<<5)|2 = 0x0842. The word is
        // stored high byte first.
        const int w = (g.bounded(24) << 11) | (g.bounded(60) << 5) | g.bounded(30);
        m[at] = char(w >> 8);
        m[at + 1] = char(w & 0xFF);
    }

    // Any bytes, the kind mostly from the list; times where the kind keeps
    // them, and a dependency where the kind needs one. The constant stays
    // any four bytes: the device's is read unchecked.
    void condition(QByteArray &m, int at)
    {
        // Draws 0..19. Values below 18 are used as the kind; 18 becomes 255, and 19 becomes any
        // byte from 17 up.
        const int kind = g.bounded(20);
        m[at] = char(kind < 18 ? kind : kind == 18 ? 255 : 17 + g.bounded(239));
        // Kinds 9, 11 and 12 keep a packed time at +1, and kinds 8..12 one at +3. These get valid
        // times; for other kinds the bytes stay random.
        if (kind == 9 || kind == 11 || kind == 12)
            packedTime(m, at + 1);
        if (kind >= 8 && kind <= 12)
            packedTime(m, at + 3);
        // Kinds 15 and 16 need a dependency, so bit 7 of byte +9 is set. Without it the page
        // refuses with "Должна быть зависимость!", as conditionRefusals shows.
        if (kind == 15 || kind == 16)
            m[at + 9] = char(quint8(m[at + 9]) | 0x80);
    }

    void date(QByteArray &m, int at)
    {
        // The time is at +0..+2; the day at +3, the month at +4, and the year minus 2000 at +5.
        // The day is drawn within its month, so 29 February appears only in leap years.
        time(m, at);
        const int year = 2000 + g.bounded(256);
        const int month = 1 + g.bounded(12);
        m[at + 3] = char(1 + g.bounded(QDate(year, month, 1).daysInMonth()));
        m[at + 4] = char(month);
        m[at + 5] = char(year - 2000);
    }

    void time(QByteArray &m, int at)
    {
        // Each of hours, minutes and seconds takes one byte here, unlike the packed word of the
        // conditions.
        m[at] = char(g.bounded(24));
        m[at + 1] = char(g.bounded(60));
        m[at + 2] = char(g.bounded(60));
    }

    QRandomGenerator g;
};

// The byte addresses (below 1194) where two byte views differ; the tail
// past the memory counts as one address, 10000.
QList<int> differences(const QByteArray &a, const QByteArray &b)
{
    // Both views come from recordBytes, so they have the same length. Each differing tail byte
    // adds its own 10000, so that value may appear more than once.
    QList<int> out;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out << (i < TVarConf::kMemorySize ? i : 10000);
    return out;
}

} // namespace

// Each slot ending in _data feeds the test of the same name one row at a time through QFETCH. The
// remaining slots build their cases inline.
class TstCfgPages : public QObject
{
    Q_OBJECT

private slots:
    void strTo_data();
    void strTo();
    void strToQuietAfterFirstRefusal();
    void fixedSingle_data();
    void fixedSingle();
    void tenthsRoundTrip();

    void pageFields_data();
    void pageFields();
    void roundTrip();

    void sensorRange_data();
    void sensorRange();
    void sensorThreeWire();
    void sensorBecomesThermometer();
    void sensorGridTexts_data();
    void sensorGridTexts();
    void sensorValuesOutsideLists();
    void assignmentRefusal();
    void assignmentClear();
    void assignmentNames();
    void gridModels();
    void warming();
    void recuperation();
    void strategyRefusalStopsChecksOnly();
    void drivesClearHighBits();
    void generalDates();
    void generalOverload();
    void pagesShareFields();

    void slaveButtons_data();
    void slaveButtons();
    void slaveRows();
    void slaveArdaxLine();
    void slaveAddedByScript_data();
    void slaveAddedByScript();
    void conditionGrid_data();
    void conditionGrid();
    void conditionRefusals_data();
    void conditionRefusals();
    void conditionTimes_data();
    void conditionTimes();
    void conditionRowNumber();
    void conditionEditor();
    void calendarFill();
    void calendarDays();
    void systemPageModbus();
    void systemPageButtons_data();
    void systemPageButtons();
    void scriptsLeaveDeviceSettings();
};

// --- StrTo ---

void TstCfgPages::strTo_data()
{
    // single picks StrTo::single with fallback 24.0 or StrTo::integer with fallback 17. result is
    // what the check returns, and textAfter is the field's text after the check.
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("textAfter");

    // A range refusal quotes the typed text for singles and the parsed number for integers; in the
    // rows shown, both render the same way.
    const QString range = QStringLiteral("Значение %1 вне допустимого диапазона!");
    const QString format = QStringLiteral("Ошибка формата данных!");
    // Singles: input 24.0; a refusal writes it back with two decimals.
    QTest::newRow("single") << true << "21,7" << -100.0 << 100.0 << double(21.7f) << "" << "21,7";
    QTest::newRow("single at min") << true << "-100" << -100.0 << 100.0 << -100.0 << "" << "-100";
    QTest::newRow("single at max") << true << "25,5" << 0.0 << 25.5 << 25.5 << "" << "25,5";
    QTest::newRow("single exponent") << true << "1,5E3" << 0.0 << 10000.0 << 1500.0 << "" << "1,5E3";
    QTest::newRow("single blanks") << true << " 3,25 " << 0.0 << 10.0 << 3.25 << "" << " 3,25 ";
    // 25,6 is just past the 25,5 maximum. It is refused with the typed text quoted, the result
    // falls back to 24, and the field is rewritten as "24,00".
    QTest::newRow("single above") << true << "25,6" << 0.0 << 25.5 << 24.0 << range.arg("25,6") << "24,00";
    QTest::newRow("single below") << true << "-0,5" << 0.0 << 200.0 << 24.0 << range.arg("-0,5") << "24,00";
    QTest::newRow("single whole") << true << "300" << -100.0 << 100.0 << 24.0 << range.arg("300") << "24,00";
    // A decimal point is a format error for a single: only the comma parses.
    QTest::newRow("single point") << true << "21.7" << -100.0 << 100.0 << 24.0 << format << "24,00";
    QTest::newRow("single word") << true << "abc" << -100.0 << 100.0 << 24.0 << format << "24,00";
    QTest::newRow("single empty") << true << "" << -100.0 << 100.0 << 24.0 << format << "24,00";
    // "nan" counts as a format error rather than reaching the range check.
    QTest::newRow("single nan") << true << "nan" << -100.0 << 100.0 << 24.0 << format << "24,00";
    // Integers: input 17.
    QTest::newRow("integer") << false << "42" << 0.0 << 255.0 << 42.0 << "" << "42";
    QTest::newRow("integer blanks") << false << " 42 " << 0.0 << 255.0 << 42.0 << "" << " 42 ";
    QTest::newRow("integer signed") << false << "-128" << -128.0 << 127.0 << -128.0 << "" << "-128";
    QTest::newRow("integer above") << false << "300" << 0.0 << 255.0 << 17.0 << range.arg(300) << "17";
    QTest::newRow("integer below") << false << "-129" << -128.0 << 127.0 << 17.0 << range.arg(-129) << "17";
    QTest::newRow("integer comma") << false << "4,5" << 0.0 << 255.0 << 17.0 << format << "17";
    // Eleven digits are reported as a format error, not as a value out of range.
    QTest::newRow("integer huge") << false << "99999999999" << 0.0 << 255.0 << 17.0 << format << "17";
    QTest::newRow("integer empty") << false << "" << 0.0 << 255.0 << 17.0 << format << "17";
}

void TstCfgPages::strTo()
{
    QFETCH(bool, single);
    QFETCH(QString, text);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, result);
    QFETCH(QString, message);
    QFETCH(QString, textAfter);
    test::ScriptedOperator op;
    StrTo check(op);
    PageField f;
    f.key = QStringLiteral("X");
    f.text = text;
    // For the integer check, min and max are truncated to int. Each call sees a fresh StrTo, so no
    // earlier refusal silences it.
    const double got = single ? double(check.single(f, min, max, 24.0f)) : double(check.integer(f, int(min), int(max), 17));
    QCOMPARE(got, result);
    // A refusal raises exactly one message and names the field's key. An accepted value leaves the
    // text exactly as typed, blanks included.
    QCOMPARE(op.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(check.failed(), !message.isEmpty());
    QCOMPARE(check.refusedKey(), message.isEmpty() ? QString() : QStringLiteral("X"));
    QCOMPARE(f.text, textAfter);
}

// After one refusal in an apply, later checks return their fallbacks without parsing or messaging,
// even for valid text.
void TstCfgPages::strToQuietAfterFirstRefusal()
{
    test::ScriptedOperator op;
    StrTo check(op);
    PageField a, b;
    a.key = QStringLiteral("a"), a.text = QStringLiteral("x");
    b.key = QStringLiteral("b"), b.text = QStringLiteral("5");
    QCOMPARE(check.integer(a, 0, 10, 1), 1);
    QCOMPARE(check.integer(b, 0, 10, 2), 2); // a valid value, but the apply has stopped
    // The single check on the same valid field is also silenced and returns its own fallback.
    QCOMPARE(check.single(b, 0, 10, 2.5f), 2.5f);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(check.refusedKey(), QStringLiteral("a"));
    // clear() ends the quiet state, and the same text "5" is then taken.
    check.clear();
    QCOMPARE(check.integer(b, 0, 10, 2), 5);
}

void TstCfgPages::fixedSingle_data()
{
    // precision and decimals are passed straight to cfgpages::fixedSingle.
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("4,1") << 24.0f << 4 << 1 << "24,0";
    QTest::newRow("4,1 tenth") << 21.7f << 4 << 1 << "21,7";
    QTest::newRow("4,1 negative") << -2.0f << 4 << 1 << "-2,0";
    QTest::newRow("6,2") << 1.5f << 6 << 2 << "1,50";
    QTest::newRow("6,3") << 1.0f << 6 << 3 << "1,000";
    QTest::newRow("6,4 wide") << 10000.0f << 6 << 4 << "10000,0000";
    QTest::newRow("zero") << 0.0f << 6 << 2 << "0,00";
    // More than the page's decimals: shown in full, so an apply keeps it.
    QTest::newRow("more decimals") << 24.37f << 4 << 1 << "24,37";
    QTest::newRow("too wide") << 12345.6f << 4 << 1 << "12345,6";
    // The damaged marker at 4,1 shows with two decimals.
    QTest::newRow("damaged") << kDamagedSingle << 4 << 1 << "-274,55";
    // 12000 at precision 4 is written with an exponent, while 12345,6 in the row above is written
    // in full.
    QTest::newRow("exponent") << 12000.0f << 4 << 1 << "1,200E4";
}

void TstCfgPages::fixedSingle()
{
    QFETCH(float, value);
    QFETCH(int, precision);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(cfgpages::fixedSingle(value, precision, decimals), text);
}

// Tenths of volts and the like: every byte shown and applied again is the
// same byte; a typed value is truncated.
void TstCfgPages::tenthsRoundTrip()
{
    test::ScriptedOperator op;
    StrTo check(op);
    // Each byte b is shown as b/10 with one decimal; 217 becomes "21,7". Parsing that text and
    // converting back must return 217, so float rounding never moves a stored byte by one.
    for (int b = 0; b < 256; ++b) {
        PageField f;
        f.text = cfgpages::fixedSingle(tenthsToSingle(quint8(b)), 3, 1);
        QCOMPARE(int(singleToTenths(check.single(f, 0.0, 25.5, 0.0f))), b);
    }
    PageField typed;
    typed.text = QStringLiteral("2,57");
    // 2,57 gives 25 tenths, not 26: the conversion truncates.
    QCOMPARE(int(singleToTenths(check.single(typed, 0.0, 25.5, 0.0f))), 25);
    // No value in 0..25,5 is refused, so the operator stays silent throughout.
    QVERIFY(op.messages.isEmpty());
}

// --- every page against records built from the memory map ---

void TstCfgPages::pageFields_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("setup"); // memory bytes the field's shape needs
    QTest::addColumn<QString>("key");
    // address and stored give where the field's bytes sit in recordBytes and what they hold; shown
    // is the text the page displays for them.
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    auto row = [](const char *name, const char *page, const char *setup, const char *key, int address, QByteArray stored,
                  const char *shown) {
        QTest::newRow(name) << QString::fromLatin1(page) << QString::fromLatin1(setup) << QString::fromLatin1(key) << address
                            << stored << QString::fromUtf8(shown);
    };
    auto hex = [](const char *h) { return QByteArray::fromHex(h); };
    // "66:00 76:0202" makes sensor 1 a thermometer with wiring 2 and material 2, which makes its
    // R0, line and list fields visible.
    row("thermometer R0", "sensors", "66:00 76:0202", "ArrSensors[0].Rbegin", 68, singleBytes(1000.0f), "1000,00");
    row("thermometer line", "sensors", "66:00 76:0202", "ArrSensors[0].Rline", 72, singleBytes(2.2f), "2,20");
    row("thermometer wiring", "sensors", "66:00 76:0202", "ArrSensors[0].Byte[0]", 76, hex("03"), "3 line");
    row("thermometer material", "sensors", "66:00 76:0202", "ArrSensors[0].Byte[1]", 77, hex("05"), "TK 5000");
    row("LM235 voltage", "sensors", "80:01", "ArrSensors[1].Rbegin", 82, singleBytes(2.732f), "2,7320");
    row("current Tmax", "sensors", "94:04", "ArrSensors[2].FValue", 104, singleBytes(50.0f), "50,00");
    row("current shunt", "sensors", "94:05", "ArrSensors[2].Rbegin", 96, singleBytes(200.0f), "200,00");
    row("voltage Tmax", "sensors", "108:02", "ArrSensors[3].Rline", 114, singleBytes(-20.5f), "-20,50");
    row("sensor kind", "sensors", "", "ArrSensors[4].KindSensor", 122, hex("03"), "Напряжение 0-1в");
    row("no sensor", "sensors", "136:02", "ArrSensors[5].KindSensor", 136, hex("ff"), "Нет датчика");
    row("analog input", "ainout", "", "AdrNumAIn[3].Address", 156, hex("07"), "7");
    row("analog output", "ainout", "", "AdrNumAOut[5].Number", 189, hex("0c"), "12");
    row("discrete input", "dinout", "", "AdrNumDIn[31].Address", 252, hex("21"), "33");
    row("discrete output", "dinout", "", "AdrNumDut[0].Number", 255, hex("05"), "5");
    row("fan delay", "spv", "", "DelayOnVent1", 333, hex("0a"), "10");
    row("ventilation on", "spv", "", "KindSystems.bit0", 341, hex("01"), "1");
    // Options is stored low byte first at 342..343, so bit 14 is 0x40 in byte 343.
    row("warming follows outdoor", "spv", "", "Options.bit14", 342, hex("0040"), "1");
    row("duct setpoint", "spv", "", "PresetTempAir", 346, singleBytes(21.5f), "21,5");
    row("warming by water", "spv", "", "Options.bit15", 342, hex("0080"), "По Тобр.воды");
    // "343:80" sets Options bit 15, warming by return water, so the warming temperature field is
    // shown.
    row("warming temperature", "spv", "343:80", "PresetTempWarming", 350, singleBytes(30.0f), "30,0");
    row("warming time", "spv", "", "PresetTimeWarming", 394, hex("28"), "40");
    row("cascade", "spv", "", "SPVCascadeKoef", 374, singleBytes(1.25f), "1,250");
    row("hysteresis", "spv", "", "Histeresis", 382, singleBytes(-1.5f), "-1,5");
    row("pump off time", "spv", "", "TimeTempOffPumpH", 388, hex("2c01"), "300");
    row("falling start", "spv", "", "TempDownNotch", 395, hex("ec"), "-20");
    row("night table", "spv", "", "TempStTempBW[1].x", 410, hex("e7"), "-25");
    row("exhaust coefficient", "spv", "", "KoefOutVent", 474, singleBytes(0.5f), "0,5000");
    row("ventilation PID period", "spv", "", "SPVPIDKoef[1].PeriodDif", 528, hex("05"), "5");
    row("ventilation PID", "spv", "", "SPVPIDKoef[2].IntK", 534, singleBytes(0.15f), "0,15");
    row("heating on", "heat", "", "KindSystems.bit1", 341, hex("02"), "1");
    row("night shift on", "heat", "", "Options.bit12", 342, hex("0010"), "1");
    row("night shift", "heat", "", "DeltaTNightDay", 362, singleBytes(-3.5f), "-3,5");
    row("return water", "heat", "", "MinTempBackWater", 392, hex("0c"), "12");
    row("pump time", "heat", "", "TimeWorkPump", 471, hex("02"), "2");
    row("overheat table", "heat", "", "TempBWDeltaT[3].y", 431, hex("0d"), "13");
    row("heating PID", "heat", "", "PIDKoef[0].PropK", 548, singleBytes(1.8f), "1,80");
    row("hot water", "hwp", "", "PresetTempWaterHWP", 354, singleBytes(55.0f), "55,0");
    row("hot water PID period", "hwp", "", "PIDKoef[1].PeriodDif", 582, hex("1f"), "31");
    row("process on", "tp", "", "KindSystems.bit3", 341, hex("08"), "1");
    row("process setpoint", "tp", "", "PresetAnyParam", 358, singleBytes(-1234.5f), "-1234,5");
    row("recovery kind", "recup", "", "KindSystems.Recup", 341, hex("20"), "Роторный рекуператор");
    // The high nibble of 341 picks the recovery kind. Under 0x10 byte 401 shows volts in tenths
    // (0x19 → 2,5); under 0x40 the same byte shows as a percent (0x19 → 25).
    row("damper Umax", "recup", "341:10", "RecupWinterUmax", 403, hex("d9"), "21,7");
    row("damper Umin", "recup", "341:10", "RecupWinterUmin", 401, hex("19"), "2,5");
    row("tubular percent", "recup", "341:40", "RecupWinterUmin", 401, hex("19"), "25");
    row("damper summer dT", "recup", "341:10", "RecupSummerDeltaTmin", 404, hex("fe"), "-2");
    row("rotary summer Umax", "recup", "341:20", "RecupSummerUmax", 407, hex("ff"), "25,5");
    row("glycol minimum", "recup", "341:80", "TminGlick", 340, hex("f6"), "-10");
    row("recovery PID", "recup", "341:20", "PIDKoef[3].DifK", 610, singleBytes(0.05f), "0,05");
    row("drive flag", "drives", "", "DCFlags.bit4", 438, hex("10"), "1");
    row("drive time", "drives", "", "DC2LuftTime", 437, hex("07"), "7");
    // Dates are day, month, year-2000: 1f 03 0f reads 31.03.2015, and 1d 02 fc reads 29.02.2252.
    row("summer date", "general", "", "SummerBegin.Date", 321, hex("1f030f"), "31.03.2015");
    row("summer time", "general", "", "SummerBegin.Time", 318, hex("0d1e00"), "13:30:00");
    row("winter date", "general", "", "WinterBegin.Date", 327, hex("1d02fc"), "29.02.2252");
    row("night", "general", "", "NightBegin", 334, hex("151e00"), "21:30:00");
    row("flow delay", "general", "", "DelayFlowCtrl", 339, hex("05"), "5");
    row("no master", "general", "", "TimeNoAsking", 345, hex("3c"), "60");
    row("overload 2 on", "general", "", "Options.bit5", 342, hex("2000"), "1");
    row("overload percent", "general", "", "DAC2erProcent", 441, hex("64"), "100");
    row("counter", "general", "", "KoefCounters[3]", 490, singleBytes(2.5f), "2,5000");
    // "445:09" gives slave row 0 kind 9, so its address is editable.
    row("slave address", "general", "445:09", "Slaves[0].Address", 444, hex("08"), "8");
    // Kind 0x41 (65) on row 0 makes its line fields editable.
    row("slave line baud", "general", "444:03 445:41", "Slaves[0].BaudOpt.Baud", 446, hex("03"), "38400");
    row("slave line frame", "general", "447:04 448:43", "Slaves[1].BaudOpt.Frame", 449, hex("31"), "8 бит/чет/1 стоп");
    row("condition kind", "conditions", "", "Conditions[3].Kind", 668, hex("06"), "если О1 Равен О2");
    // Kind 9 keeps packed times. 08 42 at 621 is 1:02:04 by the layout of RecordMaker::packedTime.
    row("condition time", "conditions", "620:09 621:0000 623:0000", "Conditions[0].AdrInput1", 621, hex("0842"), "01:02:04");
    row("condition delay", "conditions", "636:08 639:0000", "Conditions[1].AdrInput2", 639, hex("5a3c"), "11:17:56");
    row("condition operand", "conditions", "620:00", "Conditions[0].NumInput2", 624, hex("0b"), "11");
    // Flag 0x20 in byte 629 puts the constant at 632 in place of operand 2.
    row("condition constant", "conditions", "620:00 629:20", "Conditions[0].Notch", 632, singleBytes(-12.5f), "-12,50");
    row("third operand", "conditions", "620:03", "Conditions[0].Notch", 632, singleBytes(1500.25f), "1500,25");
    row("discrete output", "conditions", "620:00 626:80 629:40", "Conditions[0].NumOutput", 626, hex("85"), "5");
    row("analog output", "conditions", "620:00 629:40", "Conditions[0].NumOutput", 626, hex("7f"), "127");
    row("analog IF", "conditions", "620:00 629:40", "Conditions[0].IfValueOutput", 627, hex("19"), "2,5");
    row("discrete ELSE", "conditions", "620:00 626:80 629:40", "Conditions[0].ElseValueOutput", 628, hex("ff"), "255");
    row("IF priority", "conditions", "620:00", "Conditions[0].Priority.If", 630, hex("f0"), "15");
    // Kinds 0x0f and 0x10 with bit 7 of 629 set store set-points in tenths, read low byte first.
    // d7 00 is 215, shown as 21,5; ffff is 65535, shown as 6553,5.
    row("set-point", "conditions", "620:0f 629:80", "Conditions[0].AdrInput2", 632, hex("d700"), "21,5");
    row("top set-point", "conditions", "620:10 629:80", "Conditions[0].NumInput2", 634, hex("ffff"), "6553,5");
    // The dependency byte holds bit 7 plus the number minus one: 0x84 means entry 5.
    row("dependency", "conditions", "620:00 629:80", "Conditions[0].Depend", 629, hex("84"), "5");
    row("pulse hours", "conditions", "620:0e", "Conditions[0].NumInput2", 624, hex("30"), "48");
    row("counting edge", "conditions", "620:0d", "Conditions[0].AdrInput2", 623, hex("01"), "1");
    // 05 at 1132 shows as 01.05.2000 in the default table.
    row("calendar start", "calendar", "", "Calendars.Start", 1132, hex("05"), "01.05.2000");
    row("calendar days", "calendar", "", "Calendars[0]", 1133, hex("01000040"), "1 31");
    row("calendar year bit", "calendar", "1152:c3 1156:80", "Calendars[4]", 1153, hex("00000080"), "");
}

void TstCfgPages::pageFields()
{
    QFETCH(QString, page);
    QFETCH(QString, setup);
    QFETCH(QString, key);
    QFETCH(int, address);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    // before holds only the setup patches; the second page starts from it so that typing the shown
    // text has to change the stored bytes.
    QByteArray image = defaultImage();
    patch(image, setup);
    const TVarConf before = fromMemory(image);
    image.replace(address, stored.size(), stored);
    // The group comes from a page on a default record, so the key has to exist there as well.
    const int group = PageOn(page).page->field(key)->group;

    // Stored bytes to the shown text.
    PageOn shows(page, fromMemory(image));
    QVERIFY(shows.page->field(key));
    QVERIFY(shows.page->field(key)->visible);
    QCOMPARE(shows.text(key), shown);

    // The shown text, typed on a page that showed other bytes, to the stored bytes.
    PageOn applies(page, before);
    applies.type(key, shown);
    QVERIFY(applies.apply(group));
    QVERIFY(applies.op.messages.isEmpty());
    // The comparison goes through recordBytes, so bytes outside the memory image are covered too.
    QCOMPARE(recordBytes(applies.record).mid(address, stored.size()).toHex(), stored.toHex());
}

// Shown and applied without an edit, a valid record changes only where its
// page normalises; shown and applied again, it does not change at all.
void TstCfgPages::roundTrip()
{
    // A fresh random start on each run. Each seed goes into the failure text, so RecordMaker(seed)
    // rebuilds a failing record.
    const quint32 first = QRandomGenerator::global()->generate();
    for (quint32 n = 0; n < 200; ++n) {
        const quint32 seed = first + n;
        const QString where = QStringLiteral("seed %1").arg(seed);
        const TVarConf original = RecordMaker(seed).make();
        const QByteArray originalBytes = recordBytes(original);
        for (const QString &id : pageIds()) {
            PageOn p(id, original);
            auto applyAll = [&] {
                auto *sensors = qobject_cast<TSensorsPage *>(p.page.get());
                // Every group is applied in turn. Any refusal fails the test with the seed, page
                // id, refused key and messages.
                for (int g = 0; g < p.page->groupCount(); ++g) {
                    if (sensors)
                        sensors->showSensor(g); // the engineer selects the sensor's row first
                    QVERIFY2(p.apply(g), qPrintable(where + u' ' + id + u' ' + p.check.refusedKey() + u' ' + p.op.messages.join(u'|')));
                }
            };
            applyAll();
            const QByteArray once = recordBytes(p.record);
            QList<int> allowed;
            // normalisations() lists the address ranges a page may rewrite on an unedited apply.
            // Any byte changed outside them fails the test.
            for (const Normalisation &n : p.page->normalisations())
                for (int a = n.address; a < n.address + n.length; ++a)
                    allowed << a;
            for (int a : differences(originalBytes, once))
                QVERIFY2(allowed.contains(a), qPrintable(QStringLiteral("%1, page %2: byte %3 changed").arg(where, id).arg(a)));
            // show() reloads the fields from the applied record, so the second apply starts from
            // what the first one stored.
            p.page->show();
            applyAll();
            QVERIFY2(recordBytes(p.record) == once, qPrintable(QStringLiteral("%1, page %2: the second apply changed %3")
                                                                  .arg(where, id)
                                                                  .arg(differences(once, recordBytes(p.record)).value(0))));
            // Neither apply may raise a message, including ones that are not refusals.
            QVERIFY2(p.op.messages.isEmpty(), qPrintable(where + u' ' + p.op.messages.join(u'|')));
        }
    }
}

// --- sensors ---

void TstCfgPages::sensorRange_data()
{
    // For a thermometer, R0 alone picks TypeClb: 74,99 → 0, 75 and 104,9 → 1, 1049,9 → 2, and 1050
    // → 3. The other kinds get 4..8 whatever R0 is.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("r0");
    QTest::addColumn<int>("typeClb");
    QTest::newRow("74,99") << "ТС" << "74,99" << 0;
    QTest::newRow("75") << "ТС" << "75" << 1;
    QTest::newRow("104,9") << "ТС" << "104,9" << 1;
    QTest::newRow("1049,9") << "ТС" << "1049,9" << 2;
    QTest::newRow("1050") << "ТС" << "1050" << 3;
    QTest::newRow("LM235") << "LM235" << "2,732" << 4;
    QTest::newRow("0-10 V") << "Напряжение 0-10в" << "0" << 5;
    QTest::newRow("0-1 V") << "Напряжение 0-1в" << "0" << 6;
    QTest::newRow("4-20 mA") << "Ток 4-20мА" << "200" << 7;
    QTest::newRow("0-5 mA") << "Ток 0-5мА" << "200" << 8;
}

void TstCfgPages::sensorRange()
{
    QFETCH(QString, kind);
    QFETCH(QString, r0);
    QFETCH(int, typeClb);
    PageOn p(QStringLiteral("sensors"));
    p.type(QStringLiteral("ArrSensors[2].KindSensor"), kind);
    p.type(QStringLiteral("ArrSensors[2].Rbegin"), r0);
    // Sensor 3 is index 2, and its group number is 2 as well.
    QVERIFY(p.apply(2));
    QCOMPARE(int(p.record.ArrSensors[2].TypeClb), typeClb);
    // Rbegin keeps exactly the single parsed from the typed text.
    QCOMPARE(p.record.ArrSensors[2].Rbegin, float(strToFloat(r0).value()));
}

void TstCfgPages::sensorThreeWire()
{
    PageOn p(QStringLiteral("sensors"));
    auto *page = static_cast<TSensorsPage *>(p.page.get());
    p.record.ArrSensors[2].KindSensor = 2; // sensor 3 had its own sensor
    page->show();
    p.type(QStringLiteral("ArrSensors[1].KindSensor"), QStringLiteral("ТС"));
    p.type(QStringLiteral("ArrSensors[1].Byte[0]"), QStringLiteral("3 line"));
    p.type(QStringLiteral("ArrSensors[1].Byte[1]"), QStringLiteral("Pt 1.385"));
    p.type(QStringLiteral("ArrSensors[1].Rbegin"), QStringLiteral("100"));
    QVERIFY(p.apply(1));
    // Sensor 2 is connected three-wire and takes sensor 3's line. Row 3 shows the same type marked
    // (U) with an empty design column, and sensor 3's own kind becomes 255.
    QCOMPARE(page->gridText(2, 1), QStringLiteral("ТС  Pt 1.385   (I)"));
    QCOMPARE(page->gridText(2, 2), QStringLiteral("R0 = 100,00  ; 3-х проводная; Rлинии = 0,00"));
    QCOMPARE(page->gridText(3, 1), QStringLiteral("ТС  Pt 1.385   (U)"));
    QCOMPARE(page->gridText(3, 2), QString());
    QCOMPARE(int(p.record.ArrSensors[2].KindSensor), 255);

    // Sensor 6 has no line after it.
    p.type(QStringLiteral("ArrSensors[5].KindSensor"), QStringLiteral("ТС"));
    p.type(QStringLiteral("ArrSensors[5].Byte[0]"), QStringLiteral("3 line"));
    // The refusal comes as a message rather than a value refusal, so apply still returns true;
    // sensor 6 is stored as no sensor.
    QVERIFY(p.apply(5));
    QCOMPARE(p.op.messages, QStringList{QStringLiteral("Подключение невозможно. Трехпроводному датчику необходимо две линии!")});
    QCOMPARE(int(p.record.ArrSensors[5].KindSensor), 255);
    QCOMPARE(page->gridText(6, 1), QStringLiteral("Нет датчика"));
}

// A sensor made a thermometer with no wiring chosen is a two-wire one, not wiring byte 0.
void TstCfgPages::sensorBecomesThermometer()
{
    TVarConf r;
    r.ArrSensors[3].KindSensor = 2; // a voltage input: its wiring byte means nothing
    r.ArrSensors[3].FValue = {0, 0, 0, 0};
    PageOn p(QStringLiteral("sensors"), r);
    auto *page = static_cast<TSensorsPage *>(p.page.get());
    p.type(QStringLiteral("ArrSensors[3].KindSensor"), QStringLiteral("ТС"));
    // The old wiring byte FValue[0] is 0, which no list entry has. The page offers "2 line" and
    // stores 2 rather than keeping 0.
    QCOMPARE(p.text(QStringLiteral("ArrSensors[3].Byte[0]")), QStringLiteral("2 line"));
    QVERIFY(p.apply(3));
    QCOMPARE(int(p.record.ArrSensors[3].KindSensor), 0);
    QCOMPARE(int(p.record.ArrSensors[3].FValue[0]), 2);
    QVERIFY2(page->gridText(4, 2).contains(QStringLiteral("2-х проводная")), qPrintable(page->gridText(4, 2)));
}

void TstCfgPages::sensorGridTexts_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("design");
    const QByteArray r = singleBytes(1000.0f).toHex(), l = singleBytes(2.25f).toHex();
    const QByteArray u = singleBytes(2.73f).toHex(), l2 = singleBytes(2.2f).toHex(), lo = singleBytes(-20.0f).toHex(), hi = singleBytes(50.0f).toHex();
    // Patches sensor 1: the kind at 66, singles at 68 and 72, and four bytes at 76.
    auto setup = [](const QByteArray &kind, const QByteArray &a, const QByteArray &b, const QByteArray &c) {
        return QString::fromLatin1("66:" + kind + " 68:" + a + " 72:" + b + " 76:" + c);
    };
    QTest::newRow("thermometer") << setup("00", r, l, "0204cccc") << "ТС  Ni 1000" << "R0 = 1000,00  ; 2-х проводная; Rлинии = 2,25";
    // Material byte 09 is off the list, so the type column drops the material name.
    QTest::newRow("unknown material") << setup("00", r, l, "0209") << "ТС  " << "R0 = 1000,00  ; 2-х проводная; Rлинии = 2,25";
    QTest::newRow("LM235") << setup("01", u, l2, "00000000") << "LM235" << "U нач = 2,7;  Rлинии =  2,2";
    QTest::newRow("voltage") << setup("03", lo, hi, "00000000") << "Напряжение 0-1в" << "Тмин = -20,0;  Тмакс = 50,0";
    QTest::newRow("current") << setup("04", r, lo, hi) << "Ток 4-20мА" << "Rшунт = 1000,0;  Тмин = -20,0;  Тмакс = 50,0";
    // Kind 7 has no entry, so the row shows no sensor and no design text.
    QTest::newRow("kind 7") << setup("07", r, l, "00000000") << "Нет датчика" << "";
}

void TstCfgPages::sensorGridTexts()
{
    QFETCH(QString, setup);
    QFETCH(QString, type);
    QFETCH(QString, design);
    QByteArray image = defaultImage();
    patch(image, setup);
    PageOn p(QStringLiteral("sensors"), fromMemory(image));
    auto *page = static_cast<TSensorsPage *>(p.page.get());
    QCOMPARE(page->gridText(0, 2), QStringLiteral("Исполнение"));
    QCOMPARE(page->gridText(1, 0), QStringLiteral("1"));
    QCOMPARE(page->gridText(1, 1), type);
    QCOMPARE(page->gridText(1, 2), design);
}

// Bytes a list does not know show as no choice and stay as they are.
void TstCfgPages::sensorValuesOutsideLists()
{
    QByteArray image = defaultImage();
    // Wiring 09 and material 09 on sensor 1, and kind 07 on sensor 2, are all outside the lists,
    // so each field has choice -1.
    patch(image, QStringLiteral("66:00 76:0909aabb 80:07"));
    PageOn p(QStringLiteral("sensors"), fromMemory(image));
    QCOMPARE(p.page->field(QStringLiteral("ArrSensors[0].Byte[0]"))->choice, -1);
    QCOMPARE(p.page->field(QStringLiteral("ArrSensors[0].Byte[1]"))->choice, -1);
    QCOMPARE(p.page->field(QStringLiteral("ArrSensors[1].KindSensor"))->choice, -1);
    QVERIFY(p.apply(0));
    QVERIFY(p.apply(1));
    // Applying without a choice keeps the raw bytes 76..79, including aa bb.
    QCOMPARE(recordBytes(p.record).mid(76, 4).toHex(), QByteArray("0909aabb"));
    QCOMPARE(int(p.record.ArrSensors[1].KindSensor), 7);
    // The engineer chooses: the bytes follow.
    p.type(QStringLiteral("ArrSensors[0].Byte[1]"), QStringLiteral("1"));
    QVERIFY(p.apply(0));
    QCOMPARE(recordBytes(p.record).mid(76, 4).toHex(), QByteArray("0901aabb"));
}

// --- inputs and outputs ---

void TstCfgPages::assignmentRefusal()
{
    TVarConf r;
    r.TargetAInputs[2] = {4, 5};
    PageOn p(QStringLiteral("ainout"), r);
    p.type(QStringLiteral("AdrNumAIn[1].Number"), QStringLiteral("9"));
    p.type(QStringLiteral("AdrNumAIn[2].Address"), QStringLiteral("300"));
    p.type(QStringLiteral("AdrNumAIn[2].Number"), QStringLiteral("6"));
    p.type(QStringLiteral("AdrNumAIn[3].Address"), QStringLiteral("7"));
    // The apply stops at the first refused field: [1].Number is stored, [2] is refused, and [3] is
    // never reached.
    QVERIFY(!p.apply(0));
    QCOMPARE(p.op.messages, QStringList{QStringLiteral("Значение 300 вне допустимого диапазона!")});
    QCOMPARE(p.check.refusedKey(), QStringLiteral("AdrNumAIn[2].Address"));
    // The refused field shows the record's address 4 again.
    QCOMPARE(p.text(QStringLiteral("AdrNumAIn[2].Address")), QStringLiteral("4"));
    QCOMPARE(int(p.record.TargetAInputs[1].Number), 9); // before the refusal
    QCOMPARE(p.record.TargetAInputs[2], (Assignment{4, 5}));
    QCOMPARE(p.record.TargetAInputs[3], Assignment{});
    // The grid shows the record again: what was typed after the refusal is gone.
    QCOMPARE(p.text(QStringLiteral("AdrNumAIn[3].Address")), QStringLiteral("255"));
}

void TstCfgPages::assignmentClear()
{
    TVarConf r;
    for (auto &a : r.TargetAOutputs)
        a = {1, 2};
    r.TargetAInputs[0] = {3, 4};
    PageOn p(QStringLiteral("ainout"), r);
    QVERIFY(p.page->clear(1));
    // clear(1) empties all output assignments, while inputs keep theirs.
    for (const auto &a : p.record.TargetAOutputs) // all eight, though the grid shows six
        QCOMPARE(a, Assignment{});
    QCOMPARE(p.record.TargetAInputs[0], (Assignment{3, 4}));
    QCOMPARE(p.text(QStringLiteral("AdrNumAOut[5].Address")), QStringLiteral("255"));
    // Grid rows 7 and 8 have no fields, so no key exists for them.
    QVERIFY(!p.page->field(QStringLiteral("AdrNumAOut[6].Address")));
}

void TstCfgPages::assignmentNames()
{
    auto a = TAssignPage::analog();
    auto d = TAssignPage::discrete();
    QCOMPARE(a->parameterName(0, 0), QStringLiteral("СПВ_Тканала"));
    QCOMPARE(a->parameterName(0, 13), QStringLiteral("Параметр_А2"));
    QCOMPARE(a->parameterName(1, 5), QStringLiteral("Рекуперация"));
    QCOMPARE(d->parameterName(0, 0), QStringLiteral("СПВ_Дежурный_режим"));
    QCOMPARE(d->parameterName(0, 31), QStringLiteral("Параметр_Д7"));
    QCOMPARE(d->parameterName(1, 0), QStringLiteral("СПВ_Привод_жалюзи_откр_закр"));
    QCOMPARE(d->parameterName(1, 31), QStringLiteral("Выход_Устройство9"));
    QCOMPARE(d->grid(1).tab, QStringLiteral(" Управляемые диcкретные выходы "));
}

void TstCfgPages::gridModels()
{
    TVarConf r;
    r.TargetAOutputs[1] = {3, 7};
    PageOn p(QStringLiteral("ainout"), r);
    auto &page = static_cast<TAssignPage &>(*p.page);
    // Output grid 1 of the analog page. The tester checks the model's structure as the test uses
    // it.
    TAssignGridModel outputs(page, 1);
    QAbstractItemModelTester tester(&outputs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(outputs.rowCount(), 8);
    QCOMPARE(outputs.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral(" № вых"));
    // Column 1 holds the parameter name and is not selectable; column 2 is the address and column
    // 3 the number.
    QCOMPARE(outputs.index(1, 1).data().toString(), QStringLiteral("СПВ_КЗР_кондиционера"));
    QCOMPARE(outputs.index(1, 3).data().toString(), QStringLiteral("7"));
    QCOMPARE(outputs.index(6, 0).data().toString(), QStringLiteral("7")); // rows 7 and 8: their numbers only
    QCOMPARE(outputs.index(6, 2).data().toString(), QString());
    QVERIFY(!(outputs.flags(outputs.index(6, 2)) & Qt::ItemIsEditable));
    QVERIFY(!(outputs.flags(outputs.index(1, 1)) & Qt::ItemIsSelectable));
    QVERIFY(outputs.flags(outputs.index(1, 2)) & Qt::ItemIsEditable);
    // setData changes the field's text only; the record follows at apply, which emits dataChanged.
    QVERIFY(outputs.setData(outputs.index(1, 2), QStringLiteral("9"), Qt::EditRole));
    QCOMPARE(int(p.record.TargetAOutputs[1].Address), 3); // text until "Применить"
    QSignalSpy changed(&outputs, &QAbstractItemModel::dataChanged);
    QVERIFY(p.apply(1));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(int(p.record.TargetAOutputs[1].Address), 9);
    // indexOfKey maps a field key to its cell: row 5, column 3.
    QCOMPARE(outputs.indexOfKey(QStringLiteral("AdrNumAOut[5].Number")), outputs.index(5, 3));

    PageOn s(QStringLiteral("sensors"), cfgpages::demoRecord());
    TSensorGridModel sensors(static_cast<TSensorsPage &>(*s.page));
    QAbstractItemModelTester sensorTester(&sensors, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(sensors.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Тип"));
    // Row 3 of the sensor model holds sensor 4, the 4-20 mA input of the demo record.
    QCOMPARE(sensors.index(3, 1).data().toString(), QStringLiteral("Ток 4-20мА"));
    QVERIFY(!(sensors.flags(sensors.index(0, 0)) & Qt::ItemIsEditable));
}

// --- strategies ---

void TstCfgPages::warming()
{
    PageOn p(QStringLiteral("spv"));
    p.type(QStringLiteral("Options.bit15"), QStringLiteral("По времени, сек"));
    p.type(QStringLiteral("PresetTimeWarming"), QStringLiteral("40"));
    QVERIFY(p.apply());
    // Warming by time stores the typed time and also sets setpoints[1] to 50.
    QCOMPARE(int(p.record.PresetTimeWarming), 40);
    QCOMPARE(p.record.setpoints[1], 50.0f);
    QVERIFY(!(p.record.Options & 0x8000));

    p.type(QStringLiteral("Options.bit15"), QStringLiteral("По Тобр.воды"));
    QCOMPARE(p.page->field(QStringLiteral("PresetTempWarming"))->label, QStringLiteral("Температура"));
    QCOMPARE(p.text(QStringLiteral("PresetTempWarming")), QStringLiteral("50,0"));
    p.type(QStringLiteral("PresetTempWarming"), QStringLiteral("30,0"));
    QVERIFY(p.apply());
    QCOMPARE(p.record.setpoints[1], 30.0f);
    // Warming by water stores the temperature and resets PresetTimeWarming to 60.
    QCOMPARE(int(p.record.PresetTimeWarming), 60);
    QVERIFY(p.record.Options & 0x8000);
    p.page->show();
    // The unit appears in the label only after show(), and the time field is hidden in this mode.
    QCOMPARE(p.page->field(QStringLiteral("PresetTempWarming"))->label, QStringLiteral("Температура,  °C "));
    QVERIFY(!p.page->field(QStringLiteral("PresetTimeWarming"))->visible);
}

void TstCfgPages::recuperation()
{
    PageOn p(QStringLiteral("recup"));
    auto *page = static_cast<TRecupPage *>(p.page.get());
    QVERIFY(!page->showsParameters());
    p.type(QStringLiteral("KindSystems.Recup"), QStringLiteral("На задвижку"));
    // The damper kind shows the parameters without the PID.
    QVERIFY(page->showsParameters() && !page->showsPid());
    p.type(QStringLiteral("RecupWinterUmin"), QStringLiteral("2,57"));
    QVERIFY(p.apply());
    // 2,57 volts is stored as 25 tenths; the kind nibble becomes 0x10.
    QCOMPARE(int(p.record.recuperation[1]), 25);
    QCOMPARE(p.record.KindSystems & 0xF0, 0x10);
    p.type(QStringLiteral("RecupWinterUmax"), QStringLiteral("25,6"));
    // Umax is limited to 25,5 volts, so 25,6 is refused.
    QVERIFY(!p.apply());
    QCOMPARE(p.op.messages.last(), QStringLiteral("Значение 25,6 вне допустимого диапазона!"));

    // The winter minimum reads as volts for the damper and as a percent for the tubular kind.
    p.page->show();
    // Byte 25 reads 2,5 volts under the damper kind and 25 percent under the tubular one.
    QCOMPARE(p.text(QStringLiteral("RecupWinterUmin")), QStringLiteral("2,5"));
    p.type(QStringLiteral("KindSystems.Recup"), QStringLiteral("Трубчатый (пластинчатый)"));
    QCOMPARE(p.text(QStringLiteral("RecupWinterUmin")), QStringLiteral("25"));
    QString why;
    QVERIFY(!p.page->setValue(QStringLiteral("RecupSummerUmin"), QStringLiteral("3"), &why)); // shown, not stored by this kind
    QVERIFY(!p.page->setValue(QStringLiteral("RecupWinterDeltaTmin"), QStringLiteral("3"), &why)); // not shown

    p.type(QStringLiteral("KindSystems.Recup"), QStringLiteral("Роторный рекуператор"));
    QVERIFY(p.apply());
    QCOMPARE(p.record.KindSystems & 0xF0, 0x20);

    // A nibble no kind has shows as "Нет" and is cleared; the strategy bits stay.
    p.record.KindSystems = 0x35;
    p.page->show();
    QCOMPARE(p.text(QStringLiteral("KindSystems.Recup")), QStringLiteral("Нет"));
    QVERIFY(p.apply());
    QCOMPARE(int(p.record.KindSystems), 0x05);
}

// A refused value stops the checks of the apply; the boxes and the values a
// rule sets directly are stored all the same.
void TstCfgPages::strategyRefusalStopsChecksOnly()
{
    PageOn p(QStringLiteral("spv"));
    p.type(QStringLiteral("DelayOnVent2"), QStringLiteral("256"));
    p.type(QStringLiteral("TimeHeatDoor"), QStringLiteral("1"));
    p.type(QStringLiteral("KindSystems.bit0"), QStringLiteral("1"));
    p.type(QStringLiteral("Options.bit2"), QStringLiteral("1"));
    p.type(QStringLiteral("PresetTempAir"), QStringLiteral("10"));
    QVERIFY(!p.apply());
    QCOMPARE(p.op.messages, QStringList{QStringLiteral("Значение 256 вне допустимого диапазона!")});
    // The refused delay keeps its default 3, and the typed door time and air setpoint after it are
    // not stored. The check boxes KindSystems bit 0 and Options bit 2 are stored all the same.
    QCOMPARE(int(p.record.DelayOnVent2), 3);
    QCOMPARE(int(p.record.TimeHeatDoor), 15);
    QCOMPARE(p.record.setpoints[0], 24.0f);
    QCOMPARE(int(p.record.KindSystems), 1);
    QCOMPARE(int(p.record.Options), 0x0004);
    QCOMPARE(p.record.setpoints[1], 50.0f); // warming by time sets it whatever was refused before
}

void TstCfgPages::drivesClearHighBits()
{
    TVarConf r;
    r.DCFlags = 0xE5;
    PageOn p(QStringLiteral("drives"), r);
    for (int b = 0; b < 5; ++b)
        p.type(QStringLiteral("DCFlags.bit%1").arg(b), QStringLiteral("0"));
    QVERIFY(p.apply());
    QCOMPARE(int(p.record.DCFlags), 0);
}

void TstCfgPages::generalDates()
{
    TVarConf r;
    r.SummerBegin.Second = 40;
    PageOn p(QStringLiteral("general"), r);
    p.type(QStringLiteral("SummerBegin.Date"), QStringLiteral("31.03.2015"));
    p.type(QStringLiteral("SummerBegin.Time"), QStringLiteral("06:45"));
    QVERIFY(p.apply());
    // A time typed without seconds stores 0 seconds in place of 40; the year is stored as 15.
    QCOMPARE(p.record.SummerBegin, (MyDateTime{6, 45, 0, 31, 3, 15}));

    p.type(QStringLiteral("WinterBegin.Date"), QStringLiteral("31.02.2015"));
    QVERIFY(!p.apply());
    // 31 February is a format error, not a range error.
    QCOMPARE(p.op.messages.last(), QStringLiteral("Ошибка формата данных!"));
    p.type(QStringLiteral("WinterBegin.Date"), QStringLiteral("01.01.1999"));
    QVERIFY(!p.apply());
    QCOMPARE(p.op.messages.last(), QStringLiteral("Значение 1999 вне допустимого диапазона!"));
    // The refused field shows the record's winter date again.
    QCOMPARE(p.text(QStringLiteral("WinterBegin.Date")), QStringLiteral("01.09.2015"));

    // A month 13 from the device: no date shows, the flag is up, the bytes stay.
    QByteArray image = defaultImage();
    // At 324..329: 07:00:00, day 13, month 13, year 15.
    patch(image, QStringLiteral("324:0700000d0d0f"));
    PageOn bad(QStringLiteral("general"), fromMemory(image));
    QVERIFY(static_cast<TGeneralPage *>(bad.page.get())->datesInvalid());
    QCOMPARE(bad.text(QStringLiteral("WinterBegin.Date")), QString());
    // The apply succeeds with invalid dates and leaves their six bytes exactly as read.
    QVERIFY(bad.apply());
    QCOMPARE(recordBytes(bad.record).mid(324, 6).toHex(), QByteArray("0700000d0d0f"));
}

void TstCfgPages::generalOverload()
{
    PageOn p(QStringLiteral("general"));
    p.type(QStringLiteral("DAC1erProcent"), QStringLiteral("101"));
    QVERIFY(!p.apply());
    QCOMPARE(p.op.messages, QStringList{QStringLiteral("Значение 101 вне допустимого диапазона!")});
    p.type(QStringLiteral("DAC1erProcent"), QStringLiteral("100"));
    QVERIFY(p.apply());
    // The value is stored in overload[0].
    QCOMPARE(int(p.record.overload[0]), 100);
}

// Two pages show the minimum return-water temperature: the one applied last wins,
// and the other is known to show differently.
void TstCfgPages::pagesShareFields()
{
    const TVarConf before;
    PageOn spv(QStringLiteral("spv"), before);
    spv.type(QStringLiteral("MinTempBackWater"), QStringLiteral("12"));
    QVERIFY(spv.apply());
    // showsDifferently reports that the heating page's texts for before and after differ, and that
    // the hot-water page's do not.
    QVERIFY(showsDifferently(QStringLiteral("heat"), before, spv.record));
    QVERIFY(!showsDifferently(QStringLiteral("hwp"), before, spv.record));
    PageOn heat(QStringLiteral("heat"), spv.record);
    QCOMPARE(heat.text(QStringLiteral("MinTempBackWater")), QStringLiteral("12"));
}

// --- slaves ---

// A row of the slave table as "type address frame baud", "-" for none.
QString slaveRow(const TCfgPage &p, int n)
{
    // Gives the type index, address text, frame index and baud index of row n, or "-" when the
    // kind choice is kNoSlave.
    const PageField *kind = p.field(TGeneralPage::slaveKey(n, "Kind"));
    return kind->choice == TGeneralPage::kNoSlave ? QStringLiteral("-")
                                                  : QStringLiteral("%1 %2 %3 %4")
                                                        .arg(kind->choice)
                                                        .arg(p.field(TGeneralPage::slaveKey(n, "Address"))->text)
                                                        .arg(p.field(TGeneralPage::slaveKey(n, "BaudOpt.Frame"))->choice)
                                                        .arg(p.field(TGeneralPage::slaveKey(n, "BaudOpt.Baud"))->choice);
}

void TstCfgPages::slaveButtons_data()
{
    QTest::addColumn<QString>("presses"); // type indexes, "x" for "Удалить последний"
    QTest::addColumn<QString>("rows");    // the used rows afterwards
    QTest::addColumn<QString>("enabled"); // the eight add buttons, 1 enabled
    // Rows read "type address frame baud". A press of type 2 gives "2 0 0 1" and leaves buttons 2,
    // 5, 6 and 7 disabled.
    QTest::newRow("loop controller") << "2" << "2 0 0 1" << "11011000";
    QTest::newRow("second Ardax device in row 2") << "2 4" << "2 0 0 1|4 0 0 1" << "11011000";
    // Type 6 on an empty table leaves only its own button enabled. Five presses yield four rows;
    // the fifth press changes nothing.
    QTest::newRow("Modbus device on an empty table") << "6" << "6 0 0 1" << "00000010";
    QTest::newRow("fifth Modbus device") << "6 6 6 6 6" << "6 0 0 1|6 0 0 1|6 0 0 1|6 0 0 1" << "00000010";
    // Nine presses fill all eight rows, and the ninth is dropped.
    QTest::newRow("nine Ardax devices") << "0 0 0 0 1 1 1 1 3" << "0 0 0 1|0 0 0 1|0 0 0 1|0 0 0 1|1 0 0 1|1 0 0 1|1 0 0 1|1 0 0 1"
                                         << "11111000";
    QTest::newRow("the last deleted") << "0 1 3 x" << "0 0 0 1|1 0 0 1" << "11111000";
    QTest::newRow("all deleted") << "2 1 3 x x x" << "" << "11111111";
    // A press on a disabled button (6 after 2) adds no row.
    QTest::newRow("disabled button") << "2 6" << "2 0 0 1" << "11011000";
}

void TstCfgPages::slaveButtons()
{
    QFETCH(QString, presses);
    QFETCH(QString, rows);
    QFETCH(QString, enabled);
    PageOn p(QStringLiteral("general"));
    auto *page = static_cast<TGeneralPage *>(p.page.get());
    QCOMPARE(enabled.size(), 8);
    for (const QString &press : presses.split(u' ', Qt::SkipEmptyParts))
        press == u"x" ? page->deleteLastSlave() : page->AddSlavePribor(press.toInt());
    QStringList used;
    for (int n = 0; n < 8; ++n)
        if (const QString r = slaveRow(*page, n); r != u"-")
            used << r;
    QCOMPARE(used.join(u'|'), rows);
    QString buttons;
    for (int t = 0; t < 8; ++t)
        buttons += page->addEnabled(t) ? u'1' : u'0';
    QCOMPARE(buttons, enabled);
    // A new row takes its address by hand; Modbus rows their line too.
    if (!used.isEmpty()) {
        QVERIFY(page->field(TGeneralPage::slaveKey(0, "Address"))->enabled);
        // Row 0's baud field is editable only when the first press was type 6.
        QCOMPARE(page->field(TGeneralPage::slaveKey(0, "BaudOpt.Baud"))->enabled, presses.startsWith(u'6'));
    }
    // Row 8's address stays disabled unless all eight rows are used.
    QVERIFY(!page->field(TGeneralPage::slaveKey(7, "Address"))->enabled || used.size() == 8);
}

void TstCfgPages::slaveRows()
{
    TVarConf r;
    // Kind 40 shows as "Нет" with address 0; kind 65 is a known kind.
    r.Slaves[0] = {5, 40, 0x23}; // a kind the list does not have
    r.Slaves[1] = {6, 65, 0x23};
    r.Slaves[2] = {7, 65, 0x23};
    PageOn p(QStringLiteral("general"), r);
    auto *page = static_cast<TGeneralPage *>(p.page.get());
    QCOMPARE(p.text(TGeneralPage::slaveKey(0, "Kind")), QStringLiteral("Нет"));
    QCOMPARE(p.text(TGeneralPage::slaveKey(0, "Address")), QStringLiteral("0"));
    QCOMPARE(p.text(TGeneralPage::slaveKey(1, "BaudOpt.Frame")), QStringLiteral("8 бит/нечет/1 стоп"));
    // One line for all: row 5's baud rate is every row's. (Row 5 is not in
    // use: the window shows it disabled and a script may not set it.)
    QString why;
    QVERIFY(!page->setValue(TGeneralPage::slaveKey(4, "BaudOpt.Baud"), QStringLiteral("19200"), &why));
    QVERIFY2(why.contains(QStringLiteral("not in use")), qPrintable(why));
    // setChoice sets the choice without the script's in-use check. The line is shared, so baud
    // index 2 (19200) shows on every row.
    page->setChoice(TGeneralPage::slaveKey(4, "BaudOpt.Baud"), 2);
    for (int n = 0; n < 8; ++n)
        QCOMPARE(p.text(TGeneralPage::slaveKey(n, "BaudOpt.Baud")), QStringLiteral("19200"));
    QVERIFY(p.apply());
    // Row 0's unknown kind is cleared to address 0 and kind 255. Every line byte changes from 0x23
    // to 0x22.
    QCOMPARE(p.record.Slaves[0], (SlaveEntry{0, 255, 0x22}));
    QCOMPARE(p.record.Slaves[2], (SlaveEntry{7, 65, 0x22}));

    // An address outside 1..127 stops the apply: the counters after it keep theirs.
    p.type(TGeneralPage::slaveKey(1, "Address"), QStringLiteral("128"));
    p.type(QStringLiteral("KoefCounters[0]"), QStringLiteral("2"));
    QVERIFY(!p.apply());
    QCOMPARE(p.op.messages.last(), QStringLiteral("Значение 128 вне допустимого диапазона!"));
    // The refused address keeps 6, and KoefCounters[0], typed after it, keeps 1.
    QCOMPARE(int(p.record.Slaves[1].Address), 6);
    QCOMPARE(p.record.KoefCounters[0], 1.0f);
    QCOMPARE(p.text(TGeneralPage::slaveKey(1, "Address")), QStringLiteral("6"));
    // A slave added on the page joins the record with "Применить".
    page->AddSlavePribor(6); // another Modbus kind than the table's: refused
    QCOMPARE(slaveRow(*page, 0), QStringLiteral("-"));
    // Type 5 fits the table: row 0 shows "5 0 2 2", taking the shared frame and baud, and the
    // apply stores kind 65.
    page->AddSlavePribor(5);
    QCOMPARE(slaveRow(*page, 0), QStringLiteral("5 0 2 2"));
    p.type(TGeneralPage::slaveKey(0, "Address"), QStringLiteral("9"));
    QVERIFY(p.apply());
    QCOMPARE(p.record.Slaves[0], (SlaveEntry{9, 65, 0x22}));
}

// An Ardax slave talks 9600 8N1: no shared line choice and no apply changes that.
void TstCfgPages::slaveArdaxLine()
{
    TVarConf r;
    r.Slaves[0] = {8, 9, 0x22}; // a loop controller, its line byte as some device left it
    r.Slaves[1] = {3, 65, 0x01};
    PageOn p(QStringLiteral("general"), r);
    auto *page = static_cast<TGeneralPage *>(p.page.get());
    QString why;
    QVERIFY(!page->setValue(TGeneralPage::slaveKey(0, "BaudOpt.Baud"), QStringLiteral("19200"), &why));
    QVERIFY2(why.contains(QStringLiteral("9600")), qPrintable(why));
    QVERIFY(page->setValue(TGeneralPage::slaveKey(1, "BaudOpt.Baud"), QStringLiteral("19200"), &why));
    QVERIFY(page->setValue(TGeneralPage::slaveKey(1, "BaudOpt.Frame"), QStringLiteral("8 бит/чет/1 стоп"), &why));
    QCOMPARE(p.text(TGeneralPage::slaveKey(0, "BaudOpt.Baud")), QStringLiteral("9600"));
    QCOMPARE(p.text(TGeneralPage::slaveKey(0, "BaudOpt.Frame")), QStringLiteral("8 бит/1 стоп"));
    QVERIFY(p.apply());
    // Row 0's line byte becomes 0x01 whatever it held before.
    QCOMPARE(p.record.Slaves[0], (SlaveEntry{8, 9, 0x01}));
    QCOMPARE(p.record.Slaves[1], (SlaveEntry{3, 65, 0x32}));
    // The shared Modbus line byte 0x32 goes to row 1 and to the unused row 8 alike.
    QCOMPARE(p.record.Slaves[7], (SlaveEntry{0, 255, 0x32}));
}

// A script adds a slave as the add button does: into the first free row, when the button is enabled.
void TstCfgPages::slaveAddedByScript_data()
{
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<QString>("refusal"); // empty: done
    QTest::addColumn<QString>("row0");    // Slaves[0] after: address kind line
    QTest::newRow("type then address") << QStringList{"Slaves[0].Kind=Фарен (2)", "Slaves[0].Address=12"} << QString() << "12 2 1";
    QTest::newRow("a Modbus slave") << QStringList{"Slaves[0].Address=12", "Slaves[0].Kind=Tarvo  (65)"} << QString() << "12 65 1";
    QTest::newRow("its button disabled") << QStringList{"Slaves[0].Kind=Tarvo  (65)", "Slaves[0].Address=12", "Slaves[1].Kind=Фарен (2)"}
                                         << "is disabled" << "0 255 1";
    QTest::newRow("not the first free row") << QStringList{"Slaves[3].Kind=Фарен (2)", "Slaves[3].Address=12"}
                                            << "first free row, Slaves[0]" << "0 255 1";
    QTest::newRow("address of a row not in use") << QStringList{"Slaves[2].Address=12"} << "not in use" << "0 255 1";
    QTest::newRow("line of a row not in use") << QStringList{"Slaves[4].BaudOpt.Baud=19200"} << "not in use" << "0 255 1";
}

void TstCfgPages::slaveAddedByScript()
{
    QFETCH(QStringList, set);
    QFETCH(QString, refusal);
    QFETCH(QString, row0);
    TVarConf r;
    test::ScriptedOperator op;
    // Applies the key=value list to the record through the general page, as a script does.
    const SetResult s = setValues(r, set, QStringLiteral("general"), op);
    if (refusal.isEmpty()) {
        QVERIFY2(s.status == SetResult::Done, qPrintable(s.error));
    } else {
        QCOMPARE(s.status, SetResult::Refused);
        QVERIFY2(s.error.contains(refusal), qPrintable(s.error));
    }
    const SlaveEntry &e = r.Slaves[0];
    // Prints Slaves[0] as address, kind and line byte in decimal.
    QCOMPARE(QStringLiteral("%1 %2 %3").arg(e.Address).arg(e.Kind).arg(e.BaudOpt), row0);
}

// --- conditions ---

void TstCfgPages::conditionGrid_data()
{
    QTest::addColumn<QString>("entry"); // the 16 bytes in hexadecimal
    QTest::addColumn<QStringList>("columns"); // columns 1..12
    const QString d = QStringLiteral("-");
    // The default entry: kind 255 shows an empty type, the operands show "-", and both output
    // columns show "нет".
    QTest::newRow("default") << "ff ff00ff00ff000000000000 00000000" << QStringList{"", d, d, d, "нет", d, d, "нет", d, d, d, d};
    QTest::newRow("none") << "11 00000000000000000000 0000 00000000" << QStringList{"Нет", d, d, d, d, d, d, d, d, d, d, d};
    QTest::newRow("discrete output") << "00 0102 0304 0085 0107 40 25 00 00000000"
                                     << QStringList{"если О1 Больше", d, "1 / 2", "3 / 4", "self / D5", "1 p2", "7 p5", "нет", d, d, d, d};
    QTest::newRow("constant") << "01 0003 0000 0102 1900 60 00 00 0000ac41"
                              << QStringList{"если О1 Меньше", d, "Self / 3", "21,5", "1 / A2", "2,5 p0", "0,0 p0", "нет", d, d, d, d};
    QTest::newRow("difference") << "02 0001 0002 0000 0000 00 00 00 0000c841"
                                << QStringList{"если Разность Больше", d, "Self / 1", "Self / 2", "нет", d, d, "нет", "25,0", d, d, d};
    QTest::newRow("sum constant") << "04 0001 0002 0000 0000 20 00 00 9a99c941"
                                  << QStringList{"если Сумма Больше", d, "Self / 1", "25", "нет", d, d, "нет", "25,2", d, d, d};
    // Byte 9 = 0x84 shows "У/Ф N5": bit 7 plus the number minus one, as in the dependency row of
    // pageFields.
    QTest::newRow("delay") << "08 0003 0842 0000 0000 84 00 00 00000000"
                           << QStringList{"задержка от Д-вх/вых", d, "Self / 3", d, "нет", d, d, "У/Ф N5", d, d, "01:02:04", d};
    QTest::newRow("switch-on delay") << "09 0842 3000 0000 0000 00 00 00 00000000"
                                     << QStringList{"задержка по Включению", d, d, d, "нет", d, d, "нет", d, d, "01:02:04", "06:00:00"};
    QTest::newRow("after a condition") << "0a 0004 0010 0000 0000 00 00 00 00000000"
                                       << QStringList{"задержка от условия", d, "№ усл = 4", d, "нет", d, d, "нет", d, d, "00:00:32", d};
    // Packed 0x3000 is 6 hours and 0x5800 is 11 hours, by the layout of RecordMaker::packedTime.
    QTest::newRow("timer") << "0c 3000 5800 0081 0100 c1 11 00 00000000"
                           << QStringList{"Вкл/Выкл по таймеру", d, d, d, "self / D1", "1 p1", "0 p1", "У/Ф N2", "06:00:00", "11:00:00", d, d};
    QTest::newRow("trigger") << "0d 0007 0000 0081 0000 40 00 00 00000000"
                             << QStringList{"Счётный триггер", d, "Self / 7", "Push", "self / D1", "0 p0", "0 p0", "нет", d, d, d, d};
    QTest::newRow("long pulses") << "0e 0002 0003 0081 0000 40 00 00 00000000"
                                 << QStringList{"Импульсы длинные", d, d, d, "self / D1", "0 p0", "0 p0", "нет", "2 час", "3 час", d, d};
    // The set-points d7 00 and 2c 01 read low byte first as 215 and 300, shown as 21,5 and 30,0.
    QTest::newRow("two set-points") << "0f 0001 ffff 0000 0000 80 00 00 d7002c01"
                                    << QStringList{"если O1больше, 2 уст.", d, "Self / 1", "21,5 / 30,0", "нет", d, d, "У/Ф N1", d, d, d, d};
    // Kind 0x14 lies past the list and shows like 255.
    QTest::newRow("kind past the list") << "14 0000 0000 0000 0000 00 00 00 00000000"
                                        << QStringList{"", d, d, d, "нет", d, d, "нет", d, d, d, d};
}

void TstCfgPages::conditionGrid()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, columns);
    QByteArray image = defaultImage();
    // Entry 4 sits at 620 + 64. The page's grid has a header row, so the entry appears at grid row
    // 5; the model has none, so it appears at row 4.
    image.replace(620 + 16 * 4, 16, QByteArray::fromHex(entry.remove(u' ').toLatin1()));
    PageOn p(QStringLiteral("conditions"), fromMemory(image));
    auto *page = static_cast<TConditionsPage *>(p.page.get());
    QCOMPARE(page->gridText(0, 3), QStringLiteral("Операнд 1"));
    QCOMPARE(page->gridText(5, 0), QStringLiteral("5"));
    QStringList got;
    for (int c = 1; c < TConditionsPage::kColumns; ++c)
        got << page->gridText(5, c);
    QCOMPARE(got, columns);
    TConditionGridModel model(*page);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.index(4, 1).data().toString(), columns[0]);
}

// The ranges of the editor: each refused with the value check's message,
// the entry keeping its bytes from the refused field on.
void TstCfgPages::conditionRefusals_data()
{
    QTest::addColumn<QString>("entry");  // the entry's bytes before
    QTest::addColumn<QStringList>("typed"); // key=value on entry 0
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after"); // the entry's bytes after the apply
    const QString range = QStringLiteral("Значение %1 вне допустимого диапазона!");
    const QString plain = QStringLiteral("00 0000 0000 0000 0000 00 00 00 00000000");
    // A packed time holds hours 0..31, minutes and seconds 0..63: beyond is refused, never cut to fit.
    QTest::newRow("hour 32") << "09 0000 0000 0000 0000 00 00 00 00000000" << QStringList{"AdrInput1=32:00:00"} << range.arg(32)
                             << "09 0000 0000 0000 0000 00 00 00 00000000";
    QTest::newRow("minute 64") << "09 0000 0000 0000 0000 00 00 00 00000000" << QStringList{"AdrInput2=00:64:00"} << range.arg(64)
                               << "09 0000 0000 0000 0000 00 00 00 00000000";
    QTest::newRow("second 64") << "0b 0000 0000 0000 0000 00 00 00 00000000" << QStringList{"AdrInput1=00:00:64"} << range.arg(64)
                               << "0b 0000 0000 0000 0000 00 00 00 00000000";
    QTest::newRow("no time") << "0b 0000 0000 0000 0000 00 00 00 00000000" << QStringList{"AdrInput1=1:02:04"}
                             << "Ошибка формата данных!" << "0b 0000 0000 0000 0000 00 00 00 00000000";
    QTest::newRow("priority 16") << plain << QStringList{"Priority.If=16"} << range.arg(16) << plain;
    // Priority.If = 3 is stored (0x30 in byte 630's high nibble) before Else = 99 is refused.
    // AdrInput1, typed after the refusal, is not stored.
    QTest::newRow("priority after the refusal") << plain << QStringList{"Priority.If=3", "Priority.Else=99", "AdrInput1=7"}
                                                << range.arg(99) << "00 0000 0000 0000 0000 00 30 00 00000000";
    QTest::newRow("analog output 128") << "00 0000 0000 0000 0000 40 00 00 00000000" << QStringList{"NumOutput=128"} << range.arg(128)
                                       << "00 0000 0000 0000 0000 40 00 00 00000000";
    QTest::newRow("discrete output 128") << "00 0000 0000 0080 0000 40 00 00 00000000" << QStringList{"NumOutput=128"} << range.arg(128)
                                         << "00 0000 0000 0080 0000 40 00 00 00000000";
    QTest::newRow("analog IF 25,6") << "00 0000 0000 0000 0000 40 00 00 00000000" << QStringList{"IfValueOutput=25,6"}
                                    << range.arg(QStringLiteral("25,6")) << "00 0000 0000 0000 0000 40 00 00 00000000";
    QTest::newRow("analog ELSE below 0") << "00 0000 0000 0000 0000 40 00 00 00000000" << QStringList{"ElseValueOutput=-0,1"}
                                         << range.arg(QStringLiteral("-0,1")) << "00 0000 0000 0000 0000 40 00 00 00000000";
    QTest::newRow("set-point 6553,6") << "0f 0000 ffff 0000 0000 80 00 00 00000000" << QStringList{"AdrInput2=6553,6"}
                                      << range.arg(QStringLiteral("6553,6")) << "0f 0000 ffff 0000 0000 80 00 00 00000000";
    QTest::newRow("set-point below 0") << "10 0000 ffff 0000 0000 80 00 00 00000000" << QStringList{"NumInput2=-1"}
                                       << range.arg(-1) << "10 0000 ffff 0000 0000 80 00 00 00000000";
    QTest::newRow("constant") << "00 0000 0000 0000 0000 20 00 00 00000000" << QStringList{"Notch=100001"} << range.arg(100001)
                              << "00 0000 0000 0000 0000 20 00 00 00000000";
    QTest::newRow("dependency 33") << "00 0000 0000 0000 0000 80 00 00 00000000" << QStringList{"Depend=33"} << range.arg(33)
                                   << "00 0000 0000 0000 0000 80 00 00 00000000";
    QTest::newRow("address 256") << plain << QStringList{"AdrInput1=256"} << range.arg(256) << plain;
    // Two set-points without the entry they depend on: nothing at all is stored.
    QTest::newRow("no dependency") << plain << QStringList{"Kind=если O1больше, 2 уст.", "Priority.If=2", "AdrInput2=1,5"}
                                   << "Должна быть зависимость!" << plain;
    QTest::newRow("dependency unticked") << "0f 0000 ffff 0000 0000 80 00 00 00000000" << QStringList{"Flags.bit7=0", "AdrInput1=4"}
                                         << "Должна быть зависимость!" << "0f 0000 ffff 0000 0000 80 00 00 00000000";
}

void TstCfgPages::conditionRefusals()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QString, after);
    QByteArray image = defaultImage();
    image.replace(620, 16, QByteArray::fromHex(entry.remove(u' ').toLatin1()));
    PageOn p(QStringLiteral("conditions"), fromMemory(image));
    for (const QString &t : typed)
        p.type(TConditionsPage::key(0, t.section(u'=', 0, 0).toLatin1().constData()), t.section(u'=', 1));
    QVERIFY(!p.apply(0));
    QCOMPARE(p.op.messages, QStringList{message});
    // The entry's 16 bytes after the refused apply must match after.
    QCOMPARE(recordBytes(p.record).mid(620, 16).toHex(), QByteArray::fromHex(after.remove(u' ').toLatin1()).toHex());
}

// Times as far as the packed word goes: what a device may hold applies again.
void TstCfgPages::conditionTimes_data()
{
    QTest::addColumn<QString>("entry"); // a kind 9 entry's delay bytes before
    QTest::addColumn<QString>("typed"); // the delay typed, empty: as shown
    QTest::addColumn<QString>("shown"); // the delay shown after the apply
    QTest::addColumn<QString>("bytes"); // AdrInput1, NumInput1 after the apply
    // 25:00:00 packs to 25 << 11 = 0xC800, and 31:63:62 fills the word. 63 seconds become field
    // 31, shown as 62.
    QTest::newRow("hours above 23") << "09 0000 0000" << "25:00:00" << "25:00:00" << "c800";
    QTest::newRow("the word's top") << "09 0000 0000" << "31:63:62" << "31:63:62" << "ffff";
    QTest::newRow("odd seconds in steps of two") << "09 0000 0000" << "00:00:63" << "00:00:62" << "001f";
    QTest::newRow("a device's 25 hours applied as shown") << "09 c800 0000" << "" << "25:00:00" << "c800";
    QTest::newRow("a device's 31:63:62 applied as shown") << "09 ffff 0000" << "" << "31:63:62" << "ffff";
}

void TstCfgPages::conditionTimes()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, bytes);
    QByteArray image = defaultImage();
    // Pads the first five bytes to a whole 16-byte entry.
    const QString whole = entry + QStringLiteral(" 0000 0000 00 00 00 00000000");
    image.replace(620, 16, QByteArray::fromHex(QString(whole).remove(u' ').toLatin1()));
    PageOn p(QStringLiteral("conditions"), fromMemory(image));
    auto *page = static_cast<TConditionsPage *>(p.page.get());
    if (!typed.isEmpty())
        p.type(TConditionsPage::key(0, "AdrInput1"), typed);
    QVERIFY2(p.apply(0), qPrintable(p.op.messages.join(u'|')));
    QCOMPARE(recordBytes(p.record).mid(621, 2).toHex(), bytes.toLatin1());
    // Shows entry 0 in the editor again, so the text comes from the stored bytes.
    page->showRow(0);
    QCOMPARE(p.text(TConditionsPage::key(0, "AdrInput1")), shown);
}

void TstCfgPages::conditionRowNumber()
{
    PageOn p(QStringLiteral("conditions"));
    auto *page = static_cast<TConditionsPage *>(p.page.get());
    p.type(TConditionsPage::key(0, "Kind"), QStringLiteral("Счётный триггер"));
    p.type(TConditionsPage::key(0, "NumInput1"), QStringLiteral("4"));
    // Row numbers run 1..32. 33 is refused, the record stays untouched, and the box returns to
    // "1".
    page->setRowNumberText(QStringLiteral("33"));
    const QByteArray before = recordBytes(p.record);
    QVERIFY(!p.apply(0));
    QCOMPARE(p.op.messages, QStringList{QStringLiteral("Значение 33 вне допустимого диапазона!")});
    QCOMPARE(recordBytes(p.record), before);
    QCOMPARE(page->rowNumberText(), QStringLiteral("1"));
    // Another row typed: the editor's entry is stored there, its own stays.
    page->setRowNumberText(QStringLiteral("7"));
    QVERIFY(p.apply(0));
    QCOMPARE(page->lastStoredRow(), 6);
    // Kind 13 (0x0d) is the counting trigger, and byte 2 holds NumInput1 = 4.
    QCOMPARE(int(p.record.Conditions[6].b[0]), 13);
    QCOMPARE(int(p.record.Conditions[6].b[2]), 4);
    // Entry 0 keeps its default kind 255.
    QCOMPARE(int(p.record.Conditions[0].b[0]), 255);
    QCOMPARE(p.text(TConditionsPage::key(6, "Kind")), QStringLiteral("Счётный триггер"));
}

void TstCfgPages::conditionEditor()
{
    PageOn p(QStringLiteral("conditions"));
    auto *page = static_cast<TConditionsPage *>(p.page.get());
    auto visible = [&](const char *f) { return page->field(TConditionsPage::key(2, f))->visible; };
    // A default entry shows no condition and is stored as 17 with both addresses 0.
    QCOMPARE(p.text(TConditionsPage::key(2, "Kind")), QStringLiteral("НЕТ условия"));
    QVERIFY(!visible("AdrInput1") && !visible("NumOutput"));
    QVERIFY(p.apply(2));
    // Written to entry 2 at 620 + 32.
    QCOMPARE(recordBytes(p.record).mid(620 + 32, 12).toHex(), QByteArray("1100000000ff000000000000"));

    p.type(TConditionsPage::key(2, "Kind"), QStringLiteral("если О1 Больше"));
    QCOMPARE(page->operandTitle(2, 2), QStringLiteral("Операнд 2     "));
    QVERIFY(visible("AdrInput2") && !visible("Notch") && visible("Flags.bit5"));
    // The constant flag swaps operand 2 for the constant field.
    p.type(TConditionsPage::key(2, "Flags.bit5"), QStringLiteral("1"));
    QVERIFY(!visible("AdrInput2") && visible("Notch"));
    p.type(TConditionsPage::key(2, "Kind"), QStringLiteral("задержка по Включению"));
    QCOMPARE(page->operandTitle(2, 1), QStringLiteral("Задержка"));
    // A delay kind shows AdrInput1 as a packed time, starting from 00:00:00.
    QCOMPARE(p.text(TConditionsPage::key(2, "AdrInput1")), QStringLiteral("00:00:00"));
    QCOMPARE(page->field(TConditionsPage::key(2, "AdrInput1"))->label, QStringLiteral("ЧЧ : MМ : CC"));
    QVERIFY(!page->analogOutputOffered(2));
    p.type(TConditionsPage::key(2, "AdrInput1"), QStringLiteral("01:02:05"));
    p.type(TConditionsPage::key(2, "Output"), QStringLiteral("D"));
    p.type(TConditionsPage::key(2, "NumOutput"), QStringLiteral("5"));
    p.type(TConditionsPage::key(2, "Priority.If"), QStringLiteral("3"));
    // "НЕТ" sets both priorities to 0 and leaves the output's fields unstored.
    p.type(TConditionsPage::key(2, "Output"), QStringLiteral("НЕТ"));
    QCOMPARE(p.text(TConditionsPage::key(2, "Priority.If")), QStringLiteral("0"));
    QVERIFY(page->field(TConditionsPage::key(2, "NumOutput"))->readOnly);
    p.type(TConditionsPage::key(2, "Output"), QStringLiteral("D"));
    QVERIFY(p.apply(2));
    page->showRow(2);
    // 05 seconds are stored as field 2 and shown as 04.
    QCOMPARE(p.text(TConditionsPage::key(2, "AdrInput1")), QStringLiteral("01:02:04")); // seconds in steps of two
    // 133 = 0x80 | 5: output D5 with bit 7 set, as the discrete output row of pageFields stores
    // it.
    QCOMPARE(int(p.record.Conditions[2].b[6]), 133);
    QCOMPARE(page->gridText(3, 5), QStringLiteral("255 / D5"));
    // "ДА" enables the number; its apply sets bit 7 and the number - 1.
    QVERIFY(page->field(TConditionsPage::key(2, "Depend"))->readOnly);
    p.type(TConditionsPage::key(2, "Flags.bit7"), QStringLiteral("1"));
    QVERIFY(!page->field(TConditionsPage::key(2, "Depend"))->readOnly);
    p.type(TConditionsPage::key(2, "Depend"), QStringLiteral("32"));
    QVERIFY(p.apply(2));
    // Dependency 32 is stored as bit 7 plus 31 (the number minus one), alongside bit 6.
    QCOMPARE(int(p.record.Conditions[2].b[9]), 0x80 | 0x40 | 31);

    // "Очистить таблицу".
    QVERIFY(page->clear(0));
    for (const ConditionEntry &e : p.record.Conditions) {
        QCOMPARE(QList<int>({e.b[0], e.b[1], e.b[3], e.b[5]}), QList<int>({17, 255, 255, 255}));
    }
    QCOMPARE(int(p.record.Conditions[2].b[6]), 133); // the other bytes stay
    QCOMPARE(page->gridText(3, 1), QStringLiteral("Нет"));
}

// --- calendar ---

void TstCfgPages::calendarFill()
{
    std::array<quint8, 60> c{};
    // The start month goes in byte 0, and the year's fifth bit is in the top bit of c[4].
    TCalendarPage::DateToCalendar(c, QDate(2016, 5, 15));
    QCOMPARE(int(c[0]), 0x05);
    QVERIFY(c[4] & 0x80); // year 16: its fifth bit rides on day "32"
    QCOMPARE(TCalendarPage::columnMonth(c, 0), QDate(2016, 5, 1));
    // Twelve columns run from the start month, so column 9 is February 2017.
    QCOMPARE(TCalendarPage::columnMonth(c, 11), QDate(2017, 4, 1));
    QCOMPARE(TCalendarPage::columnOf(c, 2017, 2), 9);
    // February 2017 has 28 days: days 29..31 hold no bits.
    for (int d = 29; d <= 31; ++d)
        QVERIFY(!TCalendarPage::isDayOff(c, 9, d));
    int offs = 0;
    for (int m = 0; m < 12; ++m)
        for (int d = 1; d <= TCalendarPage::columnMonth(c, m).daysInMonth(); ++d) {
            const bool weekend = TCalendarPage::columnMonth(c, m).addDays(d - 1).dayOfWeek() >= 6;
            QCOMPARE(TCalendarPage::isDayOff(c, m, d), weekend);
            offs += weekend;
        }
    // May 2016 to April 2017 holds 105 Saturdays and Sundays, and each one is marked.
    QCOMPARE(offs, 105);
    // The default table: January 2000 onwards, its weekends.
    const TVarConf defaults;
    QCOMPARE(TCalendarPage::columnMonth(defaults.Calendars, 0), QDate(2000, 1, 1));
    // 1 January 2000 was a Saturday and is marked; Monday 3 January is not.
    QVERIFY(TCalendarPage::isDayOff(defaults.Calendars, 0, 1) && !TCalendarPage::isDayOff(defaults.Calendars, 0, 3));
}

void TstCfgPages::calendarDays()
{
    PageOn p(QStringLiteral("calendar"));
    auto *page = static_cast<TCalendarPage *>(p.page.get());
    // January 2000's weekends are 1, 2, 8, 9 and so on to 30.
    QCOMPARE(p.text(TCalendarPage::key(0)), QStringLiteral("1 2 8 9 15 16 22 23 29 30"));
    QCOMPARE(page->field(TCalendarPage::key(1))->label, QStringLiteral("Февраль 2000"));
    // A click on 1 January unmarks it, a second one marks it again.
    page->toggleDay(0, 1);
    QVERIFY(p.apply(1));
    QVERIFY(!TCalendarPage::isDayOff(p.record.Calendars, 0, 1));
    page->toggleDay(0, 1);
    QVERIFY(p.apply(1));
    QVERIFY(TCalendarPage::isDayOff(p.record.Calendars, 0, 1));
    // A day past the month is refused; nothing of that apply changes.
    p.type(TCalendarPage::key(1), QStringLiteral("5 30"));
    QVERIFY(!p.apply(1));
    QCOMPARE(p.op.messages, QStringList{QStringLiteral("Значение 30 вне допустимого диапазона!")});
    QCOMPARE(p.text(TCalendarPage::key(1)), QStringLiteral("5 6 12 13 19 20 26 27"));
    // A new start replaces every mark.
    p.type(TCalendarPage::startKey(), QStringLiteral("15.05.2016"));
    QVERIFY(p.apply(0));
    QCOMPARE(page->gridMonth(0), QDate(2016, 5, 1));
    // The start is moved back to the first of its month.
    QCOMPARE(p.text(TCalendarPage::startKey()), QStringLiteral("01.05.2016"));
    p.type(TCalendarPage::startKey(), QStringLiteral("01.01.2031"));
    QVERIFY(!p.apply(0));
    // A first column without a month keeps the start shown before.
    p.record.Calendars[0] = 0x10;
    page->show();
    // The page still shows May 2016 as the first column.
    QCOMPARE(page->gridMonth(0), QDate(2016, 5, 1));
}

// --- system settings ---

void TstCfgPages::systemPageModbus()
{
    TVarConf r;
    r.MB_Params = 0xA2;
    r.MB_Address = 33;
    PageOn p(QStringLiteral("system"), r);
    auto *page = static_cast<TSystemPage *>(p.page.get());
    // Before a read the lists have no entries: nothing can be written yet.
    QCOMPARE(p.text(QStringLiteral("MB_Address")), QStringLiteral("33"));
    // The baud list is empty before a read, so its text is empty.
    QCOMPARE(p.text(QStringLiteral("MB_Params.Baud")), QString());
    QCOMPARE(p.text(QStringLiteral("MB_Params.bit7")), QStringLiteral("ord_mant"));
    QString why;
    QVERIFY(!page->modbusSettings(&why));
    QVERIFY(why.contains(QStringLiteral("Прочитайте")));
    // Read: the type's lists, the byte's choices; shown again, the record's.
    page->modbusRead(0x5D, 7); // 9600, 8O1, mant_ord, bits 2, 3 and 6 as the device has them
    QCOMPARE(page->field(QStringLiteral("MB_Params.Format"))->items.size(), 4);
    QCOMPARE(p.text(QStringLiteral("MB_Params.Format")), QStringLiteral("MODBUS RTU 8O1"));
    QCOMPARE(p.text(QStringLiteral("MB_Params.bit7")), QStringLiteral("mant_ord"));
    page->show();
    QCOMPARE(p.text(QStringLiteral("MB_Params.Baud")), QStringLiteral("19200"));
    QCOMPARE(p.text(QStringLiteral("MB_Params.Format")), QStringLiteral("MODBUS RTU 8E1"));
    const auto s = page->modbusSettings(&why);
    QVERIFY(s);
    // The record's 0xA2 choices are shown, and bits 2, 3 and 6 (0x4C) come from the read.
    QCOMPARE(int(s->params), 0xA2 | 0x4C);
    QCOMPARE(int(s->address), 33);
    // The address 1..247.
    for (auto [text, message] : {std::pair{"248", "     Значение вне диапазона     "}, std::pair{"0", "     Значение вне диапазона     "},
                                 std::pair{"x", "     Введено некорректное значение!     "}}) {
        page->setFieldText("MB_Address", QLatin1String(text));
        QVERIFY(!page->modbusSettings(&why));
        QCOMPARE(why, QString::fromUtf8(message));
    }
    QVERIFY(page->chooseModbus(247, QStringLiteral("38400"), QStringLiteral("8N2"), &why));
    // Baud and frame are chosen by text and packed together with the read bits.
    QCOMPARE(int(page->modbusSettings(&why)->params), 0x80 | 0x30 | 3 | 0x4C);
    // 115200 is refused, so no settings are made.
    QVERIFY(!page->chooseModbus({}, QStringLiteral("115200"), {}, &why));
    // Another device's record: the page starts afresh.
    TVarConf other;
    page->setRecord(&other);
    // A new record empties the lists again, and the panel's Ardax address shows 3.
    QVERIFY(page->field(QStringLiteral("MB_Params.Baud"))->items.isEmpty());
    QCOMPARE(p.text(QStringLiteral("AddressArdax")), QStringLiteral("3"));
}

void TstCfgPages::systemPageButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("visualisation");
    // answers feed the operator's yes/no questions in order; texts starting with "=" feed its
    // prompts.
    QTest::addColumn<QStringList>("script"); // answers ("y"/"n") and typed texts ("=...") in order
    QTest::addColumn<QString>("raised");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("panel"); // the panel's text afterwards
    using B = TSystemPage::Button;
    QTest::newRow("read clock") << int(B::GetDateTime) << false << QStringList{} << "ReadDateTime" << "" << "";
    // Yes then 40 writes the delay and shows 40. No, an empty text or a cancelled prompt leaves
    // the panel at 2.
    QTest::newRow("delay") << int(B::ChangeDelay) << false << QStringList{"y", "=40"} << "WriteDelay" << "" << "40";
    QTest::newRow("delay: No") << int(B::ChangeDelay) << false << QStringList{"n"} << "" << "" << "2";
    QTest::newRow("delay: empty") << int(B::ChangeDelay) << false << QStringList{"y", "="} << "" << "" << "2";
    QTest::newRow("delay: cancelled") << int(B::ChangeDelay) << false << QStringList{"y"} << "" << "" << "2";
    QTest::newRow("delay: 256") << int(B::ChangeDelay) << false << QStringList{"y", "=256"} << ""
                                << "     Значение вне диапазона     " << "2";
    QTest::newRow("delay: text") << int(B::ChangeDelay) << false << QStringList{"y", "=abc"} << "" << "     Ошибка ввода     " << "2";
    QTest::newRow("address") << int(B::ChangeAddress) << false << QStringList{"y", "=5"} << "WriteAddress" << "" << "5";
    QTest::newRow("address 0") << int(B::ChangeAddress) << false << QStringList{"y", "=0"} << ""
                               << "     Значение вне диапазона     " << "3";
    QTest::newRow("reset") << int(B::Reset) << false << QStringList{} << "ResetArdax" << "" << "";
    // While visualising, a reset first asks; only Yes raises it.
    QTest::newRow("reset while visualising: Yes") << int(B::Reset) << true << QStringList{"y"} << "ResetArdax" << "" << "";
    QTest::newRow("reset while visualising: No") << int(B::Reset) << true << QStringList{"n"} << "" << "" << "";
    // To Modbus raises a parameter read before the switch.
    QTest::newRow("to Modbus") << int(B::ToModbus) << false << QStringList{} << "ReadMBParams ToModbus" << "" << "";
    QTest::newRow("to Ardax") << int(B::ToArdax) << false << QStringList{} << "ToArdax" << "" << "";
    QTest::newRow("sound without a choice") << int(B::Sound) << false << QStringList{} << "" << "" << "";
}

void TstCfgPages::systemPageButtons()
{
    QFETCH(int, button);
    QFETCH(bool, visualisation);
    QFETCH(QStringList, script);
    QFETCH(QString, raised);
    QFETCH(QString, message);
    QFETCH(QString, panel);
    TSystemPage page;
    DeviceTasks tasks;
    bool visualising = visualisation;
    test::ScriptedOperator op;
    // Each script item is queued for the operator before the page is attached.
    for (const QString &s : script)
        s.startsWith(u'=') ? op.texts.push_back(s.mid(1)) : op.answers.push_back(s == u"y" ? Answer::Yes : Answer::No);
    page.attach(&tasks, &visualising, &op);
    const auto b = TSystemPage::Button(button);
    QCOMPARE(page.press(b), !raised.isEmpty());
    QStringList got;
    // Task names are gathered in taskOrder's order, so the expected string fixes the sequence.
    for (const TaskOrder &o : taskOrder()) // in the cycle's order
        if (tasks.has(o.kind))
            got << QLatin1String(o.name);
    QCOMPARE(got.join(u' '), raised);
    QCOMPARE(op.messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (b == TSystemPage::Button::ChangeDelay || b == TSystemPage::Button::ChangeAddress)
        QCOMPARE(page.text(b == TSystemPage::Button::ChangeDelay ? "ReplyDelay" : "AddressArdax"), panel);
    if (b == TSystemPage::Button::ChangeDelay && script.size() > 1)
        QCOMPARE(op.prompts, QStringList{QStringLiteral("Kelvo|Введите параметр \"Задержка перед ответом\" (0...255)|2")});
    if (b == TSystemPage::Button::ChangeAddress)
        QCOMPARE(op.questions, QStringList{QStringLiteral("Изменить адрес Ардакс в приборе?")});
    // visualising is cleared only when a task was raised while it was set.
    QCOMPARE(visualising, visualisation && !raised.isEmpty() ? false : visualisation);
}

// The device's own settings are not the configuration's: a script is told where they are.
void TstCfgPages::scriptsLeaveDeviceSettings()
{
    TVarConf r;
    test::ScriptedOperator op;
    // A script key naming the device's own Modbus address is refused, and the error points to
    // mbparams.
    const SetResult s = setValues(r, {QStringLiteral("MB_Address=5")}, {}, op);
    QCOMPARE(s.status, SetResult::Refused);
    QVERIFY(s.error.contains(QStringLiteral("mbparams")));
    QStringList lines;
    QVERIFY(showLines(r, QStringLiteral("system"), lines));
    // Lines are tab-separated: key, value, page title and the field's path on the page.
    QVERIFY(lines.contains(QStringLiteral("MB_Address\t0\tСистемная конфигурация\tARDAX / Параметры Modbus / Адрес")));
    // The conditions page takes a whole entry from a script.
    const SetResult c = setValues(r, {QStringLiteral("Conditions[4].Kind=Импульсы длинные"), QStringLiteral("Conditions[4].NumInput1=6"),
                                      QStringLiteral("Conditions[4].NumOutput=2")},
                                  {}, op);
    QVERIFY2(c.status == SetResult::Done, qPrintable(c.error));
    // Entry 4 at 684 gets kind 0x0e, NumInput1 = 6 at +2, 255 at +5, and 0x82 at +6: output 2 with
    // bit 7 set.
    QCOMPARE(recordBytes(r).mid(620 + 64, 7).toHex(), QByteArray("0e00060000ff82"));
}

// Runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code for
// the test class.
QTEST_GUILESS_MAIN(TstCfgPages)
#include "tst_cfgpages.moc"
