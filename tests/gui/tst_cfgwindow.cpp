#include "SimRig.h"
#include "TestSupport.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigTransfer.h"
#include "config/pages/CfgPage.h"
#include "config/pages/PageRegistry.h"
#include "config/pages/SensorsPage.h"
#include "config/AssignPageWidget.h"
#include "config/CfgPageWidget.h"
#include "config/FCfg.h"
#include "config/SensorsPageWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace kelvo;
using namespace kelvo::gui;

namespace {

QRadioButton *radio(QWidget *in, const QString &text)
{
    for (QRadioButton *b : in->findChildren<QRadioButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void type(QLineEdit *e, const QString &text)
{
    QVERIFY(e);
    e->selectAll();
    QTest::keyClicks(e, text);
}

void click(QWidget *w)
{
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // Radio buttons and check boxes take clicks on their mark and text only.
    const bool mark = qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, mark ? QPoint(6, w->height() / 2) : w->rect().center());
}

void clickCell(QTableView *view, int row, int column)
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// A window on its own record, shown offscreen.
struct Window
{
    test::ScriptedOperator op;
    TVarConf record;
    TFCfg w{op};

    explicit Window(const TVarConf &r = TVarConf()) : record(r)
    {
        w.resize(1000, 720);
        w.setRecord(&record);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    template <class T>
    T *find(const QString &name) const
    {
        return w.findChild<T *>(name);
    }
};

void putSingle(QByteArray &b, int at, float v)
{
    std::memcpy(b.data() + at, &v, 4);
}

} // namespace

class TstCfgWindow : public QObject
{
    Q_OBJECT

private slots:
    void editSensorAndPidThenSave();
    void refusedCellIsSelected();
    void refusedEditTakesFocus();
    void otherPagesFollow();
    void recuperationGroupsFollowTheKind();
    void everyPageShowsTheDemoRecord();
    void fileMenuAndNoRecord();
    void invalidDatesRaiseTheFlag();
};

// Read from the simulated controller, edit sensor 5 and a ventilation PID
// value, apply both, save, open the file again: the file holds the new
// values and, beside them, only what the pages' rules derive.
void TstCfgWindow::editSensorAndPidThenSave()
{
    test::ArdaxSimRig rig;
    TVarConf read;
    read.AddressArdax = 127;
    const auto outcome = configtransfer::ReadCfg(read, rig.cmd, rig.ctx, nullptr);
    QVERIFY(!outcome.error);
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("before.bin"));
    const QString after = dir.filePath(QStringLiteral("after.bin"));
    QVERIFY(configfile::WriteConfToFile(read, before));

    Window win(read);
    connect(&win.w, &TFCfg::writeToFileRequested, &win.w, [&] { QVERIFY(configfile::WriteConfToFile(*win.w.record(), after)); });
    QSignalSpy edited(&win.w, &TFCfg::recordEdited);

    QVERIFY(win.w.showPage(QStringLiteral("sensors")));
    auto *grid = win.find<QTableView>(QStringLiteral("SGSens"));
    clickCell(grid, 4, 1);
    QCOMPARE(win.find<QLineEdit>(QStringLiteral("EdNumSensor"))->text(), QStringLiteral("5"));
    QCOMPARE(grid->model()->index(4, 1).data().toString(), QStringLiteral("Нет датчика"));
    auto *kinds = win.find<QGroupBox>(QStringLiteral("RGrKindSensor"));
    QVERIFY(radio(kinds, QStringLiteral("Нет датчика"))->isChecked());
    click(radio(kinds, QStringLiteral("ТС")));
    click(radio(win.find<QGroupBox>(QStringLiteral("RGrLines")), QStringLiteral("2 line")));
    auto *material = win.find<QComboBox>(QStringLiteral("CBMaterial"));
    material->setFocus();
    for (int i = 0; i < 6 && material->currentIndex() != 2; ++i)
        QTest::keyClick(material, Qt::Key_Down);
    QCOMPARE(material->currentText(), QStringLiteral("Pt 1.385"));
    type(win.find<QLineEdit>(QStringLiteral("EdRbegin")), QStringLiteral("1000"));
    click(win.find<QPushButton>(QStringLiteral("Button27")));
    QCOMPARE(grid->model()->index(4, 1).data().toString(), QStringLiteral("ТС  Pt 1.385"));
    QCOMPARE(edited.size(), 1);

    QVERIFY(win.w.showPage(QStringLiteral("spv")));
    win.w.pageWidget(QStringLiteral("spv"))->focusField(QStringLiteral("SPVPIDKoef[0].PropK")); // its tab to the front
    type(win.find<QLineEdit>(QStringLiteral("SPVPIDKoef[0].PropK")), QStringLiteral("2,5"));
    click(win.find<QPushButton>(QStringLiteral("Button5")));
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
    QCOMPARE(test::readAll(after).toHex(), expected.toHex());

    TVarConf reopened;
    QVERIFY(configfile::ReadConfigFile(reopened, after));
    Window again(reopened);
    again.w.showPage(QStringLiteral("sensors"));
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
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsSelectable));
    m->setData(m->index(2, 2), QStringLiteral("300"), Qt::EditRole); // as the cell's editor commits it
    m->setData(m->index(3, 2), QStringLiteral("7"), Qt::EditRole);   // typed after the bad cell
    clickCell(grid, 0, 2);
    click(win.find<QPushButton>(QStringLiteral("BtnApply1")));
    QCOMPARE(win.op.messages, QStringList{QStringLiteral("Значение 300 вне допустимого диапазона!")});
    QCOMPARE(grid->currentIndex(), m->index(2, 2));
    QCOMPARE(m->index(2, 2).data().toString(), QStringLiteral("255"));
    QCOMPARE(m->index(3, 2).data().toString(), QStringLiteral("255"));
    QCOMPARE(win.record.TargetAInputs[3], Assignment{});

    win.record.TargetAOutputs[7] = {1, 1};
    win.w.pageWidget(QStringLiteral("ainout"))->focusField(QStringLiteral("AdrNumAOut[0].Address")); // the outputs' tab
    QVERIFY(win.find<QTableView>(QStringLiteral("SGTargetAOut"))->isVisible());
    click(win.find<QPushButton>(QStringLiteral("BtnClear2")));
    QCOMPARE(win.record.TargetAOutputs[7], Assignment{});
    QCOMPARE(win.find<QTableView>(QStringLiteral("SGTargetAOut"))->model()->rowCount(), 8);
}

void TstCfgWindow::refusedEditTakesFocus()
{
    Window win;
    win.w.showPage(QStringLiteral("spv"));
    win.w.pageWidget(QStringLiteral("spv"))->focusField(QStringLiteral("DelayOnVent1"));
    type(win.find<QLineEdit>(QStringLiteral("PresetTempAir")), QStringLiteral("100,5"));
    click(win.find<QPushButton>(QStringLiteral("Button5")));
    QCOMPARE(win.op.messages, QStringList{QStringLiteral("Значение 100,5 вне допустимого диапазона!")});
    auto *edit = win.find<QLineEdit>(QStringLiteral("PresetTempAir"));
    QCOMPARE(edit->text(), QStringLiteral("24,00"));
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TstCfgWindow::otherPagesFollow()
{
    Window win;
    win.w.showPage(QStringLiteral("heat"));
    auto *heating = win.w.pageWidget(QStringLiteral("heat"))->findChild<QLineEdit *>(QStringLiteral("MinTempBackWater"));
    auto *heatingShift = win.w.pageWidget(QStringLiteral("heat"))->findChild<QLineEdit *>(QStringLiteral("DeltaTNightDay"));
    type(heatingShift, QStringLiteral("-5")); // typed, not applied: stays while nothing it shows changes
    win.w.showPage(QStringLiteral("spv"));
    auto *ventilation = win.w.pageWidget(QStringLiteral("spv"))->findChild<QLineEdit *>(QStringLiteral("MinTempBackWater"));
    win.w.pageWidget(QStringLiteral("spv"))->focusField(QStringLiteral("MinTempBackWater"));
    type(ventilation, QStringLiteral("12"));
    click(win.find<QPushButton>(QStringLiteral("Button5")));
    QCOMPARE(heating->text(), QStringLiteral("12"));
    QCOMPARE(heatingShift->text(), QStringLiteral("-2,0")); // the page showed the record again
    QCOMPARE(int(win.record.MinTempBackWater), 12);
    auto *hwp = win.w.pageWidget(QStringLiteral("hwp"))->findChild<QLineEdit *>(QStringLiteral("PresetTempWaterHWP"));
    type(hwp, QStringLiteral("60"));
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
    QVERIFY(radio(kinds, QStringLiteral("Нет"))->isChecked());
    QVERIFY(!params->isVisible());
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
    click(win.find<QPushButton>(QStringLiteral("Button14")));
    QCOMPARE(int(win.record.TminGlick), -5);
    QCOMPARE(int(win.record.KindSystems), 0x80);
}

// The gallery's way in: a window on the demo record, each page to the front.
void TstCfgWindow::everyPageShowsTheDemoRecord()
{
    Window win(cfgpages::demoRecord());
    QCOMPARE(win.w.pageIds(), cfgpages::pageIds());
    for (const QString &id : win.w.pageIds()) {
        QVERIFY(win.w.showPage(id));
        TCfgPageWidget *page = win.w.pageWidget(id);
        QVERIFY(page->isVisible());
        QVERIFY(!page->grab().isNull());
        // Every visible edit shows its field's text.
        for (const cfgpages::PageField &f : page->page().fields())
            if (auto *e = qobject_cast<QLineEdit *>(page->binder().controlOf(f.key)); e && f.visible)
                QCOMPARE(e->text(), f.text);
    }
    win.w.showPage(QStringLiteral("sensors"));
    QCOMPARE(win.find<QTableView>(QStringLiteral("SGSens"))->model()->index(2, 1).data().toString(), QStringLiteral("ТС  Cu 1.426   (U)"));
    QVERIFY(win.find<QCheckBox>(QStringLiteral("KindSystems.bit0"))->isChecked());
}

void TstCfgWindow::fileMenuAndNoRecord()
{
    Window win;
    QSignalSpy write(&win.w, &TFCfg::writeToFileRequested);
    QSignalSpy read(&win.w, &TFCfg::readFromFileRequested);
    win.find<QAction>(QStringLiteral("menuWtiteToFile"))->trigger();
    win.find<QAction>(QStringLiteral("menuReadFromFile"))->trigger();
    QCOMPARE(write.size(), 1);
    QCOMPARE(read.size(), 1);
    QCOMPARE(win.find<QAction>(QStringLiteral("menuReadFromFile"))->text(), QStringLiteral(" Прочитать из файла "));
    win.w.setRecord(nullptr);
    QVERIFY(!win.find<QPushButton>(QStringLiteral("Button27"))->isEnabled());
    QVERIFY(!win.w.pageWidget(QStringLiteral("sensors"))->isEnabled());
}

void TstCfgWindow::invalidDatesRaiseTheFlag()
{
    TVarConf r;
    r.WinterBegin.Month = 13;
    Window win(r);
    QVERIFY(win.w.errorsFound());
    win.record = TVarConf();
    win.w.VarConfigToIDE();
    QVERIFY(!win.w.errorsFound());
}

QTEST_MAIN(TstCfgWindow)
#include "tst_cfgwindow.moc"

