/*
 * Converts between an event file's raw bytes and its fixed-size records, and reads a whole file
 * with checks. Each failure fills an optional error text that names the file and the reason.
 */
#include "EventFile.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo::events {
namespace {

// Far beyond any log a controller keeps; a file this large was chosen by mistake.
constexpr qint64 kMaxFileSize = qint64(kRecordSize) * 8'000'000;

// The error text is written only when a pointer is given. The result is always false, so callers
// can pair it with nullopt in a comma expression.
bool failed(QString *error, const QString &path, const QString &why)
{
    if (error)
        *error = QStringLiteral("Не удалось прочитать файл событий \"") + path + QStringLiteral("\": ") + why;
    return false;
}

} // namespace

QList<TEventRecord> recordsFromBytes(const QByteArray &bytes)
{
    QList<TEventRecord> records;
    // Integer division drops a trailing partial record: bytes for 2.5 records give 2, and fewer
    // than one record's bytes give an empty list.
    const qsizetype n = bytes.size() / kRecordSize;
    records.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        records.append(TEventRecord::fromBytes(bytes.constData() + i * kRecordSize));
    return records;
}

QByteArray bytesOf(const QList<TEventRecord> &records)
{
    QByteArray bytes;
    bytes.reserve(records.size() * kRecordSize);
    for (const TEventRecord &r : records)
        bytes.append(reinterpret_cast<const char *>(r.b.data()), kRecordSize);
    return bytes;
}

std::optional<QByteArray> readEventFileBytes(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.isDir())
        return failed(error, path, QStringLiteral("это каталог")), std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(error, path, file.errorString()), std::nullopt;
    // The size is checked after opening but before readAll(), so an oversized file is never loaded
    // into memory.
    if (file.size() > kMaxFileSize)
        return failed(error, path, QStringLiteral("файл слишком велик для файла событий")), std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error after readAll() is reported rather than returning the partial bytes.
    if (file.error() != QFileDevice::NoError)
        return failed(error, path, file.errorString()), std::nullopt;
    return bytes;
}

std::optional<QList<TEventRecord>> readEventFile(const QString &path, QString *error)
{
    const auto bytes = readEventFileBytes(path, error);
    if (!bytes)
        return std::nullopt;
    return recordsFromBytes(*bytes);
}

} // namespace kelvo::events
