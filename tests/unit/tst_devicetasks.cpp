// The device task queue on its own: the order table decides when a task
// runs, whatever order it was asked in; a task asked by another runs in the
// same walk only when its place is still ahead; the cancel words; a second
// ask of a kind replaces the first's data.
#include "tasks/DeviceTasks.h"

#include <QSet>
#include <QTest>

using namespace kelvo;

namespace {

// Collects the kinds in the order table's own order, so a row built from it asks for every kind.
QList<TaskKind> everyKind()
{
    QList<TaskKind> kinds;
    for (const TaskOrder &o : taskOrder())
        kinds << o.kind;
    return kinds;
}

// Steps for every kind that only note what ran, in the order it ran.
struct Recorder
{
    // One step per kind from the order table, added by the constructor below.
    TaskSteps steps;
    // Names of the tasks that ran, in the order they ran. run clears it first.
    QStringList ran;
    // Results handed to run's callback. run never clears this list, so it builds up over every
    // walk this Recorder makes.
    QList<TaskResult> reported;
    // Condition of the Visualisation standing step. orderTableDecides sets it true and expects the
    // pass in its table place.
    bool visualising = false;

    Recorder()
    {
        for (const TaskOrder &o : taskOrder()) {
            const TaskKind kind = o.kind;
            // Visualisation is added as a standing step with a condition instead of as an asked
            // task. Its step returns no TaskResult, so the pass adds nothing to reported.
            if (kind == TaskKind::Visualisation)
                steps.addStanding(kind, [this] { return visualising; }, [this] { ran << taskName(TaskKind::Visualisation); });
            else
                steps.add(kind, [this, kind](const DeviceTask &) {
                    // Every other kind notes its name and reports Done with empty extra fields.
                    ran << taskName(kind);
                    return TaskResult{kind, TaskStatus::Done, {}, {}};
                });
        }
    }
    QStringList run(DeviceTasks &queue)
    {
        ran.clear();
        // The callback gets each result as the walk produces it.
        steps.run(queue, [this](const TaskResult &r) { reported << r; });
        return ran;
    }
};

} // namespace

class TstDeviceTasks : public QObject
{
    Q_OBJECT

private slots:
    void orderTableDecides_data();
    void orderTableDecides();
    void askedDuringTheWalk();
    void kindsWithoutAStepStay();
    void secondAskReplaces();
    void cancelWords_data();
    void cancelWords();
};

void TstDeviceTasks::orderTableDecides_data()
{
    QTest::addColumn<QList<TaskKind>>("asked");
    QList<TaskKind> all = everyKind();
    // Visualisation is left out because it runs as the standing step, not as an asked task.
    all.removeAll(TaskKind::Visualisation);
    QList<TaskKind> reversed(all.rbegin(), all.rend());
    QList<TaskKind> strided; // every fifth, wrapping round: all of them, scattered
    // Index (i*5) % n visits every position only when n shares no factor with 5. For n = 6 it
    // gives 0, 5, 4, 3, 2, 1. The set-size check below fails the test when the table's size breaks
    // this.
    for (qsizetype i = 0; i < all.size(); ++i)
        strided << all[(i * 5) % all.size()];
    QCOMPARE(QSet<TaskKind>(strided.begin(), strided.end()).size(), all.size());
    QTest::newRow("in the table's order") << all;
    QTest::newRow("reversed") << reversed;
    QTest::newRow("scattered") << strided;
    // The expected list is built from the order table, so the row holds whatever places these two
    // kinds have.
    QTest::newRow("last and first") << QList<TaskKind>{TaskKind::ResetModbus, TaskKind::ToArdax};
    QTest::newRow("events before the configuration")
        << QList<TaskKind>{TaskKind::ReadEvents, TaskKind::Calibration, TaskKind::WriteConfig, TaskKind::ReadConfig};
}

void TstDeviceTasks::orderTableDecides()
{
    QFETCH(QList<TaskKind>, asked);
    DeviceTasks queue;
    for (TaskKind k : asked)
        queue.ask(k);
    Recorder r;
    r.visualising = true;
    // Expected order is the table walked top to bottom, keeping the asked kinds and the standing
    // Visualisation pass, because visualising is true.
    QStringList expected;
    for (const TaskOrder &o : taskOrder())
        if (asked.contains(o.kind) || o.kind == TaskKind::Visualisation)
            expected << QLatin1String(o.name);
    QCOMPARE(r.run(queue), expected);
    // Each asked kind has a step here, so the walk takes every one of them off the queue.
    QVERIFY(!queue.any());
    // Every task asked gave one result, the pass none.
    QCOMPARE(r.reported.size(), asked.size());
}

void TstDeviceTasks::askedDuringTheWalk()
{
    // A read that finds errors asks for the write after it: same walk. A
    // write that wants a restart asks for one whose place has passed: next walk.
    DeviceTasks queue;
    // Only four kinds get steps here. No other kind is asked.
    TaskSteps steps;
    QStringList ran;
    steps.add(TaskKind::ResetArdax, [&](const DeviceTask &) {
        ran << u"reset"_qs;
        return TaskResult{};
    });
    steps.add(TaskKind::WriteDelay, [&](const DeviceTask &) {
        ran << u"delay"_qs;
        // ResetArdax's place is already behind WriteDelay's, so this ask waits for the next walk.
        queue.ask(TaskKind::ResetArdax);
        return TaskResult{};
    });
    steps.add(TaskKind::ReadConfig, [&](const DeviceTask &) {
        ran << u"read"_qs;
        // The task carries index 4. The WriteConfig step reads it back, which shows the data made
        // it through the ask made during the walk.
        queue.ask(DeviceTask::writeConfig(4));
        return TaskResult{};
    });
    int index = 0;
    steps.add(TaskKind::WriteConfig, [&](const DeviceTask &t) {
        ran << u"write"_qs;
        index = t.get<WriteConfigParams>()->index;
        return TaskResult{};
    });
    queue.ask(TaskKind::ReadConfig);
    queue.ask(TaskKind::WriteDelay);
    steps.run(queue);
    // "delay" comes before "read" although ReadConfig was asked first: the table, not the order of
    // asks, decides.
    QCOMPARE(ran, (QStringList{u"delay"_qs, u"read"_qs, u"write"_qs}));
    QCOMPARE(index, 4);
    QVERIFY(queue.has(TaskKind::ResetArdax));
    // ReadConfig, WriteDelay and WriteConfig were taken off, so only ResetArdax is left.
    QCOMPARE(queue.size(), 1);
    ran.clear();
    steps.run(queue);
    QCOMPARE(ran, QStringList{u"reset"_qs});
}

void TstDeviceTasks::kindsWithoutAStepStay()
{
    DeviceTasks queue;
    // ReadEvents has no step in this TaskSteps, so it gives no result and stays queued.
    queue.ask(TaskKind::ReadEvents);
    queue.ask(TaskKind::Sound);
    TaskSteps steps;
    // A Failed result with message "x" is passed out unchanged, and the task still leaves the
    // queue.
    steps.add(TaskKind::Sound, [](const DeviceTask &) { return TaskResult{TaskKind::Sound, TaskStatus::Failed, {}, u"x"_qs}; });
    // With no callback, run hands the results back as its return value.
    const QList<TaskResult> results = steps.run(queue);
    QCOMPARE(results.size(), 1);
    QVERIFY(results[0].kind == TaskKind::Sound && results[0].status == TaskStatus::Failed);
    QCOMPARE(results[0].message, u"x"_qs);
    QVERIFY(queue.has(TaskKind::ReadEvents));
    QVERIFY(!queue.has(TaskKind::Sound));
}

void TstDeviceTasks::secondAskReplaces()
{
    DeviceTasks queue;
    queue.ask(DeviceTask::calibration(3, 100));
    queue.ask(DeviceTask::readEvents(u"a.blb"_qs, 1));
    // A second Calibration replaces the first's data. The count stays at two kinds.
    queue.ask(DeviceTask::calibration(5, 24000));
    QCOMPARE(queue.size(), 2);
    const CalibrationParams *p = queue.find(TaskKind::Calibration)->get<CalibrationParams>();
    QCOMPARE(p->variable, 5);
    QCOMPARE(p->millivolts, quint16(24000));
    // get of another params type returns null, so only CalibrationParams is stored for this kind.
    QVERIFY(!queue.find(TaskKind::Calibration)->get<CapacityParams>());
}

void TstDeviceTasks::cancelWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<bool>("stillVisualising");
    // Rows give the word, whether the queue ends up empty, and whether the visualising flag
    // survives. "All" empties the queue and clears the flag.
    QTest::newRow("All") << u"All"_qs << true << false;
    // "NoVisual" empties the queue but leaves the flag as it was.
    QTest::newRow("NoVisual") << u"NoVisual"_qs << true << true;
    QTest::newRow("another word") << u"Other"_qs << false << true;
    // The match is case-sensitive: "all" does nothing.
    QTest::newRow("case matters") << u"all"_qs << false << true;
    QTest::newRow("empty") << QString() << false << true;
}

void TstDeviceTasks::cancelWords()
{
    QFETCH(QString, word);
    QFETCH(bool, emptied);
    QFETCH(bool, stillVisualising);
    DeviceTasks queue;
    queue.ask(TaskKind::ReadConfig);
    queue.ask(DeviceTask::capacity(2, 9, 600));
    queue.ask(DeviceTask::readEvents(u"e.blb"_qs, 27));
    bool visualising = true;
    // cancel takes the flag by reference and may clear it.
    queue.cancel(word, visualising);
    QCOMPARE(queue.any(), !emptied);
    // Capacity is checked on its own as well as through any().
    QCOMPARE(queue.has(TaskKind::Capacity), !emptied);
    QCOMPARE(visualising, stillVisualising);
}

QTEST_GUILESS_MAIN(TstDeviceTasks)
#include "tst_devicetasks.moc"
