#pragma once

#include "EventRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo::events {

// An event file (*.blb) is the records one after another, no header: its
// record count is its size / 9, a remainder ignored.
QList<TEventRecord> recordsFromBytes(const QByteArray &bytes);
QByteArray bytesOf(const QList<TEventRecord> &records);

// The bytes of a file; nullopt, with a text that names the file and the
// reason, when it cannot be read (missing, a directory, no permission).
std::optional<QByteArray> readEventFileBytes(const QString &path, QString *error = nullptr);
// Its records, likewise.
std::optional<QList<TEventRecord>> readEventFile(const QString &path, QString *error = nullptr);

} // namespace kelvo::events
