#pragma once

class QString;

namespace kelvo {

class WorkFileSet;
class WorkTabsController;
struct WorkFileContext;

// The project file's life: create, open, save and save as, and whether
// anything is unsaved, with the questions before the project is replaced and
// before the window closes.
class ProjectDocument
{
public:
    ProjectDocument(WorkFileContext &ctx, WorkTabsController &tabs, WorkFileSet &files) : m_ctx(ctx), m_tabs(tabs), m_files(files) {}

    bool createProject();                   // "Создать"
    bool openProject();                     // "Открыть"
    bool openProjectFile(const QString &path);
    bool saveProject();                     // "Сохранить"
    bool saveProjectAs();                   // "Сохранить как..."
    bool saveAll();                         // "Сохранить все": false when some save failed
    // The project differs from its file, or an open work file from its own.
    bool unsaved();
    // The closing question; false when the window must stay open.
    bool askToSaveAtClose();

private:
    bool askToSaveBeforeReplacing();

    WorkFileContext &m_ctx;
    WorkTabsController &m_tabs;
    WorkFileSet &m_files;
};

} // namespace kelvo
