/*
 * Fills a device's tables with sample content. fillDemoVariables puts a fixed set of names, chosen
 * by the device's variable space, into the variable table and runs its check. For each name it
 * then finds in varList, it fills a watch row and, for float variables, a graph track.
 * fillDemoGraph makes sure a graph page exists and copies page 0's tracks onto it. It then fills
 * the page's graph with one synthetic hour of samples, one per second, and sets the graph to show
 * the whole recording with a slice.
 */
#include "VariablesDemo.h"

#include "devices/SpaceVar.h"
#include "graphs/GraphOps.h"
#include "graphs/GraphTime.h"
#include "graphs/GraphWindow.h"
#include "project/Pribor.h"
#include "project/DeviceTables.h"
#include "variables/Identifiers.h"

#include <cmath>

namespace kelvo {

using namespace vars;

void fillDemoVariables(TPribor &device)
{
    // A device without a variable space is left unchanged.
    if (!device.FSpaceVar)
        return;
    VariablesSide &v = device.tables().visual();
    QStringList names;
    QList<std::pair<QString, QString>> own; // name, identifier, for variables of the engineer's own
    QString ownFormat;
    if (device.FSpaceVar->isZelvar()) {
        names = {"Уставка_Тканальная", "СПВ_Тканала", "Т_нар_воздуха", "СОт_Тпрям_воды", "СПВ_Вент_ПРИТОЧНЫЙ_старт", "КП_СОт"};
        own = {{QStringLiteral("Уставка_ведомого"), QStringLiteral("VD2.346")}};
    } else if (device.FSpaceVar->isDorvik()) {
        names = {"Год", "BaudRate", "AIn1_Float_U", "AIn2_Float_U", "DOut1", "DOut1_Active"};
    } else {
        names = {"Напряжение_АБ", "Ток_Потребления", "Формат", "Реле_Время", "БуферСоб_0"};
    }
    TTabless &var = *v.tableVar;
    // Names go into rows 1 onward on page 0; row 0 is not written.
    int row = 1;
    for (const QString &name : std::as_const(names))
        var.commitNameBox(0, row++, name);
    for (const auto &[name, ident] : own) {
        // These rows have their name and identifier typed in directly rather than chosen in the
        // name box.
        var.setCell(0, row, col::Name, name);
        var.setCell(0, row++, col::Ident, ident);
    }
    // The check runs once all the rows are in, before the names are looked up in varList below.
    var.CheckTableVar();
    TTabless &watch = *v.tableVis;
    TTabless &tracks = *v.tableGraph;
    int track = 0;
    for (int r = 1; r < row; ++r) {
        const QString name = var.cell(0, r, col::Name);
        const int i = v.varList.lastIndexOfName(name);
        // A name not in varList gets no watch row and no track. If a name appears twice,
        // lastIndexOfName takes the later entry.
        if (i < 0)
            continue;
        const TVariable &item = v.varList.FValue[i];
        watch.setCell(0, r, col::Variable, item.Name + QLatin1Char(':') + item.Ident);
        watch.setCell(0, r, col::Format, item.DefaultFormat.isEmpty() ? QStringLiteral("float") : item.DefaultFormat);
        watch.setCell(0, r, col::VisRem, item.Rem);
        // Only float variables become tracks, and only as many as page 0 of the track grid has
        // rows. The four colours repeat in turn.
        if (track < tracks.rowCount(0) && (item.DefaultFormat == QLatin1String("float"))) {
            static const char *const colours[] = {"255", "32768", "16711680", "8388736"};
            tracks.setCell(0, track, col::Colour, QString::fromLatin1(colours[track % 4]));
            tracks.setCell(0, track++, col::TrackName, item.Name + QLatin1Char(':') + item.Ident);
        }
    }
    var.ImageVarInTable();
    // The first graph plots them live once visualisation runs.
    if (v.graphs.FCount() > 0)
        v.graphs.Items(0).RegimGraph = 1;
}

void fillDemoGraph(TPribor &device, int page)
{
    VariablesSide &v = device.tables().visual();
    TTabless &tracks = *v.tableGraph;
    // Groups are added until the page index exists.
    while (tracks.pageCount() <= page)
        tracks.addGroup();
    // Only rows that both pages have are copied.
    for (int r = 0; r < tracks.rowCount(0) && r < tracks.rowCount(page); ++r)
        for (int c : {int(col::Colour), int(col::TrackName)})
            tracks.setCell(page, r, c, tracks.cell(0, r, c));
    TImageAndParams &g = v.graphs.Items(page);
    graphs::clearSamples(g);
    for (int r = 0; r < tracks.rowCount(page); ++r)
        if (const QString name = namePart(tracks.cell(page, r, col::TrackName)); !name.isEmpty())
            g.Tracks.addTrack(name, tracks.cell(page, r, col::Colour));
    // An hour of a heating plant: a setpoint stepping, a supply temperature
    // following it with some noise, an outdoor temperature drifting.
    const qint64 end = graphs::wholeSeconds(graphs::wallMs(QDateTime::currentDateTime()));
    std::vector<float> row(size_t(g.Tracks.trackCount()));
    // The seed is fixed, so every run produces the same noise.
    quint32 noise = 12345;
    float supply = 20;
    for (int i = 0; i < 3600; ++i) {
        noise = noise * 1103515245u + 12345u;
        const float setpoint = i < 1200 ? 20.0f : i < 2600 ? 23.0f : 21.0f;
        // The supply moves 1% of the gap toward the setpoint each second. The noise term
        // (0..99)/500 − 0.099 stays within ±0.099.
        supply += (setpoint - supply) * 0.01f + float((noise >> 16) % 100) / 500.0f - 0.099f;
        for (size_t k = 0; k < row.size(); ++k)
            row[k] = k == 0 ? setpoint : k == 1 ? supply : float(-4.0 + 2.0 * std::sin(i / 700.0) + k);
        // The samples run one second apart, in milliseconds, and end at the current whole second.
        g.Tracks.append(end - (3599 - i) * graphs::kMsPerSecond, row.data());
    }
    g.RegimGraph = 1;
    g.AutoScale = true;
    g.RegimSlice = true;
    // The supply track becomes the active one when there are at least two tracks.
    g.ActiveNameTrack = g.Tracks.trackCount() > 1 ? g.Tracks.NameTracks[1] : QString();
    graphs::wholeRecording(g);
    g.PosSlice = g.Tracks.time(2400);
    tracks.setActivePage(page);
    graphs::DistribArrayToTrackTable(v.ctx);
}

} // namespace kelvo
