#include "TestSupport.h"
#include "MainWindowBench.h"
#include "Scenario.h"
#include "SimBus.h"
#include "SimDriver.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "config/ConfigPacking.h"
#include "config/FCfg.h"
#include "config/pages/CfgPage.h"
#include "events/FormBlackBox.h"
#include "project/ProjectTreeModel.h"
#include "project/TreeTags.h"
#include "tasks/DeviceTasks.h"
#include "link/PortMap.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "settings/ConnectSettings.h"
#include "settings/IdeSettings.h"
#include "exchange/ExchangeCycle.h"
#include "project/WorkFiles.h"
#include "project/DeviceTables.h"
#include "variables/Tabless.h"
#include "devices/SpaceVar.h"
#include "variables/Conversions.h"
#include <QElapsedTimer>
#include "shell/FormMainIDE.h"
#include "shell/SmallWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kelvo;
using namespace kelvo::sim;

namespace {

using Bench = test::MainWindowBench;

// The window with its settings in `appDir` reaching the simulated devices
// behind a simulated driver service on loopback (link kind "DRIVER").
struct DriverWindow
{
    QTemporaryDir dir;
    QString appDir = dir.path() + QLatin1Char('/');
    SimBus bus;
    std::unique_ptr<SimDriver> service;
    test::ScriptedOperator op;
    std::unique_ptr<TFormMainIDE> w;

    DriverWindow()
    {
        addDefaultDevices(bus);
        service = std::make_unique<SimDriver>(bus, 2);
        QString error;
        if (!service->listen(0, &error))
            qFatal("no simulated driver: %s", qPrintable(error));
        IdeSettings ide = IdeSettings::defaults(appDir);
        ide.showAbout = false;
        ide.save(appDir);
        ConnectSettings connect;
        connect.accessPoint = QStringLiteral("DRIVER");
        connect.hostPort = service->port();
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            qFatal("no free port");
        connect.selfPort = probe.serverPort();
        probe.close();
        connect.save(appDir);
        w = std::make_unique<TFormMainIDE>(appDir, &op);
    }
};

// The controller's first `rows` built-in float variables, declared and watched.
void watchFloats(TFormMainIDE &w, const QString &file, int rows)
{
    w.workFiles().kinds().visual().attach(2404, file);
    TPribor &device = *w.project().CurrentPribor();
    vars::VariablesSide &v = device.tables().visual();
    vars::TTabless &var = *v.tableVar;
    // A new table has 14 rows; the engineer inserts more.
    for (vars::TTabless *t : {&var, v.tableVis.get()})
        while (t->rowCount(0) <= rows)
            t->insertRow(0, t->rowCount(0) - 1, true);
    int row = 1;
    for (const TVariable &item : device.FSpaceVar->FValue)
        if (row <= rows && item.DefaultFormat == QLatin1String("float") && item.Types == QLatin1String("VD"))
            var.commitNameBox(0, row++, item.Name);
    var.CheckTableVar();
    for (int r = 1; r < row; ++r) {
        const int i = v.varList.lastIndexOfName(var.cell(0, r, vars::col::Name));
        const TVariable &item = v.varList.FValue[i];
        v.tableVis->setCell(0, r, vars::col::Variable, item.Name + QLatin1Char(':') + item.Ident);
        v.tableVis->setCell(0, r, vars::col::Format, QStringLiteral("float"));
    }
    w.setMode(ViewMode::Visualisation, 1);
}

// How many of the watch table's first `rows` rows show a value.
int valuesShown(TFormMainIDE &w, int rows)
{
    const vars::TTabless &watch = *w.project().CurrentPribor()->tables().visual().tableVis;
    int shown = 0;
    for (int r = 1; r <= rows; ++r) {
        const QString value = watch.cell(0, r, vars::col::Value);
        shown += !value.isEmpty() && value != vars::kUnknownValue;
    }
    return shown;
}

// Starts visualisation of 20 watched floats; the milliseconds until every
// row shows its value, then checks that they stay for three seconds.
qint64 timeToValues(TFormMainIDE &w, const QString &file, QString *flicker)
{
    constexpr int kRows = 20;
    watchFloats(w, file, kRows);
    QElapsedTimer t;
    t.start();
    w.setVisualisation(true);
    if (!w.exchange().VisualisationRunning)
        return -1;
    while (valuesShown(w, kRows) < kRows && t.elapsed() < 60000)
        QTest::qWait(20);
    const qint64 first = t.elapsed();
    // Shown once, the values stay: no cycle empties them while the device answers.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 3000 && flicker->isEmpty()) {
        QTest::qWait(20);
        if (const int n = valuesShown(w, kRows); n < kRows)
            *flicker = QStringLiteral("%1 of %2 values shown %3 ms after all were").arg(n).arg(kRows).arg(held.elapsed());
    }
    return first;
}

QByteArray blocks(const QByteArray &image)
{
    QByteArray out;
    for (const auto &b : configpacking::readBlocks())
        out += image.mid(b.address, b.length);
    return out;
}

} // namespace

class TstMainExchange : public QObject
{
    Q_OBJECT

private slots:
    void markReadSaveWrite();
    void duringATransfer();
    void readTheEventLogFromTheTree();
    void taskTimerAfterCreatingAProject();
    void connectsThroughTheDriver();
    void visualisationOverTheDriver();
    void demonstration();
    void doubleClickDuringACycle();
};

void TstMainExchange::markReadSaveWrite()
{
    Bench b;
    QCOMPARE(b.w->project().params().FSingle[0]->TypePribStr, QStringLiteral("Zelvarv2.00"));
    b.op.answers = {Answer::Yes};
    b.w->projectTree().activate(1380);
    QCOMPARE(b.w->project().params().LocationMark, 1380);
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().LinkConnected, 10000);
    QTRY_VERIFY(b.w->statusPanel(3).contains(QStringLiteral("Zelvar вер.2,01")));
    QVERIFY(b.w->statusPanel(3).contains(QStringLiteral(", конфигурация вер. 2,00")));

    // Read: the record takes the device's configuration.
    QByteArray device = b.memory();
    device[346 + 3] = char(0x41); // a setpoint of its own, to tell the read happened
    b.zelvar->bank0.replace(0, device.size(), device);
    b.op.answers = {Answer::No}; // the open configuration tab is not saved first
    b.w->workFiles().readConfigFromDevice(0);
    QVERIFY(b.w->tasks().has(TaskKind::ReadConfig));
    QTRY_VERIFY_WITH_TIMEOUT(!b.w->tasks().has(TaskKind::ReadConfig) && !b.w->exchange().running(), 20000);
    QCOMPARE(b.w->infoWindow().title(), QStringLiteral("Чтение данных из прибора"));
    QVERIFY(b.w->infoWindow().isHidden());
    QCOMPARE(b.op.messages, QStringList{});
    QByteArray expected = device;
    expected[323] = expected[329] = 0;
    QCOMPARE(blocks(configpacking::memoryImage(b.marked().VarConfig)).toHex(), blocks(expected).toHex());
    // The configuration window shows what was read.
    gui::TFCfg &cfg = b.w->configurationWindow();
    QCOMPARE(cfg.record(), &b.marked().VarConfig);
    QCOMPARE(cfg.page(QStringLiteral("spv"))->field(QStringLiteral("PresetTempAir"))->text,
             QString::number(b.marked().VarConfig.setpoints[0], 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    // Read but not saved: closing would ask.
    b.w->refresh();
    QVERIFY(b.w->project().params().Alarm_WorkFileChange);

    // Save it as a file of its own.
    const QString file = b.dir.filePath(QStringLiteral("site.bin"));
    b.op.files = {file};
    b.w->workFiles().saveConfigFileAs(b.marked().FParamsPrib->BrenchConfig);
    QCOMPARE(test::readAll(file), configpacking::fileImage(b.marked().VarConfig));
    QCOMPARE(b.marked().FParamsPrib->NameConfig, file);
    b.w->refresh();
    QVERIFY(!b.w->project().params().Alarm_WorkFileChange);
    QVERIFY(b.w->logText().contains(QStringLiteral("сохранение файла - ") + file));

    // Someone changes the device; writing the file's configuration back restores it.
    b.zelvar->bank0[346 + 3] = char(0x42);
    b.zelvar->bank0[1132] = char(0x77);
    b.w->workFiles().writeConfigToDevice(0);
    QTRY_VERIFY_WITH_TIMEOUT(b.op.messages.contains(QStringLiteral("Конфигурация записана!")), 20000);
    QCOMPARE(b.w->infoWindow().title(), QStringLiteral("Запись данных в прибор"));
    QCOMPARE(int(quint8(b.zelvar->bank0[346 + 3])), 0x41);
    QCOMPARE(b.zelvar->bank0[1132], device[1132]);

    // Taking the mark off closes the port and ends the cycles.
    b.op.answers = {Answer::Yes};
    b.w->projectTree().activate(1380);
    QCOMPARE(b.w->project().params().LocationMark, 0);
    const auto requests = b.zelvar->received.size();
    QTest::qWait(1500);
    QCOMPARE(b.zelvar->received.size(), requests);
    QVERIFY(!b.w->exchange().LinkConnected);
}

void TstMainExchange::duringATransfer()
{
    Bench b;
    b.bus.paceBaud = 19200; // a read that takes a while
    b.op.answers = {Answer::Yes};
    b.w->projectTree().activate(1380);
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().LinkConnected, 10000);
    b.w->workFiles().readConfigFromDevice(0);
    QVERIFY(b.w->tasks().has(TaskKind::ReadConfig));

    // What the person tries while the read fills the record.
    bool tried = false;
    int markAfter = -1;
    bool closed = true, infoClosed = true, loaded = true;
    QStringList said;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tried || !b.w->exchange().running() || b.w->infoWindow().isHidden() || b.w->infoWindow().position() < 20)
            return;
        tried = true;
        const int before = int(b.op.messages.size());
        b.w->projectTree().activate(1381); // marking another device
        markAfter = b.w->project().params().LocationMark;
        infoClosed = b.w->infoWindow().close();
        b.op.files = {b.dir.filePath(QStringLiteral("other.bin"))};
        test::writeAll(b.dir.filePath(QStringLiteral("other.bin")), configpacking::fileImage(TVarConf()));
        loaded = b.w->workFiles().chooseAndOpenConfigFile(1892);
        closed = b.w->close(); // closes once the cycle is over
        said = b.op.messages.mid(before);
    });
    poll.start(2);
    b.op.answers = {Answer::No}; // the closing question: do not save
    QTRY_VERIFY_WITH_TIMEOUT(!b.w->isVisible(), 30000);
    QVERIFY(tried);
    QCOMPARE(markAfter, 1380);
    QVERIFY(!infoClosed);
    QVERIFY(!loaded);
    QVERIFY(!closed);
    QCOMPARE(said, (QStringList{u"Дождитесь окончания обмена с прибором."_qs, u"Дождитесь окончания обмена с прибором."_qs}));
    // The read ended whole before the window closed.
    QVERIFY(!b.w->tasks().has(TaskKind::ReadConfig));
    QCOMPARE(b.op.questions.last(), u"Имеются несохраненные данные! \r\nСохранить данные?"_qs);
}

void TstMainExchange::readTheEventLogFromTheTree()
{
    Bench b;
    b.op.answers = {Answer::Yes};
    b.w->projectTree().activate(1380);
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().LinkConnected, 10000);
    b.w->refresh();
    const QString path = b.dir.filePath(QStringLiteral("журнал.blb"));
    b.w->eventsWindow().setReadBlock(27); // the faster read keeps the test short
    b.op.files = {path};
    // "Считать из прибора" on the controller's event node.
    QList<PopupItem> items = b.w->projectTree().popupFor(2148);
    auto read = std::find_if(items.begin(), items.end(), [](const PopupItem &i) { return i.command == QLatin1String("ReadEvents"); });
    QVERIFY(read != items.end() && read->enabled);
    b.w->workFiles().command(*read);
    QVERIFY(b.w->tasks().has(TaskKind::ReadEvents));
    QTRY_VERIFY_WITH_TIMEOUT(!b.w->tasks().has(TaskKind::ReadEvents) && !b.w->exchange().running(), 60000);
    QCOMPARE(b.op.messages, QStringList{u"Файл событий прочитан и сохранен!"_qs});
    QCOMPARE(test::readAll(path), b.zelvar->bank0.mid(2048, 682 * 9));
    QVERIFY(b.w->eventsWindow().summaryText().startsWith(u"Таблица содержит"_qs));
    QVERIFY(b.w->logText().contains(u"сохранение файла - "_qs + path));
    QCOMPARE(b.w->workTabs().activeTag(), 2148);
    QCOMPARE(b.w->viewState().window, ModeWindow::Events);
}

void TstMainExchange::taskTimerAfterCreatingAProject()
{
    Bench b;
    QCOMPARE(b.w->taskTimer().interval(), 1000);
    b.op.answers = {Answer::No};
    b.op.files = {b.dir.filePath(QStringLiteral("Новый.prj"))};
    QVERIFY(b.w->workFiles().createProject());
    QCOMPARE(b.w->taskTimer().interval(), 500);
    QTest::qWait(1200);
    QCOMPARE(b.w->taskTimer().interval(), 500);
}

void TstMainExchange::connectsThroughTheDriver()
{
    // The simulated devices behind a simulated driver service on loopback;
    // the window reaches them with the link kind "DRIVER".
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    SimBus bus;
    addDefaultDevices(bus);
    SimDriver service(bus, 2);
    QString error;
    QVERIFY2(service.listen(0, &error), qPrintable(error));
    IdeSettings ide = IdeSettings::defaults(appDir);
    ide.showAbout = false;
    ide.save(appDir);
    ConnectSettings connect;
    connect.accessPoint = QStringLiteral("DRIVER");
    connect.hostPort = service.port();
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    connect.selfPort = probe.serverPort();
    probe.close();
    QVERIFY(connect.save(appDir));
    test::ScriptedOperator op;
    TFormMainIDE w(appDir, &op);
    const QString logDir = appDir + u"logs/"_qs;
    w.enableRpcLog(logDir); // as `kelvo --rpc-log` does
    w.show();
    QTRY_VERIFY(!w.startupPending());
    w.markWithoutAsking(1380);
    QTRY_VERIFY_WITH_TIMEOUT(w.statusPanel(4).contains(u"Cвязь установлена"_qs), 15000);
    QVERIFY(w.statusPanel(0).startsWith(u"ДРАЙВЕР 127.0.0.1:"_qs));
    QVERIFY(w.statusPanel(3).contains(u"Zelvar вер.2,01"_qs));
    QVERIFY2(op.messages.isEmpty(), qPrintable(op.messages.join(u'|')));
    // The driver's call-backs were logged as they came.
    QVERIFY(test::readAll(logDir + u"xmlrpcdata.txt"_qs).contains("FreeAnswer"));
}

// A watch table over the driver shows its values as soon as over the serial
// line: the cycles that only ping the driver between two exchanges do not
// empty them.
void TstMainExchange::visualisationOverTheDriver()
{
    qint64 serialMs = 0;
    {
        Bench b;
        b.w->markWithoutAsking(1380);
        QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().LinkConnected, 10000);
        QString flicker;
        serialMs = timeToValues(*b.w, b.dir.filePath(QStringLiteral("Виз.vsl")), &flicker);
        QVERIFY2(serialMs >= 0 && serialMs < 60000, "the serial line never showed every value");
        QVERIFY2(flicker.isEmpty(), qPrintable(QStringLiteral("serial line: ") + flicker));
        b.w->setVisualisation(false);
        b.op.answers = {Answer::No};
    }
    DriverWindow d;
    d.w->show();
    QTRY_VERIFY(!d.w->startupPending());
    d.w->markWithoutAsking(1380);
    QTRY_VERIFY_WITH_TIMEOUT(d.w->exchange().LinkConnected, 15000);
    QString flicker;
    const qint64 driverMs = timeToValues(*d.w, d.dir.filePath(QStringLiteral("Виз.vsl")), &flicker);
    qInfo("every value shown after %lld ms on the serial line, %lld ms over the driver", serialMs, driverMs);
    QVERIFY2(driverMs >= 0 && driverMs < 60000, "the driver never showed every value");
    QVERIFY2(flicker.isEmpty(), qPrintable(QStringLiteral("driver: ") + flicker));
    // Within what the serial line takes, give or take a pass of the driver's own pace.
    QVERIFY2(driverMs <= 2 * serialMs + 1000, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(driverMs).arg(serialMs)));
    // The driver goes away: its ping goes unanswered, and the values go with it.
    d.service.reset();
    QTRY_COMPARE_WITH_TIMEOUT(valuesShown(*d.w, 20), 0, 10000);
    d.w->setVisualisation(false);
    d.op.answers = {Answer::No};
}

void TstMainExchange::demonstration()
{
    // `kelvo --demo` serves its own simulated line and keeps its settings
    // apart; its picture shows the controller connected.
    QTemporaryDir home;
    QProcess kelvo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kelvo.setProcessEnvironment(env);
    const QString picture = home.filePath(QStringLiteral("demo.png"));
    kelvo.start(QStringLiteral(KELVO_BIN_DIR "/kelvo"), {QStringLiteral("--demo"), QStringLiteral("--screenshot"), picture});
    QVERIFY(kelvo.waitForFinished(60000));
    const QString out = QString::fromUtf8(kelvo.readAllStandardOutput());
    QVERIFY2(kelvo.exitCode() == 0, qPrintable(out + QString::fromUtf8(kelvo.readAllStandardError())));
    QVERIFY(out.startsWith(QStringLiteral("Demonstration: simulated devices on /dev/pts/")));
    QVERIFY(QFileInfo(picture).size() > 1000);
    QVERIFY2(out.contains(QStringLiteral("Status: Zelvar вер.2,01:3(4), панель вер. 1,05(2), конфигурация вер. 2,00 | Cвязь установлена")),
             qPrintable(out));
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("demo/Ports.ini"))));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Ports.ini"))));
    // Its own project, written on the first start and opened from then on.
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("demo/Демо/Демо.prj"))));
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("demo/Демо/Конф_Котельная.bin"))));
    QCOMPARE(IdeSettings::load(home.filePath(QStringLiteral("demo/"))).lastProject, home.filePath(QStringLiteral("demo/Демо/Демо.prj")));

    // The gallery: a picture of every window.
    QProcess gallery;
    gallery.setProcessEnvironment(env);
    const QString dir = home.filePath(QStringLiteral("gallery"));
    gallery.start(QStringLiteral(KELVO_BIN_DIR "/kelvo"), {QStringLiteral("--demo"), QStringLiteral("--screenshots"), dir});
    QVERIFY(gallery.waitForFinished(90000));
    QVERIFY2(gallery.exitCode() == 0, gallery.readAllStandardError().constData());
    for (const char *name : {"main-window", "communication", "communication-device", "communication-extra", "monitor", "progress",
                             "about", "visual-params", "events", "events-filter", "config-sensors", "config-general", "find-pribors"})
        QVERIFY2(QFileInfo(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")).size() > 1000, name);
}

// A double click on the tree made while the cycle waits for an answer is
// handled inside that wait: it runs once the cycle has returned, not refused.
void TstMainExchange::doubleClickDuringACycle()
{
    Bench b;
    b.op.answers = {Answer::Yes};
    b.w->projectTree().activate(1380);
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().LinkConnected, 10000);
    auto *tree = b.w->findChild<QTreeWidget *>(QStringLiteral("Tree"));
    QVERIFY(tree);
    QTreeWidgetItem *other = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !other; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == 1381)
            other = *it;
    QVERIFY(other);
    b.op.answers = {Answer::Yes};
    b.op.questions.clear();
    bool clicked = false;
    bool duringCycle = false;
    QTimer presser;
    presser.setInterval(2);
    connect(&presser, &QTimer::timeout, &presser, [&] {
        if (!clicked && b.w->exchange().running()) {
            clicked = true;
            emit tree->itemDoubleClicked(other, 0);
            duringCycle = b.w->exchange().running() && b.op.questions.isEmpty();
        }
    });
    presser.start();
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
    presser.stop();
    QVERIFY(duringCycle); // nothing was asked inside the cycle's wait
    QTRY_COMPARE_WITH_TIMEOUT(b.w->project().params().LocationMark, 1381, 5000);
    QCOMPARE(b.op.questions.size(), 1);
    QVERIFY(b.op.questions.first().startsWith(QStringLiteral("Установить метку на прибор")));
    QVERIFY(!b.op.messages.contains(QStringLiteral("Дождитесь окончания обмена с прибором.")));
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TstMainExchange)
#include "tst_mainexchange.moc"
