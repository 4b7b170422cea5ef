#pragma once

#include "protocols/ArdaxCommands.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the slave windows share: reading the items of a slave's answer that
// the master fetched into ArrKod, and checking the numbers typed into them.
namespace kelvo::slavetools {

// Counts typed in the windows.
constexpr int kMaxCount = 32;
// A walker over answer items stops after this many items of one answer.
constexpr int kMaxItemsPerAnswer = 8;
// And a read of many answers after this many items in all.
constexpr int kMaxItems = 128;

// ArrKod holds the slave's answer: byte 0 its address, byte 1 its length
// byte (the bytes of the answer held, from byte 0), byte 2 its answer code,
// byte 3 the kind, items from byte 4. The offsets of the items that lie
// wholly within the answer and the answer area, at most kMaxItemsPerAnswer;
// `sizeAt` gives the size of the item at an offset (0 stops the walk).
QList<int> answerItems(const ArdaxCommands::ArrKodBuffer &arrKod, const std::function<int(int offset)> &sizeAt);
// The answer's bytes from `offset`, as many as lie within the answer (at most `count`).
int answerBytesAt(const ArdaxCommands::ArrKodBuffer &arrKod, int offset, int count);

// A number typed into a window: an integer within [lo, hi] or the message
// that refuses it (the conversion error for no integer at all).
struct Typed
{
    std::optional<int> value;
    QString message;
};
Typed typedInteger(const QString &text, int lo, int hi, const QString &what);
QString conversionError(const QString &text);

// A slave's memory address as the transit carries it: bits 12..15 are not
// sent, so `count` bytes from `address` must lie within one 4 KiB window at
// the start of a 64 KiB bank. Empty when they do, otherwise the message.
QString transitAddressProblem(quint32 address, int count);

} // namespace kelvo::slavetools
