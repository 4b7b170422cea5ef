/*
 * Writes one timestamped entry to an RPC log file. A file at or over capBytes is first moved aside
 * to "<name>.1", replacing any earlier one.
 */
#include "RpcLog.h"

#include "settings/LogFile.h"
#include "text/Numbers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kelvo {

void RpcLog::write(const QString &fileName, const QString &text) const
{
    if (!m_enabled)
        return;
    const QString path = m_log->directory() + fileName;
    if (QFileInfo(path).size() >= capBytes) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    m_log->SafeThreadSaveTextToFile(fileName, dateTimeText(QDateTime::currentDateTime()) + QStringLiteral("\r\n") + text, true);
}

} // namespace kelvo
