#pragma once

#include "config/VarConf.h"
#include "text/ActionLog.h"

#include <QDateTime>
#include <QString>

namespace kelvo {

class Operator;
class Project;

namespace startuptexts {
inline const QString kOpened = QStringLiteral("открытие проекта - ");
inline const QString kCreated = QStringLiteral("создание проекта - ");
inline const QString kSaved = QStringLiteral("сохранение проекта - ");
inline const QString kSavedAs = QStringLiteral("проект сохранен как - ");
inline const QString kTestProject = QStringLiteral("проект загрузить не удалось. Создан тестовый проект.");
} // namespace startuptexts

// Where the unsaved test project of a first start lives.
QString testProjectPath(const QString &appDir);

// Builds the test project: one single device of each type, not saved.
void buildTestProject(Project &project, const QString &appDir);

struct StartupResult
{
    bool opened = false; // the last project opened; otherwise the test project was built
    QString logAction;   // startuptexts::kOpened or kTestProject
};

// The demonstration's own project in `demoDir`: a controller, an I/O module
// and a power unit at the simulated devices' addresses, with the
// controller's configuration file (`config`: the simulated controller's, so
// that its inputs are assigned and its variables read). Written on the first
// demonstration only; later ones open what the person made of it. Empty when
// it cannot be written.
QString ensureDemoProject(const QString &demoDir, Operator &op, const TVarConf &config = TVarConf());

// Opens the last project when its file exists and reads, otherwise builds
// the test project. A file that exists but does not read shows its message.
StartupResult openLastOrTestProject(Project &project, const QString &lastProject, const QString &appDir);

} // namespace kelvo
