/*
 * Binds the window's project, operator, tabs, tasks and view mode into one shared context.
 */
#include "WorkFiles.h"

namespace kelvo {

WorkFiles::WorkFiles(Project &project, Operator &op, WorkTabs &tabs, DeviceTasks &tasks, ViewMode &mode)
    : m_ctx(project, op, tabs, tasks, mode)
{
}

} // namespace kelvo
