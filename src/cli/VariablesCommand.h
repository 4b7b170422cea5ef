#pragma once

#include <QStringList>

namespace kelvo::cli {

// kelvo-cli variables Zelvar|Dorvik|Ferrel [--tsv]: a device type's register map.
int variablesCommand(const QStringList &args);
QString variablesUsage();

} // namespace kelvo::cli
