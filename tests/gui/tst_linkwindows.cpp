/*
 * Tests for the communication window and the port monitor window, run as Qt test slots. Each case
 * builds a Fixture whose scripted operator records messages, questions and prompts and hands out
 * queued answers and typed texts. The fixture's connection settings, port map and project are
 * passed to the window, which writes into them. A test opens the window with VarToCommunication,
 * finds controls by object name, drives them by clicking or by emitting their signals, and then
 * checks those objects and the operator's record. The driver case starts a Python peer process to
 * answer the window's query.
 */
#include "PeerProcess.h"
#include "TestSupport.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "project/Project.h"
#include "settings/ConnectSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace kelvo;

namespace {

// Finds a control by object name and stops the whole run with qFatal when it is missing, so a
// renamed control fails at once and is never dereferenced as null.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// setText alone never emits editingFinished, so the signal is emitted by hand; the range and
// format checks in fieldRangesAndPrompts only run on that signal.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    emit edit->editingFinished();
}

// Members are built in declaration order, so op, connect and ports exist before project and window
// take them. The constructor adds a Zelvar and then a Dorvik, which makes them FSingle[0] and
// FSingle[1].
struct Fixture
{
    test::ScriptedOperator op;
    ConnectSettings connect;
    PortMap ports;
    Project project{op};
    TFormCommunication window{connect, ports, op};

    Fixture()
    {
        project.params().ProjectName = QStringLiteral("/tmp/p/p.prj");
        project.InitParPrj(devicetypes::first());
        project.addSingleDevice(devicetypes::byName(TSpaceVar::kZelvar));
        project.addSingleDevice(devicetypes::byName(TSpaceVar::kDorvik));
    }
};

} // namespace

class TstLinkWindows : public QObject
{
    Q_OBJECT

private slots:
    void singleDeviceBaudAndFormat();
    void followsItsDeviceWhenTheListChanges();
    void linkTagHasNoProtocolPage();
    void fieldRangesAndPrompts();
    void typedPortPath();
    void monitorWindow();
    void driverLineList();
};

void TstLinkWindows::singleDeviceBaudAndFormat()
{
    Fixture f;
    f.project.params().FSingle[1]->MBParams = 0x13; // baud and frame bits the window must keep
    f.window.VarToCommunication(1636 + 1, f.project.params());
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Cвязь с Имя прибора 1"));
    QCOMPARE(f.window.tag(), 357);
    auto *pages = child<QTabWidget>(f.window, "Pages");
    QCOMPARE(pages->currentIndex(), 1);
    auto *baud = child<QComboBox>(f.window, "BaudRate");
    auto *format = child<QComboBox>(f.window, "ProtocolAndFormat");
    QCOMPARE(baud->count(), 10); // the Dorvik's own list
    QCOMPARE(format->itemText(0), QStringLiteral("MODBUS ASCII 7O1"));
    int edits = 0;
    QObject::connect(&f.window, &TFormCommunication::projectEdited, [&] { ++edits; });
    // setCurrentIndex does not emit textActivated, which fires only on a user choice, so each
    // change is followed by the signal the window listens to.
    baud->setCurrentIndex(baud->findText(QStringLiteral("19200")));
    emit baud->textActivated(QStringLiteral("19200"));
    format->setCurrentIndex(format->findText(QStringLiteral("MODBUS RTU 8E1")));
    emit format->textActivated(QStringLiteral("MODBUS RTU 8E1"));
    const TParamsPrib &d = *f.project.params().FSingle[1];
    QCOMPARE(d.BaudRate, QStringLiteral("19200"));
    QCOMPARE(d.ProtocolAndFormat, QStringLiteral("MODBUS RTU 8E1"));
    QCOMPARE(d.MBParams, quint8(0x13));
    // Each of the two activations raised projectEdited exactly once.
    QCOMPARE(edits, 2);
    QCOMPARE(f.project.params().FSingle[0]->BaudRate, QStringLiteral("9600")); // the other device is untouched
    // Only the controller has a float word order to choose.
    QVERIFY(!child<QRadioButton>(f.window, "OrdMant")->isEnabled());

    f.window.VarToCommunication(1636, f.project.params());
    auto *ordMant = child<QRadioButton>(f.window, "OrdMant");
    auto *mantOrd = child<QRadioButton>(f.window, "MantOrd");
    QVERIFY(ordMant->isEnabled());
    QVERIFY(ordMant->isChecked()); // a new device's parameters carry bit 7
    mantOrd->setChecked(true);     // takes effect at once
    // Only bit 7 changes: 0x81 is 1000 0001, so clearing bit 7 gives 0x01, and setting it again
    // gives back 0x81.
    QCOMPARE(f.project.params().FSingle[0]->MBParams, quint8(0x01));
    ordMant->setChecked(true);
    QCOMPARE(f.project.params().FSingle[0]->MBParams, quint8(0x81));
}

void TstLinkWindows::followsItsDeviceWhenTheListChanges()
{
    Fixture f;
    // A second Dorvik is added as FSingle[2], and its pointer is kept so it can still be checked
    // after the list shifts.
    f.project.addSingleDevice(devicetypes::byName(TSpaceVar::kDorvik));
    TParamsPrib *third = f.project.params().FSingle[2].get();
    f.window.VarToCommunication(1636 + 2, f.project.params());
    auto *baud = child<QComboBox>(f.window, "BaudRate");
    auto choose = [&](const QString &text) {
        baud->setCurrentIndex(baud->findText(text));
        emit baud->textActivated(text);
    };
    // The device before it goes while the window stays open and is not told:
    // an edit lands on nobody else.
    f.project.deleteDevice(1381);
    // Taken before the first choice, so the check below shows that the 4800 choice reached neither
    // the first device nor the followed one.
    const QString secondBaud = third->BaudRate;
    f.window.show();
    choose(QStringLiteral("4800"));
    QCOMPARE(f.project.params().FSingle.size(), size_t(2));
    QCOMPARE(f.project.params().FSingle[0]->BaudRate, QStringLiteral("9600"));
    // It follows its device to its new place instead, and edits apply to it.
    QCOMPARE(f.window.tag(), 357);
    QCOMPARE(third->BaudRate, secondBaud);
    // Unlike the first choice, this one does land on the followed device.
    choose(QStringLiteral("19200"));
    QCOMPARE(third->BaudRate, QStringLiteral("19200"));

    // Told that its device is gone, it closes and edits nothing.
    f.project.deleteDevice(1381);
    // Once told about the replaced project, the window hides and takes tag 1, the same tag the
    // link-only window is opened with below.
    f.window.projectReplaced(f.project.params());
    QVERIFY(f.window.isHidden());
    QCOMPARE(f.window.tag(), 1);
    QCOMPARE(f.project.params().FSingle[0]->BaudRate, QStringLiteral("9600"));
}

void TstLinkWindows::linkTagHasNoProtocolPage()
{
    Fixture f;
    f.window.VarToCommunication(1, f.project.params());
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Связь"));
    auto *pages = child<QTabWidget>(f.window, "Pages");
    QCOMPARE(pages->currentIndex(), 0);
    // Opened with tag 1, the window disables the second tab and starts on the first.
    QVERIFY(!pages->isTabEnabled(1));
    child<QRadioButton>(f.window, "AccessDRIVER")->click();
    QCOMPARE(f.connect.accessPoint, QStringLiteral("DRIVER"));
    f.window.setLinkControlsEnabled(false);
    QVERIFY(!child<QRadioButton>(f.window, "AccessCOM")->isEnabled());
    QVERIFY(!child<QComboBox>(f.window, "PortList")->isEnabled());
}

void TstLinkWindows::fieldRangesAndPrompts()
{
    Fixture f;
    f.window.VarToCommunication(1, f.project.params());
    auto *ip3 = child<QLineEdit>(f.window, "IPHost3");
    // 300 and 0 are out of range and "abc" is no number, so each input shows its own message and
    // the field goes back to 127.
    typeInto(ip3, QStringLiteral("300"));
    typeInto(ip3, QStringLiteral("abc"));
    typeInto(ip3, QStringLiteral("0"));
    QCOMPARE(f.op.messages, (QStringList{"Значение 300 вне допустимого диапазона!", "Ошибка формата данных!",
                                         "Значение 0 вне допустимого диапазона!"}));
    QCOMPARE(ip3->text(), QStringLiteral("127")); // the old value stays
    QCOMPARE(f.connect.ipHost3, quint8(127));
    typeInto(ip3, QStringLiteral("192"));
    // 70000 is refused, and hostPort keeps 30800.
    typeInto(child<QLineEdit>(f.window, "HostPort"), QStringLiteral("70000"));
    QCOMPARE(f.connect.ipHost3, quint8(192));
    QCOMPARE(f.connect.hostPort, 30800);

    f.op.messages.clear();
    f.window.VarToCommunication(1636, f.project.params());
    // Each ArdaxOther click first asks a question. The first three Yes answers each take one typed
    // text: 200 is out of range, "x" is no number, and 12 is accepted. The fourth answer is No, so
    // only three prompts are made.
    f.op.answers = {Answer::Yes, Answer::Yes, Answer::Yes, Answer::No};
    f.op.texts = {QStringLiteral("200"), QStringLiteral("x"), QStringLiteral("12")};
    auto *other = child<QPushButton>(f.window, "ArdaxOther");
    other->click();
    other->click();
    other->click();
    other->click(); // answered No: no prompt
    QCOMPARE(f.op.messages, (QStringList{"     Значение вне диапазона     ", "     Ошибка ввода     "}));
    QCOMPARE(f.op.prompts.size(), 3);
    // The prompt is recorded as title, question and current value joined by '|'; the current value
    // here is 127.
    QCOMPARE(f.op.prompts[0], QStringLiteral("Kelvo|Введите новый адрес Ардакс (1...126)|127"));
    QCOMPARE(f.op.questions[0], QStringLiteral("Вы хотите изменить адрес Ардакс?"));
    QCOMPARE(f.project.params().FSingle[0]->AddressArdax, quint8(12));
    QCOMPARE(child<QLabel>(f.window, "ArdaxAddress")->text(), QStringLiteral("Адрес 12"));

    f.op.answers = {Answer::Yes};
    // Ardax127 needs only a Yes and no typed text.
    child<QPushButton>(f.window, "Ardax127")->click();
    QCOMPARE(f.project.params().FSingle[0]->AddressArdax, quint8(127));

    f.op.answers = {Answer::Yes};
    f.op.texts = {QStringLiteral("247")};
    child<QPushButton>(f.window, "ModbusChange")->click();
    QCOMPARE(f.project.params().FSingle[0]->MBAddress, quint8(247));
    QCOMPARE(f.op.questions.last(), QStringLiteral("Вы хотите изменить адрес ModBus?"));
}

void TstLinkWindows::typedPortPath()
{
    Fixture f;
    f.connect.portNumber = 4;
    f.window.VarToCommunication(1, f.project.params());
    auto *label = child<QLabel>(f.window, "PortLabel");
    // With no path set for it, port 4 is shown as /dev/ttyS3.
    QCOMPARE(label->text(), QStringLiteral("COM4 = /dev/ttyS3"));
    int changes = 0;
    QObject::connect(&f.window, &TFormCommunication::portChanged, [&] { ++changes; });
    // A path typed into the list changes the map entry for port 4 and leaves the port number
    // alone.
    emit child<QComboBox>(f.window, "PortList")->textActivated(QStringLiteral("/dev/pts/9"));
    QCOMPARE(f.connect.portNumber, 4);
    QCOMPARE(f.ports.pathFor(4), QStringLiteral("/dev/pts/9"));
    QCOMPARE(label->text(), QStringLiteral("COM4 = /dev/pts/9"));
    // 100 lies outside the 1...99 range named in the prompt, so it shows a message, and 2 is
    // accepted. The count of two changes is the path plus port 2, so the refused entry emitted
    // nothing.
    f.op.texts = {QStringLiteral("100"), QStringLiteral("2")};
    child<QPushButton>(f.window, "EnterPort")->click();
    child<QPushButton>(f.window, "EnterPort")->click();
    QCOMPARE(f.op.prompts.first(), QStringLiteral("Kelvo|Введите номер \u0421\u041E\u041C порта (1...99)|4"));
    QCOMPARE(f.op.messages, QStringList{"     Значение вне диапазона     "});
    QCOMPARE(f.connect.portNumber, 2);
    QCOMPARE(changes, 2);
}

void TstLinkWindows::monitorWindow()
{
    Monitor m;
    TFormCOMMonitor w(m);
    w.show();
    auto *startStop = child<QPushButton>(w, "StartStop");
    QCOMPARE(startStop->text(), QStringLiteral("СТАРТ"));
    // Sent while the monitor is stopped; the later row count of two shows this line was not kept.
    m.MonitorLine(QStringLiteral("lost")); // off: not kept
    startStop->click();
    QCOMPARE(startStop->text(), QStringLiteral("СТОП"));
    m.MonitorLine(QStringLiteral("Запрос:"));
    // Two bytes appear as one row of upper-case hex with no separator, "7F06".
    m.hexLine(QByteArray("\x7F\x06", 2));
    m.CrcErrorCount = 4;
    w.refresh();
    auto *view = child<QListView>(w, "Trace");
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("7F06"));
    QCOMPARE(child<QLineEdit>(w, "Crc")->text(), QStringLiteral("4"));
    child<QCheckBox>(w, "StopOnError")->click();
    QVERIFY(m.StopOnErrorTicked());
    // The time column: off at first; on, each frame carries its milliseconds.
    QTest::qWait(30);
    m.hexLine(QByteArray("\x7F\x07", 2));
    w.refresh();
    QCOMPARE(view->model()->index(2, 0).data().toString(), QStringLiteral("7F07"));
    child<QCheckBox>(w, "TimeColumn")->click();
    // With the time column on, a text row gets ten spaces where a frame row gets its milliseconds.
    QCOMPARE(view->model()->index(0, 0).data().toString(), QString(10, QLatin1Char(' ')) + QStringLiteral("Запрос:"));
    const QString timed = view->model()->index(2, 0).data().toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^ *\\d+ 7F07$")).match(timed).hasMatch(), qPrintable(timed));
    // Reads the milliseconds of row 1, frame 7F06, from its first space-separated field.
    const int first = view->model()->index(1, 0).data().toString().trimmed().section(QLatin1Char(' '), 0, 0).toInt();
    QVERIFY(timed.trimmed().section(QLatin1Char(' '), 0, 0).toInt() >= first + 30);
    // The monitor's text starts with a header line for the time column, ending in CRLF.
    QVERIFY(m.text().startsWith(QStringLiteral("    время\r\n")));
    child<QPushButton>(w, "ClearAll")->click();
    // ClearAll empties the list and also sets the CRC error count back to 0.
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(child<QLineEdit>(w, "Crc")->text(), QStringLiteral("0"));
}

void TstLinkWindows::driverLineList()
{
    // "Запросить" on the driver sheet asks a driver written in Python.
    test::PeerProcess driver;
    // The peer listens on a port of its own, which the window is pointed at through hostPort.
    QVERIFY(driver.startPython(QStringLiteral("driver_peer.py"), {}));
    Fixture f;
    f.connect.accessPoint = QStringLiteral("DRIVER");
    f.connect.hostPort = driver.port();
    f.connect.driverPortNumber = 7;
    f.window.VarToCommunication(1, f.project.params());
    f.window.show();
    auto *lines = child<QComboBox>(f.window, "DriverPorts");
    QCOMPARE(lines->currentText(), QStringLiteral("COM7"));
    child<QPushButton>(f.window, "QueryDriver")->click();
    QStringList items;
    for (int i = 0; i < lines->count(); ++i)
        items << lines->itemText(i);
    // The reply replaces the list and selects its first item, but the stored line stays 7.
    QCOMPARE(items, (QStringList{"COM1", "COM5"}));
    QCOMPARE(lines->currentText(), QStringLiteral("COM1"));
    QCOMPARE(f.connect.driverPortNumber, 7); // only a choice changes the line
    // activated is emitted directly: index 1 is COM5, so the stored line becomes 5.
    lines->activated(1);
    QCOMPARE(f.connect.driverPortNumber, 5);
    QVERIFY(f.op.messages.isEmpty());

    // No driver there: the message, and the line in use stays the one shown.
    driver.stop();
    child<QPushButton>(f.window, "QueryDriver")->click();
    QCOMPARE(f.op.messages, QStringList{QStringLiteral("Ошибка получения данных от Драйвера 127.0.0.1:%1").arg(driver.port())});
    // After the failed query, the list keeps only the line in use, COM5.
    QCOMPARE(lines->count(), 1);
    QCOMPARE(lines->currentText(), QStringLiteral("COM5"));
}

QTEST_MAIN(TstLinkWindows)
#include "tst_linkwindows.moc"
