/*
 * Appends log entries to files in one directory fixed at construction. Every write goes through
 * append, which refuses names that could leave that directory, creates the directory when needed
 * and reports whether all bytes were written. SafeThreadSaveTextToFile serialises writers with one
 * mutex shared by every TLogFile instance, while SaveTextToFile takes no lock. Neither public
 * method reports failure to its caller.
 */
#include "LogFile.h"

#include "PathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace kelvo {
namespace {

// The function-local static is built on first use, so every instance and thread shares one mutex
// with no dependence on global initialisation order.
QMutex &logLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

TLogFile::TLogFile(const QString &logDir) : m_dir(withTrailingSlash(logDir)) {}

QString TLogFile::applicationLogDir(const QString &familyLogDir, const QString &appFileName)
{
    // Example: "/var/log/fam" and "/opt/bin/tool.x" give "/var/log/fam/tool/"; completeBaseName
    // drops only the last suffix, so "a.b.exe" gives "a.b".
    return withTrailingSlash(familyLogDir) + QFileInfo(appFileName).completeBaseName() + QLatin1Char('/');
}

bool TLogFile::append(const QString &fileName, const QByteArray &bytes) const
{
    // Names are plain file names inside the log directory, never paths.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
        || fileName == QLatin1String("..") || m_dir.isEmpty())
        return false;
    // mkpath also succeeds when the directory exists, so a directory removed since the last write
    // is recreated.
    if (!QDir().mkpath(m_dir))
        return false;
    QFile f(m_dir + fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A short write counts as failure, but the bytes already written stay in the file.
    return f.write(bytes) == bytes.size();
}

void TLogFile::SaveTextToFile(const QString &fileName, const QString &text) const
{
    // Any other name is dropped without a write.
    if (fileName != QLatin1String("CashLogs.txt") && fileName != QLatin1String("script.txt"))
        return;
    append(fileName, text.toUtf8() + "\r\n");
}

void TLogFile::SafeThreadSaveTextToFile(const QString &fileName, const QString &text, bool enabled) const
{
    if (!enabled)
        return;
    // The lock spans mkpath, open and write, so entries written through this method never
    // interleave within a file.
    QMutexLocker locker(&logLock());
    append(fileName, text.toUtf8() + "\r\n\r\n");
}

} // namespace kelvo
