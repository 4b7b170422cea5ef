#pragma once

// A device's visualisation tables with a few float variables plotted on the
// first graph page, a distribution list the test fills, and a clock the test
// moves: the graph core without a device or a window.
#include "devices/SpaceVar.h"
#include "graphs/GraphTime.h"
#include "project/DeviceTables.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <random>

namespace kelvo::test {

struct GraphRig
{
    // On tables of the rig's own, or on a device's (`external`).
    explicit GraphRig(int trackCount = 2, vars::DeviceTables *external = nullptr)
        : own(external ? nullptr : std::make_unique<vars::DeviceTables>(devicetypes::byShortName(QStringLiteral("Zelvar")), nullptr)),
          tables(external ? *external : *own), v(tables.visual())
    {
        tables.buildVisualEmpty(dir.filePath(QStringLiteral("Виз_Z.vsl")));
        v.graphs.FTimerGraphList.stop();
        static const char *const colours[] = {"255", "32768", "16711680", "8388736", "0", "65535", "16776960", "8421504", "33023", "12632256"};
        for (int k = 0; k < trackCount; ++k) {
            const QString name = trackName(k);
            v.tableVar->setCell(0, k + 1, vars::col::Name, name);
            v.tableVar->setCell(0, k + 1, vars::col::Ident, QStringLiteral("VD0.%1").arg(400 + 4 * k));
            if (k >= v.tableGraph->rowCount(0))
                v.tableGraph->insertRow(0, k - 1, true);
            v.tableGraph->setCell(0, k, vars::col::Colour, QString::fromLatin1(colours[k % 10]));
            v.tableGraph->setCell(0, k, vars::col::TrackName, name + QStringLiteral(":VD0.%1").arg(400 + 4 * k));
        }
        v.tableVar->CheckTableVar();
        v.tableGraph->CheckTableTrack();
        tables.setVisualisationRunning(true);
        start = QDateTime(QDate(2025, 3, 30), QTime(10, 0, 0));
    }

    static QString trackName(int k) { return QStringLiteral("Т_%1").arg(k + 1); }

    // The distribution list of a finished pass with these values (one per track).
    void values(const QList<float> &list)
    {
        v.distrib.FValue.clear();
        for (int k = 0; k < list.size(); ++k) {
            vars::TVarVisual item;
            item.Name = trackName(k);
            item.Ident = QStringLiteral("VD0.%1").arg(400 + 4 * k);
            item.Variable = item.Name + QLatin1Char(':') + item.Ident;
            item.Types = QStringLiteral("VD");
            item.DefaultFormat = QStringLiteral("float");
            item.Value = QByteArray(4, '\0');
            std::memcpy(item.Value.data(), &list[k], 4);
            v.distrib.FValue << item;
        }
        v.distrib.FStale = false;
        ++v.distrib.FPasses;
    }

    // One graph tick `ms` after the start.
    bool tickAt(qint64 ms) { return v.graphs.tick(start.addMSecs(ms)); }
    qint64 wall(qint64 ms) const { return graphs::wallMs(start.addMSecs(ms)); }
    vars::TImageAndParams &g(int k = 0) { return v.graphs.Items(k); }

    QTemporaryDir dir;
    std::unique_ptr<vars::DeviceTables> own;
    vars::DeviceTables &tables;
    vars::VariablesSide &v;
    QDateTime start;
};

// `n` samples of every track of `g` one second apart from `t0`: a random walk
// with a rare spike, as a noisy plant gives them.
inline void fillWalk(vars::TImageAndParams &g, int tracks, qsizetype n, qint64 t0, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::uniform_int_distribution<int> spike(0, 20000);
    g.Tracks.clear();
    for (int k = 0; k < tracks; ++k)
        g.Tracks.addTrack(GraphRig::trackName(k), QString::number(0xFF << (8 * (k % 3))));
    std::vector<float> level(size_t(tracks), 0.0f);
    std::vector<float> row(size_t(tracks), 0.0f);
    for (qsizetype i = 0; i < n; ++i) {
        for (int k = 0; k < tracks; ++k) {
            level[size_t(k)] += step(gen);
            row[size_t(k)] = level[size_t(k)] + (spike(gen) == 0 ? 500.0f : 0.0f);
        }
        g.Tracks.append(t0 + i * graphs::kMsPerSecond, row.data());
    }
}

} // namespace kelvo::test
