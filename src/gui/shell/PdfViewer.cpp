/*
 * Decides whether any program on the system is registered to open PDF files, first by scanning
 * application entries under each data folder's "applications" tree, then by reading mailcap files.
 * DesktopPlaces::fromEnvironment builds the folder and file lists from environment variables,
 * falling back to common defaults. pdfViewerKnown walks those lists in order and stops at the
 * first match. A file over a megabyte, or one that cannot be opened, counts as no match.
 */
#include "PdfViewer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace kelvo {
namespace {

// Both MIME names count as PDF, compared without regard to case.
const QStringList kPdfTypes{QStringLiteral("application/pdf"), QStringLiteral("application/x-pdf")};

// The value of a key in an entry's "[Desktop Entry]" group; empty when absent.
QString entryValue(const QByteArray &text, const QString &key)
{
    // Set and cleared at each group header, so keys are taken only from lines between "[Desktop
    // Entry]" and the next header; the first matching line wins.
    bool inEntry = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The key must be followed, after optional spaces, by '='. So "MimeTypeX=..." or
        // "Name[ru]=..." does not match "MimeType" or "Name". The value is everything after the
        // first '=', trimmed.
        if (inEntry && line.startsWith(key) && line.mid(key.size()).trimmed().startsWith(QLatin1Char('=')))
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

bool entryOpensPdf(const QString &path)
{
    QFile f(path);
    // The size is checked before opening; a missing file gives size 0 and then fails to open.
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    // An entry marked Hidden=true is skipped whatever types it lists.
    if (entryValue(text, QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false; // an entry taken away
    // MimeType is ';'-separated: "text/plain;application/pdf;" gives two types, and the empty tail
    // is dropped.
    const QStringList types = entryValue(text, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(types.begin(), types.end(), [](const QString &t) { return kPdfTypes.contains(t.trimmed(), Qt::CaseInsensitive); });
}

bool mailcapOpensPdf(const QString &path)
{
    QFile f(path);
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // A mailcap line's type is the field before its first ';'; a blank line or one with no ';'
        // never matches.
        const QString type = line.section(QLatin1Char(';'), 0, 0).trimmed();
        if (line.contains(QLatin1Char(';')) && kPdfTypes.contains(type, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList pathList(const char *variable, const QStringList &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // "/a::/b" gives /a and /b; an unset variable, or one holding only colons, gives the fallback.
    const QStringList list = value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return list.isEmpty() ? fallback : list;
}

} // namespace

DesktopPlaces DesktopPlaces::fromEnvironment()
{
    const QString home = QDir::homePath();
    DesktopPlaces p;
    // The user's data folder comes before the system ones.
    p.dataDirs = pathList("XDG_DATA_HOME", {home + QStringLiteral("/.local/share")})
                 + pathList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    p.mailcaps = pathList("MAILCAPS", {home + QStringLiteral("/.mailcap"), QStringLiteral("/etc/mailcap"),
                                       QStringLiteral("/usr/etc/mailcap"), QStringLiteral("/usr/local/etc/mailcap")});
    return p;
}

bool pdfViewerKnown(const DesktopPlaces &places)
{
    for (const QString &dir : places.dataDirs) {
        // Searches subfolders too, and yields only readable regular files.
        QDirIterator it(dir + QStringLiteral("/applications"), {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (entryOpensPdf(it.next()))
                return true;
    }
    // Mailcaps are read only when no application entry matched.
    return std::any_of(places.mailcaps.begin(), places.mailcaps.end(), mailcapOpensPdf);
}

} // namespace kelvo
