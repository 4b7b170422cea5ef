/*
 * Builds the device service window: a menu bar whose entries call commands of the window's own
 * service::DeviceService, two hidden groups for the reply delay and the clock, and two labels
 * showing the device and display texts. A command that uses the line goes through runOnLine(),
 * which hands it to the core's submit() queue. Other commands go through run() at once. Both paths
 * end in sync(), which copies the core's caption, enable flags and label texts back into the
 * widgets. Clicks on the labels and groups are caught in eventFilter(). The direct event read
 * reports its file through the core's eventsRead callback, which is re-emitted as eventsFileRead.
 */
#include "FormDeviceService.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::gui {

using namespace service::servicetexts;

TFormDeviceService::TFormDeviceService(service::ServiceAccess &access, Operator &op, QWidget *parent)
    : QWidget(parent), m_core(access, op)
{
    setObjectName(QStringLiteral("FormDeviceService"));

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("ServiceMenu"));
    m_menu->setNativeMenuBar(false);
    // Choosing the port does not wait for the line's queue: run() calls it at once and then syncs,
    // so the caption shows the new port right away.
    m_port = m_menu->addAction(QStringLiteral("Порт"), this, [this] { run([this] { m_core.choosePort(); }); });
    QMenu *device = m_menu->addMenu(QStringLiteral("Прибор"));
    // This entry checks the link at the fixed address 127. "Адрес ..." leaves the core to ask for
    // the address.
    device->addAction(QStringLiteral("Адрес 127"), this, [this] { runOnLine([this] { m_core.ServiceLinkCheck(127); }); });
    device->addAction(QStringLiteral("Адрес ..."), this, [this] { runOnLine([this] { m_core.linkCheckAsked(); }); });
    device->addAction(QStringLiteral("Modbus Address"), this, [this] { run([this] { m_core.askModbusAddress(); }); });
    m_configMenu = m_menu->addMenu(QStringLiteral("Конфигурация"));
    // This entry runs no command itself; it only emits configurationRequested, and the owner reads
    // and shows the configuration.
    m_configMenu->addAction(QStringLiteral("Параметры"), this, &TFormDeviceService::configurationRequested);
    m_configMenu->addAction(QStringLiteral("Смена адреса Ардакс"), this, [this] { runOnLine([this] { m_core.changeArdaxAddress(); }); });
    m_configMenu->addAction(QStringLiteral("Задержка перед ответом"), this, [this] {
        // Opening the delay group empties the field and hides the "sent" label, so the result of
        // an earlier write does not show beside a new value.
        m_delay->clear();
        m_delaySent->hide();
        m_delayGroup->show();
    });
    m_configMenu->addAction(QStringLiteral("Дата и время"), this, [this] {
        // The clock group keeps the date and time typed before; only the "sent" label is reset.
        m_clockSent->hide();
        m_clockGroup->show();
    });
    m_configMenu->addAction(QStringLiteral("Перейти на Modbus"), this, [this] { runOnLine([this] { m_core.toModbus(); }); });
    m_configMenu->addAction(QStringLiteral("Смена адреса Modbus"), this, [this] { runOnLine([this] { m_core.changeModbusAddress(); }); });
    m_dataMenu = m_menu->addMenu(QStringLiteral("Данные"));
    m_dataMenu->addAction(QStringLiteral("Get"), this, [this] { runOnLine([this] { m_core.status(); }); });
    m_reset = m_menu->addAction(QStringLiteral(" Сброс "), this, [this] { runOnLine([this] { m_core.restart(); }); });
    m_eventsMenu = m_menu->addMenu(QStringLiteral(" События "));
    m_eventsMenu->addAction(QStringLiteral("...из прибора"), this, &TFormDeviceService::eventReadRequested);
    m_eventsMenu->addAction(QStringLiteral("... из файла"), this, &TFormDeviceService::eventFileRequested);
    m_modbus = m_menu->addAction(QStringLiteral("Modbus"), this, [this] {
        // Without an event-folder callback the core gets an empty start folder. m_progress is null
        // until setProgress() is called.
        runOnLine([this] { m_core.readEventsDirect(m_progress, m_eventFolder ? m_eventFolder() : QString()); });
    });
    // The callback is set here, so every direct read run from this window's menu reaches the
    // eventsFileRead signal.
    m_core.eventsRead = [this](const QString &path) { emit eventsFileRead(path); };

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("LabelCaption"));
    m_device = new QLabel(this);
    m_device->setObjectName(QStringLiteral("LabelDevice"));
    QFont bold = m_device->font();
    bold.setBold(true);
    // The device label is bold and 1.3 times the default size; for example, 9 pt becomes 11.7 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_device->setFont(bold);
    m_device->setCursor(Qt::PointingHandCursor);
    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("LabelDisplay"));
    m_display->setCursor(Qt::PointingHandCursor);
    // With these filters installed, presses on the two labels reach eventFilter(), which turns
    // them into a version query.
    m_device->installEventFilter(this);
    m_display->installEventFilter(this);

    // " Задержка перед ответом "
    m_delayGroup = new QGroupBox(QStringLiteral(" Задержка перед ответом "), this);
    m_delayGroup->setObjectName(QStringLiteral("GroupDelay"));
    m_delay = new QLineEdit(m_delayGroup);
    m_delay->setObjectName(QStringLiteral("EditDelay"));
    auto *readDelay = new QPushButton(QStringLiteral("Read"), m_delayGroup);
    readDelay->setObjectName(QStringLiteral("BtnReadDelay"));
    auto *writeDelay = new QPushButton(QStringLiteral("Write"), m_delayGroup);
    writeDelay->setObjectName(QStringLiteral("BtnWriteDelay"));
    m_delaySent = new QLabel(kOkSend, m_delayGroup);
    m_delaySent->setObjectName(QStringLiteral("LabelDelaySent"));
    auto *delayLayout = new QHBoxLayout(m_delayGroup);
    delayLayout->addWidget(m_delay);
    delayLayout->addWidget(readDelay);
    delayLayout->addWidget(writeDelay);
    delayLayout->addWidget(m_delaySent);
    connect(readDelay, &QPushButton::clicked, this, [this] {
        runOnLine([this] {
            // When the read gives back no value, the field keeps what it held.
            if (const auto v = m_core.readReplyDelay())
                m_delay->setText(*v);
        });
    });
    connect(writeDelay, &QPushButton::clicked, this, [this] {
        // The label is hidden before the command is queued. It shows again only when
        // writeReplyDelay() returns true, so a failed write leaves it hidden.
        m_delaySent->hide();
        runOnLine([this] { m_delaySent->setVisible(m_core.writeReplyDelay(m_delay->text())); });
    });
    m_delayGroup->installEventFilter(this);

    // " Дата и время "
    m_clockGroup = new QGroupBox(QStringLiteral(" Дата и время "), this);
    m_clockGroup->setObjectName(QStringLiteral("GroupClock"));
    // Mouse tracking delivers MouseMove events without a pressed button, so just moving over the
    // group hides the "sent" label in eventFilter().
    m_clockGroup->setMouseTracking(true);
    m_date = new QLineEdit(m_clockGroup);
    m_date->setObjectName(QStringLiteral("EditDate"));
    // The limit of 8 characters fits the placeholder formats DD-MM-YY and HH:MM:SS, each 8
    // characters long.
    m_date->setMaxLength(8);
    m_date->setPlaceholderText(QStringLiteral("ДД-ММ-ГГ"));
    m_time = new QLineEdit(m_clockGroup);
    m_time->setObjectName(QStringLiteral("EditTime"));
    m_time->setMaxLength(8);
    m_time->setPlaceholderText(QStringLiteral("ЧЧ:ММ:СС"));
    auto *readClock = new QPushButton(QStringLiteral("Прочитать из прибора"), m_clockGroup);
    readClock->setObjectName(QStringLiteral("BtnReadClock"));
    auto *pcClock = new QPushButton(QStringLiteral("Дата и время  ПК"), m_clockGroup);
    pcClock->setObjectName(QStringLiteral("BtnPcClock"));
    auto *writeClock = new QPushButton(QStringLiteral("Записать в прибор дату и время"), m_clockGroup);
    writeClock->setObjectName(QStringLiteral("BtnWriteClock"));
    m_clockSent = new QLabel(kOkSend, m_clockGroup);
    m_clockSent->setObjectName(QStringLiteral("LabelClockSent"));
    auto *clockLayout = new QGridLayout(m_clockGroup);
    clockLayout->addWidget(new QLabel(QStringLiteral("Дата"), m_clockGroup), 0, 0);
    clockLayout->addWidget(m_date, 0, 1);
    clockLayout->addWidget(new QLabel(QStringLiteral("Время"), m_clockGroup), 1, 0);
    clockLayout->addWidget(m_time, 1, 1);
    clockLayout->addWidget(readClock, 0, 2);
    clockLayout->addWidget(pcClock, 1, 2);
    clockLayout->addWidget(writeClock, 2, 0, 1, 3);
    clockLayout->addWidget(m_clockSent, 3, 0, 1, 3);
    connect(readClock, &QPushButton::clicked, this, [this] {
        runOnLine([this] {
            if (const auto t = m_core.readClock()) {
                m_date->setText(t->date);
                m_time->setText(t->time);
            }
        });
    });
    connect(pcClock, &QPushButton::clicked, this, [this] {
        // The PC clock needs no exchange, so it is filled in directly and not queued.
        const auto t = service::DeviceService::pcClock(QDateTime::currentDateTime());
        m_date->setText(t.date);
        m_time->setText(t.time);
    });
    connect(writeClock, &QPushButton::clicked, this, [this] {
        m_clockSent->hide();
        runOnLine([this] { m_clockSent->setVisible(m_core.writeClock(m_date->text(), m_time->text())); });
    });
    m_clockGroup->installEventFilter(this);

    auto *labels = new QVBoxLayout;
    labels->addWidget(m_caption);
    labels->addSpacing(12);
    labels->addWidget(m_device);
    labels->addWidget(m_display);
    auto *groups = new QHBoxLayout;
    groups->addWidget(m_delayGroup, 0, Qt::AlignTop);
    groups->addWidget(m_clockGroup, 0, Qt::AlignTop);
    groups->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menu);
    layout->addLayout(labels);
    layout->addSpacing(12);
    layout->addLayout(groups);
    layout->addStretch();

    // All four start hidden; only the configuration menu's entries open the groups, and only a
    // successful write shows a "sent" label.
    m_delayGroup->hide();
    m_clockGroup->hide();
    m_delaySent->hide();
    m_clockSent->hide();
    // The first sync makes the menus and labels match the core before any command runs.
    sync();
}

void TFormDeviceService::run(const std::function<void()> &command)
{
    command();
    // sync() runs after every command, whether or not the command changed the core's state.
    sync();
}

void TFormDeviceService::runOnLine(const std::function<void()> &command)
{
    // The field texts are read when the command runs: a command that waits
    // for the exchange on the line takes what the fields hold then.
    m_core.submit([this, command] { run(command); });
}

QAction *TFormDeviceService::action(const QString &text) const
{
    // findChildren() is recursive, so it also finds entries of the submenus. The first exact text
    // match wins, and the text must include any padding, as in " Сброс ". Returns nullptr when no
    // entry matches.
    for (QAction *a : m_menu->findChildren<QAction *>())
        if (a->text() == text)
            return a;
    for (QAction *a : m_menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void TFormDeviceService::sync()
{
    setWindowTitle(m_core.caption());
    m_caption->setText(m_core.caption());
    m_port->setEnabled(m_core.portEnabled);
    // The configuration, data and event menus are enabled only while the link is up. The port,
    // reset and Modbus entries follow their own flags.
    m_configMenu->menuAction()->setEnabled(m_core.linked);
    m_dataMenu->menuAction()->setEnabled(m_core.linked);
    m_eventsMenu->menuAction()->setEnabled(m_core.linked);
    m_reset->setEnabled(m_core.resetEnabled);
    m_modbus->setEnabled(m_core.modbusEnabled);
    m_device->setText(m_core.deviceLabel);
    // An empty text hides its label, so nothing clickable is left on the window for it.
    m_device->setVisible(!m_core.deviceLabel.isEmpty());
    m_display->setText(m_core.displayLabel);
    m_display->setVisible(!m_core.displayLabel.isEmpty());
}

bool TFormDeviceService::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on either label queues a version query. Returning true takes the press, so the
        // window's mousePressEvent() does not also run.
        if (watched == m_device || watched == m_display) {
            runOnLine([this] { m_core.displayVersion(); });
            return true;
        }
        // Presses that the group's buttons and edits accept do not reach the group; other presses
        // inside a group close it.
        if (watched == m_delayGroup || watched == m_clockGroup) {
            static_cast<QWidget *>(watched)->hide(); // a click on a group puts it away
            m_delaySent->hide();
            return true;
        }
    }
    // Mouse tracking on the clock group makes every move over it clear the "sent" label.
    if (event->type() == QEvent::MouseMove && watched == m_clockGroup)
        m_clockSent->hide();
    return QWidget::eventFilter(watched, event);
}

void TFormDeviceService::mousePressEvent(QMouseEvent *event)
{
    // The free area brings the configuration window.
    emit configurationWindowRequested();
    // The base handler still runs after the signal is emitted.
    QWidget::mousePressEvent(event);
}

} // namespace kelvo::gui
