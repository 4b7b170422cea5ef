/*
 * Builds the "Ведомые" tab and runs its slave operations through the master access that the owner
 * supplies. The constructor lays out the bound address edits and the buttons. setMaster and
 * linkStateChanged store what the operation buttons depend on. enableOperations turns those
 * buttons on only while a master access, an Operator and an Ardax link are all present. Each click
 * goes through run, which hands one TSlavesPage operation to the master access. The version label
 * follows the page's "LblSlaveVersion" field each time the page reports a change.
 */
#include "SlavesPageWidget.h"

#include "Operator.h"
#include "config/pages/SlavesPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::gui {

using cfgpages::TSlavesPage;

// The page is held by reference, so it must outlive the widget. The operation buttons start
// disabled, because m_master and m_op are still empty when enableOperations runs at the end.
TSlavesPageWidget::TSlavesPageWidget(TSlavesPage &page, QWidget *parent) : TCfgPageWidget(page, parent), m_slaves(page)
{
    auto *outer = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral(" Стандартные  операции с ведомыми "));
    box->setMaximumWidth(460);
    auto *g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("Адрес  ведомого ")), 0, 0);
    // The binder creates the edit bound to the page key, and the same text is used as the object
    // name so the widget can be found by it.
    QLineEdit *address = binder().edit(QStringLiteral("EditAddressSlave"));
    address->setObjectName(QStringLiteral("EditAddressSlave"));
    address->setMaximumWidth(80);
    g->addWidget(address, 0, 1);

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        return b;
    };
    auto *version = new QGroupBox(QStringLiteral("  Версия  ведомого "));
    auto *gv = new QHBoxLayout(version);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("LblSlaveVersion"));
    gv->addWidget(label, 1);
    QPushButton *ask = button(QStringLiteral("BtnAskSlaveVersion"), QStringLiteral("Запросить"));
    gv->addWidget(ask);
    g->addWidget(version, 1, 0, 1, 2);

    auto *restart = new QGroupBox(QStringLiteral("  Программный рестарт ведомого "));
    auto *gr = new QHBoxLayout(restart);
    gr->addStretch();
    QPushButton *reset = button(QStringLiteral("BtnSendReset"), QStringLiteral("Выполнить"));
    gr->addWidget(reset);
    g->addWidget(restart, 2, 0, 1, 2);

    auto *change = new QGroupBox(QStringLiteral("  Смена адреса  ведомого  "));
    auto *gc = new QHBoxLayout(change);
    gc->addWidget(new QLabel(QStringLiteral("\"Новый\"  адрес")));
    QLineEdit *newAddress = binder().edit(QStringLiteral("EditNewAddressSlave"));
    newAddress->setObjectName(QStringLiteral("EditNewAddressSlave"));
    newAddress->setMaximumWidth(80);
    gc->addWidget(newAddress);
    QPushButton *exec = button(QStringLiteral("BtnExecNewAddressSlave"), QStringLiteral("Выполнить"));
    gc->addWidget(exec);
    g->addWidget(change, 3, 0, 1, 2);

    // The firmware has no use for these yet: they stay as the panel shows them.
    auto *delay = new QGroupBox(QStringLiteral(" Задержка перед передачей "));
    auto *gd = new QHBoxLayout(delay);
    // These two buttons are never added to m_operations, so enableOperations never turns them on.
    for (const char *caption : {"Read", "Write"}) {
        auto *b = new QPushButton(QLatin1String(caption));
        b->setEnabled(false);
        gd->addWidget(b);
    }
    g->addWidget(delay, 4, 0, 1, 2);
    outer->addWidget(box);

    auto *windows = new QHBoxLayout;
    QPushButton *zelvar = button(QStringLiteral("BtnZelvar"), QStringLiteral("Ведомый  Zelvar"));
    QPushButton *rilko = button(QStringLiteral("Button1"), QStringLiteral("Ведомый  Рилко"));
    windows->addWidget(zelvar);
    windows->addWidget(rilko);
    windows->addStretch();
    outer->addLayout(windows);
    outer->addStretch();

    // All three operations go through run, so they share one guard and the same disabling while an
    // operation waits.
    connect(ask, &QPushButton::clicked, this, [this] { run(&TSlavesPage::askVersion); });
    connect(reset, &QPushButton::clicked, this, [this] { run(&TSlavesPage::restart); });
    connect(exec, &QPushButton::clicked, this, [this] { run(&TSlavesPage::changeAddress); });
    // Their windows belong to the slave-device tools; the main window opens them.
    connect(zelvar, &QPushButton::clicked, this, &TSlavesPageWidget::slaveLineRequested);
    connect(rilko, &QPushButton::clicked, this, &TSlavesPageWidget::loopControllerRequested);
    // Only these three buttons follow the link state; the Zelvar and Рилко buttons stay clickable
    // at all times.
    m_operations = {ask, reset, exec};
    // The label is copied from the page field again on every page change, so a version that an
    // operation writes into the page shows up here.
    connect(&page, &cfgpages::TCfgPage::changed, this,
            [this, label] { label->setText(m_slaves.field(QStringLiteral("LblSlaveVersion"))->text); });
    label->setText(page.field(QStringLiteral("LblSlaveVersion"))->text);
    binder().refresh();
    enableOperations();
}

// Either call, setMaster or linkStateChanged, can come first; each one recomputes the button state
// from everything stored so far.
void TSlavesPageWidget::setMaster(MasterAccess access, Operator *op)
{
    m_master = std::move(access);
    m_op = op;
    enableOperations();
}

void TSlavesPageWidget::linkStateChanged(bool connected, bool ardaxLine)
{
    // The link has to be up and on the Ardax line; a connected Modbus line counts as disconnected
    // here.
    m_ardaxConnected = connected && ardaxLine;
    enableOperations();
}

// Through the master, so only while it is connected on its Ardax line.
void TSlavesPageWidget::enableOperations()
{
    // For example, with the master set and the link up on Ardax, all three buttons are enabled;
    // clearing any one of the three conditions disables all of them.
    for (QPushButton *b : std::as_const(m_operations))
        b->setEnabled(bool(m_master) && m_op && m_ardaxConnected);
}

void TSlavesPageWidget::run(bool (TSlavesPage::*operation)(ArdaxCommands &, Operator &))
{
    // This repeats the enable check for a call that arrives while no access is set.
    if (!m_master || !m_op)
        return;
    // The transit waits with the window alive: no second click meanwhile.
    for (QPushButton *b : std::as_const(m_operations))
        b->setEnabled(false);
    // By value: the operation may run later, after the cycle on the line.
    cfgpages::TSlavesPage *page = &m_slaves;
    Operator *op = m_op;
    // The lambda captures plain pointers and the member pointer, so it stays valid if m_master
    // stores it and calls it later. The page and the Operator must still exist at that point.
    m_master(*op, [page, op, operation](ArdaxCommands &master) { (page->*operation)(master, *op); });
    // This runs once m_master returns, whether the work ran at once or was deferred, and restores
    // the buttons from the current state.
    enableOperations();
}

} // namespace kelvo::gui
