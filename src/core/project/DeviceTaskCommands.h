#pragma once

namespace kelvo {

class WorkFileSet;
class DeviceTasks;
class Project;
struct WorkFileContext;

// The commands that ask the next exchange cycle for a transfer: each makes
// sure the work file the transfer fills or sends is attached and in front,
// then raises the device task.
class DeviceTaskCommands
{
public:
    DeviceTaskCommands(WorkFileContext &ctx, WorkFileSet &files);

    void readConfigFromDevice(int configTag);   // 0: the current device's configuration
    void writeConfigToDevice(int configTag);
    void resetDevice();
    // A one-variable write the configuration table asked for, raised as a task.
    static void raiseTableWrite(Project &project, DeviceTasks &tasks);

private:
    WorkFileContext &m_ctx;
    WorkFileSet &m_files;
    DeviceTasks &m_tasks;
};

} // namespace kelvo
