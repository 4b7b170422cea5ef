/*
 * Keeps a settings file in memory and writes it back whole after every change, so each write or
 * erase is saved at once. The constructor loads the file if it exists and marks it read-only if it
 * cannot be written. Every change goes through commit(), which turns the object read-only for good
 * after the first failed save.
 */
#include "ConfigFile.h"

#include "text/SafeSave.h"

#include <QFileInfo>

namespace kelvo {

CConfigFile::CConfigFile(const QString &path, bool readOnly) : m_path(path), m_readOnly(readOnly)
{
    const QFileInfo info(path);
    // An absent file is not an error: it stays writable and the first successful commit creates
    // it.
    m_FileExist = info.isFile();
    if (m_FileExist) {
        m_ini.load(path);
        if (!info.isWritable())
            m_readOnly = true;
    }
}

QString CConfigFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return m_ini.value(section, key, def);
}

bool CConfigFile::readBool(const QString &section, const QString &key, bool def) const
{
    return m_ini.boolValue(section, key, def);
}

// Saves the whole in-memory file; a refused save latches read-only, so later writes are turned
// down without touching the disk again.
bool CConfigFile::commit()
{
    if (m_readOnly)
        return false;
    if (!m_ini.save(m_path)) {
        m_readOnly = true;
        return false;
    }
    m_FileExist = true;
    return true;
}

bool CConfigFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Checked before the in-memory change, so a read-only file also keeps its old values in
    // memory.
    if (m_readOnly)
        return false;
    m_ini.setValue(section, key, value);
    return commit();
}

bool CConfigFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool CConfigFile::eraseSection(const QString &section)
{
    if (m_readOnly)
        return false;
    m_ini.eraseSection(section);
    return commit();
}

// Adds or overwrites the other file's keys one by one; sections and keys found only here are kept.
// All of it is saved by one commit at the end.
bool CArdaxConfig::copyFrom(const IniFile &other)
{
    if (m_readOnly)
        return false;
    for (const QString &section : other.sections())
        for (const QString &key : other.keys(section))
            m_ini.setValue(section, key, other.value(section, key));
    return commit();
}

} // namespace kelvo
