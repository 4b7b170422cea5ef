/*
 * Reads and writes profile-style settings held as an ordered list of sections, each holding an
 * ordered list of key/value entries. fromText() builds the list, and toText() writes it back in
 * the same order. load() and save() wrap these with file decoding, encoding and the safe save.
 * Every lookup goes through findSection() and sameName(), so section and key names match without
 * regard to case. Setters change the first matching entry in place or append a new one.
 */
#include "IniFile.h"

#include "Cp1251.h"
#include "Numbers.h"
#include "SafeSave.h"

#include <QFile>

namespace kelvo {
namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Strips one matching pair of quotes only. "'abc'" gives abc, while "\"abc'" and a lone quote
// character are returned unchanged.
QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == QLatin1Char('"') || f == QLatin1Char('\'')) && v.back() == f)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    Section *current = nullptr;
    // Splitting on LF alone is enough for CR LF files, because trimmed() then removes the trailing
    // CR.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // Text after the closing bracket is ignored, and a header with no ']' is skipped entirely.
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                continue;
            const QString name = line.mid(1, close - 1).trimmed();
            // A repeated header reopens the earlier section, so its keys merge into the first one
            // rather than forming a second section.
            current = ini.findSection(name);
            if (!current) {
                ini.m_sections.append({name, {}});
                // The pointer stays valid because m_sections is only appended to here, and current
                // is reassigned right after each append.
                current = &ini.m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before any header are dropped, as are lines with no '=' or one that begins with
        // '='.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        // A key already present in this section keeps its first value; later duplicates are
        // discarded.
        bool seen = false;
        for (const Entry &e : std::as_const(current->entries))
            seen = seen || sameName(e.key, key);
        if (!seen)
            current->entries.append({key, unquote(line.mid(eq + 1).trimmed())});
    }
    return ini;
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    return fromText(cp1251::decodeFileText(bytes));
}

bool IniFile::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Clearing keeps the documented promise that a failed load leaves the object empty, not
        // holding stale sections.
        m_sections.clear();
        return false;
    }
    *this = fromBytes(f.readAll());
    return true;
}

QString IniFile::toText() const
{
    QString out;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // Writing the separator before every section except the first puts blank lines between
        // sections without a trailing one.
        if (i > 0)
            out += QStringLiteral("\r\n");
        out += QLatin1Char('[') + m_sections[i].name + QStringLiteral("]\r\n");
        for (const Entry &e : m_sections[i].entries)
            out += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
    }
    return out;
}

QByteArray IniFile::toBytes() const
{
    // Values are not escaped, so characters the code page cannot hold are saved as '?'.
    return cp1251::encode(toText());
}

bool IniFile::save(const QString &path, QString *error) const
{
    return saveFileSafely(path, toBytes(), error);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // The const overload reuses the mutable search; nothing is modified through the cast.
    return const_cast<IniFile *>(this)->findSection(name);
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (sameName(e.key, key))
                return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            out << e.key;
    return out;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (sameName(e.key, key))
                return e.value;
    return def;
}

int IniFile::intValue(const QString &section, const QString &key, int def) const
{
    // The key check lets a missing key and an unparsable value both fall back to def.
    if (!hasKey(section, key))
        return def;
    return parseInt(value(section, key)).value_or(def);
}

bool IniFile::boolValue(const QString &section, const QString &key, bool def) const
{
    // The default passes through as 1 or 0. "-1" or "5" give true, "0" gives false, and a text
    // such as "True" is not an integer, so it yields def.
    return intValue(section, key, def ? 1 : 0) != 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // The section is created on demand, so setValue on a new section adds it at the end.
    Section *s = findSection(section);
    if (!s) {
        m_sections.append({section, {}});
        s = &m_sections.last();
    }
    for (Entry &e : s->entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s->entries.append({key, value});
}

void IniFile::setInt(const QString &section, const QString &key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniFile::setBool(const QString &section, const QString &key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    // Removes every section whose name matches, not just the first.
    m_sections.removeIf([&](const Section &s) { return sameName(s.name, section); });
}

} // namespace kelvo
