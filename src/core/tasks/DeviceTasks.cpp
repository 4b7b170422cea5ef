/*
 * Keeps at most one queued task of each kind and runs the queue in the fixed order table's order.
 * Each cycle walks the table: standing entries run while their condition holds, and every other
 * place takes its queued task, runs its step and passes the result on.
 */
#include "DeviceTasks.h"

#include <algorithm>

namespace kelvo {

// A function-local static, so the table is built once, on the first call.
const QList<TaskOrder> &taskOrder()
{
    // The order the cycle carries the tasks out in. A new kind of task is one
    // line here, at the place it must run.
    static const QList<TaskOrder> order = {
        {TaskKind::ToArdax, "ToArdax"},
        {TaskKind::ResetArdax, "ResetArdax"},
        // The system settings page's tasks.
        {TaskKind::ReadDateTime, "ReadDateTime"},
        {TaskKind::WriteDateTime, "WriteDateTime"},
        {TaskKind::ReadDelay, "ReadDelay"},
        {TaskKind::WriteDelay, "WriteDelay"},
        {TaskKind::ReadAddress, "ReadAddress"},
        {TaskKind::WriteAddress, "WriteAddress"},
        {TaskKind::ReadMBParams, "ReadMBParams"},
        {TaskKind::WriteMBParams, "WriteMBParams"},
        {TaskKind::Sound, "Sound"},
        {TaskKind::ReadConfig, "ReadConfig"},
        {TaskKind::WriteConfig, "WriteConfig"},
        {TaskKind::Visualisation, "Visualisation"},
        {TaskKind::ReadEvents, "ReadEvents"},
        {TaskKind::Calibration, "Calibration"},
        {TaskKind::Capacity, "Capacity"},
        {TaskKind::ToModbus, "ToModbus"},
        {TaskKind::ResetModbus, "ResetModbus"},
    };
    return order;
}

QString taskName(TaskKind kind)
{
    for (const TaskOrder &o : taskOrder())
        if (o.kind == kind)
            return QLatin1String(o.name);
    // A kind missing from the table is named by its number.
    return QString::number(int(kind));
}

void DeviceTasks::ask(const DeviceTask &task)
{
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const DeviceTask &t) { return t.kind == task.kind; });
    if (it != m_queue.end())
        *it = task;
    else
        m_queue.push_back(task);
}

const DeviceTask *DeviceTasks::find(TaskKind kind) const
{
    for (const DeviceTask &t : m_queue)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

std::optional<DeviceTask> DeviceTasks::take(TaskKind kind)
{
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const DeviceTask &t) { return t.kind == kind; });
    if (it == m_queue.end())
        return std::nullopt;
    DeviceTask task = *it;
    m_queue.erase(it);
    return task;
}

void DeviceTasks::cancel(const QString &word, bool &visualisationRunning)
{
    // Only "All" and "NoVisual" act; only "All" clears the visualisation flag.
    const bool all = word == QLatin1String("All");
    if (!all && word != QLatin1String("NoVisual"))
        return;
    m_queue.clear();
    if (all)
        visualisationRunning = false;
}

void TaskSteps::add(TaskKind kind, Step step)
{
    m_steps.emplace_back(kind, Entry{std::move(step), {}, {}});
}

void TaskSteps::addStanding(TaskKind kind, std::function<bool()> when, std::function<void()> run)
{
    m_steps.emplace_back(kind, Entry{{}, std::move(when), std::move(run)});
}

const TaskSteps::Entry *TaskSteps::entry(TaskKind kind) const
{
    // The first entry registered for a kind wins; a later add for the same kind is never found.
    for (const auto &[k, e] : m_steps)
        if (k == kind)
            return &e;
    return nullptr;
}

QList<TaskResult> TaskSteps::run(DeviceTasks &queue, const std::function<void(const TaskResult &)> &finished) const
{
    QList<TaskResult> results;
    for (const TaskOrder &place : taskOrder()) {
        const Entry *e = entry(place.kind);
        if (!e)
            continue;
        if (e->standing) {
            // Standing entries never touch the queue; without a `when` they run in every cycle.
            if (!e->when || e->when())
                e->standing();
            continue;
        }
        // Out of the queue before it runs: asked again meanwhile, it runs again next cycle.
        const std::optional<DeviceTask> task = queue.take(place.kind);
        if (!task || !e->step)
            continue;
        TaskResult result = e->step(*task);
        // The kind comes from the table, so a step need not set it.
        result.kind = place.kind;
        results.append(result);
        // Each result is reported before the next place runs.
        if (finished)
            finished(result);
    }
    return results;
}

} // namespace kelvo
