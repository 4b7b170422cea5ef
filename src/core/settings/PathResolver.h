#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

// Location types of the family configuration ("default" and anything unknown is 0).
enum LocationType { LocDefault = 0, LocStatic = 1, LocPcName = 2, LocPcIp = 3, LocEnvironment = 4, LocUser = 5 };
int locationTypeCode(const QString &text);

enum class DirKind { Config, Data, Temp, Log, Lang, Xml };

// What resolution needs of the machine; tests fill it by hand.
struct PathContext
{
    QString appDir;    // the application's directory, with a trailing '/'
    QString hostName;
    QString localIp;
    // Environment lookup; nullopt when the variable is not set.
    std::function<std::optional<QString>(const QString &)> env;

    static PathContext fromSystem(const QString &appDir);
};

// The application's directory: $KELVO_HOME when set, otherwise the executable's
// directory when writable and not an installed location, otherwise
// $XDG_CONFIG_HOME/kelvo/ (~/.config/kelvo/). Always ends with '/'.
QString resolveApplicationDirectory(const PathContext &ctx, const QString &executableDir);

// An installed Kelvo: the executable lies in a directory named "bin" of a
// prefix that holds share/kelvo/. Such a place belongs to the package manager
// and is never written, even by root.
bool isInstalledLocation(const QString &executableDir);

// The shared data of an installed Kelvo for an executable in executableDir:
// <prefix>/share/kelvo/ (whether it exists or not).
QString installedDataDirectory(const QString &executableDir);

// The user's manual: the first "*.pdf" (by name) in the application's
// directory, then beside the executable, then in the installed data
// directory. Empty when there is none.
QString findManual(const QString &appDir, const QString &executableDir);

// Both '/' and '\' separate segments. A path that starts with a drive ("X:"),
// with two separators, or with '/' is absolute and used unchanged (but for its
// separators); otherwise each segment is applied to the base: "" and "." are
// skipped, ".." drops the last segment (never the root), others are appended.
// The result keeps a trailing '/' only when the path had a trailing separator.
QString resolveRelative(const QString &base, const QString &path);

// %NAME% expanded from the environment; %APPDATA% is $XDG_CONFIG_HOME
// (~/.config). Unknown names stay as written. nullopt when the result would
// exceed 512 characters.
std::optional<QString> expandEnvironment(const PathContext &ctx, const QString &text);

// A directory of the family from its key value, location type and kind.
// `bufDir` is the BufDir value (the default temporary directory).
QString resolveLocation(const PathContext &ctx, const QString &path, int type, DirKind kind,
                        const QString &bufDir = QString());

QString withTrailingSlash(const QString &dir);

} // namespace kelvo
