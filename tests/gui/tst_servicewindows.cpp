// The service tools' windows offscreen: each opens from its place, runs its
// loop against the simulated devices and stops; the calibration and
// capacity dialogs leave their commands pending only after the number was
// retyped.
#include "CycleRig.h"
#include "MainWindowBench.h"
#include "PeerProcess.h"
#include "SimDriver.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "config/FormShowEEPROM.h"
#include "devices/SpaceVar.h"
#include "exchange/ExchangeCycle.h"
#include "link/FormCommunicationExtra.h"
#include "link/PortMap.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/WorkFiles.h"
#include "protocols/FormDeviceService.h"
#include "service/ServiceAccess.h"
#include "settings/ConnectSettings.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"
#include "tasks/DeviceTasks.h"
#include "devices/Calibration.h"
#include "slavetools/CalibrationDialogs.h"
#include "slavetools/FrmCFGRilko.h"
#include "slavetools/FrmSlaveT.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kelvo;
using namespace kelvo::sim;
using namespace Qt::StringLiterals;

namespace {

// The main window on the simulated devices, with the controller marked and connected.
struct Bench : test::MainWindowBench
{
    // Waits for startup to finish, then activates the controller's tree node with a Yes queued for
    // the marking question. It returns whether the exchange cycle reports its link connected
    // within ten seconds. A false return from either wait lets the caller's QVERIFY stop the test
    // before it touches a service window.
    bool mark()
    {
        // Activating the node while startup is still pending would run alongside the startup's own
        // work, so the wait comes first.
        if (!QTest::qWaitFor([this] { return !w->startupPending(); }))
            return false;
        // The answer must be queued before activate, because the question is asked during that
        // call and takes the first queued answer.
        op.answers = {Answer::Yes};
        w->projectTree().activate(1380);
        // Marking is followed by a real identification exchange with the simulated devices, hence
        // the ten-second allowance rather than the default timeout.
        return QTest::qWaitFor([this] { return w->exchange().LinkConnected; }, 10000);
    }
    // Looks for a top-level menu whose title matches exactly, then for an item in it with exactly
    // the given text. Matching is by visible text, so the strings must include any doubled or
    // padding spaces the menu uses.
    QAction *menuAction(const QString &menu, const QString &text) const
    {
        for (QAction *m : w->menuBar()->actions())
            if (m->text() == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (a->text() == text)
                        return a;
        // Null when either the menu or the item is absent; callers that trigger the result at once
        // rely on it being found.
        return nullptr;
    }
    // Counts the frames the simulated Zelvar has received whose byte at index 3 is 0xFD. Tests
    // take the count before and after an action, and the difference is how many such frames that
    // action sent.
    int transits() const
    {
        int n = 0;
        for (const QByteArray &f : zelvar->received)
            n += quint8(f[3]) == 0xFD;
        return n;
    }
};

// The main window whose line is the simulated driver service on this
// machine, reached over XML-RPC as with "kelvo --demo --driver".
struct DriverBench : test::DriverWindowBench
{
    // The window is shown at construction, so its service windows can become visible once they are
    // opened.
    DriverBench() { w->show(); }
    // Does the same as Bench::mark, but on a window whose line goes through the driver bench. The
    // Yes is queued before activate for the same reason.
    bool mark()
    {
        if (!QTest::qWaitFor([this] { return !w->startupPending(); }))
            return false;
        op.answers = {Answer::Yes};
        w->projectTree().activate(1380);
        return QTest::qWaitFor([this] { return w->exchange().LinkConnected; }, 10000);
    }
};

// Runs `seen` whenever `watched` paints.
struct PaintWatch : QObject
{
    // Left empty until assigned; eventFilter checks it, so the filter can be installed before a
    // callback is set.
    std::function<void()> seen;
    // Returning false lets every event, including the paint, continue to the watched widget. The
    // watcher only observes and never changes what is drawn.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && seen)
            seen();
        return false;
    }
};

// The configuration pages, "Ведомые" among them, show only with the
// controller's configuration tab open: read it from the device first, as an
// engineer would.
bool openConfiguration(TFormMainIDE &w, test::ScriptedOperator &op)
{
    // Queues a No for the question the device read may ask.
    op.answers = {Answer::No};
    w.workFiles().readConfigFromDevice(0);
    // Both conditions must hold: the ReadConfig task has been taken, and the exchange is no longer
    // running. Up to 20 s is allowed for the whole read.
    const bool done = QTest::qWaitFor([&w] { return !w.tasks().has(TaskKind::ReadConfig) && !w.exchange().running(); }, 20000);
    // A refresh makes the configuration pages reflect the freshly read record before callers look
    // up their widgets by object name.
    w.refresh();
    // Clearing the messages lets callers compare them with an empty list afterwards, whatever the
    // read reported.
    op.messages.clear();
    // The refresh and the clearing run even when the wait timed out; the result still tells the
    // caller whether the read finished.
    return done;
}

// Returns an empty string for a cell that has no item yet, so tests can poll a grid cell without
// checking for null.
QString cell(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

// The modal dialog that is up, once it is.
template <class Dialog>
void whenUp(const std::function<void(Dialog &)> &act)
{
    // The dialog is opened by a blocking call that the caller makes after whenUp, so the action is
    // scheduled 50 ms ahead and runs inside that dialog's own event loop. whenUp must therefore be
    // called before the dialog is opened.
    QTimer::singleShot(50, [act] {
        // QTRY_VERIFY polls until the dialog of that type is the active modal widget. If that
        // never happens, it fails and returns from the lambda without calling act.
        QTRY_VERIFY(qobject_cast<Dialog *>(QApplication::activeModalWidget()));
        act(*qobject_cast<Dialog *>(QApplication::activeModalWidget()));
    });
}

} // namespace

// Each slot builds its own bench or rig, so no window, simulated device or scripted answer carries
// over from one test to the next.
class TstServiceWindows : public QObject
{
    Q_OBJECT

private slots:
    void serviceWindowInTheMainWindow();
    void slaveLineLoopStartsAndStops();
    void memoryDumpFromTheExtrasWindow();
    void loopControllerWindow();
    void calibrationDialog();
    void capacityDialog();
    void serviceToolsOverTheDriver();
    void slaveAskedDuringACycle();
};

// Opens the service window from the "Сервис" menu and runs the address-127 link check. It then
// reads the display board's version, writes and reads back the reply delay, and leaves through the
// window's free area. No messages may be raised along the way.
void TstServiceWindows::serviceWindowInTheMainWindow()
{
    Bench b;
    QVERIFY(b.mark());
    gui::TFormDeviceService &s = b.w->serviceWindow();
    b.menuAction(u"Сервис"_s, u"Сервисное окно (ВН)"_s)->trigger();
    QCOMPARE(b.w->statusPanel(2), u"ВН"_s);
    QVERIFY(s.isVisible());
    QCOMPARE(s.windowTitle(), u"Zelvar (v2.00 и выше)     Порт  COM1"_s);
    QVERIFY(!s.action(u"Конфигурация"_s)->isEnabled());
    QVERIFY(!s.deviceLabel()->isVisible());

    // A successful check shows the device label, enables "Конфигурация" and disables "Порт" and
    // the reset action, with no message to the operator.
    s.action(u"Адрес 127"_s)->trigger();
    QCOMPARE(b.op.messages, QStringList{});
    QCOMPARE(s.deviceLabel()->text(), u"Zelvar  v2,01:0    Адрес - 127"_s);
    QVERIFY(s.deviceLabel()->isVisible());
    QVERIFY(s.action(u"Конфигурация"_s)->isEnabled());
    QVERIFY(!s.action(u"Порт"_s)->isEnabled());
    QVERIFY(!s.action(u" Сброс "_s)->isEnabled());
    // The exchange cycle goes on with the key the check agreed.
    const int cycles = b.w->exchange().identificationsCompleted;
    // Waiting for more than cycles + 1 requires at least two identifications completed after the
    // check. One that was already in flight when the check ran therefore cannot satisfy the wait
    // on its own.
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().identificationsCompleted > cycles + 1, 5000);
    QVERIFY(b.w->exchange().LinkConnected);

    // A click on the device label reads the display board's version and only then enables the
    // reset action.
    QTest::mouseClick(s.deviceLabel(), Qt::LeftButton);
    QCOMPARE(s.displayLabel()->text(), u"Версия платы дисплея 1,05"_s);
    QVERIFY(s.action(u" Сброс "_s)->isEnabled());

    s.action(u"Задержка перед ответом"_s)->trigger();
    QVERIFY(s.delayGroup()->isVisible());
    // Writing 7 must reach the simulated Zelvar's replyDelay and show the "sent" indicator.
    s.delayEdit()->setText(u"7"_s);
    s.delayGroup()->findChild<QPushButton *>(u"BtnWriteDelay"_s)->click();
    QVERIFY(s.delaySent()->isVisible());
    QCOMPARE(int(b.zelvar->replyDelay), 7);
    // The edit is cleared before the read, so the 7 that reappears can only have come back from
    // the device.
    s.delayEdit()->clear();
    s.delayGroup()->findChild<QPushButton *>(u"BtnReadDelay"_s)->click();
    QCOMPARE(s.delayEdit()->text(), u"7"_s);
    // A click inside the delay group at (3, 3) closes the group.
    QTest::mouseClick(s.delayGroup(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!s.delayGroup()->isVisible());

    // A click on the free area brings the configuration window.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(s.width() - 5, s.height() - 5));
    QCOMPARE(b.w->statusPanel(2), u"Конфигурация"_s);
    QCOMPARE(b.op.messages, QStringList{});
}

// Starts the slave-line loop, waits for its first readings, stops it and then checks that the loop
// has stopped sending. Afterwards it checks the window's memory read and its range check on
// writes.
void TstServiceWindows::slaveLineLoopStartsAndStops()
{
    Bench b;
    QVERIFY(b.mark());
    gui::TFrmSlaveT &s = b.w->slaveLineWindow();
    b.menuAction(u"Сервис"_s, u"Ведомый  Zelvar"_s)->trigger();
    QVERIFY(s.isVisible());
    QCOMPARE(s.EdAdrSlave->text(), u"2"_s);
    QCOMPARE(cell(s.SG1, 9, 0), u"D Out"_s);
    s.BtnStart->click();
    // While the loop runs, Start stays disabled and TimerC drives the polling.
    QVERIFY(!s.BtnStart->isEnabled());
    QVERIFY(s.TimerC->isActive());
    // Row 9 column 1 stays empty until the loop's first full round has arrived; up to 20 s is
    // allowed for it.
    QTRY_VERIFY_WITH_TIMEOUT(!cell(s.SG1, 9, 1).isEmpty(), 20000);
    QCOMPARE(cell(s.SG1, 6, 1), u"40,00"_s);
    QCOMPARE(cell(s.SG1, 9, 1), u"$10"_s);
    QVERIFY(b.w->exchange().LinkConnected); // the cycle went on beside the loop
    s.BtnStop->click();
    QVERIFY(s.BtnStart->isEnabled());
    // The timer is polled rather than checked at once: Stop re-enables Start immediately, but the
    // timer may stop only afterwards.
    QTRY_VERIFY(!s.TimerC->isActive());
    // Taking the count and waiting 600 ms with no new 0xFD frames shows that no request of the
    // loop is still being sent after Stop.
    const int transits = b.transits();
    QTest::qWait(600);
    QCOMPARE(b.transits(), transits);

    // The memory commands of the window.
    s.LEd1->setText(u"192"_s);
    s.LEd2->setText(u"2"_s);
    s.BtnReadCfg->click();
    QCOMPARE(cell(s.SG2, 0, 0), u"192"_s);
    QCOMPARE(cell(s.SG2, 2, 0), QString());
    // 300 lies outside -128...255, so the write is refused with one message, and slave 2's
    // simulated memory receives no write at all.
    s.SG2->item(0, 1)->setText(u"300"_s);
    s.BtnWriteCFG->click();
    QCOMPARE(b.op.messages, QStringList{u"Байт 192: значение 300 вне диапазона -128...255"_s});
    QVERIFY(static_cast<SimZelvar &>(*b.zelvar->slaves[2]).memoryWrites.isEmpty());
}

// First asks for a dump with no current device: exactly one message is shown and no text appears.
// Then it marks the controller, opens the dump from the extras window and checks its text. Finally
// it saves the dump, asking before it replaces an existing file.
void TstServiceWindows::memoryDumpFromTheExtrasWindow()
{
    Bench b;
    QVERIFY(QTest::qWaitFor([&] { return !b.w->startupPending(); }));
    gui::TFShowEEPROM &dump = b.w->memoryDumpWindow();
    // Without a controller current there is nothing to show, and it says so.
    b.w->project().DefineCurrentPribTree(0);
    dump.Button1Click();
    QCOMPARE(b.op.messages.size(), 1);
    QVERIFY(dump.text().isEmpty());
    QVERIFY(b.mark());
    TFormCommunicationExtra &extra = b.w->communicationExtraWindow();
    extra.show();
    QWidget *left = nullptr;
    // The control that opens the dump is found as the leftmost of the 12 x 12 widgets in the
    // extras window, by comparing their x positions.
    for (QWidget *c : extra.findChildren<QWidget *>())
        if (c->size() == QSize(12, 12) && (!left || c->x() < left->x()))
            left = c;
    QVERIFY(left);
    QTest::mouseDClick(left, Qt::LeftButton);
    QVERIFY(dump.isVisible());
    QCOMPARE(dump.windowTitle(), u"FShowEEPROM"_s);
    QVERIFY(dump.text().isEmpty());
    dump.findChild<QPushButton *>(u"Button1"_s)->click();
    // The text depends on the marked controller's record. Its expected start and fields are built
    // from VarConfig rather than fixed numbers.
    const QString once = dump.text();
    // The marked controller's record, as its configuration window holds it.
    const TVarConf &record = b.w->project().CurrentPribor()->VarConfig;
    QVERIFY(once.startsWith(u"<------>\nВсякое\n<------>\n3 - MB_Params = %1\n"_s.arg(record.MB_Params)));
    QVERIFY(once.contains(u"\n5 - MB_Address = %1\n"_s.arg(record.MB_Address)));
    dump.findChild<QPushButton *>(u"Button1"_s)->click();
    QCOMPARE(dump.text(), once); // the text anew, not twice

    // The file is saved with CRLF line endings and a trailing CRLF, so the expected bytes are the
    // shown text with each \n replaced, plus one more \r\n.
    const QString file = b.dir.filePath(u"dump.txt"_s);
    b.op.files = {file};
    QVERIFY(dump.saveText());
    QCOMPARE(QString::fromUtf8(test::readAll(file)), QString(once).replace(u'\n', u"\r\n"_s) + u"\r\n"_s);
    // A new file is written without the overwrite question.
    QVERIFY(!b.op.questions.contains(projecttexts::kOverwrite));
    // The same file again: replaced only after a Yes.
    QVERIFY(test::writeAll(file, "old"));
    b.op.files = {file};
    b.op.answers = {Answer::No};
    // With No, saveText returns false and the file keeps its old contents.
    QVERIFY(!dump.saveText());
    QCOMPARE(b.op.questions.last(), projecttexts::kOverwrite);
    QCOMPARE(test::readAll(file), QByteArray("old"));
    // Each save consumes a file name, so one is queued again before the next attempt.
    b.op.files = {file};
    b.op.answers = {Answer::Yes};
    QVERIFY(dump.saveText());
    QCOMPARE(QString::fromUtf8(test::readAll(file)), QString(once).replace(u'\n', u"\r\n"_s) + u"\r\n"_s);
}

// Runs the loop-controller window on a CycleRig, without a main window. ServiceAccess joins the
// rig's project, exchange cycle and simulated context, and the window is built on it with the
// rig's operator. It checks the step-by-step reading of the loop types, the measuring loop and the
// counter command.
void TstServiceWindows::loopControllerWindow()
{
    test::CycleRig r;
    service::ServiceAccess access(r.project, r.cycle, r.sim.ctx);
    gui::TFrmCFGRilko w(access, r.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), u"Конфигурирование  Рилко"_s);
    // Start remains disabled until the loop types have been read.
    QVERIFY(!w.BtnStart->isEnabled());
    // Each round shows as it arrives: when the second round is announced the
    // first one's types are in the grid; the label's growing text never
    // takes room from the grid.
    const int gridWidth = w.SG1->width();
    QString firstRoundSeen;
    QList<int> widths;
    // The watcher runs on each paint of the progress label during the read. It records the grid's
    // width every time, and the first time the label announces the second round it copies row 2
    // column 3. Both checks depend on the read painting between rounds while GetListAD's click is
    // still running.
    PaintWatch watch;
    watch.seen = [&] {
        widths << w.SG1->width();
        if (w.LabelProgress->text() == u"Читаются типы ШС 9..."_s && firstRoundSeen.isEmpty())
            firstRoundSeen = cell(w.SG1, 2, 3);
    };
    w.LabelProgress->installEventFilter(&watch);
    w.GetListAD->click();
    // The filter is removed before the PaintWatch on the stack goes out of scope.
    w.LabelProgress->removeEventFilter(&watch);
    QCOMPARE(firstRoundSeen, u"7"_s);
    QVERIFY(!widths.isEmpty());
    for (int width : std::as_const(widths))
        QCOMPARE(width, gridWidth);
    QCOMPARE(w.LabelProgress->text(), u"Типы ШС считаны!"_s);
    // A maximum of 0 means the horizontal scroll bar has no range, so every column fits in the
    // grid.
    QCOMPARE(w.SG1->horizontalScrollBar()->maximum(), 0); // every column in sight
    // A longer label text is set by hand to confirm that the layout alone never narrows the grid.
    w.LabelProgress->setText(u"Читаются типы ШС 121..."_s);
    QApplication::processEvents();
    QCOMPARE(w.SG1->width(), gridWidth);
    // Row 2 column 0 is shown right-aligned with leading spaces, and the last row checked is 127.
    QCOMPARE(cell(w.SG1, 2, 0), u"  3"_s);
    QCOMPARE(cell(w.SG1, 2, 3), u"7"_s);
    QCOMPARE(cell(w.SG1, 127, 3), u"0"_s);
    QVERIFY(w.BtnStart->isEnabled());

    // Picks sensor 3 and the third type button before starting the measuring loop. The loop's
    // first reading appears in EdParam1.
    w.EdNumSensor1->setText(u"3"_s);
    w.RGrTypeAD[2]->setChecked(true);
    w.BtnStart->click();
    QVERIFY(!w.BtnStart->isEnabled());
    QTRY_COMPARE(w.EdParam1->text(), u"1,50"_s);
    w.BtnStop->click();
    QVERIFY(w.BtnStart->isEnabled());
    // Stop both re-enables Start and stops Timer1 at once.
    QVERIFY(!w.Timer1->isActive());

    w.EdValueRilkoCounter->setText(u"100000"_s);
    w.BtnSetRilkoCounter->click();
    // The counter command reports success through the operator's message.
    QCOMPARE(r.op.messages, QStringList{u"Команда выполнена!"_s});
}

// Opens the Dorvik calibration dialog for Calibr_AIn3 without a main window, and drives it through
// whenUp while openCalibrationDialog blocks. The dialog accepts a value only after the random
// number has been retyped. Its connection type decides the value, and out-of-range values are
// refused by the dialog's own timer. Confirming leaves one Calibration task holding the variable
// and the millivolts.
void TstServiceWindows::calibrationDialog()
{
    test::ScriptedOperator op;
    TSpaceVar &dorvik = *devicetypes::byName(TSpaceVar::kDorvik);
    const int variable = dorvik.indexOfName(u"Calibr_AIn3"_s);
    QVERIFY(variable >= 0);
    bool checked = false;
    whenUp<gui::TClassCalibrAIn>([&](gui::TClassCalibrAIn &d) {
        QCOMPARE(d.windowTitle(), u"Calibr_AIn3"_s);
        QVERIFY(!d.supply());
        QVERIFY(!d.FButtonCalibrAIn->isEnabled());
        QVERIFY(!d.FEditCalibrValue->isEnabled());
        d.FEditCalibrValue->setText(u"5000"_s);
        // A wrong number, FRandomNumber + 1, keeps the button disabled even though 5000 is itself
        // a valid value.
        d.FEditRandomNumber->setText(QString::number(d.FRandomNumber + 1));
        d.step();
        QVERIFY(!d.FButtonCalibrAIn->isEnabled()); // a valid value, the number not retyped
        d.FEditRandomNumber->setText(QString::number(d.FRandomNumber));
        d.step();
        QCOMPARE(d.FEditCalibrValue->text(), u"0"_s); // the jumper
        QVERIFY(!d.FEditCalibrValue->isEnabled());
        QVERIFY(d.FButtonCalibrAIn->isEnabled());
        // The second connection type sets the value to 10000.
        d.FRGTypeConnect[1]->setChecked(true);
        d.step();
        QCOMPARE(d.FEditCalibrValue->text(), u"10000"_s);
        // 65536 does not fit the quint16 millivolts. The dialog's timer, not step, disables the
        // button and colours the edit red, so the checks poll.
        d.FEditCalibrValue->setText(u"65536"_s);
        QTRY_VERIFY(!d.FButtonCalibrAIn->isEnabled()); // the dialog's own timer
        QVERIFY(d.FEditCalibrValue->styleSheet().contains(u"red"_s));
        d.FEditCalibrValue->setText(u"65535"_s);
        QTRY_VERIFY(d.FButtonCalibrAIn->isEnabled());
        // The flag is set just before the click that closes the dialog, so it proves the whole
        // sequence ran inside the modal loop.
        checked = true;
        d.FButtonCalibrAIn->click();
    });
    DeviceTasks tasks;
    gui::openCalibrationDialog(nullptr, op, tasks, dorvik, variable);
    QVERIFY(checked);
    QCOMPARE(op.messages, QStringList{slavetools::calibrationtexts::kCalibrationNotice});
    QVERIFY(tasks.has(TaskKind::Calibration));
    QCOMPARE(tasks.find(TaskKind::Calibration)->get<CalibrationParams>()->variable, variable);
    QCOMPARE(tasks.find(TaskKind::Calibration)->get<CalibrationParams>()->millivolts, quint16(65535));
    // The task is taken out, so the final !tasks.any() shows that Cancel adds nothing.
    tasks.take(TaskKind::Calibration);

    // A supply input shows item 0 until the number is retyped, then the voltage; "Отмена" leaves nothing pending.
    whenUp<gui::TClassCalibrAIn>([](gui::TClassCalibrAIn &d) {
        // For a supply input the dialog starts on the first connection type and moves to the
        // second once the number is retyped, showing 24000.
        QVERIFY(d.supply());
        QVERIFY(d.FRGTypeConnect[0]->isChecked());
        d.FEditRandomNumber->setText(QString::number(d.FRandomNumber));
        d.step();
        QVERIFY(d.FRGTypeConnect[1]->isChecked());
        QCOMPARE(d.FEditCalibrValue->text(), u"24000"_s);
        d.FButtonCancelAIn->click();
    });
    gui::openCalibrationDialog(nullptr, op, tasks, dorvik, dorvik.indexOfName(u"Calibr_UPower1"_s));
    QVERIFY(!tasks.any());
}

// Answering No to the capacity question opens no dialog and leaves no task. After a Yes, the
// dialog resets the time to 0 until the random number is retyped. It disables Start for 4096 and
// enables Stop for 600. Clicking Stop leaves a Capacity task with the stop command and 600
// seconds.
void TstServiceWindows::capacityDialog()
{
    test::ScriptedOperator op;
    TSpaceVar &ferrel = *devicetypes::byName(TSpaceVar::kFerrel);
    const int variable = ferrel.indexOfName(u"Изм_Емкости"_s);
    op.answers = {Answer::No};
    DeviceTasks tasks;
    gui::openCapacityDialog(nullptr, op, tasks, ferrel, variable);
    QCOMPARE(op.questions, QStringList{slavetools::calibrationtexts::kCapacityQuestion});
    QVERIFY(!tasks.any());

    op.answers = {Answer::Yes};
    whenUp<gui::TClassCap>([](gui::TClassCap &d) {
        d.FEditTimeValue->setText(u"600"_s);
        d.step();
        // Before the number is retyped, step puts 0 back into the time edit and keeps Stop
        // disabled.
        QCOMPARE(d.FEditTimeValue->text(), u"0"_s); // no number retyped yet
        QVERIFY(!d.FButtonStop->isEnabled());
        d.FEditRandomNumber->setText(QString::number(d.FRandomNumber));
        d.FEditTimeValue->setText(u"4096"_s);
        d.step();
        // With the number retyped, 4096 still disables Start.
        QVERIFY(!d.FButtonStart->isEnabled());
        d.FEditTimeValue->setText(u"600"_s);
        d.step();
        QVERIFY(d.FButtonStop->isEnabled());
        d.FButtonStop->click();
    });
    gui::openCapacityDialog(nullptr, op, tasks, ferrel, variable);
    // Yields null when no Capacity task exists, so the QVERIFY below fails instead of
    // dereferencing a missing task.
    const CapacityParams *asked = tasks.has(TaskKind::Capacity) ? tasks.find(TaskKind::Capacity)->get<CapacityParams>() : nullptr;
    QVERIFY(asked);
    QCOMPARE(asked->variable, variable);
    QCOMPARE(asked->command, slavetools::kCapacityStop);
    QCOMPARE(asked->seconds, quint16(600));
}

// Repeats the service tools on the driver bench, whose line reaches the simulated devices through
// the driver service. It covers the address-127 check, the slave version request, the slave-line
// loop and the loop-controller counter, with the link still connected at the end.
void TstServiceWindows::serviceToolsOverTheDriver()
{
    DriverBench b;
    QVERIFY(b.mark());
    // The service window's link check.
    gui::TFormDeviceService &s = b.w->serviceWindow();
    s.action(u"Адрес 127"_s)->trigger();
    QCOMPARE(b.op.messages, QStringList{});
    QCOMPARE(s.deviceLabel()->text(), u"Zelvar  v2,01:0    Адрес - 127"_s);
    QVERIFY(s.action(u"Конфигурация"_s)->isEnabled());

    // "Ведомые" / "Запросить".
    QVERIFY(openConfiguration(*b.w, b.op));
    auto *edit = b.w->findChild<QLineEdit *>(u"EditAddressSlave"_s);
    auto *ask = b.w->findChild<QPushButton *>(u"BtnAskSlaveVersion"_s);
    auto *version = b.w->findChild<QLabel *>(u"LblSlaveVersion"_s);
    QVERIFY(edit && ask && version);
    // The address is replaced by typed keys rather than setText, and the request button is awaited
    // until it becomes enabled.
    edit->selectAll();
    QTest::keyClicks(edit, u"2"_s);
    QTRY_VERIFY(ask->isEnabled());
    ask->click();
    // The reply over the driver arrives later, so the version label is polled until it starts with
    // "Тип 32".
    QTRY_VERIFY(version->text().startsWith(u"Тип 32"_s));
    QCOMPARE(b.op.messages, QStringList{});

    // The slave line window's loop.
    gui::TFrmSlaveT &line = b.w->slaveLineWindow();
    // The window is brought up directly rather than from the menu, and its loop must give the same
    // "40,00" reading as on the direct line.
    line.showInFront();
    line.BtnStart->click();
    QVERIFY(!line.BtnStart->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!cell(line.SG1, 9, 1).isEmpty(), 20000);
    QCOMPARE(cell(line.SG1, 6, 1), u"40,00"_s);
    line.BtnStop->click();
    QTRY_VERIFY(!line.TimerC->isActive());

    // The loop-controller window's counter.
    gui::TFrmCFGRilko &rilko = b.w->loopControllerWindow();
    rilko.showInFront();
    rilko.EdValueRilkoCounter->setText(u"100000"_s);
    rilko.BtnSetRilkoCounter->click();
    // Polled, because the command's success message is awaited rather than expected at once over
    // the driver.
    QTRY_COMPARE(b.op.messages, QStringList{u"Команда выполнена!"_s});
    QVERIFY(b.w->exchange().LinkConnected);
}

// Clicks "Запросить" eight times, every 3 ms, only while the exchange cycle is running. Each click
// must yield exactly one 0xFD frame, the override cursor must show during the clicks and be gone
// at the end, and no message may appear.
void TstServiceWindows::slaveAskedDuringACycle()
{
    // "Запросить" pressed while the exchange cycle waits for an answer - the
    // click is handled inside that wait - runs right after the cycle.
    Bench b;
    QVERIFY(b.mark());
    QVERIFY(openConfiguration(*b.w, b.op));
    auto *edit = b.w->findChild<QLineEdit *>(u"EditAddressSlave"_s);
    auto *ask = b.w->findChild<QPushButton *>(u"BtnAskSlaveVersion"_s);
    auto *version = b.w->findChild<QLabel *>(u"LblSlaveVersion"_s);
    QVERIFY(edit && ask && version);
    edit->selectAll();
    QTest::keyClicks(edit, u"2"_s);
    QTRY_VERIFY(ask->isEnabled());
    const int before = b.transits();
    int clicks = 0;
    bool cursorShown = false;
    QTimer presser;
    presser.setInterval(3);
    connect(&presser, &QTimer::timeout, [&] {
        // A click is counted only while a cycle runs and the button is enabled, so every click
        // falls within a cycle's wait. The count stops at eight.
        if (b.w->exchange().running() && clicks < 8 && ask->isEnabled()) {
            ++clicks;
            ask->click();
            // Once the override cursor has been seen during any click, the flag stays true.
            cursorShown = cursorShown || QApplication::overrideCursor();
        }
    });
    presser.start();
    QTRY_VERIFY_WITH_TIMEOUT(clicks == 8, 20000);
    presser.stop();
    QVERIFY(cursorShown);
    // Exactly eight new frames: a request pressed during a cycle is neither lost nor sent twice.
    QTRY_COMPARE_WITH_TIMEOUT(b.transits() - before, 8, 10000);
    // The override cursor is restored only after the last request is done, so this is polled.
    QTRY_VERIFY(!QApplication::overrideCursor());
    QVERIFY(version->text().startsWith(u"Тип 32"_s));
    QCOMPARE(b.op.messages, QStringList{});
}

QTEST_MAIN(TstServiceWindows)
#include "tst_servicewindows.moc"
