/*
 * Turns configuration values into directory paths. PathContext holds the machine facts: the
 * application directory, host name, first non-loopback IPv4 address and an environment lookup.
 * Apart from file-system checks and the home path, resolution reads the machine only through that
 * context. resolveLocation dispatches on the location type: each known type runs the key value
 * through resolveRelative against appDir, optionally after %NAME% expansion or with a host-name or
 * IP segment appended. Type 0 or any unknown type picks a fixed directory by kind. Input accepts
 * both separators, and relative results are joined with '/'.
 */
#include "PathResolver.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace kelvo {

// The match is case-insensitive, and index i maps to code i + 1 in LocStatic..LocUser order. So
// "PCIP" gives 3, and "default" or any unlisted text gives LocDefault.
int locationTypeCode(const QString &text)
{
    static const QString names[] = {QStringLiteral("static"), QStringLiteral("pcname"), QStringLiteral("pcip"),
                                    QStringLiteral("environment"), QStringLiteral("user")};
    for (int i = 0; i < 5; ++i)
        if (text.compare(names[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    return LocDefault;
}

QString withTrailingSlash(const QString &dir)
{
    // An empty string stays empty instead of becoming "/", which would name the root.
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

PathContext PathContext::fromSystem(const QString &appDir)
{
    PathContext ctx;
    ctx.appDir = withTrailingSlash(appDir);
    ctx.hostName = QHostInfo::localHostName();
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            ctx.localIp = a.toString();
            break;
        }
    }
    if (ctx.localIp.isEmpty())
        ctx.localIp = QStringLiteral("127.0.0.1");
    // The lambda reads the environment again on every lookup and tells an unset variable (nullopt)
    // from one set to an empty value.
    ctx.env = [](const QString &name) -> std::optional<QString> {
        const QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (!e.contains(name))
            return std::nullopt;
        return e.value(name);
    };
    return ctx;
}

QString resolveApplicationDirectory(const PathContext &ctx, const QString &executableDir)
{
    // A context without env skips both environment steps, and a KELVO_HOME that is set but empty
    // counts as unset.
    if (const auto home = ctx.env ? ctx.env(QStringLiteral("KELVO_HOME")) : std::nullopt; home && !home->isEmpty())
        return withTrailingSlash(QDir::cleanPath(QDir(*home).absolutePath()));
    const QFileInfo exe(executableDir);
    // The executable's directory wins only when it exists, is writable and is not a "bin"
    // directory under an installed prefix.
    if (!executableDir.isEmpty() && exe.isDir() && exe.isWritable() && !isInstalledLocation(executableDir))
        return withTrailingSlash(exe.absoluteFilePath());
    QString config;
    if (const auto xdg = ctx.env ? ctx.env(QStringLiteral("XDG_CONFIG_HOME")) : std::nullopt; xdg && !xdg->isEmpty())
        config = *xdg;
    else
        config = QDir::homePath() + QStringLiteral("/.config");
    return withTrailingSlash(config) + QStringLiteral("kelvo/");
}

QString installedDataDirectory(const QString &executableDir)
{
    // Example: "/usr/bin" gives "/usr/share/kelvo/" because cleanPath collapses the "..".
    return withTrailingSlash(QDir::cleanPath(QDir(executableDir).absoluteFilePath(QStringLiteral("../share/kelvo"))));
}

bool isInstalledLocation(const QString &executableDir)
{
    // After cleaning, the last component must be exactly "bin", so "/usr/bin/" and "/usr/./bin"
    // qualify; the share directory must also exist.
    if (executableDir.isEmpty() || QFileInfo(QDir::cleanPath(QDir(executableDir).absolutePath())).fileName() != QLatin1String("bin"))
        return false;
    return QFileInfo(installedDataDirectory(executableDir)).isDir();
}

QString findManual(const QString &appDir, const QString &executableDir)
{
    QStringList places;
    if (!appDir.isEmpty())
        places << appDir;
    if (!executableDir.isEmpty()) {
        places << executableDir;
        places << installedDataDirectory(executableDir);
    }
    for (const QString &place : places) {
        const QDir dir(place);
        // Only readable regular files matching *.pdf are considered, sorted by name; the first
        // place with any match wins and later places are not searched.
        const QStringList pdfs = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Readable, QDir::Name);
        if (!pdfs.isEmpty())
            return QDir::cleanPath(dir.absoluteFilePath(pdfs.first()));
    }
    return {};
}

QString resolveRelative(const QString &base, const QString &path)
{
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    // A letter followed by ':' marks a drive, so "C:x" is treated as absolute too.
    const bool drive = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
    const bool unc = path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//"));
    // Example: "/a\b" becomes "/a/b", while "C:\x" and "\\srv\share" are returned unchanged.
    if (drive || unc || path.startsWith(QLatin1Char('/'))) {
        QString p = path;
        if (!drive && !unc)
            p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return p;
    }

    // The root of the base ("/" or a drive) is never removed by "..".
    QString b = base;
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString root;
    if (b.startsWith(QLatin1Char('/')))
        root = QStringLiteral("/");
    else if (b.size() >= 2 && b[1] == QLatin1Char(':'))
        root = b.left(2) + QLatin1Char('/');
    // Empty segments are skipped, so doubled separators in the base collapse; base "C:\data\"
    // gives root "C:/" and segments [data]. A base with no root yields a relative result.
    QStringList segments = b.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // Example: base "/opt/app/" with "..\logs\.\x" goes [opt, app] to [opt] to [opt, logs, x],
    // giving "/opt/logs/x". Base "/" with "../../a" gives "/a", since ".." on an empty list does
    // nothing.
    for (const QString &seg : path.split(sep)) {
        if (seg.isEmpty() || seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments << seg;
    }
    QString out = root + segments.join(QLatin1Char('/'));
    // Example: "logs\" from "/opt" gives "/opt/logs/", while "logs" gives "/opt/logs".
    if ((path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

std::optional<QString> expandEnvironment(const PathContext &ctx, const QString &text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('%'), i);
        // A single '%' with no closing one is copied as it stands by the branch below.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (open < 0 || close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        std::optional<QString> value;
        // The name is compared case-insensitively. APPDATA maps to XDG_CONFIG_HOME when that is
        // set and non-empty; otherwise it maps to $HOME, or QDir::homePath() when HOME is unset,
        // plus "/.config".
        if (name.compare(QLatin1String("APPDATA"), Qt::CaseInsensitive) == 0) {
            value = ctx.env ? ctx.env(QStringLiteral("XDG_CONFIG_HOME")) : std::nullopt;
            if (!value || value->isEmpty()) {
                const auto home = ctx.env ? ctx.env(QStringLiteral("HOME")) : std::nullopt;
                value = (home ? *home : QDir::homePath()) + QStringLiteral("/.config");
            }
        } else if (!name.isEmpty() && ctx.env) {
            value = ctx.env(name);
        }
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // Not a variable: keep the first '%' and look again from the second.
            out += text.mid(open, close - open);
            // Example: "5% of %HOME%" keeps "5% of ", restarts at the '%' before HOME and expands
            // it, giving "5% of /home/u".
            i = close;
        }
    }
    // The limit counts the whole result, unexpanded text included; callers fall back to the raw
    // text with value_or.
    if (out.size() > 512)
        return std::nullopt;
    return out;
}

QString resolveLocation(const PathContext &ctx, const QString &path, int type, DirKind kind, const QString &bufDir)
{
    switch (type) {
    case LocStatic:
        return resolveRelative(ctx.appDir, path);
    case LocPcName:
        // Example: appDir "/opt/app/", path "logs" and host "pc1" give "/opt/app/logs/pc1/".
        return withTrailingSlash(resolveRelative(ctx.appDir, path)) + ctx.hostName + QLatin1Char('/');
    case LocPcIp:
        return withTrailingSlash(resolveRelative(ctx.appDir, path)) + ctx.localIp + QLatin1Char('/');
    case LocEnvironment:
        // An expansion that exceeds the limit falls back to the raw key value, still resolved
        // against appDir.
        return resolveRelative(ctx.appDir, expandEnvironment(ctx, path).value_or(path));
    case LocUser: {
        // The base is a fixed subdirectory under %APPDATA%, which expands even without env through
        // homePath; appDir is used only when the expansion is too long.
        const QString base = expandEnvironment(ctx, QStringLiteral("%APPDATA%\\Kavro\\")).value_or(ctx.appDir);
        return resolveRelative(base, path);
    }
    default:
        break;
    }
    // This switch is reached only for LocDefault or unknown types, and the key value is ignored.
    // Temp returns bufDir as given, even when empty, and Config, Log and Xml fall to appDir.
    switch (kind) {
    case DirKind::Data:
        return ctx.appDir + QStringLiteral("Data/");
    case DirKind::Lang:
        return ctx.appDir + QStringLiteral("Lang/");
    case DirKind::Temp:
        return bufDir;
    default:
        return ctx.appDir;
    }
}

} // namespace kelvo
