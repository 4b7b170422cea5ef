#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

// A settings file with the rules of Windows profile files: section and key
// names compare without regard to case, values are trimmed (and lose one pair
// of enclosing quotes), nothing is unescaped, the text is Windows-1251 (a
// UTF-8 mark is honoured on reading). Sections and keys keep their order;
// new ones are appended. The first of duplicated sections or keys wins.
class IniFile
{
public:
    IniFile() = default;
    static IniFile fromText(const QString &text);
    static IniFile fromBytes(const QByteArray &bytes);

    // Missing or unreadable files give an empty IniFile and false.
    bool load(const QString &path);
    // Written through the safe save; false when the file could not be replaced.
    bool save(const QString &path, QString *error = nullptr) const;
    QString toText() const; // CR LF lines, a blank line between sections
    QByteArray toBytes() const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    // A value that is not a decimal integer gives the default.
    int intValue(const QString &section, const QString &key, int def) const;
    // Integers: any non-zero value is true.
    bool boolValue(const QString &section, const QString &key, bool def) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    void setInt(const QString &section, const QString &key, int value);
    void setBool(const QString &section, const QString &key, bool value);
    void eraseSection(const QString &section);
    void clear() { m_sections.clear(); }

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QList<Section> m_sections;
};

} // namespace kelvo
