#pragma once

#include <QString>

namespace kelvo {

class Operator;
class Project;

// The project commands' core: what "Создать", "Открыть" and the questions
// around them do to the project, apart from the windows.
namespace projectcommands {

// Asks whether to save the project before it is replaced; false when the
// person cancels (or the save they asked for failed).
bool askToSaveBeforeReplacing(Project &project, Operator &op, bool workFilesChanged = false);

// A new project in its own directory: the chosen path without its extension
// becomes the directory. Nothing is written to disk but the directory.
bool createProject(Project &project, Operator &op, const QString &chosenPath);

// Reads a project file; the reader's own message, then "Ошибка открытия файла
// проекта!" on failure. The open project stays as it was when it fails.
bool openProject(Project &project, Operator &op, const QString &path);

// "Сохранить": the project file at its own path.
bool saveProject(Project &project, Operator &op);

} // namespace projectcommands
} // namespace kelvo
