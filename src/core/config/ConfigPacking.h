#pragma once

#include "VarConf.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelvo::configpacking {

// A block of the configuration memory that is read as one piece.
struct ReadBlock
{
    int address;
    int length;
    const char16_t *text; // the progress text
};
// The thirteen read blocks in their order.
const QList<ReadBlock> &readBlocks();

// Unpacks bytes read from memory at `address` (one of the read blocks, or a
// 64-byte part of the conditions) into the record; floats go through the
// plausibility rule. Answers false when the general block holds dates or
// times that are no real dates or times (the errors-found flag).
bool unpackBlock(TVarConf &record, int address, const QByteArray &bytes);

// The record as the device's memory 0..1193, as the write steps send it: both
// Year bytes 0, 472..473 zero, the version 200 at 1192.
QByteArray memoryImage(const TVarConf &record);

// The configuration file: 1153 bytes of the record's fields, floats as stored.
QByteArray fileImage(const TVarConf &record);
// Reads a file image into the record; a shorter image leaves the later
// fields as they were. The fields the file does not hold are not touched.
void readFileImage(TVarConf &record, const QByteArray &bytes);

} // namespace kelvo::configpacking
