#pragma once

#include "WorkFileKinds.h"

namespace kelvo {

class WorkTabsController;
struct WorkFileContext;

// A controller's event files: the log as read from the device. They are
// written as they are read, so there is nothing unsaved to save, and none is
// created empty.
class EventWorkFiles : public WorkFileHandler
{
public:
    EventWorkFiles(WorkFileContext &ctx, WorkTabsController &tabs) : m_ctx(ctx), m_tabs(tabs) {}

    bool handles(int tag) const override;
    bool openAttached(int tag, const QString &path) override { return open(tag, path); }
    bool chooseAndOpen(int tag) override;                          // "Открыть файл"
    bool save(int, const QString &) override { return true; }
    bool saveAs(int tag) override;                                 // "Сохранить файл как..."
    bool create(int) override { return false; }
    bool unsaved(int) override { return false; }

    bool open(int tag, const QString &path);
    // The marked device's event log was read into `path`: its tab shows it.
    void fileRead(const QString &path);

private:
    WorkFileContext &m_ctx;
    WorkTabsController &m_tabs;
};

} // namespace kelvo
