#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kelvo {
class Monitor;
}

namespace kelvo::vars {

// Merged reads: variables that lie side by side on the device are read with
// one request instead of one each. Off unless the engineer asks for it; the
// pass then reads in address order and writes after all its reads.
struct ReadMerging
{
    static constexpr int kDefaultGap = 0; // registers (Modbus) read unused between two variables
    static constexpr int kMaxGap = 16;
    // Controller memory has no holes a read could be refused for: a few
    // unused bytes cost less than a transaction.
    static constexpr int kArdaxSpareBytes = 4;

    bool on = false;
    int gap = kDefaultGap; // Ardax memory runs allow kArdaxSpareBytes and twice as many bytes
    // Groups the device refused: read one by one for the rest of the run. A
    // Modbus exception refuses at once; a controller's run that brings no
    // answer while its variables one by one do, three times in a row (a
    // spoilt answer on a noisy line is no refusal).
    static constexpr int kArdaxStrikes = 3;
    QSet<QString> single;
    QHash<QString, int> strikes;
    Monitor *monitor = nullptr; // where a refused group is said, once
};

// What one variable needs read: `first` and `count` in registers or coils
// (Modbus) or bytes (Ardax); `key` keeps apart what one request cannot mix
// (the Modbus function, the Ardax device address).
struct ReadSpan
{
    int item = 0;
    int key = 0;
    int first = 0;
    int count = 0;
};

struct ReadGroup
{
    int key = 0;
    int first = 0;
    int count = 0;
    QList<int> items;
};

// Spans of one key whose gap is at most `gap` share a group of at most
// `maxCount`; a group never crosses a multiple of 1 << `boundaryBits`
// (0: no boundary). A span that alone is too long or crosses a boundary is a
// group of its own. Groups come in order of key and address.
QList<ReadGroup> mergeSpans(QList<ReadSpan> spans, int gap, int maxCount, int boundaryBits = 0);

// The most registers (function 3, 4) or coils and inputs (1, 2) one read may
// ask for on this line: what one answer frame carries in RTU or ASCII, never
// past the 255-byte read bound, the 256-byte answer buffer or the driver's
// 259-byte answer area.
int maxModbusPoints(quint8 func, bool ascii);

// The most bytes one Ardax memory read brings: the answer area holds 131
// bytes, less the four of the transit's head for a slave.
int maxArdaxRun(bool slave);

} // namespace kelvo::vars
