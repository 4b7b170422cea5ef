#pragma once

#include "CommandLine.h"

#include <QJsonObject>

namespace kelvo {
struct TParamsPrib;
}

namespace kelvo::cli {

// kelvo-cli project new|show|add|set|remove ...; answers the process exit status.
QList<Command> projectCommands();

// A device of a project as `project show --json` prints it; `group` is
// "master", "slave" or "single".
QJsonObject deviceJson(const char *group, qsizetype index, const TParamsPrib &device);

} // namespace kelvo::cli
