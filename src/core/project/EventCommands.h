#pragma once

#include "events/EventRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

class Operator;
class Project;
class DeviceTasks;

// The commands on a device's event file: read it from the device, open,
// save as and remove. Each takes a tag of the device (its event-file node's
// tag in the tree) and leaves the windows to the caller.
namespace eventcommands {

inline const QString kFileFilter = QStringLiteral("Файлы событий (*.blb)|*.blb|Все файлы|*.*");
inline const QString kStopVisualisation =
    QStringLiteral("Для выполнения данной операции необходимо остановить\rпроцесс визуализации. Остановить сейчас?");

// A file to write an event log to: chosen in the save dialog, given ".blb"
// when typed without an extension, and confirmed when it exists.
std::optional<QString> chooseTarget(Operator &op, const QString &title, const QString &proposed);

// "Считать из прибора": asks to stop visualisation when it runs, asks for the
// file (the device's event file proposed) and raises the read task with
// `block` records per request. Nothing is written, and the device's NameEvent
// stays, until the read brings records. False when the person cancels or the
// device is not the marked one.
bool StartEventRead(Project &project, Operator &op, DeviceTasks &tasks, int tag, bool &visualisationRunning, int block = 1);

// "Открыть файл": the open dialog in the project's folder; nullopt when cancelled.
std::optional<QString> chooseEventFile(Project &project, Operator &op, int tag);

// Attaches an existing file to the device and answers its records. "Нет
// файла" answers nothing quietly; a missing or unreadable file, after its
// message, changes nothing.
std::optional<QList<events::TEventRecord>> OpenEventFile(Project &project, Operator &op, int tag, const QString &path);

// "Сохранить файл как...": the device's event file copied to a chosen file
// (through the safe save), which becomes the device's event file. Answers the
// new path; nullopt when cancelled or refused (after a message).
std::optional<QString> saveEventFileAs(Project &project, Operator &op, int tag);

// "Удалить файл" (after its question): the device has no event file any more;
// the file on disk stays. Answers the path it had.
QString removeEventFile(Project &project, int tag);

} // namespace eventcommands
} // namespace kelvo
