#pragma once

namespace kelvo {

class WorkFileSet;
class DeviceTasks;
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
    // The configuration table's "Запиcать" asked for one variable: the task is raised.
    void raiseTableWrite();

private:
    WorkFileContext &m_ctx;
    WorkFileSet &m_files;
    DeviceTasks &m_tasks;
};

} // namespace kelvo
