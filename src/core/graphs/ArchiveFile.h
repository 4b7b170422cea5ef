#pragma once

#include "Tracks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kelvo::graphs {

namespace archivetexts {
inline const QString kBadJson = QStringLiteral("Файл содержит неправильные JSON-данные!");
inline const QString kNotArchive = QStringLiteral("Данный файл не является файлом архива!");
inline const QString kVersion = QStringLiteral("Версия файла архива некорректна!");
inline const QString kNames = QStringLiteral("Имя массива имен треков некорректно!");
inline const QString kColours = QStringLiteral("Имя массива цветов треков некорректно!");
inline const QString kData = QStringLiteral("Имя массива данных треков некорректно!");
inline const QString kTimes = QStringLiteral("Имя массива даты/времени некорректно!");
inline const QString kReadError = QStringLiteral("Ошибка чтения файла архива!");
inline const QString kFilter = QStringLiteral("Файл архива (*.arc)|*.arc");
} // namespace archivetexts

// Samples per archive file: a recording is cut into blocks of this many,
// each in its own file.
constexpr qsizetype kBlockSize = 600;

// The samples of an archive file as read.
struct ArchiveData
{
    QStringList names;   // Name:Ident of each track
    QStringList colours; // the colour text of each track
    std::vector<qint64> times;              // one per sample, wall-clock ms
    std::vector<std::vector<float>> values; // per track, one per sample
    qsizetype count() const { return qsizetype(times.size()); }
};

struct ArchiveRead
{
    std::optional<ArchiveData> data;
    QString error; // one of archivetexts when data is empty
};

// The block of n samples that is being written: its first sample (indexes from 0).
qsizetype blockStart(qsizetype n);
// The file of a block: the template's path and base name + "_с_" + first
// time + "_до_" + last time + the template's extension.
QString archiveFileName(const QString &templ, qint64 first, qint64 last);
// The archive file of samples from..to (both included) of `tracks`, whose
// tracks are called `names` (Name:Ident) in the file: JSON, every value a
// string, two blanks of indent, CR LF, Windows-1251.
QByteArray archiveBytes(const TTracks &tracks, qsizetype from, qsizetype to, const QStringList &names);
// Reads an archive file's bytes. The counts the file gives are bounded by
// the arrays it holds: a count beyond them is an error, never a read past
// their end. No dialog, no file access: a reader for any bytes.
ArchiveRead readArchive(const QByteArray &bytes);
// An archive file's bytes; nothing when it cannot be read or is far larger
// than any archive (a block file holds 600 samples).
std::optional<QByteArray> readArchiveFile(const QString &path);
// The samples of an archive replace the tracks' (times that go back are raised).
void loadArchive(TTracks &tracks, const ArchiveData &data);

} // namespace kelvo::graphs
