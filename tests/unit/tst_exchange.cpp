#include "PeerProcess.h"
#include "TestSupport.h"
#include "SimRig.h"
#include "SimBus.h"
#include "SimLine.h"
#include "SimModbusDevice.h"
#include "SimZelvar.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "engine/Engine.h"
#include "exchange/ExchangeCycle.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "link/Monitor.h"
#include "project/MarkParams.h"
#include "project/Pribor.h"
#include "project/ConfigImageFiles.h"
#include "project/DeviceTables.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "project/WorkTabs.h"
#include "settings/ConnectSettings.h"
#include "devices/Calibration.h"

#include <QTemporaryDir>
#include "variables/Tabless.h"
#include <QTest>

using namespace kelvo;
using namespace kelvo::sim;

namespace {

using test::SimPort;

// A project with one marked device of the given type on a simulated line.
struct Rig
{
    SimBus bus;
    SimLine line{bus};
    SimPort port{line};
    test::FakeClock clock;
    Monitor monitor;
    LinkContext ctx{monitor, clock};
    test::ScriptedOperator op;
    Project project{op};
    ConnectSettings connect;
    Engine engine{project, op, connect, {&ctx, &port}};
    ExchangeCycle &cycle = engine.cycle();
    DeviceTasks &tasks = engine.tasks();
    SimZelvar *zelvar = nullptr;
    QStringList monitorLines;

    explicit Rig(const QString &type = TSpaceVar::kZelvar)
    {
        bus.now = [this] { return clock.now; };
        auto z = std::make_unique<SimZelvar>(127);
        zelvar = z.get();
        bus.add(std::move(z));
        project.InitParPrj(devicetypes::byName(type));
        project.AddVirtPrib();
        project.addSingleDevice(devicetypes::byName(type));
        project.params().LocationMark = 1380;
        adoptMark(project);
        monitor.setOn(true);
        monitor.setEcho([this](const QString &l) { monitorLines << l; });
        cycle.hooks.stopExchange = [this] {
            project.params().LocationMark = 0;
            cycle.LinkConnected = false;
            cycle.cancel(QStringLiteral("All"));
        };
    }
    TVarConf &image() { return project.CurrentPribor()->VarConfig; }
    QByteArray memory() const { return zelvar->bank0.left(TVarConf::kMemorySize); }
    int writesAt(quint32 address) const
    {
        int n = 0;
        for (const auto &w : zelvar->memoryWrites)
            n += w.address == address;
        return n;
    }
};

} // namespace

class TstExchange : public QObject
{
    Q_OBJECT

private slots:
    void identifiesTheController();
    void refusesWhatCannotBeMarked_data();
    void refusesWhatCannotBeMarked();
    void configurationVersionQuestions_data();
    void configurationVersionQuestions();
    void readThenWriteInOneCycle();
    void readFindsBrokenDatesAndRepairs();
    void failuresReported();
    void modbusIdentification_data();
    void modbusIdentification();
    void protocolSwitches();
    void resets();
    void noMarkNoCycle();
    void mbParamsBits();
    void aConfigurationLeavesTheMarkedDeviceWhereItIs_data();
    void aConfigurationLeavesTheMarkedDeviceWhereItIs();
    void errorsFoundClearedWhenReadStarts();
    void failedVersionReadClearsItsTexts();
    void cycleKeepsTheDeviceItIdentified();
    void switchFailures_data();
    void switchFailures();
    void stopOnErrorInTheMiddleOfARead();
    void slaveCommandCancelledWithTheTasks_data();
    void slaveCommandCancelledWithTheTasks();
};

void TstExchange::identifiesTheController()
{
    Rig r;
    r.cycle.tick();
    QVERIFY(r.cycle.LinkConnected);
    QCOMPARE(r.cycle.versionTexts(), QStringLiteral("Zelvar вер.2,01:3(4), панель вер. 1,05(2), конфигурация вер. 2,00"));
    QVERIFY(r.cycle.ZelvarWarning); // the simulated controller starts with a notice pending
    QVERIFY(r.op.messages.isEmpty());
    QVERIFY(r.op.questions.isEmpty());
    QCOMPARE(r.port.setups, QStringList{QStringLiteral("ARDAX")});
    QCOMPARE(r.cycle.errorTotal(), 0);
    QCOMPARE(r.monitorLines.filter(u"СЕАНСА"_qs),
             (QStringList{u"<<< НАЧАЛО СЕАНСА СВЯЗИ>>>"_qs, u"<<< КОНЕЦ СЕАНСА СВЯЗИ  >>>>"_qs}));
    QVERIFY(r.monitorLines.filter(u"Общее время: "_qs).size() == 1);
    QVERIFY(r.monitorLines.filter(u"Задержка: "_qs).size() >= 5);
    QCOMPARE(int(r.image().CfgVersion), 200);

    // The notice was acknowledged: the next cycle clears the warning.
    r.cycle.tick();
    QVERIFY(!r.cycle.ZelvarWarning);
    QVERIFY(r.cycle.LinkConnected);
    QCOMPARE(r.port.setups.size(), 2); // the line is set up at every cycle
}

void TstExchange::refusesWhatCannotBeMarked_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("message");
    QTest::newRow("version 2.00") << 32 << 200 << u"Версия обнаруженного прибора Зельвар ниже 2.01! Установить метку невозможно."_qs;
    QTest::newRow("another type") << 33 << 201 << u"Обнаруженный прибор на линии не является Зельвар! Установить метку невозможно."_qs;
}

void TstExchange::refusesWhatCannotBeMarked()
{
    QFETCH(int, type);
    QFETCH(int, version);
    QFETCH(QString, message);
    Rig r;
    r.zelvar->type = quint8(type);
    r.zelvar->version = quint16(version);
    r.tasks.ask(TaskKind::ReadConfig);
    r.cycle.tick();
    QCOMPARE(r.op.messages, QStringList{message});
    QCOMPARE(r.project.params().LocationMark, 0);
    QVERIFY(!r.cycle.LinkConnected);
    QVERIFY(!r.tasks.has(TaskKind::ReadConfig)); // the mark off cancels the tasks
    QVERIFY(r.zelvar->memoryWrites.isEmpty());
}

void TstExchange::configurationVersionQuestions_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes, yes") << QList<Answer>{Answer::Yes, Answer::Yes} << true;
    QTest::newRow("yes, no") << QList<Answer>{Answer::Yes, Answer::No} << false;
    QTest::newRow("no") << QList<Answer>{Answer::No} << false;
}

void TstExchange::configurationVersionQuestions()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, written);
    Rig r;
    r.zelvar->bank0[1192] = char(150);
    r.op.answers.assign(answers.begin(), answers.end());
    r.cycle.tick();
    QCOMPARE(r.cycle.VersionText3, QStringLiteral(", конфигурация вер. 1,50"));
    QCOMPARE(r.op.questions.size(), answers.size());
    QVERIFY(r.op.questions[0].startsWith(u"Параметры конфигурации в Зельвар не соответствуют заданным!\r"_qs));
    if (answers.size() > 1)
        QVERIFY(r.op.questions[1].startsWith(u"ВНИМАНИЕ!!!\r"_qs));
    QCOMPARE(r.writesAt(1192), written ? 3 : 0);
    QCOMPARE(r.op.messages, written ? QStringList{u"Конфигурация записана!"_qs} : QStringList{});
    QCOMPARE(r.cycle.ConfigVersionDeclined, !written);
    // Declined: not asked again. Written: the version now matches.
    r.cycle.tick();
    QCOMPARE(r.op.questions.size(), answers.size());
    QCOMPARE(r.cycle.VersionText3, written ? u", конфигурация вер. 2,00"_qs : u", конфигурация вер. 1,50"_qs);

    // A read asked for a foreign version asks again, whatever was declined.
    if (!written) {
        r.tasks.ask(TaskKind::ReadConfig);
        r.cycle.tick();
        QCOMPARE(r.op.questions.size(), answers.size() + 1);
        QVERIFY(!r.tasks.has(TaskKind::ReadConfig));
        QCOMPARE(r.writesAt(1192), 0);
    }
}

void TstExchange::readThenWriteInOneCycle()
{
    Rig r;
    r.cycle.tick();
    const int before = int(r.zelvar->received.size());
    // Two tasks raised between cycles: both run in the next one, read first.
    r.tasks.ask(TaskKind::WriteConfig);
    r.tasks.ask(TaskKind::ReadConfig);
    r.image().InitialParamsEEPROM();
    r.cycle.tick();
    QVERIFY(!r.tasks.has(TaskKind::ReadConfig) && !r.tasks.has(TaskKind::WriteConfig));
    QCOMPARE(r.op.messages, QStringList{u"Конфигурация записана!"_qs});
    const QList<QByteArray> requests = r.zelvar->received.mid(before);
    int firstWrite = -1, lastRead = -1;
    for (int i = 0; i < requests.size(); ++i) {
        const quint8 code = quint8(requests[i][3]);
        if (code == 0x41 && firstWrite < 0) // memory write
            firstWrite = i;
        if (code == 0x43) // memory read
            lastRead = i;
    }
    QVERIFY(firstWrite > 0);
    QVERIFY2(lastRead < firstWrite, "the read came after the write started");
    // What was read is what was written back: the device's memory is unchanged
    // where the record holds it.
    const QByteArray image = configpacking::memoryImage(r.image());
    QCOMPARE(r.memory().mid(66, 1192 - 66), image.mid(66, 1192 - 66).replace(443 - 66, 1, r.memory().mid(443, 1)));
}

void TstExchange::readFindsBrokenDatesAndRepairs()
{
    Rig r;
    r.zelvar->bank0[318 + 3] = 30, r.zelvar->bank0[318 + 4] = 2; // summer begins on 30 February
    r.zelvar->bank0[334] = 25;                                   // night at 25 o'clock
    r.tasks.ask(TaskKind::ReadConfig);
    r.op.answers = {Answer::Yes};
    r.cycle.tick();
    QCOMPARE(r.op.questions, QStringList{u"Конфигурация контроллера содержит ошибки.\rИсправить ошибки сейчас?"_qs});
    QCOMPARE(r.op.messages,
             (QStringList{u"     Конфигурация прочитана!     "_qs, u"Конфигурация контроллера исправлена."_qs}));
    QCOMPARE(int(r.zelvar->bank0[318 + 3]), 3);
    QCOMPARE(int(r.zelvar->bank0[318 + 4]), 5);
    QCOMPARE(int(r.zelvar->bank0[334]), 19);
    QVERIFY(!r.cycle.ConfigErrorsFound);

    // A repair write that fails says so, and the errors stay to be repaired.
    Rig s;
    s.zelvar->bank0[318 + 3] = 30, s.zelvar->bank0[318 + 4] = 2;
    s.tasks.ask(TaskKind::ReadConfig);
    s.op.answers = {Answer::Yes};
    s.bus.addFault({.kind = Fault::Silence, .code = 0x41}); // memory writes go unanswered
    s.cycle.tick();
    QCOMPARE(s.op.messages, (QStringList{u"     Конфигурация прочитана!     "_qs, u"Ошибка записи конфигурации!"_qs}));
    QVERIFY(s.cycle.ConfigErrorsFound);
}

void TstExchange::failuresReported()
{
    {
        // Silent while reading: four attempts a block, one message.
        Rig r;
        r.cycle.tick();
        r.bus.addFault({.kind = Fault::FailRange, .from = 3, .to = 1191});
        r.tasks.ask(TaskKind::ReadConfig);
        r.cycle.tick();
        QCOMPARE(r.op.messages, QStringList{u"     Ошибка чтения конфигурации!     "_qs});
        QVERIFY(r.cycle.LinkConnected);
    }
    {
        // A silent line: not connected, the error total grows, nothing said.
        Rig r;
        r.bus.addFault({Fault::Silence});
        r.tasks.ask(TaskKind::ReadConfig);
        r.cycle.tick();
        QVERIFY(!r.cycle.LinkConnected);
        QVERIFY(r.cycle.errorTotal() >= 1);
        QVERIFY(r.op.messages.isEmpty());
        QVERIFY(r.tasks.has(TaskKind::ReadConfig)); // kept for when the device answers
        int reported = -1;
        r.cycle.hooks.errorTotal = [&](int n) { reported = n; };
        r.cycle.tick();
        QCOMPARE(reported, r.cycle.errorTotal());
    }
    {
        // A port that cannot be opened switches the exchange off.
        Rig r;
        r.port.openable = false;
        r.cycle.tick();
        QCOMPARE(r.project.params().LocationMark, 0);
        QVERIFY(r.zelvar->received.isEmpty());
    }
    {
        // One that went away keeps the mark: each cycle looks for it, and it
        // is used again once back.
        Rig r;
        r.cycle.tick();
        QVERIFY(r.cycle.LinkConnected);
        r.port.close();
        r.port.waiting = true;
        r.port.openable = false;
        r.cycle.tick();
        QCOMPARE(r.project.params().LocationMark, 1380);
        QVERIFY(!r.cycle.LinkConnected);
        r.port.openable = true;
        r.cycle.tick();
        QVERIFY(r.cycle.LinkConnected);
        // Taking the mark off stops the waiting too.
        r.port.close();
        r.port.waiting = true;
        r.project.params().LocationMark = 0;
        r.cycle.tick();
        QVERIFY(!r.port.waitingForPort());
    }
}

void TstExchange::modbusIdentification_data()
{
    QTest::addColumn<QString>("markedType");
    QTest::addColumn<QString>("onLine"); // what answers at the marked device's Modbus address
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("texts");
    QTest::newRow("Dorvik") << TSpaceVar::kDorvik << u"Dorvik"_qs << true << u"Dorvik вер. 1,05"_qs;
    QTest::newRow("Ferrel") << TSpaceVar::kFerrel << u"Ferrel"_qs << true << u"Ferrelv100 вер. 1,03"_qs;
    QTest::newRow("Zelvar marked, Dorvik answers") << TSpaceVar::kZelvar << u"Dorvik"_qs << true << u"Dorvik вер. 1,05"_qs;
    QTest::newRow("Zelvar over Modbus") << TSpaceVar::kZelvar << u"Zelvar"_qs << true
                                        << u"Zelvar вер.2,01 ,панель вер. 1,05"_qs;
    QTest::newRow("nobody") << TSpaceVar::kDorvik << QString() << false << QString();
}

void TstExchange::modbusIdentification()
{
    QFETCH(QString, markedType);
    QFETCH(QString, onLine);
    QFETCH(bool, connected);
    QFETCH(QString, texts);
    Rig r(markedType);
    TParamsProject &p = r.project.params();
    p.ProtocolAndFormatCurrent = QStringLiteral("MODBUS RTU 8N1");
    p.BaudRateCurrent = QStringLiteral("19200");
    const quint8 unit = r.image().MB_Address;
    if (onLine == u"Zelvar"_qs) {
        r.zelvar->bank0[5] = char(unit);
        r.zelvar->modbusMode = true;
    } else if (!onLine.isEmpty()) {
        r.bus.add(std::make_unique<SimModbusDevice>(
            onLine == u"Dorvik"_qs ? SimModbusDevice::Model::Dorvik : SimModbusDevice::Model::Ferrel, unit));
    }
    r.cycle.tick();
    QCOMPARE(r.port.setups, QStringList{u"MODBUS 19200 0"_qs});
    QCOMPARE(r.cycle.LinkConnected, connected);
    QCOMPARE(r.cycle.versionTexts(), texts);
    QCOMPARE(r.cycle.identificationsCompleted, connected ? 1 : 0);
}

void TstExchange::protocolSwitches()
{
    Rig r;
    // To Modbus: the switch byte, a restart, the controller's Modbus line
    // becomes the project's.
    r.zelvar->bank0[3] = char(0xA2); // 19200, 8E1, ord_mant
    r.zelvar->bank0[5] = char(33);
    r.image().MB_Params = 0xA2;
    r.image().MB_Address = 33;
    r.cycle.tick();
    r.tasks.ask(TaskKind::ReadMBParams); // as "Перейти на ModBus" raises them
    r.tasks.ask(TaskKind::ToModbus);
    r.cycle.tick();
    QCOMPARE(r.op.messages.last(),
             u"Прибор переведен на протокол ModBus.\r\nПараметры связи с прибором помещены в ветку \"Связь\".\r\n"
             "Сохраните файл проекта для сохранения параметров связи."_qs);
    QVERIFY(r.zelvar->modbusMode);
    const TParamsProject &p = r.project.params();
    QCOMPARE(p.ProtocolAndFormatCurrent, u"MODBUS RTU 8E1"_qs);
    QCOMPARE(p.BaudRateCurrent, u"19200"_qs);
    QCOMPARE(int(p.FSingle[0]->MBAddress), 33);
    QCOMPARE(p.FSingle[0]->ProtocolAndFormat, u"MODBUS RTU 8E1"_qs);

    // The next cycle identifies over Modbus; back to Ardax from there.
    r.cycle.tick();
    QVERIFY(r.cycle.LinkConnected);
    QCOMPARE(r.port.setups.last(), u"MODBUS 19200 2"_qs);
    r.tasks.ask(TaskKind::ToArdax);
    r.cycle.tick();
    QCOMPARE(r.op.messages.last(), u"Прибор переведен на протокол \"АРДАКС\"."_qs);
    QCOMPARE(p.ProtocolAndFormatCurrent, kArdaxFormat);
    // The device's own record remembers the switch: marking it again keeps Ardax.
    QCOMPARE(p.FSingle[0]->ProtocolAndFormat, kArdaxFormat);
    QCOMPARE(p.FSingle[0]->BaudRate, u"9600"_qs);
    adoptMark(r.project);
    QCOMPARE(p.ProtocolAndFormatCurrent, kArdaxFormat);
    QVERIFY(!r.zelvar->modbusMode);
    r.cycle.tick();
    QCOMPARE(r.port.setups.last(), u"ARDAX"_qs);
    QVERIFY(r.cycle.LinkConnected);

    // An exception answer to the switch is reported once and the task cleared.
    Rig d(TSpaceVar::kDorvik);
    d.project.params().ProtocolAndFormatCurrent = QStringLiteral("MODBUS RTU 8N1");
    d.bus.add(std::make_unique<SimModbusDevice>(SimModbusDevice::Model::Dorvik, d.image().MB_Address));
    d.bus.addFault({.kind = Fault::ModbusException, .code = 6});
    d.tasks.ask(TaskKind::ToArdax);
    d.cycle.tick();
    QCOMPARE(d.op.messages, QStringList{u"Переход не выполнен! Попробуйте вручную устнановить\r\nпротокол \"АРДАКС\" в ветке \"Связь\"!"_qs});
    QVERIFY(!d.tasks.has(TaskKind::ToArdax));
}

void TstExchange::resets()
{
    Rig r;
    r.tasks.ask(TaskKind::ResetArdax);
    r.cycle.tick();
    QCOMPARE(r.op.messages, QStringList{u"     Сброс выполнен!     "_qs});

    Rig d(TSpaceVar::kDorvik);
    d.project.params().ProtocolAndFormatCurrent = QStringLiteral("MODBUS RTU 8N1");
    auto dev = std::make_unique<SimModbusDevice>(SimModbusDevice::Model::Dorvik, d.image().MB_Address);
    SimModbusDevice *dorvik = dev.get();
    d.bus.add(std::move(dev));
    d.tasks.ask(TaskKind::ResetModbus);
    d.cycle.tick();
    QCOMPARE(d.op.messages, QStringList{u"Сброс выполнен!"_qs});
    QCOMPARE(dorvik->restarts, 1);
    d.bus.addFault({.kind = Fault::Silence, .code = 6});
    d.tasks.ask(TaskKind::ResetModbus);
    d.cycle.tick();
    QCOMPARE(d.op.messages.last(), u"Сброс не выполнен!"_qs);
}

void TstExchange::noMarkNoCycle()
{
    Rig r;
    r.cycle.tick();
    QVERIFY(r.port.isOpen());
    r.project.params().LocationMark = 0;
    r.cycle.tick();
    QVERIFY(!r.port.isOpen());
    QCOMPARE(r.monitorLines.filter(u"СЕАНСА"_qs).size(), 2); // only the first cycle ran

    // The driver link: the first cycle pings and waits; the mark off closes it.
    Rig d;
    d.connect.accessPoint = QStringLiteral("DRIVER");
    d.connect.selfPort = test::freePort();
    d.cycle.tick();
    QCOMPARE(d.cycle.StepDriver, 2);
    d.project.params().LocationMark = 0;
    d.cycle.tick();
    QCOMPARE(d.cycle.StepDriver, 0);
    QVERIFY(d.op.messages.isEmpty());
}

void TstExchange::mbParamsBits()
{
    const struct
    {
        quint8 bits;
        const char *baud, *format;
    } cases[] = {{0x00, "4800", "MODBUS RTU 8N1"},
                 {0x91, "9600", "MODBUS RTU 8O1"},
                 {0xA2, "19200", "MODBUS RTU 8E1"},
                 {0x3F, "38400", "MODBUS RTU 8N2"}};
    for (const auto &c : cases) {
        QCOMPARE(ModbusLineParams::decode(c.bits).baud(), QString::fromLatin1(c.baud));
        QCOMPARE(ModbusLineParams::decode(c.bits).frame(), QString::fromLatin1(c.format));
    }
}

// The controller is marked at one Modbus address, its floats "ord_mant"; a
// configuration file made for another address or word order is opened. The
// file is the image (a write would send what it holds), and the cycle still
// polls the controller where it was marked, reading its floats in its order.
void TstExchange::aConfigurationLeavesTheMarkedDeviceWhereItIs_data()
{
    QTest::addColumn<bool>("inTheWindow");
    QTest::addColumn<int>("fileAddress");
    QTest::addColumn<int>("fileParams");
    QTest::newRow("another address, opened in the window") << true << 99 << 0x92;
    QTest::newRow("another address, read into the image") << false << 99 << 0x92;
    QTest::newRow("mant_ord, opened in the window") << true << 33 << 0x12;
    QTest::newRow("mant_ord, read into the image") << false << 33 << 0x12;
}

void TstExchange::aConfigurationLeavesTheMarkedDeviceWhereItIs()
{
    QFETCH(bool, inTheWindow);
    QFETCH(int, fileAddress);
    QFETCH(int, fileParams);
    Rig r;
    TParamsPrib &rec = *r.project.params().FSingle[0];
    rec.ProtocolAndFormat = QStringLiteral("MODBUS RTU 8N1");
    rec.BaudRate = QStringLiteral("19200");
    rec.MBAddress = 33;
    rec.MBParams = 0x81; // 9600 8N1, "ord_mant"
    QVERIFY(adoptMark(r.project));
    r.zelvar->bank0[3] = char(0x81);
    r.zelvar->bank0[5] = char(33);
    r.zelvar->modbusMode = true;
    const float setpoint = 23.5f;
    r.zelvar->bank1.replace(346, 4, QByteArray(reinterpret_cast<const char *>(&setpoint), 4));

    TPribor &device = *r.project.CurrentPribor();
    vars::DeviceTables &t = device.tables();
    t.buildVisualEmpty({});
    t.setImageVariable(1);
    t.visual().tableVar->setCell(0, 1, vars::col::Name, QStringLiteral("Уставка_Тканальная"));
    t.visual().tableVar->setCell(0, 1, vars::col::Ident, QStringLiteral("VD0.346"));
    t.visual().tableVar->CheckTableVar();
    t.visual().tableVis->setCell(0, 1, vars::col::Variable, t.visual().tableVar->cell(0, 1, vars::col::Name));
    t.visual().tableVis->setCell(0, 1, vars::col::Format, QStringLiteral("float"));
    t.visual().tableVis->CheckTableVis();
    r.cycle.VisualisationRunning = true;
    t.setVisualisationRunning(true);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.bin"));
    TVarConf other;
    other.MB_Address = quint8(fileAddress);
    other.MB_Params = quint8(fileParams);
    QVERIFY(configfile::WriteConfToFile(other, file));
    if (inTheWindow) {
        WorkTabs tabs;
        ViewMode mode = ViewMode::Configuration;
        WorkFiles files{r.project, r.op, tabs, r.tasks, mode};
        QVERIFY(files.kinds().configImages().load(tags::tagOf(tags::Kind::Single, 0, tags::Node::Config), file));
    } else {
        QVERIFY(configfile::ReadConfigFile(r.image(), file));
    }
    QCOMPARE(int(r.image().MB_Address), fileAddress);
    QCOMPARE(int(r.image().MB_Params), fileParams);

    r.cycle.tick();
    QVERIFY(r.cycle.LinkConnected);
    QCOMPARE(r.cycle.identificationsCompleted, 1);
    t.tableTick();
    QCOMPARE(t.visual().tableVis->cell(0, 1, vars::col::Value), QStringLiteral("23,5"));
}

void TstExchange::errorsFoundClearedWhenReadStarts()
{
    Rig r;
    r.zelvar->bank0[334] = 25; // night at 25 o'clock
    r.tasks.ask(TaskKind::ReadConfig);
    r.op.answers = {Answer::No}; // not repaired now
    r.cycle.tick();
    QVERIFY(r.cycle.ConfigErrorsFound);
    // A later read fails: the errors it did not find are not claimed repaired.
    r.bus.addFault({.kind = Fault::FailRange, .from = 0, .to = 1000});
    r.tasks.ask(TaskKind::ReadConfig);
    r.cycle.tick();
    QCOMPARE(r.op.messages.last(), u"     Ошибка чтения конфигурации!     "_qs);
    QVERIFY(!r.cycle.ConfigErrorsFound);
    r.bus.faults.clear();
    r.tasks.ask(TaskKind::WriteConfig);
    r.cycle.tick();
    QCOMPARE(r.op.messages.last(), u"Конфигурация записана!"_qs);
}

void TstExchange::failedVersionReadClearsItsTexts()
{
    Rig r;
    r.cycle.tick();
    QCOMPARE(r.cycle.VersionText3, u", конфигурация вер. 2,00"_qs);
    r.bus.addFault({.kind = Fault::FailRange, .from = 1192, .to = 1193});
    r.tasks.ask(TaskKind::ReadConfig);
    r.cycle.tick();
    QVERIFY(r.cycle.LinkConnected); // the controller answers; its configuration version did not come
    QCOMPARE(r.cycle.VersionText3, QString());
    QCOMPARE(int(r.image().CfgVersion), 0);
    // No read without the version it depends on, and no question about a version never read.
    QCOMPARE(r.op.messages, QStringList{u"     Ошибка чтения конфигурации!     "_qs});
    QVERIFY(r.op.questions.isEmpty());
}

void TstExchange::cycleKeepsTheDeviceItIdentified()
{
    Rig r;
    r.project.addSingleDevice(devicetypes::byName(TSpaceVar::kDorvik));
    r.project.DefineCurrentPribTree(1380);
    TPribor *zelvar = r.project.CurrentPribor();
    TPribor *dorvik = r.project.DefinePribBrench(1381);
    r.zelvar->bank0[346 + 3] = char(0x41); // a setpoint of the controller's own
    bool moved = false;
    // Once identified, the current device and the mark move to the Dorvik
    // (what a window could do while the cycle waits on the line).
    r.monitor.setEcho([&](const QString &) {
        if (!moved && r.cycle.identificationsCompleted == 1) {
            moved = true;
            r.project.params().LocationMark = 1381;
            r.project.DefineCurrentPribTree(1381);
        }
    });
    r.tasks.ask(TaskKind::ReadConfig);
    r.cycle.tick();
    QVERIFY(moved);
    QVERIFY(r.op.messages.isEmpty()); // a read on a Dorvik would have said it has no table yet
    QCOMPARE(int(quint8(configpacking::memoryImage(zelvar->VarConfig)[346 + 3])), 0x41);
    QCOMPARE(configpacking::memoryImage(dorvik->VarConfig), configpacking::memoryImage(TVarConf()));
}

void TstExchange::switchFailures_data()
{
    QTest::addColumn<int>("task"); // 0 to Modbus, 1 to Ardax
    QTest::addColumn<int>("silentCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("to Modbus, the switch byte unanswered") << 0 << 0x41 << u"     Ошибка перехода!     "_qs;
    QTest::newRow("to Modbus, the restart unanswered") << 0 << 0x17 << u"Сброс не выполнен! Произведите сброс прибора вручную!"_qs;
    QTest::newRow("to Ardax, no answer") << 1 << 6
                                         << u"Переход не выполнен! Попробуйте вручную устнановить\r\nпротокол \"АРДАКС\" в ветке \"Связь\"!"_qs;
}

void TstExchange::switchFailures()
{
    QFETCH(int, task);
    QFETCH(int, silentCode);
    QFETCH(QString, message);
    Rig r;
    TParamsProject &p = r.project.params();
    if (task == 1) {
        p.ProtocolAndFormatCurrent = QStringLiteral("MODBUS RTU 8N1");
        r.zelvar->bank0[5] = char(r.image().MB_Address);
        r.zelvar->modbusMode = true;
    }
    r.cycle.tick();
    QVERIFY(r.cycle.LinkConnected);
    const QString format = p.ProtocolAndFormatCurrent;
    r.bus.addFault({.kind = Fault::Silence, .code = silentCode});
    r.tasks.ask(task == 0 ? TaskKind::ToModbus : TaskKind::ToArdax);
    if (task == 0)
        r.tasks.ask(TaskKind::ReadMBParams);
    r.cycle.tick();
    QCOMPARE(r.op.messages, QStringList{message});
    QVERIFY(!r.tasks.has(TaskKind::ToModbus) && !r.tasks.has(TaskKind::ToArdax));
    // Nothing of the project's line changes after a failed switch.
    QCOMPARE(p.ProtocolAndFormatCurrent, format);
    QCOMPARE(p.FSingle[0]->ProtocolAndFormat, r.project.params().FSingle[0]->ProtocolAndFormat);
}

void TstExchange::stopOnErrorInTheMiddleOfARead()
{
    Rig r;
    r.ctx.setExchangeOn([&] { return r.project.params().LocationMark != 0; });
    r.monitor.setStopOnError(true);
    r.monitor.setStopExchangeHandler([&] { r.cycle.stopExchange(); });
    r.cycle.tick();
    const int requests = int(r.zelvar->received.size());
    // The fifth block (the analog inputs) does not answer.
    const auto &blocks = configpacking::readBlocks();
    r.bus.addFault({.kind = Fault::FailRange, .from = quint32(blocks[4].address), .to = quint32(blocks[4].address)});
    r.tasks.ask(TaskKind::ReadConfig);
    r.cycle.tick();
    QCOMPARE(r.project.params().LocationMark, 0); // the exchange went off at the first error
    QVERIFY(!r.cycle.LinkConnected);
    QCOMPARE(r.op.messages, QStringList{u"     Ошибка чтения конфигурации!     "_qs});
    // Memory reads: the configuration version, four blocks and the one that
    // failed; then nothing more went out (no further attempts, no further blocks).
    int reads = 0;
    for (const QByteArray &q : r.zelvar->received.mid(requests))
        reads += quint8(q[3]) == 0x43;
    QCOMPARE(reads, 1 + 4 + 1);
}

void TstExchange::slaveCommandCancelledWithTheTasks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("markOff"); // otherwise "NoVisual", the mark moved by hand
    for (const QString &type : {TSpaceVar::kDorvik, TSpaceVar::kFerrel}) {
        QTest::addRow("%s, mark taken off", qPrintable(type)) << type << true;
        QTest::addRow("%s, NoVisual", qPrintable(type)) << type << false;
    }
}

void TstExchange::slaveCommandCancelledWithTheTasks()
{
    QFETCH(QString, type);
    QFETCH(bool, markOff);
    // Two devices of the type: the first (marked) is silent, the second answers at 17.
    Rig r(type);
    TParamsProject &p = r.project.params();
    r.project.addSingleDevice(devicetypes::byName(type))->MBAddress = 17;
    const bool dorvik = type == TSpaceVar::kDorvik;
    auto sim = std::make_unique<SimModbusDevice>(dorvik ? SimModbusDevice::Model::Dorvik : SimModbusDevice::Model::Ferrel, 17);
    const SimModbusDevice &other = *sim;
    r.bus.add(std::move(sim));
    p.LocationMark = 1380;
    adoptMark(r.project);

    TSpaceVar &t = *devicetypes::byName(type);
    int variable = -1;
    for (int i = 0; i < t.FValue.size() && variable < 0; ++i)
        if (t.FValue[i].ActionByWrite == (dorvik ? u"CalibrAIn1"_qs : u"Action_StartCap"_qs))
            variable = i;
    QVERIFY(variable >= 0);
    const DeviceTask asked = dorvik ? DeviceTask::calibration(variable, 5000)
                                    : DeviceTask::capacity(variable, slavetools::kCapacityStart, 600);
    r.tasks.ask(asked);
    r.cycle.tick();
    QVERIFY(!r.cycle.LinkConnected);
    QVERIFY(r.tasks.has(asked.kind)); // not sent: the device did not answer

    if (markOff) {
        r.cycle.stopExchange();
    } else {
        r.cycle.cancel(u"NoVisual"_qs);
        p.LocationMark = 0;
    }
    QVERIFY(!r.tasks.any());

    // The other device marked, even much later: the command does not go to it.
    p.LocationMark = 1381;
    adoptMark(r.project);
    r.cycle.tick();
    r.cycle.tick();
    QVERIFY(r.cycle.LinkConnected);
    QVERIFY(other.serviceWords.isEmpty());
    QVERIFY(other.calibrations.isEmpty());
    QVERIFY(other.capacityCommands.isEmpty());
    QCOMPARE(r.op.messages, QStringList{});
}

QTEST_GUILESS_MAIN(TstExchange)
#include "tst_exchange.moc"
