#pragma once

#include "ParamsProject.h"

namespace kelvo {

class WorkFileSet;
class WorkTabsController;
struct WorkFileContext;

// The project's devices as the tree's commands change them: added with their
// default work files, and deleted with their tabs.
class DeviceList
{
public:
    DeviceList(WorkFileContext &ctx, WorkTabsController &tabs, WorkFileSet &files) : m_ctx(ctx), m_tabs(tabs), m_files(files) {}

    // "Добавить": a single device of the type at that index in the device types.
    TParamsPrib *addSingleDevice(int typeIndex);
    // A master or slave device: no type can be one, so this asks and ends at the limit.
    void addMasterOrSlave(bool master);
    bool deleteDevice(int deviceTag);

private:
    WorkFileContext &m_ctx;
    WorkTabsController &m_tabs;
    WorkFileSet &m_files;
};

} // namespace kelvo
