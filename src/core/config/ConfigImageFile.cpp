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
    configpacking::readFileImage(record, f.read(TVarConf::kFileSize));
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
