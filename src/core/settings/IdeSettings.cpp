/*
 * Maps the program's own settings file to IdeSettings. Reading starts from the defaults and
 * replaces each value that is present and allowed. Ranged integers fall back to their default when
 * out of range, and the event interval is taken only if both of its ends read. Writing starts from
 * an empty file. The merge keys and the work-file list are left out when they hold nothing to say.
 */
#include "IdeSettings.h"

#include "text/IniFile.h"
#include "text/Numbers.h"

namespace kelvo {
namespace {

const QString kAbout = QStringLiteral("ABOUT");
const QString kPaths = QStringLiteral("PATHS");
const QString kRegims = QStringLiteral("REGIMS");
const QString kVisual = QStringLiteral("PARAMS_VISUAL");
const QString kFilter = QStringLiteral("FILTER_EVENTS");
const QString kWork = QStringLiteral("WORKFILES");

int bounded(const IniFile &ini, const QString &section, const QString &key, int def, int lo, int hi)
{
    // Out of range gives `def`, not the nearer limit: a Regim of 7 against 0..3 reads as 0.
    const int v = ini.intValue(section, key, def);
    return v >= lo && v <= hi ? v : def;
}

// A missing key is its default; a text that is no date and time is nothing.
std::optional<QDateTime> dateTimeOr(const IniFile &ini, const QString &key, const QDateTime &def)
{
    if (!ini.hasKey(kFilter, key))
        return def;
    return parseDateTime(ini.value(kFilter, key));
}

} // namespace

// The only defaults that depend on the program directory or on real dates; the rest are the
// struct's initialisers.
IdeSettings IdeSettings::defaults(const QString &appDir)
{
    IdeSettings s;
    s.lastProject = appDir + QStringLiteral("Project1.prj");
    s.dateTimeEventFrom = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0));
    s.dateTimeEventTo = QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59));
    return s;
}

IdeSettings IdeSettings::fromIni(const IniFile &ini, const QString &appDir)
{
    IdeSettings s = defaults(appDir);
    s.showAbout = ini.boolValue(kAbout, QStringLiteral("ShowAbout"), s.showAbout);
    s.lastProject = ini.value(kPaths, QStringLiteral("LastProject"), s.lastProject);
    s.regim = ViewMode(bounded(ini, kRegims, QStringLiteral("Regim"), 0, 0, 3));
    s.subRegimVis = bounded(ini, kRegims, QStringLiteral("SubRegimVis"), 0, 0, 2);
    // ImageVariable falls back to 2 for anything other than 1 or 2, including a missing key.
    s.imageVariable = bounded(ini, kVisual, QStringLiteral("ImageVariable"), 2, 1, 2);
    s.mergeReads = ini.boolValue(kVisual, QStringLiteral("MergeReads"), s.mergeReads);
    s.mergeGap = bounded(ini, kVisual, QStringLiteral("MergeGap"), s.mergeGap, 0, 16);
    // FilterEvents has no range check; any integer the file holds is taken.
    s.filterEvents = ini.intValue(kFilter, QStringLiteral("FilterEvents"), s.filterEvents);
    // The interval is one: an end that does not read puts both back to their defaults.
    const auto from = dateTimeOr(ini, QStringLiteral("DateTimeEventFrom"), s.dateTimeEventFrom);
    const auto to = dateTimeOr(ini, QStringLiteral("DateTimeEventTo"), s.dateTimeEventTo);
    if (from && to) {
        s.dateTimeEventFrom = *from;
        s.dateTimeEventTo = *to;
    }
    // A count outside 0..1000 reads as 0, and then no tags are read at all. A listed tag whose key
    // is missing is read as 0, so the list keeps its length.
    const int count = bounded(ini, kWork, QStringLiteral("CountWorkFiles"), 0, 0, 1000);
    for (int i = 0; i < count; ++i)
        s.workFileTags << ini.intValue(kWork, QStringLiteral("TagWorkFile%1").arg(i), 0);
    // Read even when the list is empty, while toIni writes it only together with a non-empty list.
    s.activeWorkFileTag = ini.intValue(kWork, QStringLiteral("TagActiveWorkFile"), 0);
    return s;
}

void IdeSettings::toIni(IniFile &ini) const
{
    ini.clear();
    ini.setBool(kAbout, QStringLiteral("ShowAbout"), showAbout);
    ini.setValue(kPaths, QStringLiteral("LastProject"), lastProject);
    ini.setInt(kRegims, QStringLiteral("Regim"), int(regim));
    ini.setInt(kRegims, QStringLiteral("SubRegimVis"), subRegimVis);
    ini.setInt(kFilter, QStringLiteral("FilterEvents"), filterEvents);
    ini.setValue(kFilter, QStringLiteral("DateTimeEventFrom"), dateTimeText(dateTimeEventFrom));
    ini.setValue(kFilter, QStringLiteral("DateTimeEventTo"), dateTimeText(dateTimeEventTo));
    ini.setInt(kVisual, QStringLiteral("ImageVariable"), imageVariable);
    // Written once changed, so that a file that never had them stays as it was.
    const IdeSettings d;
    if (mergeReads != d.mergeReads || mergeGap != d.mergeGap) {
        ini.setBool(kVisual, QStringLiteral("MergeReads"), mergeReads);
        ini.setInt(kVisual, QStringLiteral("MergeGap"), mergeGap);
    }
    // With no work files none of the WORKFILES keys are written, and activeWorkFileTag is not
    // written either, so it reads back as 0.
    if (workFileTags.isEmpty())
        return;
    ini.setInt(kWork, QStringLiteral("CountWorkFiles"), int(workFileTags.size()));
    for (qsizetype i = 0; i < workFileTags.size(); ++i)
        ini.setInt(kWork, QStringLiteral("TagWorkFile%1").arg(i), workFileTags[i]);
    ini.setInt(kWork, QStringLiteral("TagActiveWorkFile"), activeWorkFileTag);
}

IdeSettings IdeSettings::load(const QString &appDir)
{
    IniFile ini;
    // The load result is not checked, so a missing or unreadable file gives the defaults for this
    // program directory.
    ini.load(appDir + fileName());
    return fromIni(ini, appDir);
}

bool IdeSettings::save(const QString &appDir) const
{
    IniFile ini;
    // The file is rebuilt from scratch, so keys this struct does not know are not kept.
    toIni(ini);
    return ini.save(appDir + fileName());
}

} // namespace kelvo
