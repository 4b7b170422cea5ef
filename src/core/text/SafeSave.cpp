#include "SafeSave.h"

#include <QSaveFile>

namespace kelvo {

bool saveFileSafely(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // A save must never fall back to writing in place over the old file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kelvo
