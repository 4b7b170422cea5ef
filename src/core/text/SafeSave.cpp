#include "SafeSave.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kelvo {

SafeFile::SafeFile(const QString &path) : m_path(path), m_file(std::make_unique<QSaveFile>(path))
{
    // A save must never fall back to writing in place over the old file.
    m_file->setDirectWriteFallback(false);
}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::fail(const QString &why)
{
    m_error = why.isEmpty() ? QStringLiteral("ошибка записи") : why;
    cancel();
    return false;
}

bool SafeFile::open()
{
    m_error.clear();
    // Unbuffered: QSaveFile::commit() of Qt 6.4 renames the temporary file over
    // the target even when the flush of a buffered tail fails.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file->errorString());
    return true;
}

bool SafeFile::write(const QByteArray &bytes)
{
    if (!m_file->isOpen())
        return m_error.isEmpty() ? fail(QStringLiteral("файл не открыт")) : false;
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    // A short write (a size limit met part way) is followed by another, which
    // then fails with the system's reason.
    while (left > 0) {
        const qint64 n = m_file->write(data, left);
        if (n <= 0)
            return fail(m_file->errorString());
        data += n;
        left -= n;
    }
    return true;
}

bool SafeFile::commit()
{
    if (!m_file->isOpen())
        return m_error.isEmpty() ? fail(QStringLiteral("файл не открыт")) : false;
    // Delayed allocation and network file systems report a lost write at the
    // sync; QSaveFile ignores the sync's result, so it is checked here.
    if (::fsync(m_file->handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

void SafeFile::cancel()
{
    if (!m_file->isOpen())
        return;
    m_file->cancelWriting();
    // commit() after cancelWriting() removes the temporary file and fails.
    m_file->commit();
}

bool saveFileSafely(const QString &path, const QByteArray &bytes, QString *error)
{
    SafeFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > maxBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace kelvo
