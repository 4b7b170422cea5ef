/*
 * Carries out what the timer and the toolbar ask of the graph records in a TableContext; graph k
 * belongs to page k of the track table. On each tick DistribListToArray appends one sample per
 * live graph (mode 1 or 2) from the distribution list. DistribArrayToTrackTable then copies the
 * newest or slice values into the grids, and WriteToFilesArch rewrites each recording graph's
 * current block to its file. ReadArchive loads a file for archive view (mode 3) and rebuilds that
 * page's grid. pressButton switches modes, clearing samples or reading the archive as each change
 * needs.
 */
#include "GraphOps.h"

#include "ArchiveFile.h"
#include "GraphTime.h"
#include "GraphWindow.h"
#include "Operator.h"
#include "text/ActionLog.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"
#include "variables/Identifiers.h"
#include "variables/Tabless.h"
#include "variables/VarLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>


namespace kelvo::graphs {
namespace {

using vars::namePart;
using vars::TTabless;

// Modes 1 and 2 take live samples; mode 3 shows an archive and mode 0 is off.
bool isLive(const TImageAndParams &g)
{
    return g.RegimGraph == 1 || g.RegimGraph == 2;
}

// Null when there is no graph list or k is out of range; every operation that takes k returns
// early on null.
TImageAndParams *graphOf(TableContext &ctx, int k)
{
    return ctx.graphs && k >= 0 && k < ctx.graphs->FCount() ? &ctx.graphs->Items(k) : nullptr;
}

// Falls back to a numbered name when the track table has no page k.
QString captionOf(const TableContext &ctx, int k)
{
    if (ctx.trackTable && k < ctx.trackTable->pageCount())
        return ctx.trackTable->page(k).caption;
    return QStringLiteral("График%1").arg(k);
}

// With OldFileWithData empty, the next WriteSlice deletes no earlier file.
void forgetArchiveFile(TImageAndParams &g)
{
    g.OldFileWithData.clear();
    g.OldBlockStart = 0;
    g.ArchiveError.clear();
}

// The track grid of graph k shows the tracks of its archive.
void refillTrackGrid(TableContext &ctx, int k, const TImageAndParams &g)
{
    TTabless *table = ctx.trackTable;
    if (!table || k >= table->pageCount())
        return;
    // The pages are copied, edited and set back whole, keeping the active page. Each track gets a
    // row with only its colour and name; with no tracks a single blank row is left.
    QList<vars::TablePage> pages = table->pages();
    vars::TablePage &page = pages[k];
    page.rows.clear();
    page.marks.clear();
    for (int t = 0; t < g.Tracks.trackCount(); ++t) {
        QStringList row(table->columnCount(), QString());
        row[vars::col::Colour] = g.Tracks.ColorTracks[t];
        row[vars::col::TrackName] = g.Tracks.NameTracks[t];
        page.rows << row;
    }
    if (page.rows.isEmpty())
        page.rows << QStringList(table->columnCount(), QString());
    table->setPages(std::move(pages), table->activePage());
    table->CheckTableTrack();
}

// False for an empty template or one whose directory does not exist.
bool templateDirectoryExists(const QString &templ)
{
    return !templ.isEmpty() && QFileInfo(QFileInfo(templ).path()).isDir();
}

} // namespace

void clearSamples(TImageAndParams &g)
{
    g.Tracks.clear();
    forgetArchiveFile(g);
    wholeRecording(g);
}

// Graphs that are off or in archive view keep their samples.
void ClearAllData(vars::TGraphList &graphs)
{
    for (TImageAndParams &g : graphs.FValue)
        if (isLive(g))
            clearSamples(g);
}

std::vector<bool> DistribListToArray(TableContext &ctx, qint64 now)
{
    vars::TGraphList *graphs = ctx.graphs;
    // Sized to the graph count even when sampling is skipped, so callers can index it by k.
    std::vector<bool> sampled(graphs ? size_t(graphs->FCount()) : 0, false);
    const vars::TVisList *distrib = ctx.distrib;
    TTabless *tracks = ctx.trackTable;
    // Stale means the last cycle could not poll; a grid with fill errors gives no tracks to trust.
    if (!graphs || !distrib || distrib->Count() == 0 || distrib->FStale || !tracks || tracks->FFillError)
        return sampled;
    for (int k = 0; k < graphs->FCount(); ++k) {
        TImageAndParams &g = graphs->Items(k);
        if (!isLive(g))
            continue;
        TTracks &t = g.Tracks;
        // The tracks are fixed at the first sample after the samples were emptied.
        if (t.trackCount() == 0 && k < tracks->pageCount()) {
            for (int r = 0; r < tracks->rowCount(k); ++r) {
                const QString name = namePart(tracks->cell(k, r, vars::col::TrackName));
                if (!name.isEmpty())
                    t.addTrack(name, tracks->cell(k, r, vars::col::Colour));
            }
        }
        if (t.trackCount() == 0)
            continue;
        std::vector<float> values(size_t(t.trackCount()), 0.0f);
        bool matched = false;
        for (int j = 0; j < t.trackCount(); ++j) {
            // A value that is not a number (or a track not polled) repeats the track's last sample.
            values[size_t(j)] = t.count() > 0 ? t.Data[size_t(j)].back() : 0.0f;
            // The first distribution item with the track's exact name supplies the value. With
            // tracks A and B where only A is listed, B repeats its last sample (0 on the first
            // sample) and the row is still appended.
            for (const vars::TVarVisual &item : distrib->FValue) {
                if (item.Name != t.NameTracks[j])
                    continue;
                matched = true;
                if (const auto v = sampleOfText(distrib->shownText(item, distrib->FindFormat(item, ctx.visTable))))
                    values[size_t(j)] = *v;
                break;
            }
        }
        // A graph none of whose tracks is listed takes no sample, so its times do not advance.
        if (!matched)
            continue;
        t.append(now, values.data());
        sampled[size_t(k)] = true;
    }
    return sampled;
}

// Mode 3 fills values only in slice mode, at the slice's index. Grid rows are matched to tracks by
// their name part; a row naming no track keeps its old value.
void DistribArrayToTrackTable(TableContext &ctx)
{
    TTabless *table = ctx.trackTable;
    if (!ctx.graphs || !table)
        return;
    for (int k = 0; k < ctx.graphs->FCount() && k < table->pageCount(); ++k) {
        const TImageAndParams &g = ctx.graphs->Items(k);
        const TTracks &t = g.Tracks;
        if (!(isLive(g) || (g.RegimGraph == 3 && g.RegimSlice)) || t.count() == 0 || t.trackCount() == 0)
            continue;
        // Without slice mode, the newest sample.
        const qsizetype i = g.RegimSlice ? sliceIndex(g, g.PosSlice) : t.count() - 1;
        for (int r = 0; r < table->rowCount(k); ++r) {
            const QString name = namePart(table->cell(k, r, vars::col::TrackName));
            if (name.isEmpty())
                continue;
            const int j = t.trackOfName(name);
            if (j >= 0)
                table->setCell(k, r, vars::col::TrackValue, singleToStr(t.Data[size_t(j)][i]));
        }
    }
}

// Only the samples from blockStart(n) to the newest are written, under a name built from their
// first and last times. On the next tick the same block ends later, so the file gets a new name
// and the earlier one goes. Once blockStart moves on, OldBlockStart differs and the previous
// block's file stays.
bool WriteSlice(TImageAndParams &g, const vars::TVarList *variables, QString *error)
{
    const TTracks &t = g.Tracks;
    const qsizetype n = t.count();
    if (n == 0)
        return true;
    const qsizetype s = blockStart(n);
    const QString file = archiveFileName(g.TemplFileWithData, t.time(s), t.time(n - 1));
    // The file names each track with its identifier, as the variable table has it.
    QStringList names;
    for (const QString &name : t.NameTracks) {
        // The last variable with the track's name supplies the identifier; a track missing from
        // the table keeps its plain name.
        const int i = variables ? variables->lastIndexOfName(name) : -1;
        names << (i >= 0 ? variables->FValue[i].Name + QLatin1Char(':') + variables->FValue[i].Ident : name);
    }
    QString reason;
    if (!QDir().mkpath(QFileInfo(file).path())) {
        reason = QStringLiteral("не удалось создать папку");
    } else if (!saveFileSafely(file, archiveBytes(t, s, n - 1, names), &reason)) {
        // saveFileSafely may fail without giving a reason, so a general one is filled in.
        if (reason.isEmpty())
            reason = QStringLiteral("не удалось записать файл");
    } else {
        // Only an earlier file of this same block goes: the finished file of
        // the block before, or of an earlier recording, stays.
        if (!g.OldFileWithData.isEmpty() && g.OldFileWithData != file && g.OldBlockStart == t.time(s))
            QFile::remove(g.OldFileWithData);
        g.OldFileWithData = file;
        g.OldBlockStart = t.time(s);
        return true;
    }
    // The message begins with the file in native form, so the log names it.
    if (error)
        *error = QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
    return false;
}

// Runs only for mode-2 graphs; the owners map lasts for one call, so ownership is settled again on
// every tick.
void WriteToFilesArch(TableContext &ctx, qint64 now, const std::function<void(const QString &)> &logLine)
{
    if (!ctx.graphs)
        return;
    // Two graphs recording under one template would name their files alike
    // (their samples share the tick's times) and overwrite each other's: the
    // first in page order keeps the template, the others are refused.
    QHash<QString, int> owners;
    for (int k = 0; k < ctx.graphs->FCount(); ++k) {
        TImageAndParams &g = ctx.graphs->Items(k);
        if (g.RegimGraph != 2)
            continue;
        QString error;
        // Templates are compared as absolute paths, so relative and absolute spellings of one
        // template still collide.
        const QString templ = QFileInfo(g.TemplFileWithData).absoluteFilePath();
        const auto owner = owners.constFind(templ);
        if (owner != owners.cend()) {
            error = QDir::toNativeSeparators(g.TemplFileWithData) + QStringLiteral(": сюда пишет архив графика \"%1\"")
                                                                       .arg(captionOf(ctx, *owner));
        } else {
            owners.insert(templ, k);
            if (WriteSlice(g, ctx.varList, &error)) {
                g.ArchiveError.clear();
                continue;
            }
        }
        // Told once when it starts failing; the next ticks try again quietly.
        if (g.ArchiveError.isEmpty() && logLine)
            logLine(actionLogLine(wallDateTime(now), texts::kWriteFailed, error));
        // Kept until the next success clears it, so a failure after a recovery is told again.
        g.ArchiveError = error;
    }
}

// With work file "/p/w.x" and caption "T1" the template is "/p/" + prefix + "T1/T1.arc"; with no
// work file it is relative.
QString defaultArchiveTemplate(const QString &workFile, const QString &caption)
{
    const QString dir = workFile.isEmpty() ? QString() : QFileInfo(workFile).absolutePath() + QLatin1Char('/');
    return dir + texts::kArchivePrefix + caption + QLatin1Char('/') + caption + QStringLiteral(".arc");
}

// A template whose directory is missing is replaced by the default and its directory is made,
// without asking even when `op` is given. Only a template whose directory exists leads to the
// dialog.
void ArchiveLocation(TableContext &ctx, int k, Operator *op)
{
    TImageAndParams *g = graphOf(ctx, k);
    if (!g)
        return;
    if (!templateDirectoryExists(g->TemplFileWithData)) {
        g->TemplFileWithData = defaultArchiveTemplate(ctx.workFile, captionOf(ctx, k));
        QDir().mkpath(QFileInfo(g->TemplFileWithData).path());
        return;
    }
    if (!op)
        return;
    const std::optional<QString> chosen =
        op->askFileName(FileDialog::Save, texts::kChooseLocation, archivetexts::kFilter, g->TemplFileWithData);
    if (!chosen || chosen->isEmpty())
        return;
    // Choosing "/d/run.arc" gives "/d/" + prefix + "run/run.arc"; a name with no suffix is used
    // whole as the base. The template changes before mkpath, whether or not the directory can be
    // made.
    const QFileInfo info(*chosen);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString dir = info.absolutePath() + QLatin1Char('/') + texts::kArchivePrefix + base + QLatin1Char('/');
    g->TemplFileWithData = dir + base + QStringLiteral(".arc");
    if (!QDir().mkpath(dir))
        op->inform(texts::kDirectoryError);
}

// On any failure FileWithArch ends up empty. An empty message (a cancelled dialog, or no `op` to
// ask) reports nothing.
bool ReadArchive(TableContext &ctx, int k, Operator *op, QStringList *messages)
{
    TImageAndParams *g = graphOf(ctx, k);
    if (!g)
        return false;
    // The message goes to both `op` and `messages` when both are given.
    auto fail = [&](const QString &message) {
        if (!message.isEmpty()) {
            if (op)
                op->inform(message);
            if (messages)
                *messages << message;
        }
        g->FileWithArch.clear();
        return false;
    };
    QString file = g->FileWithArch;
    // A FileWithArch that is not an existing file can be replaced only by asking `op`.
    if (!QFileInfo(file).isFile()) {
        const std::optional<QString> chosen =
            op ? op->askFileName(FileDialog::Open, texts::kChooseArchive, archivetexts::kFilter, file) : std::nullopt;
        if (!chosen || chosen->isEmpty())
            return fail({});
        file = *chosen;
    }
    const std::optional<QByteArray> bytes = readArchiveFile(file);
    if (!bytes)
        return fail(archivetexts::kReadError);
    const ArchiveRead read = readArchive(*bytes);
    if (!read.data)
        return fail(read.error);
    // The samples are replaced only after a successful parse, so a failed read leaves the old
    // tracks.
    loadArchive(g->Tracks, *read.data);
    forgetArchiveFile(*g);
    wholeRecording(*g);
    g->FileWithArch = file;
    // The first track's name part becomes the active track.
    g->ActiveNameTrack = g->Tracks.trackCount() > 0 ? namePart(g->Tracks.NameTracks[0]) : QString();
    refillTrackGrid(ctx, k, *g);
    return true;
}

// Plain buttons act directly: Slice and Scale take `pressed`, and Clear asks first.
void pressButton(TableContext &ctx, int k, GraphButton button, bool pressed, Operator &op)
{
    TImageAndParams *g = graphOf(ctx, k);
    if (!g)
        return;
    switch (button) {
    case GraphButton::Vis:
    case GraphButton::Write:
    case GraphButton::Read: {
        const int old = g->RegimGraph;
        // A released mode button turns the graph off; pressing the current mode's button again
        // does nothing.
        const int mode = pressed ? int(button) : 0;
        if (mode == old)
            return;
        // Asked before anything changes: No leaves the graph as it was.
        if (mode == 3 && op.ask(texts::kArchiveQuestion) != Answer::Yes)
            return;
        if (old == 2)
            forgetArchiveFile(*g); // the last file written stays
        // Leaving archive view always clears, and going from off to live clears. Switching between
        // 1 and 2, or from 2 to 3, keeps the samples; in the last case ReadArchive replaces them
        // only if it succeeds.
        if (old == 3 || (old == 0 && (mode == 1 || mode == 2)))
            clearSamples(*g);
        g->RegimGraph = mode;
        if (mode == 3 && !ReadArchive(ctx, k, &op))
            g->RegimGraph = 0;
        break;
    }
    case GraphButton::Slice:
        g->RegimSlice = pressed;
        break;
    case GraphButton::Scale:
        g->AutoScale = pressed;
        break;
    case GraphButton::Clear:
        if (op.ask(texts::kClearQuestion) == Answer::Yes)
            clearSamples(*g);
        break;
    }
}

// The pressed flags follow button order. Read is disabled while recording, and Clear is disabled
// while viewing an archive.
ToolbarState toolbarState(const TImageAndParams &g)
{
    ToolbarState s;
    s.pressed[0] = g.RegimGraph == 1;
    s.pressed[1] = g.RegimGraph == 2;
    s.pressed[2] = g.RegimGraph == 3;
    s.pressed[3] = g.RegimSlice;
    s.pressed[4] = g.AutoScale;
    s.readEnabled = g.RegimGraph != 2;
    s.clearEnabled = g.RegimGraph != 3;
    if (g.RegimGraph == 2) {
        s.label = QDir::toNativeSeparators(g.TemplFileWithData);
        s.labelError = g.ArchiveError;
    } else if (g.RegimGraph == 3) {
        s.label = QDir::toNativeSeparators(g.FileWithArch);
    }
    return s;
}

bool archiveMenuEnabled(const TImageAndParams &g, bool running)
{
    return (g.RegimGraph == 2 || g.RegimGraph == 3) && !running;
}

// Mode 2 opens the location dialog. Mode 3 empties FileWithArch so that ReadArchive asks for a
// file.
void archiveMenu(TableContext &ctx, int k, Operator &op)
{
    TImageAndParams *g = graphOf(ctx, k);
    if (!g || !archiveMenuEnabled(*g, ctx.visualisationRunning))
        return;
    if (g->RegimGraph == 2) {
        ArchiveLocation(ctx, k, &op);
        return;
    }
    // Another archive: the dialog comes up; a failed read keeps the one on show.
    const QString shown = g->FileWithArch;
    g->FileWithArch.clear();
    if (!ReadArchive(ctx, k, &op))
        g->FileWithArch = shown;
}

// Any graph mode may set it; an invalid k is ignored.
void setActiveTrack(TableContext &ctx, int k, const QString &cell)
{
    if (TImageAndParams *g = graphOf(ctx, k))
        g->ActiveNameTrack = namePart(cell);
}

} // namespace kelvo::graphs
