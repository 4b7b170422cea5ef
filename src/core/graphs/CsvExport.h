#pragma once

#include "ArchiveFile.h"
#include "Tracks.h"
#include "GraphList.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Samples as a spreadsheet reads them, and the archive files of one
// recording put back together.
namespace kelvo::graphs {

// Samples from..to (both included) as CSV: a header row ("Время" and the
// track names), then one row per sample: its time "dd.mm.yyyy hh:nn:ss" and
// one value per track; fields separated by ";", the decimal comma, CR LF,
// UTF-8.
QByteArray csvBytes(const TTracks &tracks, qsizetype from, qsizetype to);
// The samples of a graph, all of them or those of its window, into a CSV
// file (saved safely). False with the reason when it could not be written.
bool exportCsv(const vars::TImageAndParams &g, bool windowOnly, const QString &path, QString *error);

// The archive files of one recording, given in any order, as one: files in
// the order of their first times; a row that several overlapping files hold
// is taken once (a file left beside its longer successor repeats it).
// Files whose track lists differ are refused: `error` says which.
std::optional<ArchiveData> mergeArchives(const QList<ArchiveData> &files, const QStringList &fileNames, QString *error);

} // namespace kelvo::graphs
