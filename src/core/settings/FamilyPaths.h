#pragma once

#include "PathResolver.h"

#include <QString>

namespace kelvo {

// The product family's standard directories, resolved once at start from the
// family configuration file, which itself is found through two values that on
// Windows sat in the registry; here they come from the environment variables
// KELVO_FAMILY_LOCATION_TYPE and KELVO_FAMILY_BASE_PATH.
struct FamilyPaths
{
    QString configFile; // path of "ardax.ini"
    bool configFileExists = false;
    QString configDir;
    QString dataDir;
    QString tempDir;
    QString logDir;
    QString langDir;
    QString xmlDir;

    // Resolves the directories and, when the family file exists, creates them.
    static FamilyPaths resolve(const PathContext &ctx);
};

} // namespace kelvo
