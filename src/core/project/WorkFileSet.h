#pragma once

#include "ConfigurationFiles.h"
#include "EventWorkFiles.h"

#include <QList>

namespace kelvo {

class WorkTabsController;
struct WorkFileContext;

// A device's work files of every kind, each kind behind its handler: opening
// the file a node names, saving what the tabs hold, whether any of it is
// unsaved, and taking a file out of the project.
class WorkFileSet
{
public:
    WorkFileSet(WorkFileContext &ctx, WorkTabsController &tabs);

    // The handler of a work-file tag's kind; nullptr for any other tag. Whether
    // the device keeps that kind is the handler's `handles`.
    WorkFileHandler *handlerOf(int tag);

    ConfigImageFiles &configImages() { return m_image; }
    TableWorkFiles &configTables() { return m_configTables; }
    VisualWorkFiles &visual() { return m_visual; }
    EventWorkFiles &events() { return m_events; }
    ConfigurationFiles &configuration() { return m_configuration; }

    bool openWorkFile(int tag);             // a double click on the node, or a tab restored at start
    void restoreTabs(const QList<int> &tags, int activeTag);
    bool saveWorkFile(int tag);             // the work file to its own path
    bool saveActiveWorkFile();              // "Сохранить рабочий файл"
    // An open work file differs from its own file.
    bool workFilesChanged();
    // Marks the open tables that differ from their files in their records'
    // alarms; true when any does.
    bool updateTableAlarms();
    void Delete_File(int tag);              // its tab closed, its path "Нет файла"
    bool removeWorkFile(int tag);           // "Удалить файл", with its question

private:
    WorkFileContext &m_ctx;
    WorkTabsController &m_tabs;
    ConfigImageFiles m_image;
    TableWorkFiles m_configTables;
    VisualWorkFiles m_visual;
    EventWorkFiles m_events;
    ConfigurationFiles m_configuration{m_image, m_configTables};
};

} // namespace kelvo
