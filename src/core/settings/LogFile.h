#pragma once

#include <QString>

namespace kelvo {

// Append-only logs under the family's log directory, in UTF-8 without a mark.
// Failures are dropped: a log must never stop the work it records.
class TLogFile
{
public:
    // `logDir` is this application's own log directory (see applicationLogDir).
    explicit TLogFile(const QString &logDir);

    // The family log directory, the executable's name without extension, '/'.
    static QString applicationLogDir(const QString &familyLogDir, const QString &appFileName);

    // Only "CashLogs.txt" and "script.txt"; appends the text and CR LF.
    void SaveTextToFile(const QString &fileName, const QString &text) const;
    // Under one process-wide lock (callers may be network threads); appends
    // the text and two CR LF pairs. Does nothing when `enabled` is false.
    void SafeThreadSaveTextToFile(const QString &fileName, const QString &text, bool enabled) const;

    const QString &directory() const { return m_dir; }

private:
    bool append(const QString &fileName, const QByteArray &bytes) const;
    QString m_dir;
};

} // namespace kelvo
