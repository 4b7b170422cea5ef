#pragma once

#include "ConfigImageFiles.h"
#include "TableWorkFiles.h"

namespace kelvo {

// The configuration kind: a controller keeps the image of its configuration
// record, the other types a configuration table. Each command goes to the
// one the device's type keeps.
class ConfigurationFiles final : public WorkFileHandler
{
public:
    ConfigurationFiles(ConfigImageFiles &image, TableWorkFiles &table) : m_image(image), m_table(table) {}

    bool handles(int tag) const override { return m_image.handles(tag) || m_table.handles(tag); }
    bool openAttached(int tag, const QString &path) override { return of(tag).openAttached(tag, path); }
    bool chooseAndOpen(int tag) override { return of(tag).chooseAndOpen(tag); }
    bool save(int tag, const QString &path) override { return of(tag).save(tag, path); }
    bool saveAs(int tag) override { return of(tag).saveAs(tag); }
    bool create(int tag) override { return of(tag).create(tag); }
    bool unsaved(int tag) override { return of(tag).unsaved(tag); }

private:
    WorkFileHandler &of(int tag) const
    {
        return m_image.handles(tag) ? static_cast<WorkFileHandler &>(m_image) : static_cast<WorkFileHandler &>(m_table);
    }

    ConfigImageFiles &m_image;
    TableWorkFiles &m_table;
};

} // namespace kelvo
