#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Every file a user keeps is written here: the bytes go to a temporary file
// beside the target, which then replaces it in one rename. A crash or a full
// disk leaves the old file as it was. On failure `error` gets the system's text.
bool saveFileSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace kelvo
