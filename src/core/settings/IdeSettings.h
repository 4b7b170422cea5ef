#pragma once

#include "ViewMode.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kelvo {

class IniFile;

// "VarIDE.ini": modes, last project, visualisation and event-filter options,
// and the work-file tabs open at close.
struct IdeSettings
{
    bool showAbout = true;
    QString lastProject; // default: the application's directory + "Project1.prj"
    ViewMode regim = ViewMode::Configuration; // by its number under "Regim"
    int subRegimVis = 0; // 0 variables, 1 visualisation, 2 graphs
    int imageVariable = 2;
    // Merged reads of the watch pass (off: one read per variable) and the
    // registers a merged read may take unused between two variables.
    bool mergeReads = false;
    int mergeGap = 0;
    int filterEvents = 207;
    QDateTime dateTimeEventFrom;
    QDateTime dateTimeEventTo;
    QList<int> workFileTags; // tree tags of the open tabs, in tab order
    int activeWorkFileTag = 0;

    static QString fileName() { return QStringLiteral("VarIDE.ini"); }
    static IdeSettings defaults(const QString &appDir);

    // Unreadable or out-of-range values give their defaults.
    static IdeSettings fromIni(const IniFile &ini, const QString &appDir);
    // The keys in their fixed order; keys not listed do not survive.
    void toIni(IniFile &ini) const;

    static IdeSettings load(const QString &appDir);
    bool save(const QString &appDir) const;
};

} // namespace kelvo
