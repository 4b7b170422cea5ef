#pragma once

#include "text/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo::vars {

// The settings of one graph page that the visualisation file keeps, and the
// window the graph shows. The samples, drawing and archives live with the
// graphs themselves; this record is what the tables and the file need.
struct TImageAndParams
{
    QDateTime XminDT;
    QDateTime XmaxDT;
    float Ymin = 0;
    float Ymax = 10;
    QDateTime PosSlice;
    QString TemplFileWithData;
    QString FileWithArch;
    int RegimGraph = 0; // 0 off, 1 visualisation, 2 with archive, 3 archive view
    bool RegimSlice = false;
    bool RegimScalesX = false;
    bool AutoScale = false;
    QString ActiveNameTrack;
};

// The graphs of a device, one per page of its graph table, in page order.
class TGraphList
{
public:
    QList<TImageAndParams> FValue;
    int FCount() const { return int(FValue.size()); }

    void Add(const TImageAndParams &value) { FValue << value; }
    void Delete(int index);
    void Move(int from, int to);
    void Clear() { FValue.clear(); }

    // The default window and mode: the last day up to `now`, values 0..10, off.
    static void ImageAndParamsDemand(TImageAndParams &g, const QDateTime &now);
    // A new graph for a page: its archive beside the work file, in
    // "Архив_" + caption, named caption + ".arc".
    static TImageAndParams newGraph(const QString &caption, const QString &workFile, const QDateTime &now);
    void CreateAllImageAndParamsDemand(const QDateTime &now);

    // The graph settings JSON; nothing when there is no graph.
    std::optional<JsonValue> ImageAndParamsToJSON() const;
    // All or nothing; the list is replaced only when the whole array reads.
    bool JSONToImageAndParams(const JsonValue &array);
};

// Dates as the files hold them: "dd.mm.yyyy hh:nn:ss", the time left out at midnight.
QString fileDateTime(const QDateTime &dt);
std::optional<QDateTime> parseFileDateTime(const QString &text);

} // namespace kelvo::vars
