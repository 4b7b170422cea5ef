#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvo {

// Every file a user keeps is written here: the bytes go to a temporary file
// beside the target, which then replaces it in one rename. A crash or a full
// disk leaves the old file as it was. On failure `error` gets the system's text.
bool saveFileSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// A regular file's whole contents; nothing when it cannot be read or is
// larger than `maxBytes` (a file chosen by mistake is not read into memory).
std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes);

} // namespace kelvo
