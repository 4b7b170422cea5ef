#pragma once

#include "graphs/Tracks.h"
#include "variables/GraphPages.h"
#include "text/Json.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace kelvo::vars {

struct TableContext;

// One graph of a graph page: its settings (what the visualisation file
// keeps), its samples, its time window and value axis, and the plot
// rectangle and drag state of the last drawing. Times are wall-clock
// milliseconds (graphs/GraphTime.h).
struct TImageAndParams
{
    qint64 XminDT = 0; // the time window shown
    qint64 XmaxDT = 0;
    int nX = 0; // divisions of the time and value axes of the last drawing
    int nY = 0;
    float Ymin = 0;
    float Ymax = 10;
    int XminYmaxX = 0; // the plot rectangle of the last drawing: left, top
    int XminYmaxY = 0;
    int XmaxYminX = 0; // right, bottom (the time axis)
    int XmaxYminY = 0;
    double dTOnXp = 0; // days per pixel of the last drawing
    qint64 PosSlice = 0;
    int X_Old = 0;
    bool LRScale = false; // the left-button drag scrolls / moves the slice
    bool LRSlice = false;
    QString TemplFileWithData; // the archive name template of mode 2
    QString OldFileWithData;   // the archive file last written
    qint64 OldBlockStart = 0;  // the first sample time of the block OldFileWithData holds
    QString FileWithArch;      // the archive file shown in mode 3
    graphs::TTracks Tracks;
    int RegimGraph = 0; // 0 off, 1 visualisation, 2 with archive, 3 archive view
    bool RegimSlice = false;
    bool RegimScalesX = false; // the window no longer follows new samples
    bool AutoScale = false;
    QString ActiveNameTrack;
    QString ArchiveError; // why the last archive write failed; empty when it went well
};

// The graphs of a device, one per page of its graph table, in page order,
// with the one-second graph timer. Each tick samples the distribution list
// into the graphs, shows the values in the track grids, writes the archives
// and lets the window draw (`onTicked`).
class TGraphList : public GraphPages
{
public:
    TGraphList();
    TGraphList(const TGraphList &) = delete;
    TGraphList &operator=(const TGraphList &) = delete;

    std::vector<TImageAndParams> FValue;
    int FCount() const { return int(FValue.size()); }
    TImageAndParams &Items(int index) { return FValue[size_t(index)]; }

    void Add(TImageAndParams value) { FValue.push_back(std::move(value)); }
    void Delete(int index);
    void Move(int from, int to);
    void Clear() { FValue.clear(); }

    // The graph table's page edits.
    void clearPages() override { Clear(); }
    void addPage(const QString &caption, const QString &workFile) override;
    void deletePage(int index) override { Delete(index); }
    void movePage(int from, int to) override { Move(from, to); }

    // The default window and mode: the last day up to `now`, values 0..10, off.
    static void ImageAndParamsDemand(TImageAndParams &g, const QDateTime &now);
    // A new graph for a page: its archive beside the work file, in
    // "Архив_" + caption, named caption + ".arc".
    static TImageAndParams newGraph(const QString &caption, const QString &workFile, const QDateTime &now);
    void CreateAllImageAndParamsDemand(const QDateTime &now);

    // The graph settings JSON; nothing when there is no graph.
    std::optional<JsonValue> ImageAndParamsToJSON() const;
    // Reads the settings of every graph, element k for graph k; all or
    // nothing. A graph in archive view reads its archive file (a failure
    // adds its message to `messages` and turns the graph off).
    bool JSONToImageAndParams(const JsonValue &array, QStringList *messages = nullptr);

    // --- the graph timer ---
    // The tables the graphs belong to; the timer runs from here on.
    void attach(TableContext *context);
    TableContext *context() const { return m_ctx; }
    QTimer FTimerGraphList;
    void OnTimerGraphList();
    // One tick at `now` (local time). Answers whether a sample was taken.
    bool tick(const QDateTime &now);
    // After every tick: the window draws the active graph and its toolbar.
    std::function<void()> onTicked;
    // A line for the message list (a failed archive write, once per failure).
    std::function<void(const QString &)> logLine;

private:
    TableContext *m_ctx = nullptr;
};

// Dates as the files hold them: "dd.mm.yyyy hh:nn:ss", the time left out at midnight.
QString fileDateTime(const QDateTime &dt);
QString fileDateTime(qint64 wallMs);
std::optional<QDateTime> parseFileDateTime(const QString &text);

} // namespace kelvo::vars
