#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace kelvo {

// What the user can ask of the marked device for the next exchange cycle.
// The cycle runs them in the order of the table in DeviceTasks.cpp, never in
// the order they were asked.
enum class TaskKind {
    ToArdax,
    ResetArdax,
    ReadDateTime,
    WriteDateTime,
    ReadDelay,
    WriteDelay,
    ReadAddress,
    WriteAddress,
    ReadMBParams,
    WriteMBParams,
    Sound,
    ReadConfig,
    WriteConfig,
    Visualisation, // never asked: the pass runs at its place while visualisation runs
    ReadEvents,
    Calibration,
    Capacity,
    ToModbus,
    ResetModbus,
};

// One line of the order table: the kind and the name it goes by in logs and tests.
struct TaskOrder
{
    TaskKind kind;
    const char *name;
};
// The cycle's fixed order, first to last.
const QList<TaskOrder> &taskOrder();
QString taskName(TaskKind kind);

// The data a task carries; most kinds carry none.
struct WriteConfigParams
{
    int index = -1; // the table row to write; -1: every variable
};
struct ReadEventsParams
{
    QString file;  // where the read puts the log
    int block = 1; // records per memory read
};
struct CalibrationParams
{
    int variable = 0; // the device type's variable whose control asked for it
    quint16 millivolts = 0;
};
struct CapacityParams
{
    int variable = 0;
    int command = 0; // start or stop
    quint16 seconds = 0;
};

// One request for the next cycle.
struct DeviceTask
{
    using Params = std::variant<std::monostate, WriteConfigParams, ReadEventsParams, CalibrationParams, CapacityParams>;

    explicit DeviceTask(TaskKind k, Params p = {}) : kind(k), params(std::move(p)) {}
    static DeviceTask writeConfig(int index = -1) { return DeviceTask(TaskKind::WriteConfig, WriteConfigParams{index}); }
    static DeviceTask readEvents(const QString &file, int block)
    {
        return DeviceTask(TaskKind::ReadEvents, ReadEventsParams{file, block});
    }
    static DeviceTask calibration(int variable, quint16 millivolts)
    {
        return DeviceTask(TaskKind::Calibration, CalibrationParams{variable, millivolts});
    }
    static DeviceTask capacity(int variable, int command, quint16 seconds)
    {
        return DeviceTask(TaskKind::Capacity, CapacityParams{variable, command, seconds});
    }

    template <class P>
    const P *get() const
    {
        return std::get_if<P>(&params);
    }

    TaskKind kind;
    Params params;
};

enum class TaskStatus {
    Done,
    Failed,  // tried and the device did not do it
    Refused, // not possible here (wrong device, line or state); nothing was sent
};

// What one task came to. `message` is the text the person was shown for it
// (empty when it said nothing); `value` what it read, when it read something.
struct TaskResult
{
    TaskKind kind = TaskKind::ToArdax;
    TaskStatus status = TaskStatus::Done;
    QVariant value;
    QString message;

    bool done() const { return status == TaskStatus::Done; }
};

// The tasks asked and not yet run: at most one of each kind, a second ask
// replacing the first's data (the last dialog's values are the ones sent).
class DeviceTasks
{
public:
    void ask(const DeviceTask &task);
    void ask(TaskKind kind) { ask(DeviceTask(kind)); }
    bool has(TaskKind kind) const { return find(kind) != nullptr; }
    const DeviceTask *find(TaskKind kind) const;
    // The task of that kind, out of the queue.
    std::optional<DeviceTask> take(TaskKind kind);
    bool any() const { return !m_queue.empty(); }
    int size() const { return int(m_queue.size()); }

    // "All" empties the queue and stops visualisation; "NoVisual" empties it
    // and leaves visualisation running. Any other word changes nothing.
    void cancel(const QString &word, bool &visualisationRunning);

private:
    std::vector<DeviceTask> m_queue; // in the order asked
};

// The work behind each kind, registered by the layer whose code does it; the
// order table decides when each runs.
class TaskSteps
{
public:
    using Step = std::function<TaskResult(const DeviceTask &)>;

    void add(TaskKind kind, Step step);
    // A step run at its place in every cycle while `when` holds, with nothing
    // asked and no result (the visualisation pass).
    void addStanding(TaskKind kind, std::function<bool()> when, std::function<void()> run);

    // Walks the order table once: at each place the task queued then is taken
    // and run, so a task asked by an earlier one runs in the same walk and one
    // asked for an earlier place waits for the next. Kinds without a step stay
    // queued. Each result goes to `finished` as it comes.
    QList<TaskResult> run(DeviceTasks &queue, const std::function<void(const TaskResult &)> &finished = {}) const;

private:
    struct Entry
    {
        Step step;
        std::function<bool()> when;
        std::function<void()> standing;
    };
    std::vector<std::pair<TaskKind, Entry>> m_steps;
    const Entry *entry(TaskKind kind) const;
};

} // namespace kelvo
