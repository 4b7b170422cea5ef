/*
 * Keeps the graph settings of each page and reads and writes them as the visualisation file's
 * JSON: an array of single-member objects named "Image" plus the index, each holding an array of
 * single-key objects. Defaults from ImageAndParamsDemand fill every field the file leaves out, and
 * JSONToImageAndParams builds a fresh list that replaces FValue only at the end.
 */
#include "GraphList.h"

#include "text/Numbers.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::vars {
namespace {

JsonValue pair(const QString &key, const QString &value)
{
    JsonValue o = JsonValue::object();
    o.insert(key, value);
    return o;
}

QString trueFalse(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QString fileDateTime(const QDateTime &dt)
{
    // A time of exactly midnight is written as the date alone; parseFileDateTime's date-only
    // fallback reads it back as the same moment.
    return dt.time() == QTime(0, 0) ? dateText(dt.date()) : dateTimeText(dt);
}

std::optional<QDateTime> parseFileDateTime(const QString &text)
{
    if (const auto dt = parseDateTime(text))
        return dt;
    // Used when the full form fails: a bare date is taken at midnight.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, QTime(0, 0));
}

void TGraphList::Delete(int index)
{
    // An index out of range is ignored without a sign.
    if (index >= 0 && index < FValue.size())
        FValue.removeAt(index);
}

void TGraphList::Move(int from, int to)
{
    // Both positions must be in range; otherwise the order stays as it was.
    if (from >= 0 && from < FValue.size() && to >= 0 && to < FValue.size())
        FValue.move(from, to);
}

void TGraphList::ImageAndParamsDemand(TImageAndParams &g, const QDateTime &now)
{
    // Whole seconds: what the file keeps is what the record holds.
    const QDateTime t = now.addMSecs(-now.time().msec());
    // The window is the day before the whole second: now 10:00:05.750 gives 10:00:05 today as the
    // right edge and the same time yesterday as the left, and the slice sits at the right edge.
    g.XminDT = t.addDays(-1);
    g.XmaxDT = t;
    g.Ymin = 0;
    g.Ymax = 10;
    g.PosSlice = g.XmaxDT;
    g.RegimGraph = 0;
}

TImageAndParams TGraphList::newGraph(const QString &caption, const QString &workFile, const QDateTime &now)
{
    TImageAndParams g;
    ImageAndParamsDemand(g, now);
    // With no work file the archive path stays relative; work file "/w/p.vis" with caption "A"
    // gives "/w/Архив_A/A.arc".
    const QString dir = workFile.isEmpty() ? QString() : QFileInfo(workFile).absolutePath() + QLatin1Char('/');
    g.TemplFileWithData = dir + QStringLiteral("Архив_") + caption + QLatin1Char('/') + caption + QStringLiteral(".arc");
    return g;
}

void TGraphList::CreateAllImageAndParamsDemand(const QDateTime &now)
{
    for (TImageAndParams &g : FValue)
        ImageAndParamsDemand(g, now);
}

std::optional<JsonValue> TGraphList::ImageAndParamsToJSON() const
{
    if (FValue.isEmpty())
        return std::nullopt;
    JsonValue arr = JsonValue::array();
    for (int k = 0; k < FValue.size(); ++k) {
        const TImageAndParams &g = FValue[k];
        JsonValue params = JsonValue::array();
        // Six fields are written; the window, the value range, RegimScalesX and ActiveNameTrack
        // are not, and on reading they keep their defaults unless the file carries Xmin or Xmax.
        params.append(pair(QStringLiteral("PosSlice"), fileDateTime(g.PosSlice)));
        params.append(pair(QStringLiteral("TemplFileWithData"), g.TemplFileWithData));
        params.append(pair(QStringLiteral("FileWithArch"), g.FileWithArch));
        params.append(pair(QStringLiteral("RegimGraph"), QString::number(g.RegimGraph)));
        params.append(pair(QStringLiteral("RegimSlice"), trueFalse(g.RegimSlice)));
        params.append(pair(QStringLiteral("AutoScale"), trueFalse(g.AutoScale)));
        JsonValue element = JsonValue::object();
        // The member name only numbers the entries; reading ignores it and takes graphs in array
        // order.
        element.insert(QStringLiteral("Image%1").arg(k), std::move(params));
        arr.append(std::move(element));
    }
    return arr;
}

bool TGraphList::JSONToImageAndParams(const JsonValue &array)
{
    // A missing or empty array is refused and leaves the current list untouched.
    if (!array.isArray() || array.items().isEmpty())
        return false;
    QList<TImageAndParams> fresh;
    // One moment serves every graph, so all defaulted windows match.
    const QDateTime now = QDateTime::currentDateTime();
    for (const JsonValue &element : array.items()) {
        if (!element.isObject() || element.members().size() != 1 || !element.members().first().second.isArray())
            return false;
        TImageAndParams g;
        ImageAndParamsDemand(g, now);
        for (const JsonValue &p : element.members().first().second.items()) {
            if (!p.isObject() || p.members().size() != 1 || !p.members().first().second.isScalar())
                return false;
            const QString &key = p.members().first().first;
            const QString &value = p.members().first().second.text();
            // Xmin and Xmax are accepted on reading although the writer above does not emit them.
            if (key == QLatin1String("PosSlice") || key == QLatin1String("Xmin") || key == QLatin1String("Xmax")) {
                const auto dt = parseFileDateTime(value);
                if (!dt)
                    return false;
                (key == QLatin1String("PosSlice") ? g.PosSlice : key == QLatin1String("Xmin") ? g.XminDT : g.XmaxDT) = *dt;
            } else if (key == QLatin1String("TemplFileWithData")) {
                g.TemplFileWithData = value;
            } else if (key == QLatin1String("FileWithArch")) {
                g.FileWithArch = value;
            } else if (key == QLatin1String("RegimGraph")) {
                const auto mode = parseInt(value);
                // Graph modes run from 0 to 3; any other number fails the whole read.
                if (!mode || *mode < 0 || *mode > 3)
                    return false;
                g.RegimGraph = *mode;
            } else if (key == QLatin1String("RegimSlice") || key == QLatin1String("AutoScale")) {
                const auto b = parseBool(value);
                if (!b)
                    return false;
                (key == QLatin1String("RegimSlice") ? g.RegimSlice : g.AutoScale) = *b;
            }
        }
        fresh << g;
    }
    FValue = std::move(fresh);
    return true;
}

} // namespace kelvo::vars
