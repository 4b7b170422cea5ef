#pragma once

#include <QStringList>

namespace kelvo {

// Where this desktop says which programs open which files: the data folders
// whose "applications" hold the programs' entries, and the mailcap files.
struct DesktopPlaces
{
    QStringList dataDirs;
    QStringList mailcaps;

    // From XDG_DATA_HOME and XDG_DATA_DIRS, and MAILCAPS, with their usual defaults.
    static DesktopPlaces fromEnvironment();
};

// Whether some program here opens PDF files: an application entry that takes
// them, or a mailcap line for them. Without one the desktop's opener would
// start and quietly do nothing.
bool pdfViewerKnown(const DesktopPlaces &places = DesktopPlaces::fromEnvironment());

} // namespace kelvo
