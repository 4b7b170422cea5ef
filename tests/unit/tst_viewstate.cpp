/*
 * Tests computeViewState, which turns one ViewInputs snapshot into a ViewState: status panels,
 * running text and colour, which controls are enabled, the mode window and the side buttons. It
 * also tests runningFrame's scrolling text and how DeviceTasks::cancel clears queued tasks. Each
 * case starts from zelvarOnArdax and overrides only the inputs it studies. states is table-driven;
 * the other cases change inputs step by step and recompute after each change.
 */
#include "tasks/DeviceTasks.h"
#include "shell/ViewState.h"

#include <QTest>

using namespace kelvo;

namespace {

// Baseline inputs: a Zelvar type with configuration, events and visualisation, a real
// (non-virtual) device on port 3 with distinct Ardax and MODBUS addresses. The addresses differ so
// the panel text shows which one was chosen for the protocol.
ViewInputs zelvarOnArdax()
{
    ViewInputs in;
    in.typeName = QStringLiteral("Zelvarv2.00");
    in.typeHasConfig = in.typeHasEvents = in.typeHasVisual = true;
    in.currentIsVirtual = false;
    in.addressArdax = 127;
    in.mbAddress = 100;
    in.protocolAndFormat = QStringLiteral("ARDAX 8N1");
    in.baudRate = QStringLiteral("19200");
    in.portNumber = 3;
    // A fixed clock, so the date panel can be compared as an exact string.
    in.now = QDateTime(QDate(2026, 12, 12), QTime(10, 0, 5));
    in.versionTexts = QStringLiteral("Zelvar вер.2,01:3(4)");
    return in;
}

} // namespace

class TstViewState : public QObject
{
    Q_OBJECT

private slots:
    void states_data();
    void states();
    void panelsAndWindows();
    void runningFrames();
    void cancellingTasks();
};

void TstViewState::states_data()
{
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("driver");
    QTest::addColumn<bool>("visualising");
    QTest::addColumn<QString>("running");
    QTest::addColumn<int>("colour"); // 0 normal, 1 green, 2 red
    // Each row lists the letters of the enabled flags in the order of the flags array in states.
    // For example, "f l p" means only the file toolbar, the link controls and the project menu are
    // on.
    QTest::addColumn<QString>("enabled"); // v toggle, s set, r reset, f files, t transfer, w write, l link controls, p project menu
    QTest::newRow("nothing marked") << false << false << "COM" << false << false << "Метка не установлена" << 0 << "f l p";
    QTest::newRow("marked, no answer") << true << false << "COM" << false << false << "Связь Отсутствует" << 2 << "f p";
    QTest::newRow("connected") << true << true << "COM" << false << false << "" << 1 << "v r f t w p";
    // While visualisation runs, only the toggle and setting a value stay enabled. Reset, the
    // files, transfer, writing and the project menu all turn off.
    QTest::newRow("visualising") << true << true << "COM" << false << true << "" << 1 << "v s";
    QTest::newRow("driver gone") << true << true << "DRIVER" << false << false << "Драйвер недоступен" << 2 << "f p";
    // With a driver access point, the driver's availability decides the running text: without it
    // the text is the driver message, even when the link is up.
    QTest::newRow("driver there, no answer") << true << false << "DRIVER" << true << false << "Связь Отсутствует" << 2 << "f p";
    QTest::newRow("driver connected") << true << true << "DRIVER" << true << false << "" << 1 << "v r f t w p";
}

void TstViewState::states()
{
    QFETCH(bool, marked);
    QFETCH(bool, connected);
    QFETCH(QString, access);
    QFETCH(bool, driver);
    QFETCH(bool, visualising);
    QFETCH(QString, running);
    QFETCH(int, colour);
    QFETCH(QString, enabled);
    ViewInputs in = zelvarOnArdax();
    in.marked = marked;
    in.linkConnected = connected;
    in.accessPoint = access;
    in.driverAvailable = driver;
    in.visualisationRunning = visualising;
    // Both are forced on so that visualTableAllowsSetting can never be why the set flag is off.
    in.currentHasConfigTab = true;
    in.visualTableAllowsSetting = true;
    const ViewState v = computeViewState(in);
    QCOMPARE(v.runningText, running);
    QCOMPARE(int(v.runningColour), colour);
    QStringList on;
    // The fixed order of this array makes the joined letter string comparable with the table's
    // expected column.
    const std::pair<bool, const char *> flags[] = {{v.visualToggle, "v"}, {v.setValue, "s"}, {v.reset, "r"}, {v.fileToolbar, "f"},
                                                   {v.transferToolbar, "t"}, {v.writeButton, "w"}, {v.linkControls, "l"},
                                                   {v.projectMenu, "p"}};
    for (const auto &[flag, name] : flags)
        if (flag)
            on << QString::fromLatin1(name);
    QCOMPARE(on.join(QLatin1Char(' ')), enabled);
    // Panel 3 holds the version text only while the link is connected, and is empty otherwise.
    QCOMPARE(v.panels[3].isEmpty(), !v.linkConnected);
}

void TstViewState::panelsAndWindows()
{
    ViewInputs in = zelvarOnArdax();
    in.marked = in.linkConnected = true;
    in.zelvarWarning = true;
    ViewState v = computeViewState(in);
    QCOMPARE(v.panels[0], QStringLiteral("COM3"));
    // On an Ardax line the panel shows the Ardax address with 9600, even though baudRate holds
    // 19200.
    QCOMPARE(v.panels[1], QStringLiteral("Адрес 127 ARDAX 8N1 9600"));
    QCOMPARE(v.panels[2], QStringLiteral("Конфигурация"));
    // The version text is padded with three spaces on each side.
    QCOMPARE(v.panels[3], QStringLiteral("   Zelvar вер.2,01:3(4)   "));
    QCOMPARE(v.panels[5], QStringLiteral("12.12.2026 10:00:05"));
    // Panel 6 shows "!" when zelvarWarning is set on an Ardax line.
    QCOMPARE(v.panels[6], QStringLiteral("!"));
    QCOMPARE(v.window, ModeWindow::Configuration);
    QVERIFY(v.sideEnabled[int(SideButton::Config)]);
    QVERIFY(!v.sideEnabled[int(SideButton::Events)]); // the mode follows the open work file
    QCOMPARE(v.workFileLabel, QStringLiteral("Создайте или откройте рабочий файл"));

    in.protocolAndFormat = QStringLiteral("MODBUS RTU 8E1");
    in.mode = ViewMode::Visualisation;
    in.subRegimVis = 2;
    in.tabCount = 1;
    in.activeTabTag = 2404;
    in.activeTabOfCurrentDevice = true;
    in.activeTabPath = QStringLiteral("/p/Виз_1.vsl");
    v = computeViewState(in);
    // On MODBUS the panel switches to mbAddress and shows the baudRate input as given.
    QCOMPARE(v.panels[1], QStringLiteral("Адрес 100 MODBUS RTU 8E1 19200"));
    QCOMPARE(v.panels[2], QStringLiteral("Графики"));
    QCOMPARE(v.panels[6], QString()); // the warning shows on an Ardax line only
    QCOMPARE(v.window, ModeWindow::Graphs);
    QCOMPARE(v.sidePressed, SideButton::Graphs);
    // During visualisation the transfer toolbar is off, but the save button stays visible and the
    // label names the active tab's file.
    QVERIFY(!v.transferToolbar);
    QVERIFY(v.saveButtonVisible);
    QCOMPARE(v.workFileLabel, in.activeTabPath);

    in.typeName = QStringLiteral("Dorvik_v1.00");
    in.typeHasEvents = false;
    in.mode = ViewMode::Configuration;
    in.accessPoint = QStringLiteral("DRIVER");
    in.driverAvailable = true;
    in.driverAddress = QStringLiteral("10.0.0.2");
    in.hostPort = 30800;
    in.driverPortNumber = 4;
    v = computeViewState(in);
    // The same Configuration mode opens the table window for a Dorvik type, which keeps no events,
    // so the event filter menu is off.
    QCOMPARE(v.window, ModeWindow::ConfigurationTable);
    // The driver panel is built from driverAddress, hostPort and driverPortNumber as "address:port
    // (COMn)".
    QCOMPARE(v.panels[0], QStringLiteral("ДРАЙВЕР 10.0.0.2:30800 (COM4)"));
    QVERIFY(!v.filterEventsMenu);

    in.typeName = QStringLiteral("Other");
    // A type name with no known version text gives the fixed "ПП не определено" in panel 3.
    QCOMPARE(computeViewState(in).panels[3], QStringLiteral("ПП не определено"));
    in.currentIsVirtual = true;
    in.previousAddressPanel = QStringLiteral("Адрес 5 ARDAX 8N1 9600");
    // For a virtual current device, the address panel repeats previousAddressPanel unchanged.
    QCOMPARE(computeViewState(in).panels[1], in.previousAddressPanel);
    in.mode = ViewMode::Service;
    QCOMPARE(computeViewState(in).panels[2], QStringLiteral("ВН"));

    ViewInputs off = zelvarOnArdax();
    off.visualisationRunning = true; // but nothing marked: the toggle comes up
    QVERIFY(computeViewState(off).stopVisualisation);
}

void TstViewState::runningFrames()
{
    // The frames are 26 characters long: the 17-character text plus 9 spaces, shifted per frame.
    // Frame 8 starts with 9 spaces and frame 15 with one.
    QCOMPARE(runningFrame(0), QStringLiteral("Cвязь установлена         "));
    QCOMPARE(runningFrame(8), QStringLiteral("         Cвязь установлена"));
    QCOMPARE(runningFrame(15), QStringLiteral(" Cвязь установлена        "));
    QCOMPARE(runningFrame(0).front().unicode(), char16_t('C')); // a Latin C
    for (int i = 0; i < 16; ++i)
        QCOMPARE(runningFrame(i).size(), 26);
}

void TstViewState::cancellingTasks()
{
    DeviceTasks t;
    bool vis = true;
    // Queue two tasks, then cancel by scope. "NoVisual" empties the queue and leaves the
    // visualisation flag alone. "Other" keeps WriteConfig. "All" empties the queue and clears the
    // flag.
    t.ask(TaskKind::ReadConfig);
    t.ask(TaskKind::ResetArdax);
    t.cancel(QStringLiteral("NoVisual"), vis);
    QVERIFY(!t.any());
    QVERIFY(vis);
    t.ask(TaskKind::WriteConfig);
    t.cancel(QStringLiteral("Other"), vis);
    QVERIFY(t.has(TaskKind::WriteConfig));
    t.cancel(QStringLiteral("All"), vis);
    QVERIFY(!t.any());
    QVERIFY(!vis);
}

QTEST_GUILESS_MAIN(TstViewState)
#include "tst_viewstate.moc"
