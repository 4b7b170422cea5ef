/*
 * GUI tests for the configuration window TFCfg. Each test builds a Window, which holds a scripted
 * operator, its own TVarConf record and a shown TFCfg. It then drives the pages with QTest clicks,
 * typing and key presses, and checks the record, the grids' model data, the operator's messages
 * and the window's signals. Some tests add a simulated controller (ArdaxSimRig) or an
 * exchange-cycle rig (CycleRig), so that reads, writes and raised tasks really run. click() needs
 * a visible widget, so a test must bring a page or tab to the front with showPage or focusField
 * before it clicks there.
 */
#include "CycleRig.h"
#include "SimRig.h"
#include "TestSupport.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigTransfer.h"
#include "config/pages/CfgPage.h"
#include "config/pages/PageRegistry.h"
#include "config/pages/SensorsPage.h"
#include "config/pages/CalendarPage.h"
#include "config/pages/SystemPage.h"
#include "config/CalendarPageWidget.h"
#include "config/ConditionsPageWidget.h"
#include "config/AssignPageWidget.h"
#include "config/CfgPageWidget.h"
#include "config/FCfg.h"
#include "config/SensorsPageWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QHeaderView>
#include <QScrollBar>
#include <QScrollArea>

#include <cstring>

using namespace kelvo;
using namespace kelvo::gui;

namespace {

// Searches every QRadioButton below the widget at any depth and returns the first whose text
// matches exactly, or nullptr when none does.
QRadioButton *radio(QWidget *in, const QString &text)
{
    for (QRadioButton *b : in->findChildren<QRadioButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Selects all the text first so the typed keys replace the old value instead of being added to it.
// A failed QVERIFY here returns from this helper only; the failure is recorded, but the calling
// test goes on.
void type(QLineEdit *e, const QString &text)
{
    QVERIFY(e);
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The visibility check makes a click on a page or tab that is not in front fail at once.
void click(QWidget *w)
{
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // Radio buttons and check boxes take clicks on their mark and text only.
    const bool mark = qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w);
    // For example, a check box 20 pixels high is clicked at (6, 10); any other widget is clicked
    // at the centre of its rect.
    QTest::mouseClick(w, Qt::LeftButton, {}, mark ? QPoint(6, w->height() / 2) : w->rect().center());
}

// Clicks the viewport, where a view's cells are drawn, at the centre of the cell's visual rect, as
// a user would.
void clickCell(QTableView *view, int row, int column)
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// A window on its own record, shown offscreen.
struct Window
{
    // Declared before w because members are built in declaration order, and w is built with this
    // operator. Tests read its messages to see what the window reported.
    test::ScriptedOperator op;
    // The window edits this copy through the pointer passed in the constructor. Tests check it
    // after applying, and they can replace it in place without calling setRecord again.
    TVarConf record;
    TFCfg w{op};

    // A failed QVERIFY here returns from the constructor only, and the test goes on with the
    // window as it is.
    explicit Window(const TVarConf &r = TVarConf()) : record(r)
    {
        w.resize(1000, 720);
        w.setRecord(&record);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Looks up a child by object name anywhere below the window; it gives nullptr when the name is
    // missing or the child is not a T.
    template <class T>
    T *find(const QString &name) const
    {
        return w.findChild<T *>(name);
    }
};

// Writes the float's four bytes at offset at, in host byte order; the caller must keep at + 4
// within the array.
void putSingle(QByteArray &b, int at, float v)
{
    std::memcpy(b.data() + at, &v, 4);
}

} // namespace

// QTEST_MAIN runs each private slot as a test; a slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class TstCfgWindow : public QObject
{
    Q_OBJECT

private slots:
    void editSensorAndPidThenSave();
    void pagesFitAMaximisedWindow_data();
    void pagesFitAMaximisedWindow();
    void refusedCellIsSelected();
    void refusedEditTakesFocus();
    void otherPagesFollow();
    void recuperationGroupsFollowTheKind();
    void everyPageShowsTheDemoRecord();
    void fileMenuAndNoRecord();
    void invalidDatesRaiseTheFlag();
    void systemButtonsRaiseTasks();
    void conditionsEditor();
    void slaveTable();
    void calendarClicks();
    void slaveOperations();
};

// Read from the simulated controller, edit sensor 5 and a ventilation PID
// value, apply both, save, open the file again: the file holds the new
// values and, beside them, only what the pages' rules derive.
void TstCfgWindow::editSensorAndPidThenSave()
{
    test::ArdaxSimRig rig;
    TVarConf read;
    // The record is read from the simulated controller with this address set.
    read.AddressArdax = 127;
    const auto outcome = configtransfer::ReadCfg(read, rig.cmd, rig.ctx, nullptr);
    QVERIFY(!outcome.error);
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("before.bin"));
    const QString after = dir.filePath(QStringLiteral("after.bin"));
    // The file written straight from the read record is the baseline; the expected bytes below
    // start from it, so only the edited offsets may differ.
    QVERIFY(configfile::WriteConfToFile(read, before));

    Window win(read);
    // The window only raises the request; this handler writes the window's current record to the
    // second file.
    connect(&win.w, &TFCfg::writeToFileRequested, &win.w, [&] { QVERIFY(configfile::WriteConfToFile(*win.w.record(), after)); });
    // Counts the edits that are applied; the sensor apply below must raise exactly one.
    QSignalSpy edited(&win.w, &TFCfg::recordEdited);

    QVERIFY(win.w.showPage(QStringLiteral("sensors")));
    auto *grid = win.find<QTableView>(QStringLiteral("SGSens"));
    // Row 4, column 1 is the fifth sensor, so the number field must show "5".
    clickCell(grid, 4, 1);
    QCOMPARE(win.find<QLineEdit>(QStringLiteral("EdNumSensor"))->text(), QStringLiteral("5"));
    QCOMPARE(grid->model()->index(4, 1).data().toString(), QStringLiteral("Нет датчика"));
    auto *kinds = win.find<QGroupBox>(QStringLiteral("RGrKindSensor"));
    QVERIFY(radio(kinds, QStringLiteral("Нет датчика"))->isChecked());
    click(radio(kinds, QStringLiteral("ТС")));
    click(radio(win.find<QGroupBox>(QStringLiteral("RGrLines")), QStringLiteral("2 line")));
    auto *material = win.find<QComboBox>(QStringLiteral("CBMaterial"));
    material->setFocus();
    // Steps down at most six times until index 2; the bound keeps the loop finite if a key does
    // not move the selection.
    for (int i = 0; i < 6 && material->currentIndex() != 2; ++i)
        QTest::keyClick(material, Qt::Key_Down);
    QCOMPARE(material->currentText(), QStringLiteral("Pt 1.385"));
    type(win.find<QLineEdit>(QStringLiteral("EdRbegin")), QStringLiteral("1000"));
    // Only applying copies the sensor edits into the record and the grid; before this the row
    // still read "Нет датчика".
    click(win.find<QPushButton>(QStringLiteral("Button27")));
    QCOMPARE(grid->model()->index(4, 1).data().toString(), QStringLiteral("ТС  Pt 1.385"));
    QCOMPARE(edited.size(), 1);

    QVERIFY(win.w.showPage(QStringLiteral("spv")));
    win.w.pageWidget(QStringLiteral("spv"))->focusField(QStringLiteral("SPVPIDKoef[0].PropK")); // its tab to the front
    // Values are typed with a decimal comma, as the page shows them ("2,50" after reopening).
    type(win.find<QLineEdit>(QStringLiteral("SPVPIDKoef[0].PropK")), QStringLiteral("2,5"));
    click(win.find<QPushButton>(QStringLiteral("Button5")));
    // An empty message list means the PID value was accepted.
    QVERIFY(win.op.messages.isEmpty());
    win.find<QAction>(QStringLiteral("menuWtiteToFile"))->trigger();

    // The file: sensor 5 (16 bytes at 66), the first ventilation PID's
    // proportional factor (441) and, as the ventilation page warms by time,
    // the warming temperature 50,0 (298); nothing else.
    QByteArray expected = test::readAll(before);
    expected[66] = 0;
    expected[67] = 2; // 1000 Ω at 0 °C: the range below 1050 Ω
    putSingle(expected, 70, 1000.0f);
    expected[78] = 2;
    expected[79] = 2;
    putSingle(expected, 441, 2.5f);
    putSingle(expected, 298, 50.0f);
    // Comparing the hex forms makes a failure print readable byte dumps.
    QCOMPARE(test::readAll(after).toHex(), expected.toHex());

    // Reading the file into a fresh record and a new window checks that the values survive the
    // file format, not only the open window.
    TVarConf reopened;
    QVERIFY(configfile::ReadConfigFile(reopened, after));
    Window again(reopened);
    again.w.showPage(QStringLiteral("sensors"));
    // Column 2 sums up the sensor: R0 and line resistance with two decimals, and the wire count.
    QCOMPARE(again.find<QTableView>(QStringLiteral("SGSens"))->model()->index(4, 2).data().toString(),
             QStringLiteral("R0 = 1000,00  ; 2-х проводная; Rлинии = 0,00"));
    QCOMPARE(again.find<QLineEdit>(QStringLiteral("SPVPIDKoef[0].PropK"))->text(), QStringLiteral("2,50"));
}

void TstCfgWindow::refusedCellIsSelected()
{
    Window win;
    win.w.showPage(QStringLiteral("ainout"));
    auto *grid = win.find<QTableView>(QStringLiteral("SGSourceAIn"));
    QAbstractItemModel *m = grid->model();
    // Column 1 cannot be selected, so a refusal can only put the current cell in an editable
    // column.
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsSelectable));
    m->setData(m->index(2, 2), QStringLiteral("300"), Qt::EditRole); // as the cell's editor commits it
    m->setData(m->index(3, 2), QStringLiteral("7"), Qt::EditRole);   // typed after the bad cell
    // Moves the current cell away first, so the check below shows that the refusal moved it back
    // to the bad cell.
    clickCell(grid, 0, 2);
    click(win.find<QPushButton>(QStringLiteral("BtnApply1")));
    // The whole apply is refused: both rows 2 and 3 show 255 again, and TargetAInputs[3] keeps its
    // default, though row 3's 7 was a value of its own.
    QCOMPARE(win.op.messages, QStringList{QStringLiteral("Значение 300 вне допустимого диапазона!")});
    QCOMPARE(grid->currentIndex(), m->index(2, 2));
    QCOMPARE(m->index(2, 2).data().toString(), QStringLiteral("255"));
    QCOMPARE(m->index(3, 2).data().toString(), QStringLiteral("255"));
    QCOMPARE(win.record.TargetAInputs[3], Assignment{});

    // Set behind the window's back; clearing must still reset it, since the clear works on the
    // record.
    win.record.TargetAOutputs[7] = {1, 1};
    win.w.pageWidget(QStringLiteral("ainout"))->focusField(QStringLiteral("AdrNumAOut[0].Address")); // the outputs' tab
    QVERIFY(win.find<QTableView>(QStringLiteral("SGTargetAOut"))->isVisible());
    click(win.find<QPushButton>(QStringLiteral("BtnClear2")));
    QCOMPARE(win.record.TargetAOutputs[7], Assignment{});
    // Clearing resets the rows' contents; the grid keeps its eight rows.
    QCOMPARE(win.find<QTableView>(QStringLiteral("SGTargetAOut"))->model()->rowCount(), 8);
}

void TstCfgWindow::refusedEditTakesFocus()
{
    Window win;
    win.w.showPage(QStringLiteral("spv"));
    // Brings a tab of the ventilation page to the front before the edit is typed into and Button5
    // is clicked.
    win.w.pageWidget(QStringLiteral("spv"))->focusField(QStringLiteral("DelayOnVent1"));
    type(win.find<QLineEdit>(QStringLiteral("PresetTempAir")), QStringLiteral("100,5"));
    click(win.find<QPushButton>(QStringLiteral("Button5")));
    QCOMPARE(win.op.messages, QStringList{QStringLiteral("Значение 100,5 вне допустимого диапазона!")});
    auto *edit = win.find<QLineEdit>(QStringLiteral("PresetTempAir"));
    // The refused edit shows the record's value again, with two decimals, and takes the focus.
    QCOMPARE(edit->text(), QStringLiteral("24,00"));
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TstCfgWindow::otherPagesFollow()
{
    Window win;
    win.w.showPage(QStringLiteral("heat"));
    // Both pages have an edit named MinTempBackWater, so each is looked up under its own page;
    // win.find would return whichever it meets first.
    auto *heating = win.w.pageWidget(QStringLiteral("heat"))->findChild<QLineEdit *>(QStringLiteral("MinTempBackWater"));
    auto *heatingShift = win.w.pageWidget(QStringLiteral("heat"))->findChild<QLineEdit *>(QStringLiteral("DeltaTNightDay"));
    type(heatingShift, QStringLiteral("-5")); // typed, not applied: stays while nothing it shows changes
    win.w.showPage(QStringLiteral("spv"));
    auto *ventilation = win.w.pageWidget(QStringLiteral("spv"))->findChild<QLineEdit *>(QStringLiteral("MinTempBackWater"));
    win.w.pageWidget(QStringLiteral("spv"))->focusField(QStringLiteral("MinTempBackWater"));
    type(ventilation, QStringLiteral("12"));
    click(win.find<QPushButton>(QStringLiteral("Button5")));
    // Applying on the ventilation page updates the heating page's copy of the same field.
    QCOMPARE(heating->text(), QStringLiteral("12"));
    QCOMPARE(heatingShift->text(), QStringLiteral("-2,0")); // the page showed the record again
    QCOMPARE(int(win.record.MinTempBackWater), 12);
    // The hot-water page is never brought to the front; type() does not need the edit to be
    // visible.
    auto *hwp = win.w.pageWidget(QStringLiteral("hwp"))->findChild<QLineEdit *>(QStringLiteral("PresetTempWaterHWP"));
    type(hwp, QStringLiteral("60"));
    // Button5 is still the ventilation page's apply, in front; what it applies changes nothing the
    // hot-water page shows.
    click(win.find<QPushButton>(QStringLiteral("Button5")));
    QCOMPARE(hwp->text(), QStringLiteral("60")); // a page that shows nothing changed keeps what was typed
}

void TstCfgWindow::recuperationGroupsFollowTheKind()
{
    Window win;
    win.w.showPage(QStringLiteral("recup"));
    auto *kinds = win.find<QGroupBox>(QStringLiteral("RGrKindRecup"));
    auto *params = win.find<QGroupBox>(QStringLiteral("GrBParamRecup"));
    auto *glycol = win.find<QLineEdit>(QStringLiteral("EdNotchGlick"));
    // A default record has no recuperation kind, so the parameters group is hidden.
    QVERIFY(radio(kinds, QStringLiteral("Нет"))->isChecked());
    QVERIFY(!params->isVisible());
    // Each kind shows its own groups and puts in its own defaults: LEd2 reads 2,0 for this kind
    // and 20 for the tubular kind.
    click(radio(kinds, QStringLiteral("На задвижку")));
    QVERIFY(params->isVisible());
    QVERIFY(win.find<QLineEdit>(QStringLiteral("LEd1"))->isVisible());
    QCOMPARE(win.find<QLineEdit>(QStringLiteral("LEd2"))->text(), QStringLiteral("2,0"));
    QCOMPARE(win.find<QLineEdit>(QStringLiteral("LEd1"))->parentWidget()->property("title").toString(), QStringLiteral("Зима"));
    QVERIFY(!glycol->isVisible());
    QVERIFY(!win.find<QLineEdit>(QStringLiteral("EdRecupPropK"))->isVisible());
    click(radio(kinds, QStringLiteral("Трубчатый (пластинчатый)")));
    QCOMPARE(win.find<QLineEdit>(QStringLiteral("LEd2"))->text(), QStringLiteral("20"));
    QVERIFY(!win.find<QLineEdit>(QStringLiteral("LEd1"))->isVisible());
    QVERIFY(!win.find<QLineEdit>(QStringLiteral("LEd6"))->isEnabled()); // shown, not stored by this kind
    click(radio(kinds, QStringLiteral("Гликолевый")));
    QVERIFY(glycol->isVisible());
    QVERIFY(win.find<QLineEdit>(QStringLiteral("EdRecupPropK"))->isVisible());
    type(glycol, QStringLiteral("-5"));
    // Button14 applies: the glycol minimum is stored as typed, and the chosen kind lands in
    // KindSystems as the value checked below.
    click(win.find<QPushButton>(QStringLiteral("Button14")));
    QCOMPARE(int(win.record.TminGlick), -5);
    QCOMPARE(int(win.record.KindSystems), 0x80);
}

// The gallery's way in: a window on the demo record, each page to the front.
void TstCfgWindow::everyPageShowsTheDemoRecord()
{
    Window win(cfgpages::demoRecord());
    // QCOMPARE on lists also checks the order, so the window lists the pages as the registry does.
    QCOMPARE(win.w.pageIds(), cfgpages::pageIds());
    for (const QString &id : win.w.pageIds()) {
        QVERIFY(win.w.showPage(id));
        TCfgPageWidget *page = win.w.pageWidget(id);
        QVERIFY(page->isVisible());
        // A non-null grab shows the page was rendered with the demo record.
        QVERIFY(!page->grab().isNull());
        // Every visible edit shows its field's text.
        for (const cfgpages::PageField &f : page->page().fields())
            if (auto *e = qobject_cast<QLineEdit *>(page->binder().controlOf(f.key)); e && f.visible)
                QCOMPARE(e->text(), f.text);
    }
    win.w.showPage(QStringLiteral("sensors"));
    // The demo record's third sensor, as its grid row shows it.
    QCOMPARE(win.find<QTableView>(QStringLiteral("SGSens"))->model()->index(2, 1).data().toString(), QStringLiteral("ТС  Cu 1.426   (U)"));
    QVERIFY(win.find<QCheckBox>(QStringLiteral("KindSystems.bit0"))->isChecked());
}

void TstCfgWindow::fileMenuAndNoRecord()
{
    Window win;
    QSignalSpy write(&win.w, &TFCfg::writeToFileRequested);
    QSignalSpy read(&win.w, &TFCfg::readFromFileRequested);
    // The menu actions only raise the signals; the window itself reads and writes no file.
    win.find<QAction>(QStringLiteral("menuWtiteToFile"))->trigger();
    win.find<QAction>(QStringLiteral("menuReadFromFile"))->trigger();
    QCOMPARE(write.size(), 1);
    QCOMPARE(read.size(), 1);
    // The menu text is compared with its padding spaces.
    QCOMPARE(win.find<QAction>(QStringLiteral("menuReadFromFile"))->text(), QStringLiteral(" Прочитать из файла "));
    // With no record, the apply buttons and the pages are disabled.
    win.w.setRecord(nullptr);
    QVERIFY(!win.find<QPushButton>(QStringLiteral("Button27"))->isEnabled());
    QVERIFY(!win.w.pageWidget(QStringLiteral("sensors"))->isEnabled());
}

void TstCfgWindow::invalidDatesRaiseTheFlag()
{
    TVarConf r;
    // A month of 13 is out of range, so showing the record must raise the error flag.
    r.WinterBegin.Month = 13;
    Window win(r);
    QVERIFY(win.w.errorsFound());
    // The window holds a pointer to this member, so assigning a default record and showing it
    // again clears the flag.
    win.record = TVarConf();
    win.w.VarConfigToIDE();
    QVERIFY(!win.w.errorsFound());
}

// The system page's buttons raise the exchange cycle's tasks; the next
// cycle runs them and the page shows what it found.
void TstCfgWindow::systemButtonsRaiseTasks()
{
    test::CycleRig rig;
    rig.sim.zelvar->bank0[3] = char(0xA2);
    // The window works on the current device's record from the rig's project.
    Window win(rig.project.CurrentPribor()->VarConfig);
    // The cycle is given the system page so that the tasks it runs can show their results there.
    rig.cycle.setSystemPage(win.w.systemPage());
    rig.cycle.tick();
    win.w.showPage(QStringLiteral("system"));
    auto *ardax = win.find<QWidget>(QStringLiteral("PanelArdax"));
    auto *modbus = win.find<QWidget>(QStringLiteral("PanelModbus"));
    QVERIFY(!ardax->isEnabled() && !modbus->isEnabled()); // until the link is up
    // The second argument picks the line: true enables the Ardax panel, and false (below) enables
    // the Modbus panel instead.
    win.w.setLinkState(true, true);
    QVERIFY(ardax->isEnabled() && !modbus->isEnabled());

    auto *baud = win.find<QComboBox>(QStringLiteral("CB_BR_MB"));
    // The Modbus rate list stays empty until the parameters are read.
    QCOMPARE(baud->count(), 0);
    // The button only raises the ReadMBParams task; the next tick runs it, reports it and fills
    // the list with four rates.
    click(win.find<QPushButton>(QStringLiteral("Button4")));
    QVERIFY(rig.tasks.has(TaskKind::ReadMBParams));
    rig.cycle.tick();
    QCOMPARE(rig.op.messages.last(), QStringLiteral("     Чтение произведено!     "));
    QCOMPARE(baud->count(), 4);
    QCOMPARE(baud->currentText(), QStringLiteral("19200"));
    QCOMPARE(win.find<QComboBox>(QStringLiteral("CB_PR_MB"))->currentText(), QStringLiteral("MODBUS RTU 8E1"));
    QVERIFY(radio(win.find<QGroupBox>(QStringLiteral("RadioGroup1")), QStringLiteral("ord_mant"))->isChecked());

    // The offset from now makes the simulated clock read a leap day just before midnight, so the
    // date picker must show 29 February.
    rig.sim.zelvar->clockOffsetMs = QDateTime::currentDateTime().msecsTo(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 0)));
    click(win.find<QPushButton>(QStringLiteral("BtnGetDateTime")));
    rig.cycle.tick();
    QCOMPARE(win.find<QDateEdit>(QStringLiteral("DateTimePicker1"))->date(), QDate(2024, 2, 29));

    // The scripted operator confirms with Yes and then enters 25; the label shows it at once, but
    // the simulated device's reply delay changes only when the next tick runs the task.
    rig.op.answers = {Answer::Yes};
    rig.op.texts = {QStringLiteral("25")};
    click(win.find<QPushButton>(QStringLiteral("Button12")));
    QCOMPARE(win.find<QLabel>(QStringLiteral("Panel15"))->text(), QStringLiteral("25"));
    rig.cycle.tick();
    QCOMPARE(int(rig.sim.zelvar->replyDelay), 25);
    QCOMPARE(rig.op.messages.last(), QStringLiteral("     Запись произведена!     "));

    // Choosing "Включить" raises a Sound task, which the next tick runs and reports.
    click(radio(win.find<QGroupBox>(QStringLiteral("RadioGroup2")), QStringLiteral("Включить")));
    QVERIFY(rig.tasks.has(TaskKind::Sound));
    rig.cycle.tick();
    QCOMPARE(rig.op.messages.last(), QStringLiteral("     Звук включен!     "));

    // On a Modbus line only the way back to Ardax is offered.
    win.w.setLinkState(true, false);
    // The Modbus panel offers Button3, which raises the task to go back to Ardax.
    QVERIFY(!ardax->isEnabled() && modbus->isEnabled());
    QVERIFY(win.find<QPushButton>(QStringLiteral("Button3"))->isVisible());
    click(win.find<QPushButton>(QStringLiteral("Button3")));
    QVERIFY(rig.tasks.has(TaskKind::ToArdax));
    // No device marked: the panels say so.
    win.w.setLinkState(false, true, false);
    QCOMPARE(win.find<QLabel>(QStringLiteral("Panel17"))->text(), QStringLiteral("-"));
    QCOMPARE(win.find<QLineEdit>(QStringLiteral("EdAdrModbus"))->text(), QStringLiteral("-"));
}

void TstCfgWindow::conditionsEditor()
{
    Window win(cfgpages::demoRecord());
    win.w.showPage(QStringLiteral("conditions"));
    auto *grid = win.find<QTableView>(QStringLiteral("StGrCond"));
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("задержка от Д-вх/вых"));
    // Column 9 holds a condition's time, here the demo record's third row.
    QCOMPARE(grid->model()->index(2, 9).data().toString(), QStringLiteral("06:00:00"));
    // Row 4 is condition 5, so the number field shows "5".
    clickCell(grid, 4, 1);
    auto *number = win.find<QLineEdit>(QStringLiteral("LabeledEdit1"));
    QCOMPARE(number->text(), QStringLiteral("5"));
    auto *kind = win.find<QComboBox>(QStringLiteral("CBoxKindCond"));
    QCOMPARE(kind->currentText(), QStringLiteral("НЕТ условия"));
    QVERIFY(!win.find<QGroupBox>(QStringLiteral("GrBoxOp1"))->isVisible());
    kind->setCurrentIndex(11); // "Импульсы короткие", as the list's choice
    // setCurrentIndex does not emit activated, which Qt raises only for a user's choice, so the
    // test emits it to have the page react as to a choice.
    emit kind->activated(11);
    QCOMPARE(win.find<QGroupBox>(QStringLiteral("GrBoxOp1"))->title(), QStringLiteral("Состояние  Вкл"));
    QVERIFY(!win.find<QAbstractButton>(QStringLiteral("RBAnOut"))->isVisible()); // a discrete output only
    // For this kind the two address fields take times in hh:mm:ss.
    type(win.find<QLineEdit>(QStringLiteral("LEdAddress1")), QStringLiteral("00:00:10"));
    type(win.find<QLineEdit>(QStringLiteral("LEdAddress2")), QStringLiteral("00:01:00"));
    click(win.find<QAbstractButton>(QStringLiteral("RBDigOut")));
    // Output 7 appears in column 5 as "D7" after adding.
    type(win.find<QLineEdit>(QStringLiteral("LEdNumOut")), QStringLiteral("7"));
    // Stored into row 9, not its own.
    type(number, QStringLiteral("9"));
    click(win.find<QPushButton>(QStringLiteral("BtnAddCondition")));
    QVERIFY(win.op.messages.isEmpty());
    QCOMPARE(grid->model()->index(8, 1).data().toString(), QStringLiteral("Импульсы короткие"));
    QCOMPARE(grid->model()->index(8, 9).data().toString(), QStringLiteral("00:00:10"));
    QCOMPARE(grid->model()->index(8, 5).data().toString(), QStringLiteral("255 / D7"));
    QCOMPARE(grid->model()->index(4, 1).data().toString(), QString()); // its own row kept its default
    QCOMPARE(number->text(), QStringLiteral("9"));
    // After adding, the current row moves to the row the condition went to: number 9 is row 8.
    QCOMPARE(grid->currentIndex().row(), 8);
    // A row number past the table is refused and put back.
    type(number, QStringLiteral("33"));
    click(win.find<QPushButton>(QStringLiteral("BtnAddCondition")));
    QCOMPARE(win.op.messages, QStringList{QStringLiteral("Значение 33 вне допустимого диапазона!")});
    QCOMPARE(number->text(), QStringLiteral("9"));
    // Clearing resets every row to "Нет" and the number back to 1.
    click(win.find<QPushButton>(QStringLiteral("BtnClear")));
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Нет"));
    QCOMPARE(number->text(), QStringLiteral("1"));
}

void TstCfgWindow::slaveTable()
{
    Window win;
    win.w.showPage(QStringLiteral("general"));
    win.w.pageWidget(QStringLiteral("general"))->focusField(QStringLiteral("TimeNoAsking")); // the tab "Ведомые"
    auto *address = win.find<QLineEdit>(QStringLiteral("EdAdrSlave1"));
    // The address stays disabled while row 1 has no slave.
    QVERIFY(!address->isEnabled());
    // The device's number in the combo text, 9 here, is what the record stores as the entry's
    // second field.
    click(win.find<QPushButton>(QStringLiteral("Button19"))); // "Рилко"
    QCOMPARE(win.find<QComboBox>(QStringLiteral("CBSlave1"))->currentText(), QStringLiteral("Рилко (9)"));
    QVERIFY(address->isEnabled());
    QVERIFY(!win.find<QComboBox>(QStringLiteral("CBSlave1Baud"))->isEnabled()); // an Ardax device: 9600 8N1
    // After the first row is filled, these four buttons are disabled.
    for (const char *name : {"Button19", "Button22", "Button23", "Button24"})
        QVERIFY(!win.find<QPushButton>(QLatin1String(name))->isEnabled());
    click(win.find<QPushButton>(QStringLiteral("Button21"))); // "Зельвар" into row 2
    QCOMPARE(win.find<QComboBox>(QStringLiteral("CBSlave2"))->currentText(), QStringLiteral("Зельвар (32)"));
    type(address, QStringLiteral("8"));
    type(win.find<QLineEdit>(QStringLiteral("EdAdrSlave2")), QStringLiteral("2"));
    click(win.find<QPushButton>(QStringLiteral("Button16")));
    QVERIFY(win.op.messages.isEmpty());
    // The first field is the address typed in and the second the device number shown in the combo.
    QCOMPARE(win.record.Slaves[0], (SlaveEntry{8, 9, 1}));
    QCOMPARE(win.record.Slaves[1], (SlaveEntry{2, 32, 1}));
    // After two clicks of Button25, Button22 is enabled again and row 1's address is disabled, as
    // before any slave was placed.
    click(win.find<QPushButton>(QStringLiteral("Button25")));
    click(win.find<QPushButton>(QStringLiteral("Button25")));
    QVERIFY(win.find<QPushButton>(QStringLiteral("Button22"))->isEnabled());
    QVERIFY(!address->isEnabled());
}

void TstCfgWindow::calendarClicks()
{
    Window win;
    QSignalSpy edited(&win.w, &TFCfg::recordEdited);
    win.w.showPage(QStringLiteral("calendar"));
    auto *page = static_cast<TCalendarPageWidget *>(win.w.pageWidget(QStringLiteral("calendar")));
    QTableWidget *january = win.find<QTableWidget>(QStringLiteral("Month1"));
    // 1 January 2000 was a Saturday: row 0, column 5 of a week from Monday.
    QCOMPARE(january->item(0, 5)->text(), QStringLiteral("1"));
    // Red marks a day off; clicking the day turns it into a working day and raises one edit.
    QCOMPARE(january->item(0, 5)->foreground().color(), QColor(Qt::red));
    QTest::mouseClick(january->viewport(), Qt::LeftButton, {}, january->visualItemRect(january->item(0, 5)).center());
    QVERIFY(!cfgpages::TCalendarPage::isDayOff(win.record.Calendars, 0, 1));
    QCOMPARE(edited.size(), 1);
    QVERIFY(january->item(0, 5)->foreground().color() != QColor(Qt::red));
    // The page's clickDay takes the same calendar and day indexes as isDayOff, and clicking again
    // makes the day off again.
    page->clickDay(0, 1);
    QVERIFY(cfgpages::TCalendarPage::isDayOff(win.record.Calendars, 0, 1));
    // The twelfth month column of a calendar that starts in January 2000.
    QCOMPARE(win.find<QLabel>(QStringLiteral("MyLabel12"))->text(), QStringLiteral("Декабрь 2000"));
    // A new start date fills the table from it.
    win.find<QDateEdit>(QStringLiteral("DateTimePicker4"))->setDate(QDate(2016, 5, 15));
    // Any day of a month picks that month: 15 May gives a first column of 1 May 2016.
    QCOMPARE(cfgpages::TCalendarPage::columnMonth(win.record.Calendars, 0), QDate(2016, 5, 1));
    QCOMPARE(win.find<QLabel>(QStringLiteral("MyLabel1"))->text(), QStringLiteral("Май 2016"));
}

void TstCfgWindow::slaveOperations()
{
    test::ArdaxSimRig rig;
    Window win;
    win.w.showPage(QStringLiteral("slaves"));
    auto *ask = win.find<QPushButton>(QStringLiteral("BtnAskSlaveVersion"));
    // The work runs directly on the rig's commands, so no exchange cycle is involved.
    win.w.setSlaveMaster([&](Operator &, const std::function<void(ArdaxCommands &)> &work) { work(rig.cmd); });
    // Asking stays disabled until the link is up.
    QVERIFY(!ask->isEnabled());
    win.w.setLinkState(true, true);
    QVERIFY(ask->isEnabled());
    type(win.find<QLineEdit>(QStringLiteral("EditAddressSlave")), QStringLiteral("2"));
    click(ask);
    // Slave 2 of the simulated line answers with its type and version.
    QCOMPARE(win.find<QLabel>(QStringLiteral("LblSlaveVersion"))->text(), QStringLiteral("Тип 32    Версия 201"));
    click(win.find<QPushButton>(QStringLiteral("BtnSendReset")));
    QCOMPARE(win.op.messages.last(), QStringLiteral("Ok рестарт ведомого!"));
    type(win.find<QLineEdit>(QStringLiteral("EditNewAddressSlave")), QStringLiteral("128"));
    click(win.find<QPushButton>(QStringLiteral("BtnExecNewAddressSlave")));
    // An address of 128 is refused before anything is sent.
    QCOMPARE(win.op.messages.last(), QStringLiteral("Значение 128 вне допустимого диапазона!"));
    type(win.find<QLineEdit>(QStringLiteral("EditNewAddressSlave")), QStringLiteral("4"));
    click(win.find<QPushButton>(QStringLiteral("BtnExecNewAddressSlave")));
    QCOMPARE(win.op.messages.last(), QStringLiteral("Ok новый адрес!"));
    // A slave that is not there.
    type(win.find<QLineEdit>(QStringLiteral("EditAddressSlave")), QStringLiteral("5"));
    click(ask);
    QCOMPARE(win.op.messages.last(), QStringLiteral("данные не получены"));
    QCOMPARE(win.find<QLabel>(QStringLiteral("LblSlaveVersion"))->text(), QStringLiteral("???"));
    // The slave windows are the main window's to open: the page asks for them.
    QSignalSpy slaveLine(&win.w, &TFCfg::slaveLineRequested);
    QSignalSpy loop(&win.w, &TFCfg::loopControllerRequested);
    click(win.find<QPushButton>(QStringLiteral("BtnZelvar")));
    click(win.find<QPushButton>(QStringLiteral("Button1")));
    QCOMPARE(slaveLine.size(), 1);
    QCOMPARE(loop.size(), 1);
}

// Each row is named for the page and carries its page id.
void TstCfgWindow::pagesFitAMaximisedWindow_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("СПВ") << "spv";
    QTest::newRow("СОт") << "heat";
    QTest::newRow("БУ и Ф") << "conditions";
}

// The room the configuration window has in a main window maximised on a
// 1600 x 1000 screen: every frame whole, no scroll bar, every column and
// header of the conditions' grid in sight.
void TstCfgWindow::pagesFitAMaximisedWindow()
{
    QFETCH(QString, page);
    Window win;
    // Smaller than the constructor's height, so the pages are checked in less room than they
    // normally get.
    win.w.resize(1000, 620);
    QVERIFY(win.w.showPage(page));
    QWidget *w = win.w.pageWidget(page);
    // Lets the layouts settle before the scroll ranges are read.
    QCoreApplication::processEvents();
    // A page without a scroll area has nothing here to check.
    if (auto *scroll = w->findChild<QScrollArea *>()) {
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    }
    if (page == QLatin1String("conditions")) {
        auto *grid = win.find<QTableView>(QStringLiteral("StGrCond"));
        // A maximum of 0 means the grid has no horizontal scrolling.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        QHeaderView *header = grid->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            const QString text = grid->model()->headerData(c, Qt::Horizontal).toString();
            // Each section must be at least as wide as its header text in the header's font; the
            // message names the column that failed.
            QVERIFY2(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(text), qPrintable(text));
        }
    }
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TstCfgWindow)
#include "tst_cfgwindow.moc"

