#pragma once

#include "GraphList.h"

#include <QString>

#include <functional>

namespace kelvo {
class Operator;
}

namespace kelvo::vars {
class TVarList;
struct TableContext;
} // namespace kelvo::vars

// The operations of a device's graphs over its tables: sampling the
// distribution list, the values of the track grids, the archives, the modes
// and the six toolbar buttons. The window only shows the graph record and
// calls these; messages and questions go through the Operator.
namespace kelvo::graphs {

using vars::TableContext;
using vars::TImageAndParams;

namespace texts {
inline const QString kArchiveQuestion = QStringLiteral(
    "При выборе режима чтения архива, текущее состояние\r\nтаблицы треков будет потеряно.\r\n"
    "Рекомендуется просматривать файлы архивов во вкладках\r\nс пустыми таблицами треков.\r\nВключить режим чтения архива?");
inline const QString kClearQuestion = QStringLiteral("Данные всех треков  будут удалены!\r\nОчистить?");
inline const QString kDirectoryError = QStringLiteral("Ошибка в создании директории\r\nили директория уже существует!");
inline const QString kChooseArchive = QStringLiteral("Укажите имя файла архива");
inline const QString kChooseLocation = QStringLiteral("Укажите путь и имя к каталогу архива");
inline const QString kWriteFailed = QStringLiteral("Ошибка записи файла архива: ");
inline const QString kArchiveFile = QStringLiteral("Файл архива");
inline const QString kCsvAll = QStringLiteral("Экспорт в CSV: вся запись...");
inline const QString kCsvWindow = QStringLiteral("Экспорт в CSV: окно...");
inline const QString kPng = QStringLiteral("Сохранить рисунок PNG...");
inline const QString kCsvFilter = QStringLiteral("Файл CSV (*.csv)|*.csv");
inline const QString kPngFilter = QStringLiteral("Рисунок PNG (*.png)|*.png");
inline const QString kNotWritten = QStringLiteral("Файл не записан: ");
inline const QString kArchivePrefix = QStringLiteral("Архив_");
// The toolbar's hints, in button order.
inline const QString kHints[] = {QStringLiteral("Визуализация графиков"), QStringLiteral("Запись графиков в архив"),
                                 QStringLiteral("Просмотр архива"),       QStringLiteral("Срезы данных"),
                                 QStringLiteral("Автоматический масштаб"), QStringLiteral("Очистить треки")};
} // namespace texts

// The toolbar's buttons: the three mode buttons carry the mode they set.
enum class GraphButton { Vis = 1, Write = 2, Read = 3, Slice, Scale, Clear };

// Samples and tracks emptied: the previous archive file is forgotten (a new
// recording never deletes the last one's files) and the window becomes the
// whole recording.
void clearSamples(TImageAndParams &g);
// Every graph of mode 1 or 2 (visualisation starts).
void ClearAllData(vars::TGraphList &graphs);

// One sample of every graph in mode 1 or 2 from the distribution list at
// `now` (wall-clock ms). Nothing when the list is empty or stale (the last
// cycle could not poll), the track table has errors or there is no graph.
// A graph takes its tracks from its grid at its first sample. Answers, per
// graph, whether it took a sample.
std::vector<bool> DistribListToArray(TableContext &ctx, qint64 now);
// The values at the slice (or the newest) into the track grids' value column.
void DistribArrayToTrackTable(TableContext &ctx);

// Writes the block being recorded to its archive file. A block's file is
// named by its first and last times; the previous file of the same block
// is then deleted. A failure leaves everything as it was and says why.
bool WriteSlice(TImageAndParams &g, const vars::TVarList *variables, QString *error);
// WriteSlice for every graph in mode 2; a failure is noted on the graph
// (ArchiveError) and told to `logLine` once, when it starts.
void WriteToFilesArch(TableContext &ctx, qint64 now, const std::function<void(const QString &)> &logLine);

// The default archive template of a graph page: "Архив_" + caption beside the work file.
QString defaultArchiveTemplate(const QString &workFile, const QString &caption);
// The archive location of graph k. Without `op`, or when the template's
// directory is missing, the default directory is made; otherwise the engineer
// chooses a name in a dialog.
void ArchiveLocation(TableContext &ctx, int k, Operator *op);
// Reads the archive of graph k (`FileWithArch`; when it names no file, the
// engineer chooses one, if `op` can ask). On success the samples and the
// track grid are replaced; on failure nothing but `FileWithArch` (emptied)
// changes and the message goes to `op` or to `messages`.
bool ReadArchive(TableContext &ctx, int k, Operator *op, QStringList *messages = nullptr);

// A click on a toolbar button of graph k, `pressed` its state after the
// click (plain buttons: true). Answers the mode buttons' state afterwards.
void pressButton(TableContext &ctx, int k, GraphButton button, bool pressed, Operator &op);

// What the toolbar of a graph shows.
struct ToolbarState
{
    bool pressed[5] = {}; // Vis, Write, Read, Slice, Scale
    bool readEnabled = true;
    bool clearEnabled = true;
    QString label;      // the archive template in mode 2, the archive in mode 3
    QString labelError; // why the last archive write failed
};
ToolbarState toolbarState(const TImageAndParams &g);

// The popup "Файл архива": enabled in modes 2 and 3 while visualisation is off.
bool archiveMenuEnabled(const TImageAndParams &g, bool running);
void archiveMenu(TableContext &ctx, int k, Operator &op);

// The track grid's selected row names the active track (cut before ":").
void setActiveTrack(TableContext &ctx, int k, const QString &cell);

} // namespace kelvo::graphs
