#pragma once

#include <QString>

namespace kelvo {

class TVarConf;

// The configuration image file (*.bin): 1153 bytes of the record, no header.
namespace configfile {

// Through the safe save: a failure keeps the old file; `error` says why.
bool WriteConfToFile(const TVarConf &record, const QString &path, QString *error = nullptr);
// A missing file gives "Файла "name" не существует!"; a shorter file leaves
// the fields past its end as they were; a longer one is refused, the record untouched.
bool ReadConfigFile(TVarConf &record, const QString &path, QString *error = nullptr);
// Whether the record differs from its file (a missing file counts as different).
bool FileConfigChange(const TVarConf &record, const QString &path);

} // namespace configfile
} // namespace kelvo
