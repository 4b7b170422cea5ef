/*
 * Exports graph samples as semicolon-separated text and merges archive files that have been read.
 * csvBytes writes a header of track names and one row per sample in UTF-8. exportCsv picks either
 * the window's shown range or all samples and saves through saveFileSafely. mergeArchives
 * interleaves by time the samples of files whose track names match, keeping rows that overlapping
 * files repeat only once.
 */
#include "CsvExport.h"

#include "GraphTime.h"
#include "GraphWindow.h"
#include "text/SafeSave.h"
#include "text/Numbers.h"

#include <algorithm>
#include <numeric>

namespace kelvo::graphs {
namespace {

QString csvField(const QString &text)
{
    // Only a text holding ;, a quote or a line break is quoted; a"b;c becomes "a""b;c".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QByteArray csvBytes(const TTracks &tracks, qsizetype from, qsizetype to)
{
    QString out = QStringLiteral("Время");
    for (const QString &name : tracks.NameTracks)
        out += QLatin1Char(';') + csvField(name);
    out += QStringLiteral("\r\n");
    // The header is converted to UTF-8 on its own; rows are appended as bytes after it.
    QByteArray bytes = out.toUtf8();
    // from below 0 starts at 0 and rows past the last sample are skipped; to below from leaves
    // just the header.
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= to && i < tracks.count(); ++i) {
        QString row = dateTimeText(tracks.time(i));
        for (const TrackSeries &s : tracks.Data)
            row += QLatin1Char(';') + singleToStr(s[i]);
        row += QStringLiteral("\r\n");
        bytes += row.toUtf8();
    }
    return bytes;
}

bool exportCsv(const vars::TImageAndParams &g, bool windowOnly, const QString &path, QString *error)
{
    // For the whole recording the range is 0..count-1, which for no samples is 0..-1 and writes
    // only the header.
    const ShownRange r = windowOnly ? shownRange(g) : ShownRange{0, g.Tracks.count() - 1};
    return saveFileSafely(path, csvBytes(g.Tracks, r.l, r.c), error);
}

std::optional<ArchiveData> mergeArchives(const QList<ArchiveData> &files, const QStringList &fileNames, QString *error)
{
    ArchiveData merged;
    // No files gives an empty ArchiveData, not an error.
    if (files.isEmpty())
        return merged;
    for (qsizetype f = 1; f < files.size(); ++f) {
        // Name lists must match exactly, order included; the first file that differs sets the
        // error and nothing is merged.
        if (files[f].names != files[0].names) {
            if (error)
                *error = fileNames.value(f) + QStringLiteral(": its tracks differ from those of ") + fileNames.value(0);
            return std::nullopt;
        }
    }
    merged.names = files[0].names;
    merged.colours = files[0].colours;
    const size_t tracks = size_t(merged.names.size());
    merged.values.resize(tracks);

    // Every row, its file and its place; files in the order of their first times.
    struct Row
    {
        qint64 time;
        int file;
        qsizetype index;
    };
    std::vector<Row> rows;
    for (int f = 0; f < files.size(); ++f)
        for (qsizetype i = 0; i < files[f].count(); ++i)
            rows.push_back({files[f].times[size_t(i)], f, i});
    // A file with no samples sorts as if its first time were 0.
    auto firstTime = [&files](int f) { return files[f].count() > 0 ? files[f].times[0] : 0; };
    // Equal times go to the file whose first time is earlier, then to the lower file index;
    // stable_sort keeps each file's own order within that.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        if (a.time != b.time)
            return a.time < b.time;
        return firstTime(a.file) < firstTime(b.file) || (firstTime(a.file) == firstTime(b.file) && a.file < b.file);
    });
    // Values are compared exactly, so two rows match only when every track holds the same float.
    auto sameValues = [&](const Row &a, const Row &b) {
        for (size_t k = 0; k < tracks; ++k)
            if (files[a.file].values[k][size_t(a.index)] != files[b.file].values[k][size_t(b.index)])
                return false;
        return true;
    };
    // Within one time, a row is written as often as the file that holds it
    // most often has it: overlapping files repeat it, two samples of one
    // second in one file stay two.
    for (size_t start = 0; start < rows.size();) {
        size_t end = start;
        while (end < rows.size() && rows[end].time == rows[start].time)
            ++end;
        std::vector<size_t> kinds;  // the first row of each distinct value set
        std::vector<int> written;   // rows written of each
        std::vector<std::vector<int>> seen; // per kind, rows seen per file
        for (size_t r = start; r < end; ++r) {
            size_t kind = 0;
            // Finds the value set this row belongs to among those seen at this time, or opens a
            // new one.
            while (kind < kinds.size() && !sameValues(rows[kinds[kind]], rows[r]))
                ++kind;
            if (kind == kinds.size()) {
                kinds.push_back(r);
                written.push_back(0);
                seen.emplace_back(size_t(files.size()), 0);
            }
            // Example: at one time, file A holds set X twice and file B once; A's first X is
            // written (1 > 0), A's second too (2 > 1), and B's X is skipped (1 <= 2), giving two
            // rows.
            if (++seen[kind][size_t(rows[r].file)] <= written[kind])
                continue;
            ++written[kind];
            merged.times.push_back(rows[r].time);
            for (size_t k = 0; k < tracks; ++k)
                merged.values[k].push_back(files[rows[r].file].values[k][size_t(rows[r].index)]);
        }
        start = end;
    }
    return merged;
}

} // namespace kelvo::graphs
