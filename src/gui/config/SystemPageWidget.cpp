/*
 * Builds the "Системная конфигурация" page as two inner tabs whose panels follow the link's
 * protocol. The ARDAX panel holds the device clock, the bound Modbus parameters, the reply delay,
 * the Ardax address and the sound choice. The ModBus panel offers only the switch back to Ardax.
 * Every button passes its Button value to TSystemPage::press. The date and time pickers write
 * their text into the page. Each page change runs refresh, which copies the page texts back into
 * the pickers and into the two read-only panels. linkStateChanged enables the panel that matches
 * the line's protocol and brings its tab to the front.
 */
#include "SystemPageWidget.h"

#include "config/pages/SystemPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>

namespace kelvo::gui {

using cfgpages::TSystemPage;
using Button = TSystemPage::Button;

// Both panels start disabled, and the page is read into the widgets once at the end of
// construction.
TSystemPageWidget::TSystemPageWidget(TSystemPage &page, QWidget *parent) : TCfgPageWidget(page, parent), m_system(page)
{
    auto *outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControlSystem"));
    outer->addWidget(m_tabs);
    // Each button carries its Button value in its lambda, so a single TSystemPage::press call
    // serves every action on the page.
    auto button = [this](const QString &name, const QString &caption, Button b) {
        auto *w = new QPushButton(caption);
        w->setObjectName(name);
        connect(w, &QPushButton::clicked, this, [this, b] { m_system.press(b); });
        return w;
    };
    // The sunken centred label only displays a value; refresh fills it with a page text, so the
    // user cannot type into it.
    auto panelLabel = [](const QString &name) {
        auto *l = new QLabel;
        l->setObjectName(name);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(60);
        return l;
    };

    // --- ARDAX ---
    auto *ardaxTab = new QWidget;
    auto *at = new QVBoxLayout(ardaxTab);
    m_ardax = new QWidget;
    m_ardax->setObjectName(QStringLiteral("PanelArdax"));
    at->addWidget(m_ardax);
    at->addStretch();
    // The grid places the clock and the Modbus box side by side in row 0, the Ardax parameters
    // across row 1 and the action buttons across row 2.
    auto *ag = new QGridLayout(m_ardax);

    auto *clock = new QGroupBox(QStringLiteral(" Дата и время "));
    auto *gc = new QGridLayout(clock);
    gc->addWidget(new QLabel(QStringLiteral("Дата")), 0, 0);
    m_date = new QDateEdit;
    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    gc->addWidget(m_date, 0, 1);
    gc->addWidget(new QLabel(QStringLiteral("Время")), 1, 0);
    m_time = new QTimeEdit;
    m_time->setObjectName(QStringLiteral("DateTimePicker2"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    gc->addWidget(m_time, 1, 1);
    gc->addWidget(button(QStringLiteral("BtnGetDateTime"), QStringLiteral("Прочитать из прибора"), Button::GetDateTime), 2, 0, 1, 2);
    gc->addWidget(button(QStringLiteral("BtnSetDateTime"), QStringLiteral("Дата и время  ПК"), Button::PcDateTime), 3, 0, 1, 2);
    gc->addWidget(button(QStringLiteral("BtnSendDateTime"), QStringLiteral("Записать в прибор"), Button::SendDateTime), 4, 0, 1, 2);
    ag->addWidget(clock, 0, 0, Qt::AlignTop);

    auto *modbus = new QGroupBox(QStringLiteral("Параметры Modbus "));
    auto *gm = new QGridLayout(modbus);
    // The two arrays pair by index: each page key gets the object name at the same position.
    const char *const keys[] = {"MB_Address", "MB_Params.Baud", "MB_Params.Format"};
    const char *const names[] = {"EdAdrModbus", "CB_BR_MB", "CB_PR_MB"};
    for (int i = 0; i < 3; ++i) {
        const QString key = QLatin1String(keys[i]);
        gm->addWidget(binder().label(key), i, 0);
        // Row 0, the Modbus address, gets a line edit; rows 1 and 2, the baud rate and the format,
        // get combo boxes.
        QWidget *w = i == 0 ? static_cast<QWidget *>(binder().edit(key)) : binder().combo(key);
        w->setObjectName(QLatin1String(names[i]));
        w->setMinimumWidth(150);
        gm->addWidget(w, i, 1);
    }
    QGroupBox *order = binder().radios(QStringLiteral("MB_Params.bit7"), QStringLiteral(" формат float"), false);
    order->setObjectName(QStringLiteral("RadioGroup1"));
    order->setToolTip(QStringLiteral("мантиса-порядок или порядок-мантисса"));
    gm->addWidget(order, 3, 0, 1, 2);
    gm->addWidget(button(QStringLiteral("Button4"), QStringLiteral("Прочитать из прибора"), Button::ReadMBParams), 4, 0);
    gm->addWidget(button(QStringLiteral("Button9"), QStringLiteral("Записать в прибор"), Button::WriteMBParams), 4, 1);
    ag->addWidget(modbus, 0, 1, Qt::AlignTop);

    auto *params = new QGroupBox(QStringLiteral("Параметры Ардакс"));
    auto *gp = new QGridLayout(params);
    auto *delay = new QGroupBox(QStringLiteral(" Задержка перед ответом "));
    auto *gd = new QHBoxLayout(delay);
    // The reply delay is shown here only after a read; refresh copies the page's "ReplyDelay" text
    // into it.
    m_delay = panelLabel(QStringLiteral("Panel15"));
    gd->addWidget(m_delay);
    gd->addWidget(button(QStringLiteral("BtnReadDelayReplyClick"), QStringLiteral("Прочитать"), Button::ReadDelay));
    gd->addWidget(button(QStringLiteral("Button12"), QStringLiteral("Изменить"), Button::ChangeDelay));
    gp->addWidget(delay, 0, 0);
    auto *address = new QGroupBox(QStringLiteral("Адрес Ардакс"));
    auto *ga = new QHBoxLayout(address);
    m_address = panelLabel(QStringLiteral("Panel17"));
    ga->addWidget(m_address);
    ga->addWidget(button(QStringLiteral("Button26"), QStringLiteral("Прочитать"), Button::ReadAddress));
    ga->addWidget(button(QStringLiteral("Button11"), QStringLiteral("Изменить"), Button::ChangeAddress));
    gp->addWidget(address, 1, 0);
    // The sound choice is bound to the "SoundOn" key. The loop below adds the Button::Sound task
    // after the binder's own handler.
    QGroupBox *sound = binder().radios(QStringLiteral("SoundOn"), QStringLiteral("Звук"));
    sound->setObjectName(QStringLiteral("RadioGroup2"));
    // Any click on the group: the choice first (the binder), then the task.
    for (QButtonGroup *g : sound->findChildren<QButtonGroup *>())
        connect(g, &QButtonGroup::idClicked, this, [this] { m_system.press(Button::Sound); });
    gp->addWidget(sound, 0, 1, 2, 1);
    ag->addWidget(params, 1, 0, 1, 2);

    auto *actions = new QHBoxLayout;
    actions->addWidget(button(QStringLiteral("Button7"), QStringLiteral("Сброс прибора"), Button::Reset));
    actions->addWidget(button(QStringLiteral("Button6"), QStringLiteral("Перейти на ModBus"), Button::ToModbus));
    actions->addStretch();
    ag->addLayout(actions, 2, 0, 1, 2);
    m_tabs->addTab(ardaxTab, QStringLiteral("ARDAX"));

    // --- ModBus ---
    auto *modbusTab = new QWidget;
    auto *mt = new QVBoxLayout(modbusTab);
    m_modbus = new QWidget;
    m_modbus->setObjectName(QStringLiteral("PanelModbus"));
    auto *mg = new QHBoxLayout(m_modbus);
    // This is the only control on the ModBus panel, so while the link is up on Modbus the page
    // offers nothing but the switch back to Ardax.
    mg->addWidget(button(QStringLiteral("Button3"), QStringLiteral("Перейти на протокол Ардакс"), Button::ToArdax));
    mg->addStretch();
    mt->addWidget(m_modbus);
    mt->addStretch();
    m_tabs->addTab(modbusTab, QStringLiteral("ModBus"));

    // The text uses the same "dd.MM.yyyy" and "HH:mm:ss" formats that refresh parses, so a date or
    // time written here reads back the same.
    connect(m_date, &QDateEdit::dateChanged, this,
            [this](const QDate &d) { m_system.setText(QStringLiteral("Date"), d.toString(QStringLiteral("dd.MM.yyyy"))); });
    connect(m_time, &QTimeEdit::timeChanged, this,
            [this](const QTime &t) { m_system.setText(QStringLiteral("Time"), t.toString(QStringLiteral("HH:mm:ss"))); });
    // Any page change, including the result of a read task, runs refresh.
    connect(&page, &cfgpages::TCfgPage::changed, this, &TSystemPageWidget::refresh);
    m_ardax->setEnabled(false); // until the link is up
    m_modbus->setEnabled(false);
    // The binder fills the bound controls and refresh fills the pickers and labels, so the page
    // shows its values before the first change signal.
    binder().refresh();
    refresh();
}

// The widgets are filled from the page's texts. The pickers keep their last value when a text does
// not parse.
void TSystemPageWidget::refresh()
{
    // Without the blockers, setDate and setTime would fire the change handlers and write the same
    // texts straight back into the page.
    const QSignalBlocker blockDate(m_date), blockTime(m_time);
    // An empty or malformed "Date" text gives an invalid QDate, and then the picker keeps its
    // current date.
    if (const QDate d = QDate::fromString(m_system.text("Date"), QStringLiteral("dd.MM.yyyy")); d.isValid())
        m_date->setDate(d);
    if (const QTime t = QTime::fromString(m_system.text("Time"), QStringLiteral("HH:mm:ss")); t.isValid())
        m_time->setTime(t);
    // The two labels take the texts as they are, so an empty text shows an empty panel.
    m_delay->setText(m_system.text("ReplyDelay"));
    m_address->setText(m_system.text("AddressArdax"));
}

// Both panels are disabled while the link is down; the current tab is left as it is.
void TSystemPageWidget::linkStateChanged(bool connected, bool ardaxLine)
{
    // For example, connected with ardaxLine false gives ardax false and modbus true, so only the
    // ModBus panel is enabled.
    const bool ardax = connected && ardaxLine, modbus = connected && !ardaxLine;
    // The tab is switched only when its panel goes from disabled to enabled, so a tab the user
    // picks while the link stays up is kept.
    if (ardax && !m_ardax->isEnabled())
        m_tabs->setCurrentIndex(0);
    if (modbus && !m_modbus->isEnabled())
        m_tabs->setCurrentIndex(1);
    m_ardax->setEnabled(ardax);
    m_modbus->setEnabled(modbus);
}

} // namespace kelvo::gui
