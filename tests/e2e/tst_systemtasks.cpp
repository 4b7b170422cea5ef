// The system settings page's tasks run by the exchange cycle against the
// simulated controller: what reaches the device, what the page shows, the
// messages, and the project's record of the device afterwards.
#include "CycleRig.h"
#include "TestSupport.h"
#include "config/pages/SystemPage.h"
#include "link/LineParams.h"

#include <QTest>

using namespace kelvo;
using namespace kelvo::sim;
using cfgpages::TSystemPage;
using namespace Qt::StringLiterals;

namespace {

const QString kRead = u"     Чтение произведено!     "_s;
const QString kWritten = u"     Запись произведена!     "_s;
const QString kReadError = u"     Ошибка чтения!     "_s;
const QString kWriteError = u"     Ошибка записи!     "_s;
const QString kReset = u"     Сброс выполнен!     "_s;

// The marked controller identified, its page the cycle's.
struct Rig : test::CycleRig
{
    TSystemPage page;
    DeviceTasks &t = tasks;

    Rig()
    {
        cycle.setSystemPage(&page);
        cycle.tick();
    }
    // The next cycle; the messages it gave.
    QStringList tick()
    {
        const qsizetype from = op.messages.size();
        cycle.tick();
        return op.messages.mid(from);
    }
    // The command codes the controller received from `from` on.
    QList<int> codes(qsizetype from) const
    {
        QList<int> out;
        for (const QByteArray &f : sim.zelvar->received.mid(from))
            out << quint8(f[3]);
        return out;
    }
    qsizetype received() const { return sim.zelvar->received.size(); }
    QByteArray lastData(int code) const
    {
        for (qsizetype i = sim.zelvar->received.size() - 1; i >= 0; --i)
            if (quint8(sim.zelvar->received[i][3]) == code)
                return sim.zelvar->received[i].mid(4, sim.zelvar->received[i].size() - 5);
        return {};
    }
};

} // namespace

class TstSystemTasks : public QObject
{
    Q_OBJECT

private slots:
    void clock();
    void delay();
    void addressChange();
    void modbusParameters();
    void switchToModbusAndBack();
    void switchNeedsTheRead();
    void sound();
    void allInOneCycle();
    void silentDevice_data();
    void silentDevice();
};

void TstSystemTasks::clock()
{
    Rig r;
    QVERIFY(r.cycle.LinkConnected);
    r.sim.zelvar->clockOffsetMs = -3600 * 1000; // an hour behind the computer
    r.page.press(TSystemPage::Button::GetDateTime);
    QCOMPARE(r.tick(), QStringList{}); // a read says nothing when it worked
    const QDateTime shown = QDateTime::fromString(r.page.text("Date") + u' ' + r.page.text("Time"), u"dd.MM.yyyy HH:mm:ss"_s);
    QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime().addSecs(-3600))) <= 5);

    // "Дата и время  ПК" changes only the pickers; the device changes on "Записать в прибор".
    const qsizetype before = r.received();
    r.page.press(TSystemPage::Button::PcDateTime);
    QVERIFY(!r.t.has(TaskKind::WriteDateTime));
    r.page.setFieldText("Date", u"07.03.2025"_s);
    r.page.setFieldText("Time", u"14:05:09"_s);
    r.page.press(TSystemPage::Button::SendDateTime);
    QCOMPARE(r.tick(), QStringList{kWritten});
    QVERIFY(r.codes(before).contains(0x29));
    QCOMPARE(r.lastData(0x29).toHex(), QByteArray("0e0509070319"));
    QVERIFY(!r.t.has(TaskKind::ResetArdax)); // the clock needs no restart
    r.t.ask(TaskKind::ReadDateTime);
    r.tick();
    QCOMPARE(r.page.text("Date"), u"07.03.2025"_s);

    // Years the device cannot keep in its two digits send nothing.
    for (const QString &year : {u"07.03.1999"_s, u"07.03.2100"_s}) {
        const qsizetype sent = r.received();
        r.page.setFieldText("Date", year);
        r.page.press(TSystemPage::Button::SendDateTime);
        QCOMPARE(r.tick(), QStringList{TSystemPage::kBadValue});
        QVERIFY(!r.codes(sent).contains(0x29));
    }
}

void TstSystemTasks::delay()
{
    Rig r;
    r.op.answers = {Answer::Yes};
    r.op.texts = {u"40"_s};
    QVERIFY(r.page.press(TSystemPage::Button::ChangeDelay));
    QCOMPARE(r.tick(), QStringList{kWritten});
    QCOMPARE(int(r.sim.zelvar->replyDelay), 40);
    QVERIFY(r.t.has(TaskKind::ResetArdax));
    QCOMPARE(r.tick(), QStringList{kReset}); // the restart the write asked for
    r.page.setFieldText("ReplyDelay", u"2"_s);
    r.page.press(TSystemPage::Button::ReadDelay);
    QCOMPARE(r.tick(), QStringList{});
    QCOMPARE(r.page.text("ReplyDelay"), u"40"_s);
}

// The new address goes to the project's record and the configuration
// record, so the restart and the next identification find the controller.
void TstSystemTasks::addressChange()
{
    Rig r;
    r.op.answers = {Answer::Yes};
    r.op.texts = {u"5"_s};
    QVERIFY(r.page.press(TSystemPage::Button::ChangeAddress));
    QCOMPARE(r.op.prompts, QStringList{u"Kelvo|Введите адрес Ардакс (1...127)|3"_s});
    QCOMPARE(r.tick(), QStringList{kWritten});
    QCOMPARE(int(r.sim.zelvar->address), 5);
    QCOMPARE(int(r.device().AddressArdax), 5);
    QCOMPARE(r.page.text("AddressArdax"), u"5"_s);
    const qsizetype before = r.received();
    QCOMPARE(r.tick(), QStringList{kReset});
    QVERIFY(r.cycle.LinkConnected);
    QCOMPARE(int(quint8(r.sim.zelvar->received[before][0])), 5); // the identification asked at 5
    r.page.setFieldText("AddressArdax", u"-"_s);
    r.page.press(TSystemPage::Button::ReadAddress);
    QCOMPARE(r.tick(), QStringList{kRead});
    QCOMPARE(r.page.text("AddressArdax"), u"5"_s);
    // Marked again later, the device is looked for at its new address.
    adoptMark(r.project);
    QCOMPARE(int(r.project.CurrentPribor()->VarConfig.AddressArdax), 5);
}

void TstSystemTasks::modbusParameters()
{
    Rig r;
    r.sim.zelvar->bank0[3] = char(0x45); // 9600, 8N1, mant_ord and a bit of the device's own
    r.sim.zelvar->bank0[5] = char(100);
    // Not read yet: refused, and nothing is written.
    const qsizetype before = r.received();
    r.page.press(TSystemPage::Button::WriteMBParams);
    const QStringList refused = r.tick();
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused[0].contains(u"Прочитайте их перед записью"_s));
    QVERIFY(!r.codes(before).contains(0x41));

    r.page.press(TSystemPage::Button::ReadMBParams);
    QCOMPARE(r.tick(), QStringList{kRead});
    QCOMPARE(r.page.text("MB_Address"), u"100"_s);
    QCOMPARE(r.page.field(u"MB_Params.Baud"_s)->valueText(), u"9600"_s);
    QCOMPARE(r.page.field(u"MB_Params.Format"_s)->items,
             (QStringList{u"MODBUS RTU 8N1"_s, u"MODBUS RTU 8O1"_s, u"MODBUS RTU 8E1"_s, u"MODBUS RTU 8N2"_s}));
    QCOMPARE(r.page.field(u"MB_Params.bit7"_s)->valueText(), u"mant_ord"_s);

    // 19200, 8E1, ord_mant: 0xA2 at address 3 (and the device's own bit kept), the address at 5.
    r.page.setFieldChoice("MB_Params.Baud", 2);
    r.page.setFieldChoice("MB_Params.Format", 2);
    r.page.setFieldChoice("MB_Params.bit7", 1);
    r.page.setFieldText("MB_Address", u"33"_s);
    r.page.press(TSystemPage::Button::WriteMBParams);
    QCOMPARE(r.tick(), QStringList{u"     Запись произведена     "_s});
    QCOMPARE(int(quint8(r.sim.zelvar->bank0[3])), 0xA2 | 0x44);
    QCOMPARE(int(quint8(r.sim.zelvar->bank0[5])), 33);
    QCOMPARE(int(r.device().MBAddress), 33);
    QVERIFY(r.device().MBParams & 0x80);
    QCOMPARE(r.project.params().ProtocolAndFormatCurrent, kArdaxFormat); // still reached over Ardax
    QCOMPARE(r.tick(), QStringList{kReset});

    // An address outside 1..247 is refused before anything is written.
    r.page.setFieldText("MB_Address", u"248"_s);
    r.page.press(TSystemPage::Button::WriteMBParams);
    QCOMPARE(r.tick(), QStringList{u"     Значение вне диапазона     "_s});
    QCOMPARE(int(quint8(r.sim.zelvar->bank0[5])), 33);
}

void TstSystemTasks::switchToModbusAndBack()
{
    Rig r;
    r.sim.zelvar->bank0[3] = char(0xA2); // 19200, 8E1, ord_mant
    r.sim.zelvar->bank0[5] = char(33);
    r.cycle.VisualisationRunning = true;
    r.op.answers = {Answer::Yes};
    QVERIFY(r.page.press(TSystemPage::Button::ToModbus));
    QVERIFY(!r.cycle.VisualisationRunning);
    QVERIFY(r.t.has(TaskKind::ReadMBParams) && r.t.has(TaskKind::ToModbus));
    // The read says nothing of its own: the switch reports.
    QCOMPARE(r.tick(), QStringList{u"Прибор переведен на протокол ModBus.\r\nПараметры связи с прибором помещены в ветку \"Связь\".\r\n"
                                   "Сохраните файл проекта для сохранения параметров связи."_s});
    QVERIFY(r.sim.zelvar->modbusMode);
    const TParamsProject &p = r.project.params();
    QCOMPARE(p.ProtocolAndFormatCurrent, u"MODBUS RTU 8E1"_s);
    QCOMPARE(p.BaudRateCurrent, u"19200"_s);
    QCOMPARE(int(r.device().MBAddress), 33);
    QCOMPARE(r.device().ProtocolAndFormat, u"MODBUS RTU 8E1"_s);
    // The next cycle finds it over Modbus at 33; back to Ardax from there.
    r.tick();
    QVERIFY(r.cycle.LinkConnected);
    QVERIFY(r.page.press(TSystemPage::Button::ToArdax));
    QCOMPARE(r.tick(), QStringList{u"Прибор переведен на протокол \"АРДАКС\"."_s});
    QVERIFY(!r.sim.zelvar->modbusMode);
    QCOMPARE(p.ProtocolAndFormatCurrent, kArdaxFormat);
    r.tick();
    QVERIFY(r.cycle.LinkConnected);
}

// A switch whose parameter read failed, or that was raised alone, sends
// nothing: the program would not know the line the controller went to.
void TstSystemTasks::switchNeedsTheRead()
{
    Rig r;
    r.sim.bus.addFault({.kind = Fault::FailRange, .from = 3, .to = 5});
    r.page.press(TSystemPage::Button::ToModbus);
    QCOMPARE(r.tick(), (QStringList{kReadError, u"     Ошибка перехода!     "_s}));
    QCOMPARE(int(quint8(r.sim.zelvar->bank0[4])), 0);
    QVERIFY(!r.sim.zelvar->modbusMode);
    r.sim.bus.faults.clear();
    r.t.ask(TaskKind::ToModbus);
    QCOMPARE(r.tick(), QStringList{u"     Ошибка перехода!     "_s});
    QVERIFY(!r.sim.zelvar->modbusMode);
    QCOMPARE(r.project.params().ProtocolAndFormatCurrent, kArdaxFormat);
}

void TstSystemTasks::sound()
{
    Rig r;
    QVERIFY(!r.page.press(TSystemPage::Button::Sound)); // nothing chosen: nothing to do
    r.page.setFieldChoice("SoundOn", 0);
    QVERIFY(r.page.press(TSystemPage::Button::Sound));
    QCOMPARE(r.tick(), QStringList{u"     Звук включен!     "_s});
    QCOMPARE(int(r.sim.zelvar->bank0[443]), 1);
    QCOMPARE(r.tick(), QStringList{kReset});
    QVERIFY(r.sim.zelvar->soundOn);
    r.page.setFieldChoice("SoundOn", 1);
    r.page.press(TSystemPage::Button::Sound);
    QCOMPARE(r.tick(), QStringList{u"     Звук выключен!     "_s});
    QCOMPARE(int(r.sim.zelvar->bank0[443]), 0);
}

// Tasks raised between two cycles all run in the next one, in their order,
// each after its pause; the address written reaches the ones after it.
void TstSystemTasks::allInOneCycle()
{
    Rig r;
    r.page.setFieldText("ReplyDelay", u"9"_s);
    r.page.setFieldText("AddressArdax", u"12"_s);
    r.page.setFieldChoice("SoundOn", 1);
    for (TaskKind k : {TaskKind::Sound, TaskKind::WriteMBParams, TaskKind::ReadMBParams, TaskKind::WriteAddress, TaskKind::WriteDelay,
                       TaskKind::ReadDelay, TaskKind::WriteDateTime, TaskKind::ReadDateTime})
        r.t.ask(k);
    const qsizetype before = r.received();
    const int lines = r.sim.monitor.lineCount();
    const QStringList said = r.tick();
    QCOMPARE(said, (QStringList{kWritten, kWritten, kWritten, kRead, u"     Запись произведена     "_s, u"     Звук выключен!     "_s}));
    QList<int> codes = r.codes(before);
    codes.removeIf([](int c) { return c == 0x0D || c == 0x53 || c == 0x01 || c == 0x03; });
    // After the identification's configuration version read: clock, delay,
    // the new address, Modbus parameters (two reads, two writes) and sound.
    QCOMPARE(codes, (QList<int>{0x43, 0x35, 0x29, 0x3F, 0x3D, 0x0F, 0x43, 0x43, 0x41, 0x41, 0x41}));
    const QList<QByteArray> frames = r.sim.zelvar->received.mid(before);
    qsizetype change = 0;
    while (quint8(frames[change][3]) != 0x0F)
        ++change;
    for (qsizetype i = change + 1; i < frames.size(); ++i)
        QVERIFY2(quint8(frames[i][0]) == 12, frames[i].toHex().constData());
    int pauses = 0;
    for (int i = lines; i < r.sim.monitor.lineCount(); ++i)
        pauses += r.sim.monitor.line(i).startsWith(u"Задержка: "_s);
    QVERIFY(pauses >= 8 + 5); // one before each task, besides the identification's
    QVERIFY(r.t.has(TaskKind::ResetArdax));
    QVERIFY(!r.t.has(TaskKind::ReadDateTime) && !r.t.has(TaskKind::Sound) && !r.t.has(TaskKind::WriteMBParams));
    // One result each, in the cycle's order, with what was read and what was said.
    QStringList kinds;
    for (const TaskResult &result : r.cycle.lastResults) {
        kinds << taskName(result.kind);
        QVERIFY(result.done());
    }
    QCOMPARE(kinds, (QStringList{u"ReadDateTime"_s, u"WriteDateTime"_s, u"ReadDelay"_s, u"WriteDelay"_s, u"WriteAddress"_s,
                                 u"ReadMBParams"_s, u"WriteMBParams"_s, u"Sound"_s}));
    QCOMPARE(r.cycle.lastResults[4].value.toInt(), 12); // the address written
    QCOMPARE(r.cycle.lastResults[4].message, kWritten);
    QCOMPARE(r.cycle.lastResults[5].message, kRead);
}

void TstSystemTasks::silentDevice_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("code"); // the command that gets no answer
    QTest::addColumn<QString>("message");
    using B = TSystemPage::Button;
    QTest::newRow("clock read") << int(B::GetDateTime) << 0x35 << kReadError;
    QTest::newRow("clock write") << int(B::SendDateTime) << 0x29 << kWriteError;
    QTest::newRow("delay read") << int(B::ReadDelay) << 0x3F << kReadError;
    QTest::newRow("delay write") << int(B::ChangeDelay) << 0x3D << kWriteError;
    QTest::newRow("address read") << int(B::ReadAddress) << 0x43 << kReadError;
    QTest::newRow("address write") << int(B::ChangeAddress) << 0x0F << kWriteError;
    QTest::newRow("Modbus read") << int(B::ReadMBParams) << 0x43 << kReadError;
    QTest::newRow("Modbus write") << int(B::WriteMBParams) << 0x41 << kWriteError;
    QTest::newRow("sound") << int(B::Sound) << 0x41 << kWriteError;
    QTest::newRow("reset") << int(B::Reset) << 0x17 << u"     Сброс не выполнен!     "_s;
}

void TstSystemTasks::silentDevice()
{
    QFETCH(int, button);
    QFETCH(int, code);
    QFETCH(QString, message);
    Rig r;
    r.page.modbusRead(0x81, 7); // the lists as a read leaves them
    r.page.setFieldChoice("SoundOn", 0);
    r.op.answers = {Answer::Yes};
    r.op.texts = {u"9"_s};
    QVERIFY(r.page.press(TSystemPage::Button(button)));
    r.sim.bus.addFault({.kind = Fault::Silence, .code = code});
    QCOMPARE(r.tick(), QStringList{message});
    QVERIFY(r.cycle.LinkConnected);
    QVERIFY(!r.t.has(TaskKind::ResetArdax)); // no restart after a failed write
    // The result says it failed, and carries the message shown.
    QCOMPARE(r.cycle.lastResults.size(), 1);
    QCOMPARE(int(r.cycle.lastResults[0].status), int(TaskStatus::Failed));
    QCOMPARE(r.cycle.lastResults[0].message, message);
    // What the program keeps of the device is as before.
    QCOMPARE(int(r.device().AddressArdax), 127);
    QCOMPARE(int(r.project.CurrentPribor()->VarConfig.AddressArdax), 127);
    QCOMPARE(r.project.params().ProtocolAndFormatCurrent, kArdaxFormat);
    if (button == int(TSystemPage::Button::Sound))
        QCOMPARE(r.page.choice("SoundOn"), -1); // a failed sound write leaves neither choice
}

QTEST_GUILESS_MAIN(TstSystemTasks)
#include "tst_systemtasks.moc"
