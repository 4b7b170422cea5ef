/*
 * Finds the family configuration file and the standard directories it names. The family base comes
 * from two environment values; if that directory cannot be made, the program's own "ardax.ini" is
 * used instead. A new family file is first filled from the program's copy. Each directory is then
 * resolved from its path and type in the file, and the directories are created only when the
 * family file exists.
 */
#include "FamilyPaths.h"

#include "ConfigFile.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

QString envValue(const PathContext &ctx, const char *name)
{
    // A context with no `env` function, or a variable that is not set, yields an empty text.
    return ctx.env ? ctx.env(QString::fromLatin1(name)).value_or(QString()) : QString();
}

bool makeDir(const QString &dir)
{
    // An empty path counts as a failure, so a location that resolves to nothing is never created.
    return !dir.isEmpty() && QDir().mkpath(dir);
}

} // namespace

FamilyPaths FamilyPaths::resolve(const PathContext &ctx)
{
    FamilyPaths out;
    const int baseType = locationTypeCode(envValue(ctx, "KELVO_FAMILY_LOCATION_TYPE"));
    const QString basePath = envValue(ctx, "KELVO_FAMILY_BASE_PATH");

    const QString appFile = ctx.appDir + QStringLiteral("ardax.ini");
    const QString familyDir = withTrailingSlash(resolveLocation(ctx, basePath, baseType, DirKind::Config));
    // The family directory must exist or be creatable; otherwise the file next to the program is
    // used.
    out.configFile = makeDir(familyDir) ? familyDir + QStringLiteral("ardax.ini") : appFile;

    CArdaxConfig config(out.configFile);
    // Only a family file that is missing, is not the program's own file, and has a program copy to
    // read gets seeded. copyFrom commits, which creates the file, so configFileExists below is
    // then true.
    if (!config.fileExists() && QFileInfo(out.configFile) != QFileInfo(appFile) && QFileInfo(appFile).isFile()) {
        IniFile seed;
        if (seed.load(appFile))
            config.copyFrom(seed);
    }
    out.configFileExists = config.fileExists();

    const QString bufDir = config.GetInternalBufDir();
    auto locate = [&](const QString &path, const QString &typeText, DirKind kind) {
        return withTrailingSlash(resolveLocation(ctx, path, locationTypeCode(typeText), kind, bufDir));
    };
    out.configDir = locate(config.GetConfLocation(), config.GetConfLocationType(), DirKind::Config);
    out.dataDir = locate(config.GetDataLocation(), config.GetDataLocationType(), DirKind::Data);
    const QString tmpType = config.GetTMPLocationType();
    // With the default type the temporary directory is the buffer directory from the "BufPth"
    // section; when that is empty as well, "temp/" under the program directory is used.
    out.tempDir = locationTypeCode(tmpType) != LocDefault ? locate(config.GetTMPLocation(), tmpType, DirKind::Temp)
                                                          : withTrailingSlash(bufDir);
    if (out.tempDir.isEmpty())
        out.tempDir = ctx.appDir + QStringLiteral("temp/");
    out.logDir = locate(config.GetLogLocation(), config.GetLogLocationType(), DirKind::Log);
    out.langDir = locate(config.GetLangLocation(), config.GetLangLocationType(), DirKind::Lang);
    out.xmlDir = locate(config.GetXMLLocation(), config.GetXMLLocationType(), DirKind::Xml);

    if (out.configFileExists) {
        // A configuration directory that cannot be created is replaced by the default one for its
        // kind; the other directories get no such fallback, and a failure to create them is
        // ignored.
        if (!makeDir(out.configDir)) {
            out.configDir = withTrailingSlash(resolveLocation(ctx, QString(), LocDefault, DirKind::Config));
            makeDir(out.configDir);
        }
        for (const QString &dir : {out.dataDir, out.tempDir, out.logDir, out.langDir, out.xmlDir})
            makeDir(dir);
    }
    return out;
}

} // namespace kelvo
