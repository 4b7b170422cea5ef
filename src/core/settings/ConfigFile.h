#pragma once

#include "text/IniFile.h"

#include <QString>

namespace kelvo {

// A settings file that writes through at once and never raises: it is
// read-only when asked to be or when the existing file is write-protected,
// and a failed write or erase latches it read-only.
class CConfigFile
{
public:
    explicit CConfigFile(const QString &path, bool readOnly = false);
    virtual ~CConfigFile() = default;

    const QString &path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    bool fileExists() const { return m_FileExist; }
    const IniFile &ini() const { return m_ini; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);

protected:
    bool commit();

    QString m_path;
    IniFile m_ini;
    bool m_readOnly = false;
    bool m_FileExist = false;
};

// The product family's shared configuration "ardax.ini".
class CArdaxConfig : public CConfigFile
{
public:
    using CConfigFile::CConfigFile;

#define KELVO_FAMILY_KEY(Name, Section, Key, Default)                                                         \
    QString Get##Name() const { return readString(QStringLiteral(Section), QStringLiteral(Key), QStringLiteral(Default)); } \
    bool Set##Name(const QString &v) { return writeString(QStringLiteral(Section), QStringLiteral(Key), v); }

    KELVO_FAMILY_KEY(ConfLocation, "Path", "ConfLocation", "")
    KELVO_FAMILY_KEY(ConfLocationType, "Path", "ConfLocationType", "default")
    KELVO_FAMILY_KEY(DataLocation, "Path", "DataLocation", ".\\Data\\")
    KELVO_FAMILY_KEY(DataLocationType, "Path", "DataLocationType", "default")
    KELVO_FAMILY_KEY(TMPLocation, "Path", "TMPLocation", ".\\TMP\\")
    KELVO_FAMILY_KEY(TMPLocationType, "Path", "TMPLocationType", "default")
    KELVO_FAMILY_KEY(LogLocation, "Path", "LogLocation", "")
    KELVO_FAMILY_KEY(LogLocationType, "Path", "LogLocationType", "default")
    KELVO_FAMILY_KEY(LangLocation, "Path", "LangLocation", ".\\Lang\\")
    KELVO_FAMILY_KEY(LangLocationType, "Path", "LangLocationType", "default")
    KELVO_FAMILY_KEY(XMLLocation, "Path", "XMLLocation", "")
    KELVO_FAMILY_KEY(XMLLocationType, "Path", "XMLLocationType", "default")
    KELVO_FAMILY_KEY(InternalBufDir, "BufPth", "BufDir", "")
    KELVO_FAMILY_KEY(CSOIp, "SrvLog", "SrvAddr", "127.0.0.1")
#undef KELVO_FAMILY_KEY

    bool GetIsFireMode() const { return readBool(QStringLiteral("FireMode"), QStringLiteral("on"), false); }
    bool SetIsFireMode(bool on) { return writeBool(QStringLiteral("FireMode"), QStringLiteral("on"), on); }

    // Copies every section and key of another file into this one.
    bool copyFrom(const IniFile &other);
};

} // namespace kelvo
