/*
 * Holds the graph records of a device's pages in FValue, in page order, and carries out the graph
 * table's page edits on them; new records get the default one-day window. The settings are saved
 * as a JSON array in which element k holds "Image"+k over a list of single-pair objects. They are
 * loaded back through settingsOf, which checks every element before any graph is changed. Once
 * attach supplies the table context, the one-second timer drives tick: it samples the live graphs,
 * fills the track grids, writes the archives and then calls onTicked.
 */
#include "GraphList.h"

#include "variables/Tabless.h"
#include "graphs/GraphOps.h"
#include "graphs/GraphTime.h"
#include "graphs/GraphWindow.h"
#include "text/Numbers.h"

#include <QFileInfo>

namespace kelvo::vars {
namespace {

// One {key: value} object; the settings list is a sequence of these, so each pair keeps its place
// in the array.
JsonValue pair(const QString &key, const QString &value)
{
    JsonValue o = JsonValue::object();
    o.insert(key, value);
    return o;
}

// Booleans are saved as these two words; settingsOf reads them back through parseBool.
QString trueFalse(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// What the settings of one graph say; the window only when the file has it.
struct Settings
{
    // Starts as the graph's current slice, so an element with no PosSlice leaves the slice where
    // it is.
    qint64 PosSlice = 0;
    // Empty unless the element names them; ImageAndParamsToJSON writes neither, so an element it
    // produced leaves the graph's window alone.
    std::optional<qint64> Xmin, Xmax;
    QString TemplFileWithData;
    QString FileWithArch;
    int RegimGraph = 0;
    bool RegimSlice = false;
    bool AutoScale = false;
};

// Returns nothing if the element is not an object whose single member is an array, if any item is
// not a one-member object with a scalar value, or if any value fails to parse. Nothing is also
// returned for a RegimGraph outside 0..3, e.g. [{"RegimGraph":"4"}]. The member's own name is not
// checked, so elements are matched by position only. Unknown keys are skipped, and a repeated key
// overrides the earlier one.
std::optional<Settings> settingsOf(const JsonValue &element, qint64 defaultSlice)
{
    if (!element.isObject() || element.members().size() != 1 || !element.members().first().second.isArray())
        return std::nullopt;
    Settings s;
    s.PosSlice = defaultSlice;
    for (const JsonValue &p : element.members().first().second.items()) {
        if (!p.isObject() || p.members().size() != 1 || !p.members().first().second.isScalar())
            return std::nullopt;
        const QString &key = p.members().first().first;
        const QString &value = p.members().first().second.text();
        if (key == QLatin1String("PosSlice") || key == QLatin1String("Xmin") || key == QLatin1String("Xmax")) {
            // All three time keys use the file date format, the same one fileDateTime writes.
            const auto t = graphs::parseFileDateTime(value);
            if (!t)
                return std::nullopt;
            if (key == QLatin1String("PosSlice"))
                s.PosSlice = *t;
            else
                (key == QLatin1String("Xmin") ? s.Xmin : s.Xmax) = *t;
        } else if (key == QLatin1String("TemplFileWithData")) {
            s.TemplFileWithData = value;
        } else if (key == QLatin1String("FileWithArch")) {
            s.FileWithArch = value;
        } else if (key == QLatin1String("RegimGraph")) {
            const auto mode = parseInt(value);
            // 0..3 are the modes that TImageAndParams::RegimGraph lists.
            if (!mode || *mode < 0 || *mode > 3)
                return std::nullopt;
            s.RegimGraph = *mode;
        } else if (key == QLatin1String("RegimSlice") || key == QLatin1String("AutoScale")) {
            const auto b = parseBool(value);
            if (!b)
                return std::nullopt;
            (key == QLatin1String("RegimSlice") ? s.RegimSlice : s.AutoScale) = *b;
        }
    }
    return s;
}

} // namespace

// Both overloads format through one wall-millisecond text, so a QDateTime and its wall time give
// the same string.
QString fileDateTime(const QDateTime &dt)
{
    return graphs::fileDateTimeText(graphs::wallMs(dt));
}

QString fileDateTime(qint64 wallMs)
{
    return graphs::fileDateTimeText(wallMs);
}

// Nothing for text that graphs::parseFileDateTime rejects; otherwise the parsed wall time is
// turned back into a QDateTime.
std::optional<QDateTime> parseFileDateTime(const QString &text)
{
    const auto t = graphs::parseFileDateTime(text);
    if (!t)
        return std::nullopt;
    return graphs::wallDateTime(*t);
}

TGraphList::TGraphList()
{
    // The constructor only sets the interval; the timer starts in attach. The timer itself is the
    // connection's context, so the connection goes with it.
    FTimerGraphList.setInterval(1000);
    QObject::connect(&FTimerGraphList, &QTimer::timeout, &FTimerGraphList, [this] { OnTimerGraphList(); });
}

// Indexes out of range are ignored.
void TGraphList::Delete(int index)
{
    if (index >= 0 && index < FCount())
        FValue.erase(FValue.begin() + index);
}

// Erase followed by insert makes `to` the final index: moving 0 to 2 in [A,B,C] gives [B,C,A].
// Invalid or equal indexes leave the list unchanged.
void TGraphList::Move(int from, int to)
{
    if (from < 0 || from >= FCount() || to < 0 || to >= FCount() || from == to)
        return;
    TImageAndParams moving = std::move(FValue[size_t(from)]);
    FValue.erase(FValue.begin() + from);
    FValue.insert(FValue.begin() + to, std::move(moving));
}

void TGraphList::ImageAndParamsDemand(TImageAndParams &g, const QDateTime &now)
{
    // Whole seconds: what the file keeps is what the record holds.
    const qint64 t = graphs::wholeSeconds(graphs::wallMs(now));
    // The window runs from one day before t up to t, and the slice sits at its right edge. Tracks
    // and file names are not touched.
    g.XminDT = t - graphs::kMsPerDay;
    g.XmaxDT = t;
    g.Ymin = 0;
    g.Ymax = 10;
    g.PosSlice = g.XmaxDT;
    g.RegimGraph = 0;
}

// The archive template comes from the work file and the caption through defaultArchiveTemplate.
TImageAndParams TGraphList::newGraph(const QString &caption, const QString &workFile, const QDateTime &now)
{
    TImageAndParams g;
    ImageAndParamsDemand(g, now);
    g.TemplFileWithData = graphs::defaultArchiveTemplate(workFile, caption);
    return g;
}

void TGraphList::addPage(const QString &caption, const QString &workFile)
{
    Add(newGraph(caption, workFile, QDateTime::currentDateTime()));
}

void TGraphList::CreateAllImageAndParamsDemand(const QDateTime &now)
{
    for (TImageAndParams &g : FValue)
        ImageAndParamsDemand(g, now);
}

// Only the six settings are written, in a fixed order; the window and the value axis are not. With
// no graphs the result is nothing, not an empty array.
std::optional<JsonValue> TGraphList::ImageAndParamsToJSON() const
{
    if (FValue.empty())
        return std::nullopt;
    JsonValue arr = JsonValue::array();
    for (int k = 0; k < FCount(); ++k) {
        const TImageAndParams &g = FValue[size_t(k)];
        JsonValue params = JsonValue::array();
        params.append(pair(QStringLiteral("PosSlice"), fileDateTime(g.PosSlice)));
        params.append(pair(QStringLiteral("TemplFileWithData"), g.TemplFileWithData));
        params.append(pair(QStringLiteral("FileWithArch"), g.FileWithArch));
        params.append(pair(QStringLiteral("RegimGraph"), QString::number(g.RegimGraph)));
        params.append(pair(QStringLiteral("RegimSlice"), trueFalse(g.RegimSlice)));
        params.append(pair(QStringLiteral("AutoScale"), trueFalse(g.AutoScale)));
        JsonValue element = JsonValue::object();
        element.insert(QStringLiteral("Image%1").arg(k), std::move(params));
        arr.append(std::move(element));
    }
    return arr;
}

bool TGraphList::JSONToImageAndParams(const JsonValue &array, QStringList *messages)
{
    // Fails with no graphs, with a non-array, or with fewer elements than graphs; any extra
    // elements are ignored.
    if (FValue.empty() || !array.isArray() || array.items().size() < FCount())
        return false;
    // Every element is read before any graph changes.
    std::vector<Settings> read;
    for (int k = 0; k < FCount(); ++k) {
        const std::optional<Settings> s = settingsOf(array.items()[k], FValue[size_t(k)].PosSlice);
        if (!s)
            return false;
        read.push_back(*s);
    }
    for (int k = 0; k < FCount(); ++k) {
        TImageAndParams &g = FValue[size_t(k)];
        const Settings &s = read[size_t(k)];
        // Every graph is emptied before its settings apply, so a window from the file is set on
        // the cleared record.
        graphs::clearSamples(g);
        g.PosSlice = s.PosSlice;
        g.TemplFileWithData = s.TemplFileWithData;
        g.FileWithArch = s.FileWithArch;
        g.RegimGraph = s.RegimGraph;
        g.RegimSlice = s.RegimSlice;
        g.AutoScale = s.AutoScale;
        if (s.Xmin)
            g.XminDT = *s.Xmin;
        if (s.Xmax)
            g.XmaxDT = *s.Xmax;
        // Only archive view (mode 3) reads a file at load time.
        if (g.RegimGraph != 3)
            continue;
        // With no Operator, ReadArchive cannot open a dialog, and its message goes to `messages`.
        // A missing file, no context or a failed read turns the graph off.
        if (!QFileInfo(g.FileWithArch).isFile() || !m_ctx || !graphs::ReadArchive(*m_ctx, k, nullptr, messages)) {
            g.RegimGraph = 0;
            continue;
        }
        // A window the file gives is kept when it lies inside the archive.
        const graphs::TTracks &t = g.Tracks;
        // Needs at least two samples and a non-empty window inside the archive. For example, with
        // an archive from 10:00 to 12:00, a window of 10:30..11:00 is kept and RegimScalesX
        // becomes true because 11:00 is not the last time.
        if (s.Xmin && s.Xmax && t.count() > 1 && *s.Xmin >= t.firstTime() && *s.Xmax <= t.lastTime() && *s.Xmin < *s.Xmax) {
            g.XminDT = *s.Xmin;
            g.XmaxDT = *s.Xmax;
            g.RegimScalesX = *s.Xmax != t.lastTime();
        }
        // The file's slice is set again after the read, because the read goes through the archive
        // loader and wholeRecording.
        g.PosSlice = s.PosSlice;
    }
    return true;
}

// Calling attach again restarts the timer with the new context.
void TGraphList::attach(TableContext *context)
{
    m_ctx = context;
    FTimerGraphList.start();
}

void TGraphList::OnTimerGraphList()
{
    // Stopped while the tick runs: a message box inside must not stack ticks.
    FTimerGraphList.stop();
    tick(QDateTime::currentDateTime());
    // The timer restarts only while a context is attached.
    if (m_ctx)
        FTimerGraphList.start();
}

// Returns false and does nothing without a context. While visualisation runs, each mode-2 graph's
// template directory is checked first (ArchiveLocation with no Operator never asks). Then
// DistribListToArray samples, and each graph that took a sample follows it from its previous
// newest time. The grids are filled on every tick, so slices in archive view update even when
// stopped.
bool TGraphList::tick(const QDateTime &now)
{
    if (!m_ctx)
        return false;
    TableContext &ctx = *m_ctx;
    const bool running = ctx.visualisationRunning;
    const qint64 t = graphs::wallMs(now);
    bool any = false;
    if (running) {
        for (int k = 0; k < FCount(); ++k)
            if (FValue[size_t(k)].RegimGraph == 2)
                graphs::ArchiveLocation(ctx, k, nullptr);
        std::vector<qint64> newest;
        for (const TImageAndParams &g : FValue)
            newest.push_back(g.Tracks.count() > 0 ? g.Tracks.lastTime() : t);
        const std::vector<bool> sampled = graphs::DistribListToArray(ctx, t);
        for (size_t k = 0; k < sampled.size(); ++k) {
            if (!sampled[k])
                continue;
            any = true;
            graphs::followNewSample(FValue[k], newest[k]);
            graphs::CheckScaleX(FValue[k]);
        }
    }
    graphs::DistribArrayToTrackTable(ctx);
    if (running)
        graphs::WriteToFilesArch(ctx, t, logLine);
    // Runs on every tick, whether or not a sample was taken.
    if (onTicked)
        onTicked();
    return any;
}

} // namespace kelvo::vars
