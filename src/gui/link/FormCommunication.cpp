/*
 * Builds the "Связь" window from two tabs, each bound to its own state. The link page edits the
 * shared ConnectSettings directly: each control writes its field on user action, and
 * showAccessPoint and showPort copy the settings back into the controls. The protocol page edits
 * m_fields, a copy of one device's link parameters that VarToCommunication takes from the project.
 * Every change there goes through apply, which writes it back with ApplyLinkSettings and emits
 * projectEdited. m_filling stops apply while showFields fills the controls, and m_device lets
 * apply and projectReplaced find the shown device again after the project changes.
 */
#include "FormCommunication.h"

#include "Operator.h"
#include "devices/SpaceVar.h"
#include "link/DriverLink.h"
#include "link/PortMap.h"
#include "project/ParamsProject.h"
#include "project/TreeTags.h"
#include "settings/ConnectSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The index is the button id in m_access and the page index in m_sheets, so these three must stay
// in the same order as the radio buttons and the stacked sheets.
const char *const kAccessPoints[] = {"COM", "DRIVER", "CONFIG"};

QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TFormCommunication::TFormCommunication(ConnectSettings &connect, PortMap &ports, Operator &op, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_connect(connect), m_ports(ports), m_op(op)
{
    setObjectName(QStringLiteral("FormCommunication"));
    setWindowTitle(QStringLiteral("Связь"));
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->addTab(buildLinkPage(), QStringLiteral("Точки доступа"));
    m_pages->addTab(buildProtocolPage(), QStringLiteral("Протокол"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // These read the settings into controls, so they can run only after both pages exist.
    showAccessPoint();
    showPort();
}

QWidget *TFormCommunication::buildLinkPage()
{
    auto *page = new QWidget;
    auto *inner = new QTabWidget;
    auto *lower = new QWidget;
    inner->addTab(lower, QStringLiteral("Нижний уровень"));

    auto *accessBox = new QGroupBox(QStringLiteral("Тип доступа"));
    auto *accessLayout = new QVBoxLayout(accessBox);
    m_access = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("Локальный \u0421\u041E\u041C порт"), QStringLiteral("Драйвер"),
                                QStringLiteral("Конфигуратор")};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(captions[i]);
        r->setObjectName(QStringLiteral("Access%1").arg(QLatin1String(kAccessPoints[i])));
        m_access->addButton(r, i);
        accessLayout->addWidget(r);
        // Every widget in m_linkControls is locked together by setLinkControlsEnabled.
        m_linkControls << r;
    }
    // idClicked comes only from user clicks, not from setChecked in showAccessPoint, so filling
    // the controls never writes the setting back.
    connect(m_access, &QButtonGroup::idClicked, this, [this](int id) {
        m_connect.accessPoint = QString::fromLatin1(kAccessPoints[id]);
        showAccessPoint();
    });

    // Local port sheet.
    auto *comSheet = new QGroupBox(QStringLiteral("COM порт"));
    auto *comLayout = new QFormLayout(comSheet);
    m_portList = new QComboBox;
    m_portList->setObjectName(QStringLiteral("PortList"));
    m_portList->setEditable(true); // pseudo-terminals are never listed: a path can be typed
    // Typed paths are not added to the list by the combo box itself. textActivated hands them to
    // choosePortPath, and showPort adds the resolved path if it is missing.
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    connect(m_portList, &QComboBox::textActivated, this, &TFormCommunication::choosePortPath);
    m_portLabel = new QLabel;
    m_portLabel->setObjectName(QStringLiteral("PortLabel"));
    auto *refresh = button(QStringLiteral("Обновить список"), "RefreshPorts");
    connect(refresh, &QPushButton::clicked, this, &TFormCommunication::refreshPortList);
    auto *byHand = button(QStringLiteral("Ввести вручную"), "EnterPort");
    connect(byHand, &QPushButton::clicked, this, &TFormCommunication::enterPortByHand);
    comLayout->addRow(QStringLiteral("COM-порты компьютера"), m_portList);
    comLayout->addRow(m_portLabel);
    auto *comButtons = new QHBoxLayout;
    comButtons->addWidget(refresh);
    comButtons->addWidget(byHand);
    comLayout->addRow(comButtons);
    m_linkControls << m_portList << refresh << byHand;

    // Driver sheet.
    auto *driverSheet = new QWidget;
    auto *driverLayout = new QFormLayout(driverSheet);
    auto *socket = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit;
        // Fields are named IPHost3 down to IPHost0 from left to right, matching the byte order in
        // the bytes array below.
        e->setObjectName(QStringLiteral("IPHost%1").arg(3 - i));
        e->setMaximumWidth(48);
        m_octets << e;
        socket->addWidget(e);
        m_linkControls << e;
    }
    m_hostPort = new QLineEdit;
    m_hostPort->setObjectName(QStringLiteral("HostPort"));
    socket->addWidget(new QLabel(QStringLiteral(":")));
    socket->addWidget(m_hostPort);
    driverLayout->addRow(QStringLiteral("Сокет Драйвера"), socket);
    auto *local = button(QStringLiteral("Установить локальный IP"), "LocalIp");
    driverLayout->addRow(local);
    m_selfPort = new QLineEdit;
    m_selfPort->setObjectName(QStringLiteral("SelfPort"));
    driverLayout->addRow(QStringLiteral("Порт Конфигуратора"), m_selfPort);
    m_driverPorts = new QComboBox;
    m_driverPorts->setObjectName(QStringLiteral("DriverPorts"));
    m_queryDriver = button(QStringLiteral("Запросить"), "QueryDriver");
    connect(m_queryDriver, &QPushButton::clicked, this, &TFormCommunication::queryDriverLines);
    auto *driverPortRow = new QHBoxLayout;
    driverPortRow->addWidget(m_driverPorts);
    driverPortRow->addWidget(m_queryDriver);
    driverLayout->addRow(QStringLiteral("COM-порт Драйвера"), driverPortRow);
    m_linkControls << m_hostPort << local << m_selfPort << m_driverPorts << m_queryDriver;

    // The leftmost field edits ipHost3. Its range is 1..223, the next two accept 0..255, and the
    // last accepts 1..255.
    quint8 *bytes[] = {&m_connect.ipHost3, &m_connect.ipHost2, &m_connect.ipHost1, &m_connect.ipHost0};
    const int lows[] = {1, 0, 0, 1};
    const int highs[] = {223, 255, 255, 255};
    for (int i = 0; i < 4; ++i) {
        connect(m_octets[i], &QLineEdit::editingFinished, this, [this, i, bytes, lows, highs] {
            // Copied into an int because checkedField works on int, and it falls back to this old
            // value when the text is rejected.
            int value = *bytes[i];
            checkedField(m_octets[i], lows[i], highs[i], &value);
            *bytes[i] = quint8(value);
        });
    }
    connect(m_hostPort, &QLineEdit::editingFinished, this, [this] { checkedField(m_hostPort, 1, 65535, &m_connect.hostPort); });
    connect(m_selfPort, &QLineEdit::editingFinished, this, [this] { checkedField(m_selfPort, 1, 65535, &m_connect.selfPort); });
    connect(local, &QPushButton::clicked, this, [this] {
        m_connect.ipHost3 = 127;
        m_connect.ipHost2 = 0;
        m_connect.ipHost1 = 0;
        m_connect.ipHost0 = 1;
        showPort();
    });
    connect(m_driverPorts, &QComboBox::activated, this, [this](int index) {
        // Items read "COMn": "COM12".mid(3) gives "12", so n = 12. Text that does not parse gives
        // 0, which falls outside 1..99 and leaves the setting unchanged.
        const int n = m_driverPorts->itemText(index).mid(3).toInt();
        if (n >= 1 && n <= 99)
            m_connect.driverPortNumber = n;
    });

    auto *configSheet = new QLabel(QStringLiteral("Конфигуратор: связь с линией не открывается."));
    configSheet->setWordWrap(true);

    // Sheet order follows kAccessPoints, so setCurrentIndex(id) in showAccessPoint picks the
    // matching sheet.
    m_sheets = new QStackedWidget;
    m_sheets->addWidget(comSheet);
    m_sheets->addWidget(driverSheet);
    m_sheets->addWidget(configSheet);

    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->addWidget(accessBox);
    lowerLayout->addWidget(m_sheets);

    auto *extra = button(QStringLiteral("Дополнительно"), "Extra");
    // These buttons only forward signals; opening other windows is left to whoever connects them.
    connect(extra, &QPushButton::clicked, this, &TFormCommunication::extraRequested);
    auto *search = button(QStringLiteral("Поиск приборов"), "Search");
    connect(search, &QPushButton::clicked, this, &TFormCommunication::searchRequested);
    auto *hide = button(QStringLiteral("Свернуть"), "Hide");
    connect(hide, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(extra);
    buttons->addWidget(search);
    buttons->addStretch();
    buttons->addWidget(hide);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(inner);
    layout->addLayout(buttons);
    return page;
}

QWidget *TFormCommunication::buildProtocolPage()
{
    auto *page = new QWidget;
    m_ardaxBox = new QGroupBox(QStringLiteral("Адрес  ARDAX:"));
    m_ardaxValue = new QLabel;
    m_ardaxValue->setObjectName(QStringLiteral("ArdaxAddress"));
    auto *changeArdax = new QGroupBox(QStringLiteral("Изменить адрес АРДАКС"));
    auto *to127 = button(QStringLiteral("Адрес 127"), "Ardax127");
    auto *other = button(QStringLiteral("Другой Адрес"), "ArdaxOther");
    connect(to127, &QPushButton::clicked, this, [this] { changeArdaxAddress(true); });
    connect(other, &QPushButton::clicked, this, [this] { changeArdaxAddress(false); });
    auto *changeLayout = new QHBoxLayout(changeArdax);
    changeLayout->addWidget(to127);
    changeLayout->addWidget(other);
    auto *ardaxLayout = new QVBoxLayout(m_ardaxBox);
    ardaxLayout->addWidget(m_ardaxValue);
    ardaxLayout->addWidget(changeArdax);

    m_mbBox = new QGroupBox(QStringLiteral("Адрес ModBus:"));
    m_mbValue = new QLabel;
    m_mbValue->setObjectName(QStringLiteral("ModbusAddress"));
    auto *changeMb = button(QStringLiteral("Изменить адрес ModBus"), "ModbusChange");
    connect(changeMb, &QPushButton::clicked, this, &TFormCommunication::changeModbusAddress);
    auto *mbLayout = new QVBoxLayout(m_mbBox);
    mbLayout->addWidget(m_mbValue);
    mbLayout->addWidget(changeMb);

    m_baud = new QComboBox;
    m_baud->setObjectName(QStringLiteral("BaudRate"));
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("ProtocolAndFormat"));
    // textActivated fires on user choice only. The clear, addItems and setCurrentText calls in
    // showFields therefore do not reach apply.
    connect(m_baud, &QComboBox::textActivated, this, [this](const QString &t) {
        m_fields.baudRate = t;
        apply();
    });
    connect(m_format, &QComboBox::textActivated, this, [this](const QString &t) {
        m_fields.protocolAndFormat = t;
        apply();
    });

    m_floatBox = new QGroupBox(QStringLiteral(" формат float"));
    m_mantOrd = new QRadioButton(floatOrderName(FloatOrder::MantOrd));
    m_ordMant = new QRadioButton(floatOrderName(FloatOrder::OrdMant));
    m_mantOrd->setObjectName(QStringLiteral("MantOrd"));
    m_ordMant->setObjectName(QStringLiteral("OrdMant"));
    auto *floatLayout = new QHBoxLayout(m_floatBox);
    floatLayout->addWidget(m_mantOrd);
    floatLayout->addWidget(m_ordMant);
    // The order takes effect as soon as it is chosen.
    connect(m_ordMant, &QRadioButton::toggled, this, [this](bool on) {
        m_fields.floatOrder = on ? FloatOrder::OrdMant : FloatOrder::MantOrd;
        apply();
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Скорость"), m_baud);
    form->addRow(QStringLiteral("Протокол и Формат"), m_format);
    auto *layout = new QVBoxLayout(page);
    auto *addresses = new QHBoxLayout;
    addresses->addWidget(m_ardaxBox);
    addresses->addWidget(m_mbBox);
    layout->addLayout(addresses);
    layout->addLayout(form);
    layout->addWidget(m_floatBox);
    layout->addStretch();
    return page;
}

void TFormCommunication::showAccessPoint()
{
    int id = 0;
    // An unknown or empty accessPoint leaves id at 0, so the COM sheet shows.
    for (int i = 0; i < 3; ++i)
        if (m_connect.accessPoint == QLatin1String(kAccessPoints[i]))
            id = i;
    m_access->button(id)->setChecked(true);
    m_sheets->setCurrentIndex(id);
}

void TFormCommunication::showPort()
{
    const QString path = m_ports.pathFor(m_connect.portNumber);
    // A path missing from the list, for example one typed by hand or after the list was cleared,
    // is added so the combo can show it.
    if (m_portList->findText(path) < 0)
        m_portList->addItem(path);
    m_portList->setCurrentText(path);
    m_portLabel->setText(QStringLiteral("COM%1 = %2").arg(m_connect.portNumber).arg(path));
    const int values[] = {m_connect.ipHost3, m_connect.ipHost2, m_connect.ipHost1, m_connect.ipHost0};
    for (int i = 0; i < 4; ++i)
        m_octets[i]->setText(QString::number(values[i]));
    m_hostPort->setText(QString::number(m_connect.hostPort));
    m_selfPort->setText(QString::number(m_connect.selfPort));
    const QString driverPort = QStringLiteral("COM%1").arg(m_connect.driverPortNumber);
    if (m_driverPorts->findText(driverPort) < 0)
        m_driverPorts->addItem(driverPort);
    m_driverPorts->setCurrentText(driverPort);
}

void TFormCommunication::refreshPortList()
{
    // Clearing drops hand-typed entries too; showPort then puts the current port's path back.
    m_portList->clear();
    m_portList->addItems(PortMap::ListSerialPorts());
    showPort();
}

void TFormCommunication::queryDriverLines()
{
    // The question waits for the driver (bounded) with the window alive: not twice at once.
    m_queryDriver->setEnabled(false);
    // Blocks until the driver answers or the query gives up, which is why the button is disabled
    // around the call.
    const DriverLineList got = kelvo::queryDriverLines(m_connect);
    m_queryDriver->setEnabled(true);
    setDriverLineList(got.items, got.current);
    if (!got.message.isEmpty())
        m_op.inform(got.message);
}

void TFormCommunication::setDriverLineList(const QStringList &items, const QString &current)
{
    m_driverPorts->clear();
    m_driverPorts->addItems(items);
    // The current line stays selectable even when the driver did not report it.
    if (m_driverPorts->findText(current) < 0)
        m_driverPorts->addItem(current);
    m_driverPorts->setCurrentText(current);
}

void TFormCommunication::choosePortPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return;
    // Whitespace is trimmed before matching. The current number goes along with the path, and the
    // label then shows whatever number comes back.
    m_connect.portNumber = m_ports.numberForPath(path.trimmed(), m_connect.portNumber);
    showPort();
    emit portChanged();
}

void TFormCommunication::enterPortByHand()
{
    const auto text = m_op.askText(QStringLiteral("Kelvo"), QStringLiteral("Введите номер \u0421\u041E\u041C порта (1...99)"),
                                   QString::number(m_connect.portNumber));
    // No text means the prompt was cancelled, and nothing changes.
    if (!text)
        return;
    const linksettings::FieldCheck c = linksettings::checkPrompt(*text, 1, 99);
    if (!c.value) {
        m_op.inform(c.message);
        return;
    }
    m_connect.portNumber = *c.value;
    showPort();
    emit portChanged();
}

void TFormCommunication::checkedField(QLineEdit *edit, int lo, int hi, int *target)
{
    const linksettings::FieldCheck c = linksettings::checkField(edit->text(), lo, hi);
    if (!c.value) {
        // Rejected input is replaced in the field by the target's current value, then the message
        // is shown; the target is untouched.
        edit->setText(QString::number(*target)); // the old value stays
        m_op.inform(c.message);
        return;
    }
    *target = *c.value;
}

void TFormCommunication::setLinkControlsEnabled(bool enabled)
{
    for (QWidget *w : std::as_const(m_linkControls))
        w->setEnabled(enabled);
}

void TFormCommunication::VarToCommunication(int treeTag, TParamsProject &project)
{
    m_project = &project;
    m_tag = linksettings::windowTagForTreeTag(treeTag);
    // A tree node with no window tag of its own falls back to the link settings.
    if (m_tag < 0)
        m_tag = linksettings::kTagLink;
    m_device = linksettings::deviceFor(m_tag, project);
    setWindowTitle(linksettings::titleFor(m_tag, project));
    // Takes a fresh copy of the node's fields; anything edited earlier has already been applied or
    // is dropped here.
    m_fields = linksettings::fieldsFor(m_tag, project);
    showAccessPoint();
    showPort();
    showFields();
    // The link itself has no protocol page.
    m_pages->setTabEnabled(1, m_tag != linksettings::kTagLink);
    m_pages->setCurrentIndex(m_tag == linksettings::kTagLink ? 0 : 1);
}

void TFormCommunication::showFields()
{
    m_filling = true;
    // Without a project or a device at this tag, the address boxes are disabled but still show
    // m_fields.
    const bool device = m_project && linksettings::deviceFor(m_tag, *m_project);
    m_ardaxBox->setEnabled(device);
    m_mbBox->setEnabled(device);
    m_ardaxValue->setText(QStringLiteral("Адрес %1").arg(m_fields.addressArdax));
    m_mbValue->setText(QStringLiteral("Адрес %1").arg(m_fields.mbAddress));

    const TParamsPrib *d = m_project ? linksettings::deviceFor(m_tag, *m_project) : nullptr;
    const TSpaceVar *type = d ? devicetypes::byName(d->TypePribStr) : nullptr;
    // The speed and format lists come from the device type, so they stay empty and disabled when
    // the type name is not found.
    const bool lists = linksettings::editsBaudAndFormat(m_tag) && type;
    m_baud->clear();
    m_format->clear();
    if (lists) {
        m_baud->addItems(type->FBaudRate);
        m_format->addItems(type->FProtocolAndFormat);
        m_baud->setCurrentText(m_fields.baudRate);
        m_format->setCurrentText(m_fields.protocolAndFormat);
    }
    m_baud->setEnabled(lists);
    m_format->setEnabled(lists);
    // The word order of floats matters for the controller's Modbus registers.
    const bool order = linksettings::editsFloatOrder(m_tag)
                       && (m_tag == linksettings::kTagSlaveLine || (type && type->isZelvar()));
    m_floatBox->setEnabled(order);
    (m_fields.floatOrder == FloatOrder::OrdMant ? m_ordMant : m_mantOrd)->setChecked(true);
    m_filling = false;
}

void TFormCommunication::projectReplaced(TParamsProject &project)
{
    m_project = &project;
    // No device shown: the window reopens on the slave group's link or on the root, depending on
    // whether it was the slave line.
    if (!m_device) {
        VarToCommunication(m_tag == linksettings::kTagSlaveLine ? tags::kSlaveGroupLink : tags::kRoot, project);
        return;
    }
    const int device = tags::deviceTagOf(project, m_device);
    // A device tag of 0 means the device is no longer in the project.
    if (device == 0) {
        // Its device is gone: nothing of this window may land on another one.
        hide();
        VarToCommunication(tags::kRoot, project);
        return;
    }
    const tags::Ref ref = tags::decode(device);
    // Rebuilds the tag of the same device's Link node at its new index, so the window keeps
    // editing that device.
    VarToCommunication(tags::tagOf(ref.kind, ref.index, tags::Node::Link), project);
}

void TFormCommunication::apply()
{
    // Skipped while showFields fills controls and before any project is set.
    if (m_filling || !m_project)
        return;
    // Only ever the device the window shows, wherever it now stands.
    if (linksettings::deviceFor(m_tag, *m_project) != m_device) {
        projectReplaced(*m_project);
        return;
    }
    linksettings::ApplyLinkSettings(*m_project, m_tag, m_fields);
    emit projectEdited();
}

void TFormCommunication::changeArdaxAddress(bool to127)
{
    if (m_op.ask(QStringLiteral("Вы хотите изменить адрес Ардакс?")) != Answer::Yes)
        return;
    if (to127) {
        // 127 is set without a prompt; a typed address is limited to 1..126.
        m_fields.addressArdax = 127;
    } else {
        const auto text = m_op.askText(QStringLiteral("Kelvo"), QStringLiteral("Введите новый адрес Ардакс (1...126)"),
                                       QString::number(m_fields.addressArdax));
        if (!text)
            return;
        const linksettings::FieldCheck c = linksettings::checkPrompt(*text, 1, 126);
        if (!c.value) {
            m_op.inform(c.message);
            return;
        }
        m_fields.addressArdax = quint8(*c.value);
    }
    // showFields runs before apply so the label shows the new address even if apply relocates the
    // window.
    showFields();
    apply();
}

void TFormCommunication::changeModbusAddress()
{
    if (m_op.ask(QStringLiteral("Вы хотите изменить адрес ModBus?")) != Answer::Yes)
        return;
    const auto text = m_op.askText(QStringLiteral("Kelvo"), QStringLiteral("Введите новый адрес ModBus (1...247)"),
                                   QString::number(m_fields.mbAddress));
    if (!text)
        return;
    // ModBus addresses are limited to 1..247, so the quint8 below always holds the value.
    const linksettings::FieldCheck c = linksettings::checkPrompt(*text, 1, 247);
    if (!c.value) {
        m_op.inform(c.message);
        return;
    }
    m_fields.mbAddress = quint8(*c.value);
    showFields();
    apply();
}

} // namespace kelvo
