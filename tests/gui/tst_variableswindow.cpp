// The variable tables on screen, offscreen: declaring a variable with the
// name box and the identifier panel, the choice box of the watch table, and
// the main window watching and setting a variable of the simulated controller.
#include "TestSupport.h"
#include "MainWindowBench.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "config/VarConf.h"
#include "devices/SpaceVar.h"
#include "exchange/ExchangeCycle.h"
#include "link/PortMap.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/WorkFiles.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"
#include "variables/CellEditors.h"
#include "project/DeviceTables.h"
#include "variables/FormVisualisation.h"
#include "variables/TableDelegate.h"
#include "variables/TablePageModel.h"
#include "variables/VariableTableView.h"
#include "variables/VariablesDemo.h"
#include "config/ConfigImageFile.h"
#include "project/Startup.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace kelvo;
using namespace kelvo::vars;

namespace {

// Where the tests put the pointer.
QPoint g_pointer;

struct Window
{
    test::ScriptedOperator op;
    TVarConf image;
    DeviceTables tables{devicetypes::byShortName(QStringLiteral("Zelvar")), &image};
    TVariableTableView view{op};
    Window()
    {
        tables.buildVisualEmpty({});
        view.resize(900, 500);
        view.show();
    }
};

} // namespace

class TstVariablesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageModel();
    void zigzagUnderMarkedCells();
    void nameBoxAndIdentifierPanel();
    void choiceBoxOfTheWatchTable();
    void configurationTableButtons();
    void configurationRowsStayUnderThePointer();
    void pagesStayWhileValuesAreShown();
    void watchAndSetOnTheSimulatedController();
    void demonstrationVariablesAllRead();
    void setButtonFollowsEachPass();
};

void TstVariablesWindow::initTestCase()
{
    TFloatPanelIdent::cursorPos = [] { return g_pointer; };
}

void TstVariablesWindow::pageModel()
{
    Window w;
    TablePageModel model(*w.tables.visual().tableVis, 0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.tables.visual().tableVis->setCell(0, 2, col::Variable, QStringLiteral("Нет"));
    w.tables.visual().tableVis->CheckTableVis();
    QCOMPARE(model.index(2, col::Format).data().toString(), QStringLiteral("???")); // marked and empty
    QVERIFY(model.index(2, col::Format).data(TablePageModel::ErrorMarkRole).toBool());
    QCOMPARE(model.index(2, col::Format).data(Qt::ToolTipRole).toString(), QStringLiteral("Нет формата"));
    QVERIFY(model.index(0, col::VisRem).data(TablePageModel::CommentRole).toBool());
    QCOMPARE(model.headerData(col::Set, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Установить"));
    w.tables.visual().tableVis->insertRow(0, 3, true);
    QCOMPARE(model.rowCount(), 15);
}

void TstVariablesWindow::zigzagUnderMarkedCells()
{
    QImage img(60, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintZigzag(p, QRect(0, 0, 60, 20));
    p.end();
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            red += img.pixelColor(x, y) == QColor(Qt::red);
    QVERIFY(red > 20);
    // Within 3..5 pixels above the bottom edge, nowhere else.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (img.pixelColor(x, y) == QColor(Qt::red))
                QVERIFY2(y >= 14 && y <= 16, qPrintable(QString::number(y)));
}

void TstVariablesWindow::nameBoxAndIdentifierPanel()
{
    Window w;
    w.view.setTable(w.tables.visual().tableVar.get());
    TTabless &var = *w.tables.visual().tableVar;
    // A click selects; a click on the selected cell opens the name box.
    w.view.click(0, 1, col::Name);
    QVERIFY(!TFloatPanelFormat::current());
    w.view.click(0, 1, col::Name);
    TFloatPanelFormat *box = TFloatPanelFormat::current();
    QVERIFY(box);
    QVERIFY(box->findText(QStringLiteral("Уставка_Тканальная")) >= 0);
    box->setCurrentIndex(box->findText(QStringLiteral("Уставка_Тканальная")));
    emit box->activated(box->currentIndex());
    QCOMPARE(var.cell(0, 1, col::Name), QStringLiteral("Уставка_Тканальная_Адр0"));
    QCOMPARE(var.cell(0, 1, col::Ident), QStringLiteral("VD0.346"));

    // The identifier panel of the next row: an empty identifier shows the first type, 255 and 0.
    w.view.click(0, 2, col::Name);
    var.setCell(0, 2, col::Name, QStringLiteral("Своя"));
    w.view.click(0, 2, col::Ident);
    w.view.click(0, 2, col::Ident);
    TFloatPanelIdent *panel = TFloatPanelIdent::current();
    QVERIFY(panel);
    QCOMPARE(panel->typeBox()->currentText(), QStringLiteral("AIn"));
    QCOMPARE(panel->deviceBox()->text(), QStringLiteral("255"));
    QCOMPARE(panel->addressBox()->text(), QStringLiteral("0"));
    panel->typeBox()->setCurrentText(QStringLiteral("VW"));
    panel->deviceBox()->setText(QStringLiteral("0"));
    panel->addressBox()->setText(QStringLiteral("900"));
    // Over the panel, or over its dropped-down list, it stays.
    g_pointer = panel->mapToGlobal(panel->rect().center());
    panel->tick();
    QVERIFY(TFloatPanelIdent::current());
    panel->typeBox()->showPopup();
    QTRY_VERIFY(panel->typeBox()->view()->isVisible());
    QWidget *list = panel->typeBox()->view();
    g_pointer = list->mapToGlobal(QPoint(list->width() / 2, list->height() - 2));
    QVERIFY(!QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()).contains(g_pointer) || list->height() < 4);
    panel->tick();
    QVERIFY(TFloatPanelIdent::current());
    panel->typeBox()->hidePopup();
    // Leaving it writes the identifier.
    g_pointer = QPoint(-1000, -1000);
    panel->tick();
    QTRY_VERIFY(!TFloatPanelIdent::current());
    QCOMPARE(var.cell(0, 2, col::Ident), QStringLiteral("VW0.900"));
    QVERIFY(!var.FFillError);
    QCOMPARE(w.tables.visual().varList.Count(), 2);
}

void TstVariablesWindow::choiceBoxOfTheWatchTable()
{
    Window w;
    TTabless &var = *w.tables.visual().tableVar;
    var.setCell(0, 1, col::Name, QStringLiteral("Гистерезис_СПВ"));
    var.setCell(0, 1, col::Ident, QStringLiteral("VD0.382"));
    var.CheckTableVar();
    w.view.setTable(w.tables.visual().tableVis.get());
    w.view.click(0, 1, col::Variable);
    w.view.click(0, 1, col::Variable);
    TFloatPanelFormat *first = TFloatPanelFormat::current();
    QVERIFY(first);
    QVERIFY(first->isEditable()); // a name may be typed here
    first->setEditText(QStringLiteral("Гистерезис_СПВ_Адр0:VD0.382"));
    // Opening a second box writes the first one's text into its cell.
    w.view.click(0, 2, col::Variable);
    QTRY_VERIFY(!first->isVisible());
    TTabless &watch = *w.tables.visual().tableVis;
    QCOMPARE(watch.cell(0, 1, col::Variable), QStringLiteral("Гистерезис_СПВ_Адр0:VD0.382"));
    QVERIFY(watch.cell(0, 1, col::Format).isEmpty() || watch.cell(0, 1, col::Format) == QLatin1String("float"));
    // Picked from the list: the format and the comment come with it.
    w.view.click(0, 2, col::Variable);
    TFloatPanelFormat *box = TFloatPanelFormat::current();
    QVERIFY(box);
    box->setCurrentIndex(0);
    emit box->activated(0);
    QCOMPARE(watch.cell(0, 2, col::Format), QStringLiteral("float"));
    QCOMPARE(watch.cell(0, 2, col::VisRem), w.tables.visual().varList.FValue[0].Rem);
    // A comment that comes with a variable grows its row to fit it.
    QTableView *grid = w.view.pageView(0);
    const int oneLine = grid->rowHeight(3);
    watch.setCell(0, 3, col::VisRem, QStringList(12, QStringLiteral("длинный комментарий")).join(u' '));
    QVERIFY(grid->rowHeight(3) > oneLine);
    // While visualisation runs, the variable cannot be changed.
    w.tables.setVisualisationRunning(true);
    w.view.click(0, 2, col::Format);
    w.view.click(0, 2, col::Format);
    QCOMPARE(w.op.messages.last(), tabletexts::kStopFirst);
}

void TstVariablesWindow::configurationTableButtons()
{
    test::ScriptedOperator op;
    DeviceTables tables(devicetypes::byShortName(QStringLiteral("Dorvik")), nullptr);
    tables.buildConfigEmpty();
    TVariableTableView view(op);
    view.resize(900, 600);
    view.show();
    TTabless &c = *tables.config().tableVis;
    view.setTable(&c);
    const auto [p, r] = c.findRow(QStringLiteral("BaudRate"));
    view.setCurrentIndex(p);
    auto *button = qobject_cast<QPushButton *>(view.pageView(p)->indexWidget(view.pageModel(p)->index(r, col::Control)));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Запиcать"));
    QVERIFY(!button->isEnabled());
    c.FControlView = true;
    view.updateButtons();
    QVERIFY(button->isEnabled());
    button->click();
    QVERIFY(c.FWriteFileConfig);
    QCOMPARE(c.FCodeOp, devicetypes::byShortName(QStringLiteral("Dorvik"))->indexOfName(QStringLiteral("BaudRate")));
    // The value box of a list value is a list: it writes what is picked and takes no typed text.
    view.click(p, r, col::CfgValue);
    view.click(p, r, col::CfgValue);
    TFloatPanelFormat *box = TFloatPanelFormat::current();
    QVERIFY(box);
    QVERIFY(!box->isEditable());
    QCOMPARE(box->currentText(), QStringLiteral("9600")); // the cell's entry
    box->setCurrentIndex(box->findText(QStringLiteral("38400")));
    emit box->activated(box->currentIndex());
    QCOMPARE(c.cell(p, r, col::CfgValue), QStringLiteral("38400"));
    QVERIFY(!c.commitValueList(p, r, QStringLiteral("7")));
    QCOMPARE(c.cell(p, r, col::CfgValue), QStringLiteral("38400"));

    // A double click opens a cell's editor as two clicks do: the format's list, a number's edit.
    QTableView *grid = view.pageView(p);
    auto doubleClick = [&](int row) {
        const QPoint at = grid->visualRect(view.pageModel(p)->index(row, col::CfgValue)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    const int format = c.findRow(QStringLiteral("Format")).second;
    QCOMPARE(c.findRow(QStringLiteral("Format")).first, p);
    doubleClick(format);
    box = TFloatPanelFormat::current();
    QVERIFY(box);
    QVERIFY(!box->isEditable());
    QVERIFY(box->findText(QStringLiteral("MODBUS RTU 8N1")) >= 0);
    TFloatPanelFormat::closeCurrent();
    const int timeOut = c.findRow(QStringLiteral("TimeOut")).second;
    QCOMPARE(c.findRow(QStringLiteral("TimeOut")).first, p);
    doubleClick(timeOut);
    QVERIFY(grid->indexWidget(view.pageModel(p)->index(timeOut, col::CfgValue))); // the in-place edit
}

// A row and its button stay where they are drawn: an edit does not move the
// rows, and a click on a button writes the row the button stands in.
void TstVariablesWindow::configurationRowsStayUnderThePointer()
{
    test::ScriptedOperator op;
    const TSpaceVar *dorvik = devicetypes::byShortName(QStringLiteral("Dorvik"));
    DeviceTables tables(dorvik, nullptr);
    tables.buildConfigEmpty();
    TVariableTableView view(op);
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TTabless &c = *tables.config().tableVis;
    view.setTable(&c);
    c.FControlView = true;
    view.updateButtons();
    const auto [p, r] = c.findRow(QStringLiteral("AIn1_PointFilter"));
    view.setCurrentIndex(p);
    QTableView *grid = view.pageView(p);
    QCoreApplication::processEvents();
    const QWidget *button = grid->indexWidget(view.pageModel(p)->index(r, col::Control));
    QVERIFY(button);
    const QPoint at = button->mapTo(grid->viewport(), button->rect().center());
    QList<int> heights;
    for (int row = 0; row < c.rowCount(p); ++row)
        heights << grid->rowHeight(row);

    // An edit as the in-place editor makes it.
    view.click(p, r + 1, col::CfgValue);
    QVERIFY(view.pageModel(p)->setData(view.pageModel(p)->index(r + 1, col::CfgValue), QStringLiteral("5"), Qt::EditRole));
    QTest::qWait(50);
    for (int row = 0; row < c.rowCount(p); ++row)
        QCOMPARE(grid->rowHeight(row), heights[row]);

    auto *under = qobject_cast<QPushButton *>(grid->viewport()->childAt(at));
    QVERIFY(under);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(grid->viewport(), at));
    QVERIFY(c.FWriteFileConfig);
    QCOMPARE(c.FCodeOp, dorvik->indexOfName(QStringLiteral("AIn1_PointFilter")));
    // Every button writes the variable of the row it is drawn in.
    for (const QPushButton *b : grid->viewport()->findChildren<QPushButton *>()) {
        if (!b->isVisible())
            continue;
        const int row = grid->rowAt(b->geometry().center().y());
        const QString name = c.cell(p, row, col::CfgVariable);
        QCOMPARE(b->objectName(), QStringLiteral("Control%1").arg(dorvik->indexOfName(name)));
    }
}

// The page tabs are dragged only while no values are shown: visualisation
// may start after the view was built.
void TstVariablesWindow::pagesStayWhileValuesAreShown()
{
    Window w;
    TTabless &watch = *w.tables.visual().tableVis;
    w.view.setTable(&watch);
    QTabBar *bar = w.view.tabBar();
    const QPoint second = bar->tabRect(1).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, second);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, second);
    QVERIFY(bar->isMovable());
    w.tables.setVisualisationRunning(true);
    QTest::mousePress(bar, Qt::LeftButton, {}, second);
    QVERIFY(!bar->isMovable());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, second);
    // A move made anyway is undone: the tabs keep the table's order.
    bar->moveTab(0, 1);
    QCOMPARE(bar->tabText(0), watch.page(0).caption);
    QCOMPARE(bar->tabText(1), watch.page(1).caption);
    QCOMPARE(w.view.pageModel(0)->page(), 0);
    w.tables.setVisualisationRunning(false);
    QTest::mousePress(bar, Qt::LeftButton, {}, second);
    QVERIFY(bar->isMovable());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, second);
}

void TstVariablesWindow::watchAndSetOnTheSimulatedController()
{
    test::MainWindowBench b;
    TFormMainIDE &w = *b.w;
    sim::SimZelvar *zelvar = b.zelvar;
    test::ScriptedOperator &op = b.op;
    const float setpoint = 19.5f;
    std::memcpy(zelvar->bank1.data() + 346, &setpoint, 4);

    // Declare in the variable table by the name box, watch it by the choice box.
    w.markWithoutAsking(1380);
    QTRY_VERIFY_WITH_TIMEOUT(w.exchange().LinkConnected, 10000);
    w.workFiles().kinds().visual().attach(2404, b.dir.path() + QStringLiteral("/Виз.vsl"));
    w.setMode(ViewMode::Visualisation, 0);
    TFormVisualisation &vis = w.visualisationWindow();
    TVariableTableView &variables = vis.view(TFormVisualisation::Variables);
    QVERIFY(variables.table());
    variables.click(0, 1, col::Name);
    variables.click(0, 1, col::Name);
    TFloatPanelFormat *box = TFloatPanelFormat::current();
    QVERIFY(box);
    box->setCurrentIndex(box->findText(QStringLiteral("Уставка_Тканальная")));
    emit box->activated(box->currentIndex());
    w.setMode(ViewMode::Visualisation, 1);
    TVariableTableView &watch = vis.view(TFormVisualisation::Watch);
    watch.click(0, 1, col::Variable);
    watch.click(0, 1, col::Variable);
    box = TFloatPanelFormat::current();
    QVERIFY(box);
    box->setCurrentIndex(0);
    emit box->activated(0);
    TTabless &table = *watch.table();
    QCOMPARE(table.cell(0, 1, col::Format), QStringLiteral("float"));

    // Start: the values show.
    w.setVisualisation(true);
    QVERIFY(w.exchange().VisualisationRunning);
    QTRY_COMPARE_WITH_TIMEOUT(table.cell(0, 1, col::Value), QStringLiteral("19,5"), 15000);
    // Set: the value typed, the button enabled by the next pass, pressed, written.
    table.commitInPlace(0, 1, col::Set, QStringLiteral("23"));
    auto *setValue = w.findChild<QAction *>(QStringLiteral("SetValue"));
    QTRY_VERIFY_WITH_TIMEOUT(setValue->isEnabled(), 15000);
    setValue->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(table.cell(0, 1, col::Value), QStringLiteral("23"), 15000);
    float now = 0;
    std::memcpy(&now, zelvar->bank1.constData() + 346, 4);
    QCOMPARE(now, 23.0f);
    QVERIFY(table.cell(0, 1, col::Set).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!setValue->isEnabled(), 5000);
    w.setVisualisation(false);
    QTRY_VERIFY(!w.exchange().running());
    op.answers = {Answer::No};
}

void TstVariablesWindow::demonstrationVariablesAllRead()
{
    // The demonstration's controller configuration is the simulated controller's own.
    QTemporaryDir dir;
    test::ScriptedOperator op;
    const QString path = ensureDemoProject(dir.path() + QLatin1Char('/'), op, sim::SimZelvar::defaultConfigurationRecord());
    QVERIFY(!path.isEmpty());
    Project project(op);
    QVERIFY(project.ParseFileProject(path));
    TPribor *controller = nullptr;
    for (int i = 1; i < project.pribors().count(); ++i)
        if (project.pribors().at(i)->FSpaceVar && project.pribors().at(i)->FSpaceVar->isZelvar())
            controller = project.pribors().at(i);
    QVERIFY(controller);
    QVERIFY(configfile::ReadConfigFile(controller->VarConfig, controller->FParamsPrib->NameConfig));
    QCOMPARE(controller->VarConfig.TargetAInputs, sim::SimZelvar::defaultConfigurationRecord().TargetAInputs);

    // Every variable the demonstration watches has an identifier of its own and reads.
    controller->tables().buildVisualEmpty(dir.filePath(QStringLiteral("Виз.vsl")));
    fillDemoVariables(*controller);
    VariablesSide &v = controller->tables().visual();
    QVERIFY(!v.tableVar->FFillError);
    QStringList watched;
    for (int r = 0; r < v.tableVis->rowCount(0); ++r) {
        if (v.tableVis->cell(0, r, col::Variable).isEmpty())
            continue;
        watched << v.tableVis->cell(0, r, col::Variable);
        for (int c = 0; c < v.tableVis->columnCount(); ++c)
            QVERIFY2(!v.tableVis->marked(0, r, c), qPrintable(watched.last() + QLatin1Char(' ') + v.tableVis->markReason(0, r, c)));
    }
    QCOMPARE(watched.size(), 7);
    for (int r = 0; r < v.tableVar->rowCount(0); ++r)
        for (int c = 0; c < v.tableVar->columnCount(); ++c)
            QVERIFY2(!v.tableVar->marked(0, r, c), qPrintable(v.tableVar->cell(0, r, col::Name) + QLatin1Char(' ') + v.tableVar->markReason(0, r, c)));
}

// The set button moves with the pass that makes a value ready or sets the
// last one, not with the next once-a-second refresh: that refresh is held
// here, so only the passes can move it.
void TstVariablesWindow::setButtonFollowsEachPass()
{
    test::MainWindowBench b;
    TFormMainIDE &w = *b.w;
    const float setpoint = 19.5f;
    std::memcpy(b.zelvar->bank1.data() + 346, &setpoint, 4);
    w.markWithoutAsking(1380);
    QTRY_VERIFY_WITH_TIMEOUT(w.exchange().LinkConnected, 10000);
    w.workFiles().kinds().visual().attach(2404, b.dir.path() + QStringLiteral("/Виз.vsl"));
    VariablesSide &v = b.marked().tables().visual();
    v.tableVar->commitNameBox(0, 1, QStringLiteral("Уставка_Тканальная"));
    v.tableVar->CheckTableVar();
    const int item = v.varList.lastIndexOfName(v.tableVar->cell(0, 1, col::Name)); // its name with the device address
    QVERIFY(item >= 0);
    TTabless &watch = *v.tableVis;
    watch.setCell(0, 1, col::Variable, v.varList.FValue[item].Name + QLatin1Char(':') + v.varList.FValue[item].Ident);
    watch.setCell(0, 1, col::Format, QStringLiteral("float"));
    auto *refresh = w.findChild<QTimer *>(QStringLiteral("SysTimer"));
    QVERIFY(refresh);
    refresh->stop();
    w.setVisualisation(true);
    QTRY_COMPARE_WITH_TIMEOUT(watch.cell(0, 1, col::Value), QStringLiteral("19,5"), 15000);

    auto *setValue = w.findChild<QAction *>(QStringLiteral("SetValue"));
    watch.commitInPlace(0, 1, col::Set, QStringLiteral("23"));
    QVERIFY(!setValue->isEnabled()); // typing alone enables nothing
    QTRY_VERIFY_WITH_TIMEOUT(watch.FEnableSetValue, 10000);
    QVERIFY(setValue->isEnabled());
    setValue->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!watch.FEnableSetValue, 10000);
    QVERIFY(!setValue->isEnabled());
    float now = 0;
    std::memcpy(&now, b.zelvar->bank1.constData() + 346, 4);
    QCOMPARE(now, 23.0f);
    w.setVisualisation(false);
    QTRY_VERIFY(!w.exchange().running());
    b.op.answers = {Answer::No};
}

QTEST_MAIN(TstVariablesWindow)
#include "tst_variableswindow.moc"
