#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

namespace kelvo {

// A file a user keeps, written in pieces: the bytes go to a temporary file
// beside the target, which replaces it in one rename only when every byte is
// on the disk. Writes are unbuffered and the data is synced before the
// rename, so a full disk or a size limit is seen at the write that meets it,
// never hidden in a flush after a "successful" write. Anything short of a
// commit leaves the old file byte for byte and removes the temporary file.
class SafeFile
{
public:
    explicit SafeFile(const QString &path);
    ~SafeFile(); // not committed: the temporary file goes, the old file stays
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    bool open();
    bool write(const QByteArray &bytes); // all of them, or false with the reason
    bool commit();
    void cancel(); // drops what was written; the old file stays
    // The system's reason for the last failure ("No space left on device").
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
    bool fail(const QString &why);
};

// Every whole-file save goes here (a SafeFile written at once). On failure
// `error` gets the system's reason and the old file is as it was.
bool saveFileSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// A regular file's whole contents; nothing when it cannot be read or is
// larger than `maxBytes` (a file chosen by mistake is not read into memory).
std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes);

} // namespace kelvo
