/*
 * Carries out the event-file commands on one device's record. Each command finds the TParamsPrib
 * for the tag through tags::recordOf and talks to the person through Operator. It then changes
 * only that record's NameEvent and BrenchEventTab, or raises a device task. StartEventRead and
 * saveEventFileAs both pick their target through chooseTarget. OpenEventFile and saveEventFileAs
 * change NameEvent only after the file has been read or written, so a failure leaves the device's
 * attachment as it was.
 */
#include "EventCommands.h"

#include "events/EventFile.h"
#include "events/EventRead.h"
#include "Operator.h"
#include "tasks/DeviceTasks.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "text/SafeSave.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kelvo::eventcommands {
namespace {

// The dialog's default extension: a name typed without one gets ".blb".
QString withExtension(const QString &path)
{
    // QFileInfo looks only at the last name part, so "log" becomes "log.blb" while "log.txt" is
    // kept as typed.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".blb") : path;
}

// Proposes the device's attached file when it has one; otherwise a name built from the device name
// in the project folder.
QString proposedName(Project &project, const TParamsPrib &rec)
{
    return rec.NameEvent != kNoFile ? rec.NameEvent
                                    : project.projectDir() + workFileName(QStringLiteral("События_"), rec.NamePrib, QStringLiteral(".blb"));
}

} // namespace

std::optional<QString> chooseTarget(Operator &op, const QString &title, const QString &proposed)
{
    const auto chosen = op.askFileName(FileDialog::Save, title, kFileFilter, proposed);
    // A cancelled dialog and an empty answer both end the command.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // The extension goes on before the existence check, so the overwrite question is about the
    // file that will really be written.
    const QString path = withExtension(*chosen);
    if (QFileInfo::exists(path) && op.ask(projecttexts::kOverwrite) != Answer::Yes)
        return std::nullopt;
    return path;
}

bool StartEventRead(Project &project, Operator &op, DeviceTasks &tasks, int tag, bool &visualisationRunning, int block)
{
    TParamsPrib *rec = tags::recordOf(project.params(), tag);
    const int device = tags::ssPriborFromBranch(tag);
    // Only the marked device is read: a tag whose branch gives 0, or a device other than
    // LocationMark, is refused.
    if (!rec || device == 0 || device != project.params().LocationMark)
        return false;
    if (visualisationRunning) {
        if (op.ask(kStopVisualisation) != Answer::Yes)
            return false;
        // Cleared through the reference, so the caller sees that visualisation has to stop.
        visualisationRunning = false;
    }
    const auto path = chooseTarget(op, QStringLiteral("Сохранить события в файл"), proposedName(project, *rec));
    if (!path)
        return false;
    const QFileInfo folder(QFileInfo(*path).absolutePath());
    // The folder is checked now because the file itself is written later, by the task.
    if (!folder.isDir() || !folder.isWritable()) {
        op.inform(QStringLiteral("Нельзя создать файл ") + *path + QStringLiteral(": папка недоступна для записи."));
        return false;
    }
    // The device names the file only once the read has written it: a read
    // that brings nothing, or is cancelled, leaves the old file and its name.
    tasks.ask(DeviceTask::readEvents(*path, std::clamp(block, 1, events::kMaxBlock)));
    // The task was raised with block clamped to 1..events::kMaxBlock; a block of 0, for example,
    // asks for 1 record per request.
    return true;
}

std::optional<QString> chooseEventFile(Project &project, Operator &op, int tag)
{
    const TParamsPrib *rec = tags::recordOf(project.params(), tag);
    if (!rec)
        return std::nullopt;
    // The dialog starts at the attached file, or at the project folder when there is none.
    return op.askFileName(FileDialog::Open, QStringLiteral("Открыть файл событий"), kFileFilter,
                          rec->NameEvent != kNoFile ? rec->NameEvent : project.projectDir());
}

std::optional<QList<events::TEventRecord>> OpenEventFile(Project &project, Operator &op, int tag, const QString &path)
{
    TParamsPrib *rec = tags::recordOf(project.params(), tag);
    // kNoFile means no file, so it answers nothing without a message.
    if (!rec || path == kNoFile)
        return std::nullopt;
    if (!QFileInfo::exists(path)) {
        op.inform(QStringLiteral("Файла \"") + path + QStringLiteral("\" не существует или он несохранен на диске!"));
        return std::nullopt;
    }
    QString error;
    auto records = events::readEventFile(path, &error);
    if (!records) {
        op.inform(error);
        return std::nullopt;
    }
    // The file is attached only after the whole file has been read.
    rec->NameEvent = path;
    return records;
}

std::optional<QString> saveEventFileAs(Project &project, Operator &op, int tag)
{
    TParamsPrib *rec = tags::recordOf(project.params(), tag);
    if (!rec || rec->NameEvent == kNoFile)
        return std::nullopt;
    const QString source = rec->NameEvent;
    QString error;
    // The file as it is, a remainder after the last whole record included.
    const auto bytes = events::readEventFileBytes(source, &error);
    // The source is read before the dialog, so an unreadable source is reported before anything is
    // asked.
    if (!bytes) {
        op.inform(error);
        return std::nullopt;
    }
    const auto path = chooseTarget(op, QStringLiteral("Сохранить файл событий как"), source);
    if (!path)
        return std::nullopt;
    // Choosing the source itself writes nothing, but the path is still recorded below.
    if (QFileInfo(*path) != QFileInfo(source) && !saveFileSafely(*path, *bytes, &error)) {
        op.inform(QStringLiteral("Ошибка сохранения файла ") + *path + QStringLiteral("\r\n") + error);
        return std::nullopt;
    }
    rec->NameEvent = *path;
    return path;
}

QString removeEventFile(Project &project, int tag)
{
    TParamsPrib *rec = tags::recordOf(project.params(), tag);
    if (!rec)
        return QString();
    // Returned as it was, kNoFile included; an unknown tag returns an empty string. The tab tag is
    // cleared with the name, so no tab stays bound to this device's event file.
    const QString old = rec->NameEvent;
    rec->NameEvent = kNoFile;
    rec->BrenchEventTab = 0;
    return old;
}

} // namespace kelvo::eventcommands
