#pragma once

#include "Variable.h"

#include <QList>
#include <span>

namespace kelvo::builtin {

// A row of a Modbus device's built-in table, possibly standing for a family
// of channels (see expandChannelRows).
struct ChannelRow
{
    const char16_t *name; // '#' stands for the channel number
    const char *type;
    const char *rw;
    const char16_t *def; // channels' own defaults are separated by '|'
    const char16_t *image;
    int bit;
    const char16_t *writeAction;
    const char16_t *readAction;
    const char16_t *control;
    const char *format;
    const char *group;
    bool cfg;
    bool vis;
    int reg;   // register of channel regN0; each further channel is 128 higher
    int regN0;
    quint8 fr;
    quint8 fw;
    int n0; // channel range; 0..0 is a single row
    int n1;
    bool withPrevious; // runs channel by channel together with the rows before it
};

struct GroupName
{
    const char *letter;
    const char16_t *name;
};

// Expands the rows in order: a run of rows joined by withPrevious is emitted
// channel by channel, each channel's rows together.
QList<TVariable> expandChannelRows(std::span<const ChannelRow> rows, std::span<const GroupName> groups);

} // namespace kelvo::builtin
