#pragma once

#include "ParamsProject.h"
#include "TreeTags.h"

#include <QString>

#include <array>

namespace kelvo {

class TSpaceVar;

// The three kinds of work file a device keeps, and where each lives in its record.
struct WorkFileKind
{
    tags::Node node;
    QString TParamsPrib::*path;  // the file, or "Нет файла"
    qint32 TParamsPrib::*tabTag; // the tag of its open tab, 0 when closed
    qint32 TParamsPrib::*alarm;  // bit 1: the file is missing
};
const std::array<WorkFileKind, 3> &workFileKinds();
// The kind of a work-file tag; nullptr for any other tag.
const WorkFileKind *workFileKind(int tag);
// Whether this program reads and writes work files of that kind for devices
// of a type. Commands on kinds it does not are not offered, so that none of
// them attaches a path and then writes nothing.
bool workFileBuilt(tags::Node node, const TSpaceVar *type);

// What every kind of work file answers to. Each takes the tag of the file's
// node in the tree; the questions and messages are the kind's own.
class WorkFileHandler
{
public:
    virtual ~WorkFileHandler() = default;
    // The tag is a file of this kind on a device whose type keeps it.
    virtual bool handles(int tag) const = 0;
    // A double click on the node, or a tab restored at start: the file the
    // device names, or what is open of it when that holds unsaved data.
    virtual bool openAttached(int tag, const QString &path) = 0;
    // "Открыть файл": the open dialog, then the file chosen.
    virtual bool chooseAndOpen(int tag) = 0;
    // To `path`; the device's own path makes what is written the saved state.
    virtual bool save(int tag, const QString &path) = 0;
    virtual bool saveAs(int tag) = 0;   // "Сохранить файл как..."
    virtual bool create(int tag) = 0;   // "Создать файл"
    // What is open differs from what its file last held.
    virtual bool unsaved(int tag) = 0;
};

} // namespace kelvo
