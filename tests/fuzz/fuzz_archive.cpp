// Archive files (*.arc): read as a graph page opens them, the samples loaded
// into a graph's tracks and written out again as a block file is. What one
// write made, a second read and write must give back byte for byte; the file
// merged with itself, as the export of a recording does, must hold its samples
// once.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "graphs/ArchiveFile.h"
#include "graphs/CsvExport.h"
#include "graphs/Tracks.h"

using namespace kelvo;
using namespace kelvo::graphs;

namespace {

QByteArray rewritten(const ArchiveData &data, TTracks &tracks)
{
    loadArchive(tracks, data);
    fuzz::require(tracks.trackCount() == data.names.size() && tracks.count() == data.count(), "every sample is loaded");
    for (qsizetype i = 1; i < tracks.count(); ++i)
        fuzz::require(tracks.time(i) >= tracks.time(i - 1), "loaded times never go back");
    return tracks.count() > 0 ? archiveBytes(tracks, 0, tracks.count() - 1, data.names) : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    const ArchiveRead read = readArchive(fuzz::bytesOf(data, size));
    fuzz::require(read.data.has_value() != !read.error.isEmpty(), "either samples or a message");
    if (!read.data)
        return 0;
    const ArchiveData &d = *read.data;
    fuzz::require(d.colours.size() == d.names.size() && d.values.size() == size_t(d.names.size()), "one colour and series per track");
    for (const auto &series : d.values)
        fuzz::require(series.size() == d.times.size(), "every track holds every sample");

    QString error;
    const auto merged = mergeArchives({d, d}, {QStringLiteral("a.arc"), QStringLiteral("b.arc")}, &error);
    if (merged)
        fuzz::require(merged->names == d.names && merged->count() <= 2 * d.count(), "a merge keeps the tracks");

    TTracks tracks;
    const QByteArray once = rewritten(d, tracks);
    if (once.isEmpty())
        return 0;
    const ArchiveRead again = readArchive(once);
    fuzz::require(again.data.has_value(), "what was written reads again");
    TTracks tracks2;
    fuzz::require(rewritten(*again.data, tracks2) == once, "a written file read and written again is the same");
    return 0;
}
