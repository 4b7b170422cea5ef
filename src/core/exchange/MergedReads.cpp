/*
 * Groups the spans a pass must read into merged requests, and works out how large one merged
 * Modbus or Ardax read may be. mergeSpans sorts the spans by key, then by start, and walks them
 * once. It grows the last open group while the next span has the same key, starts within the gap,
 * keeps the group within the size limit and crosses no boundary. The two size functions give the
 * limits the query pass hands to mergeSpans.
 */
#include "MergedReads.h"

#include "protocols/ArdaxCommands.h"
#include "protocols/ModbusFrames.h"
#include "protocols/ModbusLink.h"

#include <algorithm>

namespace kelvo::vars {
namespace {

constexpr int kReadBound = 255;         // bytes of one read's answer, CRC included
constexpr int kDriverAnswerArea = 259;  // the driver hands back at most this many characters
constexpr int kMaxRegisters = 125;      // Modbus's own bounds of one read
constexpr int kMaxBits = 2000;

// True when the first and last unit fall in different blocks of 1 << boundaryBits. With 16 bits,
// first 0xFFFE and count 4 give 0 and 1, so the span crosses; with 0 bits nothing ever crosses.
bool crosses(qint64 first, qint64 count, int boundaryBits)
{
    return boundaryBits > 0 && (first >> boundaryBits) != ((first + count - 1) >> boundaryBits);
}

} // namespace

QList<ReadGroup> mergeSpans(QList<ReadSpan> spans, int gap, int maxCount, int boundaryBits)
{
    // A stable sort keeps spans with equal key and start in list order, so a group's items follow
    // the poll list.
    std::stable_sort(spans.begin(), spans.end(), [](const ReadSpan &a, const ReadSpan &b) {
        return a.key != b.key ? a.key < b.key : a.first < b.first;
    });
    QList<ReadGroup> groups;
    // After a span that stood alone this is false, so no later span joins an oversize or
    // boundary-crossing group.
    bool open = false; // the last group may still grow
    for (const ReadSpan &s : spans) {
        const bool alone = s.count > maxCount || crosses(s.first, s.count, boundaryBits);
        if (open && !alone) {
            ReadGroup &g = groups.last();
            const qint64 end = qint64(g.first) + g.count;
            // The max keeps a span that lies inside the group from shrinking it: a group 10+4 (end
            // 14) and a span 11+2 (end 13) keep the end at 14.
            const qint64 newEnd = std::max<qint64>(end, qint64(s.first) + s.count);
            // With gap 0, a group ending at 14 takes a span starting at 14 or earlier; a span
            // starting at 15 opens a new group.
            if (g.key == s.key && s.first <= end + gap && newEnd - g.first <= maxCount
                && !crosses(g.first, newEnd - g.first, boundaryBits)) {
                g.count = int(newEnd - g.first);
                g.items << s.item;
                continue;
            }
        }
        groups << ReadGroup{s.key, s.first, s.count, {s.item}};
        open = !alone;
    }
    return groups;
}

int maxModbusPoints(quint8 func, bool ascii)
{
    const bool bits = func == 1 || func == 2;
    // Counts down from Modbus's own limit to the largest count whose answer fits every bound.
    // Registers need 2n+5 bytes and bits need 5 plus n/8 rounded up; in RTU, 125 registers give
    // 255 bytes and 2000 bits give 255.
    for (int n = bits ? kMaxBits : kMaxRegisters; n > 1; --n) {
        const int answer = bits ? 5 + (n + 7) / 8 : 2 * n + 5;
        const int chars = ascii ? modbus::asciiFrameChars(answer) : answer;
        if (answer <= kReadBound && chars <= ModbusLink::kFrameSize && chars <= kDriverAnswerArea)
            return n;
    }
    // Reached when no count above one fits.
    return 1;
}

int maxArdaxRun(bool slave)
{
    return slave ? ArdaxCommands::kArrKodSize - 4 : ArdaxCommands::kArrKodSize;
}

} // namespace kelvo::vars
