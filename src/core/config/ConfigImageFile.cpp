#include "ConfigImageFile.h"

#include "ConfigPacking.h"
#include "VarConf.h"
#include "text/SafeSave.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo::configfile {

bool WriteConfToFile(const TVarConf &record, const QString &path, QString *error)
{
    return saveFileSafely(path, configpacking::fileImage(record), error);
}

bool ReadConfigFile(TVarConf &record, const QString &path, QString *error)
{
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Файла \"%1\" не существует!").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.read(TVarConf::kFileSize + 1);
    // The layout has no header; a longer file cannot be one of ours, and
    // reading its first bytes would fill the record with something else.
    if (bytes.size() > TVarConf::kFileSize) {
        if (error)
            *error = QStringLiteral("Файл \"%1\" не является файлом конфигурации (больше %2 байт).").arg(path).arg(TVarConf::kFileSize);
        return false;
    }
    configpacking::readFileImage(record, bytes);
    return true;
}

bool FileConfigChange(const TVarConf &record, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    return f.read(TVarConf::kFileSize + 1) != configpacking::fileImage(record);
}

} // namespace kelvo::configfile
