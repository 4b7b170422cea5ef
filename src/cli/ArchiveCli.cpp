/*
 * Implements the three "archive" sub-commands of the command-line tool and picks the application
 * object the tool runs under. archiveCommand takes the sub-command's options, checks them and
 * hands off to show, exportCsv or plot. show reads each file on its own through readAll. Export
 * and plot go through recording, which reads every file, merges them into one archive and loads
 * that into a TTracks. Work failures print to standard error and return 1; bad arguments return 2.
 */
#include "ArchiveCli.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "Session.h"
#include "graphs/ArchiveFile.h"
#include "graphs/CsvExport.h"
#include "graphs/GraphTime.h"
#include "graphs/GraphWindow.h"
#include "graphs/draw/GraphDraw.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"
#include "variables/Identifiers.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <cstring>

namespace kelvo::cli {
namespace {

using namespace kelvo::graphs;

// Every file read, or the first refusal printed.
std::optional<QList<ArchiveData>> readAll(const QStringList &files)
{
    // Files are read in the given order, so out[i] always belongs to files[i]; show depends on
    // that pairing.
    QList<ArchiveData> out;
    for (const QString &file : files) {
        const std::optional<QByteArray> bytes = readArchiveFile(file);
        // A file that cannot be read at all gets the same shape as one that does not parse, with
        // the generic read error, so one branch prints both.
        const ArchiveRead read = bytes ? readArchive(*bytes) : ArchiveRead{std::nullopt, archivetexts::kReadError};
        // Stops at the first bad file: later files are not read and no partial list is returned.
        if (!read.data) {
            printErr(file + QStringLiteral(": ") + read.error);
            return std::nullopt;
        }
        out << *read.data;
    }
    return out;
}

// The files of one recording as one set of samples.
std::optional<TTracks> recording(const QStringList &files)
{
    const auto data = readAll(files);
    if (!data)
        return std::nullopt;
    QString error;
    // Merging starts only once every file has been read; its refusal text is printed as given,
    // without a file-name prefix.
    const std::optional<ArchiveData> merged = mergeArchives(*data, files, &error);
    if (!merged) {
        printErr(error);
        return std::nullopt;
    }
    TTracks tracks;
    // The merged data is loaded into a freshly built, empty TTracks.
    loadArchive(tracks, *merged);
    return tracks;
}

int show(const QStringList &files)
{
    const auto data = readAll(files);
    if (!data)
        return 1;
    if (jsonout::on()) {
        QJsonArray list;
        // Indexes the read data by the file's position, which readAll keeps equal to the order of
        // files.
        for (qsizetype f = 0; f < files.size(); ++f) {
            const ArchiveData &d = (*data)[f];
            QJsonArray tracks;
            // Tracks are numbered from 1 (k + 1), the same numbering the text output uses.
            for (qsizetype k = 0; k < d.names.size(); ++k)
                tracks.append(QJsonObject{{QStringLiteral("number"), k + 1}, {QStringLiteral("name"), d.names[k]},
                                          {QStringLiteral("colour"), d.colours[k]}});
            // For a file with no samples, "first" and "last" are JSON null rather than left out,
            // so every file object has the same keys.
            const QJsonValue null(QJsonValue::Null);
            list.append(QJsonObject{{QStringLiteral("file"), files[f]}, {QStringLiteral("tracks"), tracks},
                                    {QStringLiteral("samples"), d.count()},
                                    {QStringLiteral("first"), d.count() > 0 ? QJsonValue(dateTimeText(d.times.front())) : null},
                                    {QStringLiteral("last"), d.count() > 0 ? QJsonValue(dateTimeText(d.times.back())) : null}});
        }
        jsonout::write({{QStringLiteral("files"), list}});
        return 0;
    }
    for (qsizetype f = 0; f < files.size(); ++f) {
        const ArchiveData &d = (*data)[f];
        printOut(files[f]);
        printOut(QStringLiteral("  tracks: %1").arg(d.names.size()));
        for (qsizetype k = 0; k < d.names.size(); ++k)
            printOut(QStringLiteral("    %1\t%2\tcolour %3").arg(k + 1).arg(d.names[k], d.colours[k]));
        printOut(QStringLiteral("  samples: %1").arg(d.count()));
        // In text mode the first and last lines are simply left out for a file with no samples.
        if (d.count() > 0) {
            printOut(QStringLiteral("  first: ") + dateTimeText(d.times.front()));
            printOut(QStringLiteral("  last: ") + dateTimeText(d.times.back()));
        }
    }
    return 0;
}

int exportCsv(const QStringList &files, const QString &out)
{
    const auto tracks = recording(files);
    if (!tracks)
        return 1;
    QString error;
    // Rows 0 through count() - 1 cover every sample, e.g. rows 0..499 for 500 samples; a failed
    // save prints its error after the output path.
    if (!saveFileSafely(out, csvBytes(*tracks, 0, tracks->count() - 1), &error)) {
        printErr(out + QStringLiteral(": ") + error);
        return 1;
    }
    if (jsonout::on())
        jsonout::write({{QStringLiteral("file"), out}, {QStringLiteral("samples"), tracks->count()},
                        {QStringLiteral("tracks"), tracks->trackCount()}});
    else
        printOut(QStringLiteral("%1: %2 samples of %3 tracks").arg(out).arg(tracks->count()).arg(tracks->trackCount()));
    return 0;
}

int plot(const QStringList &files, const QString &out, QSize size, bool commonScale)
{
    auto tracks = recording(files);
    if (!tracks)
        return 1;
    vars::TImageAndParams g;
    // The tracks are moved into g, so from here on only g.Tracks holds the samples, which is why
    // the summary below reads g.Tracks.
    g.Tracks = std::move(*tracks);
    g.RegimGraph = 3;
    // Scaling is automatic unless --common-scale was given.
    g.AutoScale = !commonScale;
    // NameTracks[0] is read only when at least one track exists; with none, the active name stays
    // empty.
    g.ActiveNameTrack = g.Tracks.trackCount() > 0 ? vars::namePart(g.Tracks.NameTracks[0]) : QString();
    wholeRecording(g);
    const QImage image = drawGraph(g, size);
    QString error;
    if (!savePng(image, out, &error)) {
        printErr(out + QStringLiteral(": ") + error);
        return 1;
    }
    if (jsonout::on()) {
        jsonout::write({{QStringLiteral("file"), out}, {QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()},
                        {QStringLiteral("samples"), g.Tracks.count()}, {QStringLiteral("tracks"), g.Tracks.trackCount()}});
        return 0;
    }
    printOut(QStringLiteral("%1: %2 x %3, %4 samples of %5 tracks")
                 .arg(out)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(g.Tracks.count())
                 .arg(g.Tracks.trackCount()));
    return 0;
}

int archiveCommand(Args &parsed)
{
    // The sub-command is the word after the group name, e.g. "archive plot" gives "plot".
    const QString sub = parsed.command().name.section(QLatin1Char(' '), 1);
    const QStringList &args = parsed.operands;
    const bool export_ = sub == QLatin1String("export"), plotting = sub == QLatin1String("plot");
    // Each option is taken only by the sub-command that declares it; taking an undeclared one
    // would trip the assertion in Args::check.
    const std::optional<QString> csv = export_ ? parsed.take(QStringLiteral("--csv")) : std::nullopt;
    const std::optional<QString> png = plotting ? parsed.take(QStringLiteral("--png")) : std::nullopt;
    const std::optional<QString> sizeText = plotting ? parsed.take(QStringLiteral("--size")) : std::nullopt;
    const bool common = plotting && parsed.takeFlag(QStringLiteral("--common-scale"));
    // Args::parse does not enforce options marked required, so they are checked here: export needs
    // --csv, plot needs --png and show needs nothing.
    const bool optionsFit = export_ ? bool(csv) : plotting ? bool(png) : true;
    if (!optionsFit || args.isEmpty()) {
        printErr(usageOf(QStringLiteral("archive")));
        return 2;
    }
    if (sub == QLatin1String("show"))
        return show(args);
    if (export_)
        return exportCsv(args, *csv);
    // Reaching this point means "plot", so png is set because optionsFit was true.
    QSize size(1200, 700);
    if (sizeText) {
        // Each side is 1 to 5 digits: "800x600" gives 800 by 600; "0x600" and "20000x10" match the
        // pattern but fail the 1..10000 range; "800X600" does not match.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(*sizeText);
        if (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(2).toInt() < 1 || m.captured(1).toInt() > 10000
            || m.captured(2).toInt() > 10000) {
            printErr(QStringLiteral("--size takes WIDTHxHEIGHT, 1..10000 pixels each"));
            return 2;
        }
        size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return plot(args, *png, size, common);
}

} // namespace

QList<Command> archiveCommands()
{
    // Only the first entry carries a summary; the help lists the group under the first non-empty
    // summary among its entries.
    return {
        {QStringLiteral("archive show"), QStringLiteral("show graph archive files, export them as CSV or draw them"), QStringLiteral("FILE.arc..."),
         {}, LineUse::None, QStringLiteral("prints each archive file's tracks, its sample count and its first and last time"), &archiveCommand},
        {QStringLiteral("archive export"), QString(), QStringLiteral("FILE.arc..."), {{"--csv", "OUT", "the CSV file to write", true}},
         LineUse::None,
         QStringLiteral("the files of one recording (in any order) as one CSV file: time, then a column\n"
                        "per track, \";\" between fields, decimal comma, UTF-8; rows that overlapping\n"
                        "files repeat are written once; files with other tracks are refused"),
         &archiveCommand},
        {QStringLiteral("archive plot"), QString(), QStringLiteral("FILE.arc..."),
         {{"--png", "OUT", "the picture to write", true},
          {"--size", "WxH", "its size in pixels (1200x700 by default)"},
          {"--common-scale", nullptr, "one scale for every track (else the first track's)"}},
         LineUse::None, QStringLiteral("draws them as the graph page does (default 1200x700, the first track's scale)"), &archiveCommand},
    };
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    // Looks at the raw argv before any parsing, so only "archive" followed by "plot" as the first
    // two words gets the GUI application; "archive show" gets the plain one.
    if (argc > 2 && std::strcmp(argv[1], "archive") == 0 && std::strcmp(argv[2], "plot") == 0) {
        // The platform has to be set before the QGuiApplication is built, because the platform is
        // chosen when it is constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace kelvo::cli
