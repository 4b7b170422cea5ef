#pragma once

#include "CommandLine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelvo::cli {

struct CycleSession;

// watch as a recorder: every pass with its time, as text, JSON or CSV, for a
// number of passes or until stopped, and optionally into graph archive files
// as the graph pages write them.
struct RecordOptions
{
    bool csv = false;     // --csv: a header row, then a row a pass
    QChar sep = u',';     // --csv-sep
    QString archive;      // --archive TEMPLATE; empty: no archive
    int count = 1;        // passes; 0: until SIGINT or SIGTERM
    int interval = 1000;  // ms from the start of one pass to the start of the next
};

// The recorder's options of watch's command table.
QList<Option> recordOptions();
// Takes --csv, --csv-sep and --archive out of `args`; false after a message.
bool takeRecordOptions(Args &args, RecordOptions &out);

// The rows' names as a script asked for them: `asked` holds, per variable
// row, the name given and the identifier it resolved to; a name two rows
// would share is followed by ":" and the identifier on each of them.
QStringList askedRowNames(const QList<std::pair<QString, QString>> &asked);

// A pass's time as the recorder prints it: ISO 8601, local time with its
// offset from UTC, milliseconds ("2025-03-30T10:00:00.250+03:00").
QString passTime(const QDateTime &local);

// The watch table's rows of a pass as text (a pass line with its time, then
// NAME<TAB>VALUE a row and an empty line) or, with --json, one object;
// `names` (when not empty) names the rows in their order.
void printPass(CycleSession &s, const QStringList &names, int passNo, bool reached, const QDateTime &time);

// Runs the passes (`pass` runs one; true when it reached the device) and
// prints each as it comes. Exit status: with a count of passes 0 when one
// reached the device; until stopped, 0 when every row was read at least once;
// 1 when an archive block could not be written.
int record(CycleSession &s, const RecordOptions &o, const QStringList &names, const std::function<bool()> &pass);

} // namespace kelvo::cli
