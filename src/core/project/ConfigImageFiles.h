#pragma once

#include "WorkFileKinds.h"

namespace kelvo {

class TPribor;
class WorkTabsController;
struct WorkFileContext;

// A controller's configuration file: the image of its configuration record,
// read into the device and written from it.
class ConfigImageFiles : public WorkFileHandler
{
public:
    ConfigImageFiles(WorkFileContext &ctx, WorkTabsController &tabs) : m_ctx(ctx), m_tabs(tabs) {}

    bool handles(int tag) const override;
    bool openAttached(int tag, const QString &path) override;
    bool chooseAndOpen(int tag) override;                    // " Прочитать из файла " and "Открыть файл"
    bool save(int tag, const QString &path) override;
    bool saveAs(int tag) override;                           // " Записать в файл " and "Сохранить файл как..."
    bool create(int tag) override;                           // "Создать файл"
    bool unsaved(int tag) override;

    // Reads the file into the device and opens its tab.
    bool load(int tag, const QString &path);
    // A controller's configuration differs from its file as last read or written.
    static bool unsaved(const TPribor &device);

private:
    WorkFileContext &m_ctx;
    WorkTabsController &m_tabs;
};

} // namespace kelvo
