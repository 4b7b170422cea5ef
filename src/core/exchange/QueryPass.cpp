/*
 * Runs one visualisation pass over the polled variables of a device. It reads each item from an
 * Ardax controller (the controller itself, or a slave through the transit) or from a Modbus slave,
 * turns the raw answer into Value and ImageValue, and carries out pending writes. QueryArdax and
 * QueryModBus both call preparePass, clear the old values, then read one item at a time with each
 * write right after its read; with merging on, they read all items through grouped requests first
 * and write afterwards. finishPass then records whether writes remain pending. ReadMerging's
 * `single` and `strikes` outlast the pass, so a refused group stays split on later passes.
 */
#include "QueryPass.h"

#include "MergedReads.h"
#include "project/DeviceTables.h"
#include "variables/Identifiers.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "link/LineParams.h"
#include "protocols/ArdaxCommands.h"
#include "protocols/ByteList.h"
#include "text/Cp1251.h"

#include <cstring>

namespace kelvo::vars {
namespace {

FloatOrder floatOrder(bool ordMant)
{
    return ordMant ? FloatOrder::OrdMant : FloatOrder::MantOrd;
}

// Added to every memory address sent to the device. Merged spans carry it in `first`, so a 16-bit
// boundary keeps a run within one bank of this size.
constexpr quint32 kLiveBank = 0x10000;

// The request codes of a point variable and the byte size of its value in the answer.
struct PointKind
{
    quint8 kind;
    quint8 valueType;
    int size;
};

// Only the four point types have codes; any other type gives nullopt and is read as memory.
std::optional<PointKind> pointKind(const QString &types)
{
    if (types == QLatin1String("DIn"))
        return PointKind{2, 1, 1};
    if (types == QLatin1String("DOut"))
        return PointKind{0x0C, 1, 1};
    if (types == QLatin1String("AIn"))
        return PointKind{4, 3, 4};
    if (types == QLatin1String("AOut"))
        return PointKind{5, 3, 4};
    return std::nullopt;
}

QByteArray arrKod(const ArdaxCommands &a, int from, int count)
{
    return QByteArray(reinterpret_cast<const char *>(a.ArrKod().data()) + from, count);
}

// The Ardax side of one item: its own device directly, a slave through the transit.
class ArdaxItem
{
public:
    // Every request pauses first in the transaction layer itself.
    ArdaxItem(ArdaxCommands &a, const TVarVisual &item) : m_a(a), m_item(item) {}

    // Device address 0 is the connected controller itself; any other address is a slave reached
    // through the transit.
    bool own() const { return m_item.AdrPrib == 0; }
    quint8 slave() const { return quint8(m_item.AdrPrib); }

    // The answer must repeat the request's kind, index, value type and size, or the read gives
    // nullopt. The value follows a header of 4 bytes directly and 7 bytes through the transit.
    std::optional<RawValue> readPoint(const PointKind &k)
    {
        const quint8 n = quint8(m_item.AdrVarInPrib);
        if (own()) {
            if (!m_a.ReadVariableGroup(k.kind, k.valueType, bytes({n})))
                return std::nullopt;
            const auto &b = m_a.ArrKod();
            if (b[0] != k.kind || b[1] != n || b[2] != k.valueType || b[3] != k.size)
                return std::nullopt;
            return arrKod(m_a, 4, k.size);
        }
        if (!m_a.SlaveTransit(bytes({slave(), 0x57, k.kind, k.valueType, 0, n})))
            return std::nullopt;
        const auto &b = m_a.ArrKod();
        if (b[0] != slave() || b[2] != 0x58 || b[3] != k.kind || b[4] != n || b[5] != k.valueType || b[6] != k.size)
            return std::nullopt;
        return arrKod(m_a, 7, k.size);
    }

    // Through the transit, the answer must name the slave and the byte count, and header plus data
    // must fit the answer buffer.
    std::optional<RawValue> readMemory(int address, int count)
    {
        const quint32 at = kLiveBank + quint32(address);
        if (own())
            return m_a.ReadDeviceMemory(at, count);
        if (!m_a.SlaveTransit(ArdaxCommands::innerReadMemory(slave(), at, quint8(count))))
            return std::nullopt;
        const auto &b = m_a.ArrKod();
        if (b[0] != slave() || b[2] != 0x44 || b[3] != count || 4 + count > ArdaxCommands::kArrKodSize)
            return std::nullopt;
        return arrKod(m_a, 4, count);
    }

    bool writeMemory(int address, const RawValue &data)
    {
        const quint32 at = kLiveBank + quint32(address);
        if (own())
            return m_a.WriteDeviceMemory(at, data);
        const auto &b = m_a.ArrKod();
        return m_a.SlaveTransit(ArdaxCommands::innerWriteMemory(slave(), at, data)) && b[0] == slave() && b[2] == 0x42
               && b[3] == 0 && b[4] == 0;
    }

    // The slave's answer must repeat the variable index and the state sent.
    bool setDiscrete(bool on)
    {
        const quint8 n = quint8(m_item.AdrVarInPrib);
        if (own())
            return m_a.SetDiscreteVariable(n, on);
        const auto &b = m_a.ArrKod();
        return m_a.SlaveTransit(bytes({slave(), 0x15, n, on ? 1 : 0})) && b[0] == slave() && b[2] == 0x16 && b[3] == n
               && b[4] == (on ? 1 : 0);
    }

    // The caller has already checked that raw holds four bytes. The controller itself gets them as
    // a float, and a slave gets the raw bytes after the request head.
    bool setFloat(const RawValue &raw)
    {
        const quint8 n = quint8(m_item.AdrVarInPrib);
        float f;
        std::memcpy(&f, raw.constData(), 4);
        if (own())
            return m_a.SetFloatVariable(n, f);
        const auto &b = m_a.ArrKod();
        return m_a.SlaveTransit(bytes({slave(), 0x15, n, 0x80}) + raw) && b[0] == slave() && b[2] == 0x16 && b[3] == n
               && b[4] == 0x80;
    }

private:
    ArdaxCommands &m_a;
    const TVarVisual &m_item;
};

// Done: written. Failed: tried, no success. Never: the item cannot take this write at all.
enum class Write { Done, Failed, Never };

// A DOut takes one byte of 0 or 1, and an AOut takes four bytes. A Notch value is a two-byte half
// of a four-byte word and is written by reading, changing and rewriting the word. Notch2 at
// address 10 reads 4 bytes from 8, replaces bytes 2 and 3, and writes all four back.
Write writeArdax(ArdaxItem &io, TVarVisual &item)
{
    const RawValue &v = item.SetValue;
    if (item.Types == QLatin1String("DOut")) {
        if (item.RW == QLatin1String("R") || v.size() != 1 || quint8(v[0]) > 1)
            return Write::Never;
        return io.setDiscrete(v[0] != 0) ? Write::Done : Write::Failed;
    }
    if (item.Types == QLatin1String("AOut")) {
        if (item.RW == QLatin1String("R") || v.size() != 4)
            return Write::Never;
        return io.setFloat(v) ? Write::Done : Write::Failed;
    }
    if (!isMemoryType(item.Types) || item.RW != QLatin1String("RW"))
        return Write::Never; // inputs and read-only variables have no write
    const int width = typeWidth(item.Types);
    if (item.Image == QLatin1String("Notch1") || item.Image == QLatin1String("Notch2")) {
        const bool second = item.Image == QLatin1String("Notch2");
        const int at = item.AdrVarInPrib - (second ? 2 : 0);
        if (v.size() != 2 || at < 0)
            return Write::Never;
        const std::optional<RawValue> whole = io.readMemory(at, 4);
        if (!whole || whole->size() != 4)
            return Write::Never;
        RawValue next = *whole;
        next.replace(second ? 2 : 0, 2, v);
        return io.writeMemory(at, next) ? Write::Done : Write::Failed;
    }
    // Never more bytes than the variable has: its neighbours are not ours to write.
    RawValue data = v;
    // A single byte typed into a 4-byte variable, 01, goes out as 01 00 00 00; any other size
    // mismatch is Never.
    if (data.size() < width && data.size() == 1)
        data.append(QByteArray(width - 1, '\0')); // a "bool" typed into a wider variable
    if (data.size() != width)
        return Write::Never;
    return io.writeMemory(item.AdrVarInPrib, data) ? Write::Done : Write::Failed;
}

// A failed write is neither reported nor finished, so the item keeps its request; Done and Never
// are both reported and finished.
void settle(VariablesSide &side, int index, Write w)
{
    if (w == Write::Failed)
        return;
    side.poll.FFinished.append({side.poll.FValue[index].Name, w == Write::Done});
    side.poll.finishRequest(index, side.tableVis.get());
}

} // namespace

// `values` carries the write data in and the answer out. Any non-empty text from ModBusAction
// counts as failure and leaves `values` unchanged.
bool modbusRequest(const ModbusTarget &target, quint8 func, int reg, int count, QList<qint16> &values)
{
    if (!target.master || func == 0)
        return false;
    TMBStruct mb;
    mb.TypeModBus = target.format;
    mb.SlaveAddress = target.slave;
    mb.Func = func;
    mb.RegAddress = quint32(reg);
    mb.NumberPoints = quint32(count);
    mb.Bufer = values;
    if (!target.master->ModBusAction(mb).isEmpty())
        return false;
    values = mb.Bufer;
    return true;
}

// The tables are checked before the poll list is refilled from them, and the fields are set on the
// refilled list.
void preparePass(VariablesSide &side, const TSpaceVar *type)
{
    side.poll.FFinished.clear();
    side.tableVis->CheckTableVis();
    if (side.tableGraph)
        side.tableGraph->CheckTableTrack();
    side.tableVis->FillVisList(side.poll);
    side.poll.SetFieldList(*side.tableVis, type);
}

// FSetValue is cleared only once no write is pending; the table's write enable follows the same
// test.
void finishPass(VariablesSide &side)
{
    const bool pending = side.poll.anyPending();
    if (!pending)
        side.poll.FSetValue = false;
    side.tableVis->FEnableSetValue = pending;
}

namespace {

// An Ardax item needs a device address from 0 to 127 and either a point type or a memory type.
bool ardaxReachable(const TVarVisual &item)
{
    return item.AdrPrib >= 0 && item.AdrPrib <= 127 && (pointKind(item.Types) || isMemoryType(item.Types));
}

// Only memory values get an image; point values keep the raw bytes alone.
void takeArdaxValue(TVarVisual &item, const RawValue &value, bool point, TSpaceVar *type)
{
    item.Value = value;
    if (!point && !item.Image.isEmpty() && type)
        item.ImageValue = type->ValueToImage(item.Value, item.Image, item.AdrBit);
}

// One item's own read; true when it answered.
bool readArdaxSingle(ArdaxCommands &ardax, TVarVisual &item, TSpaceVar *type)
{
    ArdaxItem io(ardax, item);
    const std::optional<PointKind> point = pointKind(item.Types);
    const std::optional<RawValue> value = point ? io.readPoint(*point) : io.readMemory(item.AdrVarInPrib, typeWidth(item.Types));
    if (value)
        takeArdaxValue(item, *value, bool(point), type);
    return bool(value);
}

// The monitor line is written only on the key's first refusal, because the key joins `single`
// right after.
void sayRefused(ReadMerging &merge, const QString &key, const QString &what)
{
    if (merge.monitor && !merge.single.contains(key))
        merge.monitor->MonitorLine(QStringLiteral("Групповое чтение %1 не принято: дальше по одной переменной.").arg(what));
    merge.single.insert(key);
}

// The reads of a merged Ardax pass: memory variables of one device address
// lying within a few bytes of each other come with one memory read.
void readArdaxMerged(VariablesSide &side, TSpaceVar *type, ArdaxCommands &ardax, ReadMerging &merge)
{
    TVisList &list = side.poll;
    QList<ReadSpan> own, slaves;
    QList<int> singles;
    for (int i = 0; i < list.Count(); ++i) {
        const TVarVisual &item = list.FValue[i];
        if (!ardaxReachable(item))
            continue;
        const int width = typeWidth(item.Types);
        // The controller's own memory variables and the slaves' go to separate span lists, keyed
        // by device address and offset by the live bank. Any other reachable item is read singly.
        if (isMemoryType(item.Types) && item.AdrVarInPrib >= 0 && item.AdrVarInPrib <= 0xFF0000 - width)
            (item.AdrPrib == 0 ? own : slaves) << ReadSpan{i, item.AdrPrib, int(kLiveBank) + item.AdrVarInPrib, width};
        else
            singles << i;
    }
    // A read stays within its bank; through the transit within the 4 kB the
    // inner request can address.
    const int spare = ReadMerging::kArdaxSpareBytes + 2 * merge.gap;
    QList<ReadGroup> groups = mergeSpans(own, spare, maxArdaxRun(false), 16);
    groups += mergeSpans(slaves, spare, maxArdaxRun(true), 12);
    for (const ReadGroup &g : groups) {
        // The key names controller, device, start and count, so refusals and strikes hold for
        // exactly this group; a group of another shape gets a new key.
        const QString key = QStringLiteral("A%1.%2.%3+%4").arg(ardax.address).arg(g.key).arg(g.first).arg(g.count);
        if (g.items.size() == 1 || merge.single.contains(key)) {
            singles += g.items;
            continue;
        }
        ArdaxItem io(ardax, list.FValue[g.items.first()]);
        const std::optional<RawValue> run = io.readMemory(g.first - int(kLiveBank), g.count);
        if (run && run->size() == g.count) {
            merge.strikes.remove(key);
            for (int i : g.items) {
                TVarVisual &item = list.FValue[i];
                // The item's bytes start at its banked address less the group's start. A group at
                // bank+0x10 with an item at 0x14 takes bytes 4 and 5 for a 2-byte item.
                takeArdaxValue(item, run->mid(int(kLiveBank) + item.AdrVarInPrib - g.first, typeWidth(item.Types)), false, type);
            }
            continue;
        }
        // The run did not come: its variables one by one. When they keep
        // coming while the run does not, the device does not serve the run.
        bool any = false;
        for (int i : g.items)
            any = readArdaxSingle(ardax, list.FValue[i], type) || any;
        // A strike counts only when some single read answered while the run did not; if none
        // answered, the line is to blame and the count stays. A successful run clears the strikes.
        if (any && ++merge.strikes[key] >= ReadMerging::kArdaxStrikes)
            sayRefused(merge, key, QStringLiteral("%1 байт с адреса %2").arg(g.count).arg(g.first - int(kLiveBank)));
    }
    // Single reads go in poll-list order, whatever order the groups gave them in.
    std::sort(singles.begin(), singles.end());
    for (int i : singles)
        readArdaxSingle(ardax, list.FValue[i], type);
}

// The register count of a Modbus item: two for the 32-bit kinds, but the
// module's samples are one register.
int registerCount(const TVarVisual &item, const TSpaceVar *type)
{
    const bool two = (item.Types == QLatin1String("VD") || item.Types == QLatin1String("AOut") || item.Types == QLatin1String("AIn"))
                     && !(type && type->isDorvik() && item.Image == QLatin1String("AInSample"));
    return two ? 2 : 1;
}

bool modbusKind(const TVarVisual &item)
{
    // Only items of the connected slave itself (device address 0) take part in a Modbus pass.
    static const QStringList kinds = {QStringLiteral("VD"), QStringLiteral("VW"), QStringLiteral("VB"), QStringLiteral("DOut"),
                                      QStringLiteral("AOut"), QStringLiteral("DIn"), QStringLiteral("AIn")};
    return kinds.contains(item.Types) && item.AdrPrib == 0;
}

bool displayRow(const TVarVisual &item)
{
    return item.ActionByRead.startsWith(QLatin1String("ReadDispleyAIn"));
}

// Raw value from the words of a read: `w` from register AdrRegMB on.
void takeModbusValue(TVarVisual &item, const QList<qint16> &w, int c, bool ordMant, TSpaceVar *type)
{
    // A coil or input keeps its low bit. One register becomes its low byte, then its high byte:
    // 0x1234 gives 34 12. Two registers are combined in the chosen word order.
    if (item.FuncReadMB <= 2)
        item.Value = bytes({w[0] & 1, 0}); // one coil or input
    else if (c == 1)
        item.Value = bytes({quint16(w[0]) & 0xFF, quint16(w[0]) >> 8});
    else
        item.Value = valueFromRegisters(quint16(w[0]), quint16(w[1]), floatOrder(ordMant));
    if (!item.Image.isEmpty() && type)
        item.ImageValue = type->ValueToImage(item.Value, item.Image, item.AdrBit);
}

// One item's own read: its read action, or one request of its registers.
void readModbusSingle(TVarVisual &item, TSpaceVar *type, const ModbusTarget &target, bool ordMant)
{
    // A read action, for any row but a display row, runs through the type and stores its text
    // encoded as cp1251. A display row at register 0 stays unread. Any other item needs at least
    // one word back for bits, or c words for registers.
    const int c = registerCount(item, type);
    // The display rows read the register the module shows them at.
    const bool display = displayRow(item);
    if (!item.ActionByRead.isEmpty() && !display) {
        const int row = type ? type->indexOfName(item.Name) : -1;
        QString text;
        if (row >= 0 && type->ActionsByRead(type->FValue[row], text, target)) {
            item.Value = cp1251::encode(text);
            item.ImageValue = text;
        }
    } else if (item.FuncReadMB != 0 && (!display || item.AdrRegMB != 0)) {
        QList<qint16> w;
        if (modbusRequest(target, item.FuncReadMB, item.AdrRegMB, c, w) && w.size() >= (item.FuncReadMB <= 2 ? 1 : c))
            takeModbusValue(item, w, c, ordMant, type);
    }
}

// The reads of a merged Modbus pass: items of one read function whose
// registers (coils, inputs) lie within the allowed gap come with one request.
// Read actions keep their own reads.
void readModbusMerged(VariablesSide &side, TSpaceVar *type, const ModbusTarget &target, bool ordMant, ReadMerging &merge)
{
    TVisList &list = side.poll;
    QList<ReadSpan> spans;
    QList<int> singles;
    for (int i = 0; i < list.Count(); ++i) {
        const TVarVisual &item = list.FValue[i];
        if (!modbusKind(item))
            continue;
        const int c = registerCount(item, type);
        // A display row's read action is never run by the pass: it reads the
        // register the module shows it at, and the module lays those side by
        // side. One the module does not show (address 0) stays unread.
        const bool display = displayRow(item);
        // Only read functions 1 to 4 are merged, and only when all c registers lie within the
        // 16-bit address space.
        if ((item.ActionByRead.isEmpty() || (display && item.AdrRegMB != 0)) && item.FuncReadMB >= 1 && item.FuncReadMB <= 4
            && item.AdrRegMB >= 0 && item.AdrRegMB + c <= 0x10000)
            spans << ReadSpan{i, item.FuncReadMB, item.AdrRegMB, c};
        else
            singles << i;
    }
    const bool ascii = isModbusAsciiFormat(target.format);
    QList<ReadGroup> groups;
    // Groups are built one function at a time, in order 1 to 4, so one request never mixes
    // functions; each function has its own size limit.
    for (quint8 func = 1; func <= 4; ++func) {
        QList<ReadSpan> ofFunc;
        for (const ReadSpan &s : spans)
            if (s.key == func)
                ofFunc << s;
        groups += mergeSpans(ofFunc, merge.gap, maxModbusPoints(func, ascii));
    }
    for (const ReadGroup &g : groups) {
        const QString key = QStringLiteral("M%1.%2.%3+%4").arg(target.slave).arg(g.key).arg(g.first).arg(g.count);
        if (g.items.size() == 1 || merge.single.contains(key)) {
            singles += g.items;
            continue;
        }
        TMBStruct mb;
        mb.TypeModBus = target.format;
        mb.SlaveAddress = target.slave;
        mb.Func = quint8(g.key);
        mb.RegAddress = quint32(g.first);
        mb.NumberPoints = quint32(g.count);
        // Without a master the result is "-", which takes the line-failure path and not the
        // refusal path.
        const QString result = target.master ? target.master->ModBusAction(mb) : QStringLiteral("-");
        const bool bits = g.key <= 2;
        // For bits, each buffer entry packs eight of them. A group at 100 with an item at 111
        // takes entry 1, bit 3.
        if (result.isEmpty() && mb.Bufer.size() >= (bits ? (g.count + 7) / 8 : g.count)) {
            for (int i : g.items) {
                TVarVisual &item = list.FValue[i];
                const int at = item.AdrRegMB - g.first, c = registerCount(item, type);
                QList<qint16> w;
                if (bits)
                    w << qint16((quint16(mb.Bufer[at / 8]) >> (at % 8)) & 1);
                else
                    w = mb.Bufer.mid(at, c);
                takeModbusValue(item, w, c, ordMant, type);
            }
            continue;
        }
        // An exception (a register in the gap it does not serve) or an answer
        // of another length: this group is read one by one from now on.
        if (result == QStringLiteral("Получено исключение.") || result == QStringLiteral("Ожидаемое количество байт неверно.")) {
            sayRefused(merge, key, QStringLiteral("%1 рег. функцией %2 с адреса %3").arg(g.count).arg(g.key).arg(g.first));
            singles += g.items;
        }
        // Any other failure is the line's: the group stays unread this pass, as single reads would.
    }
    // As in the Ardax pass, single reads go in poll-list order.
    std::sort(singles.begin(), singles.end());
    for (int i : singles)
        readModbusSingle(list.FValue[i], type, target, ordMant);
}

// One item's pending write after its read; `error` gets the pass's error text.
void writeModbusItem(VariablesSide &side, int i, TSpaceVar *type, const ModbusTarget &target, bool ordMant, QString &error)
{
    TVarVisual &item = side.poll.FValue[i];
    if (!modbusKind(item)) {
        settle(side, i, Write::Never);
        return;
    }
    const int c = registerCount(item, type);
    const std::optional<quint32> v = unsignedValue(item.SetValue);
    // A two-register item takes any value size but three bytes; a one-register item takes at most
    // two bytes.
    const bool fits = v && (c == 2 ? item.SetValue.size() != 3 : item.SetValue.size() <= 2);
    if (item.RW != QLatin1String("RW") || !fits || (item.ActionByWrite.isEmpty() && item.FuncWriteMB == 0)) {
        settle(side, i, Write::Never);
        return;
    }
    bool ok = false;
    if (!item.ActionByWrite.isEmpty()) {
        // The action gets the value as decimal text. When it fails, the error text is set for the
        // pass and the write counts as Failed.
        ok = type && type->ActionsByWrite(QString::number(*v), item.Name, target);
        if (!ok)
            error = passtexts::kActionFailed;
    } else {
        QList<qint16> w;
        if (c == 1) {
            w = {qint16(quint16(*v))};
        } else {
            quint16 first = 0, second = 0;
            // A 4-byte SetValue is split as it stands. A shorter one is first widened from the
            // value's low two bytes: 0x0102 becomes 02 01 00 00.
            registersFromValue(item.SetValue.size() == 4 ? item.SetValue : bytes({int(*v & 0xFF), int((*v >> 8) & 0xFF), 0, 0}),
                               floatOrder(ordMant), first, second);
            w = {qint16(first), qint16(second)};
        }
        ok = modbusRequest(target, item.FuncWriteMB, item.AdrRegMB, c, w);
    }
    settle(side, i, ok ? Write::Done : Write::Failed);
}

void writeArdaxItem(VariablesSide &side, int i, ArdaxCommands &ardax)
{
    TVarVisual &item = side.poll.FValue[i];
    if (!ardaxReachable(item)) {
        settle(side, i, Write::Never);
        return;
    }
    ArdaxItem io(ardax, item);
    settle(side, i, writeArdax(io, item));
}

} // namespace

// Values are cleared before reading, so an item that does not answer shows empty this pass. The
// Ardax pass always returns an empty error text.
QString QueryArdax(VariablesSide &side, TSpaceVar *type, ArdaxCommands &ardax, ReadMerging *merge)
{
    preparePass(side, type);
    TVisList &list = side.poll;
    for (TVarVisual &item : list.FValue) {
        item.Value.clear();
        item.ImageValue.clear();
    }
    if (merge && merge->on) {
        // All reads first, then the writes: what a write changes shows next pass.
        readArdaxMerged(side, type, ardax, *merge);
        // A write runs only while the list has FSetValue set and the item has Sets.
        for (int i = 0; i < list.Count(); ++i)
            if (list.FSetValue && list.FValue[i].Sets)
                writeArdaxItem(side, i, ardax);
    } else {
        for (int i = 0; i < list.Count(); ++i) {
            if (ardaxReachable(list.FValue[i]))
                readArdaxSingle(ardax, list.FValue[i], type);
            if (list.FSetValue && list.FValue[i].Sets)
                writeArdaxItem(side, i, ardax);
        }
    }
    finishPass(side);
    return {};
}

QString QueryModBus(VariablesSide &side, TSpaceVar *type, const ModbusTarget &target, bool ordMant, ReadMerging *merge)
{
    preparePass(side, type);
    TVisList &list = side.poll;
    // The display rows' registers are set by name, AIn<n>_<item>_D for inputs 1 to 4, before the
    // values are cleared and read.
    if (type && type->isDorvik()) {
        type->PrepareDorvikPoll(target);
        for (TVarVisual &item : list.FValue)
            for (int n = 1; n <= 4; ++n)
                for (int k = 0; k < TSpaceVar::DisplayItems; ++k) {
                    static const char *const items[] = {"Code_ADC", "Signed_U", "Float_U", "Signed_Value", "Float_Value",
                                                        "Mark_Time_Sample"};
                    if (item.Name == QStringLiteral("AIn%1_%2_D").arg(n).arg(QLatin1String(items[k])))
                        item.AdrRegMB = type->displayAddress(n, k);
                }
    }
    for (TVarVisual &item : list.FValue) {
        item.Value.clear();
        item.ImageValue.clear();
    }
    // Only a failed write action fills this text; a failed register write leaves it empty.
    QString error;
    if (merge && merge->on) {
        readModbusMerged(side, type, target, ordMant, *merge);
        for (int i = 0; i < list.Count(); ++i)
            if (list.FSetValue && list.FValue[i].Sets)
                writeModbusItem(side, i, type, target, ordMant, error);
    } else {
        for (int i = 0; i < list.Count(); ++i) {
            if (modbusKind(list.FValue[i]))
                readModbusSingle(list.FValue[i], type, target, ordMant);
            if (list.FSetValue && list.FValue[i].Sets)
                writeModbusItem(side, i, type, target, ordMant, error);
        }
    }
    finishPass(side);
    return error;
}

} // namespace kelvo::vars
