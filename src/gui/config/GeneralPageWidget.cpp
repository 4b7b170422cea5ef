/*
 * Builds the " Общие " page: the form built from the page's fields, plus a "Ведомые" block holding
 * an eight-row table of slaves and a column of add buttons with "Удалить последний". Each table
 * row binds an address edit and three combos through TGeneralPage::slaveKey. The buttons call the
 * page model directly, and the model's changed signal re-enables or disables each add button by
 * the model's addEnabled.
 */
#include "GeneralPageWidget.h"

#include "config/pages/DriveGeneralPages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::gui {

using cfgpages::TGeneralPage;

TGeneralPageWidget::TGeneralPageWidget(TGeneralPage &page, QWidget *parent)
    : TFormPageWidget(page, QStringLiteral("Button16"), {}, {QStringLiteral("Slaves[")}, parent), m_general(page)
{
    auto *block = new QWidget;
    auto *row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);

    auto *table = new QGroupBox(QStringLiteral("Приборы,  подключенные в качестве  ВЕДОМЫХ"));
    table->setObjectName(QStringLiteral("GrBoxSlaves"));
    auto *g = new QGridLayout(table);
    g->addWidget(new QLabel(QStringLiteral("Адрес (1...127)")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Тип  прибора")), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Чётность/Скорость")), 0, 3, 1, 2);
    // Eight rows for n = 0 to 7; labels and object names count from 1, so n = 2 gives "3",
    // EdAdrSlave3 and CBSlave3Opt.
    for (int n = 0; n < 8; ++n) {
        g->addWidget(new QLabel(QString::number(n + 1)), n + 1, 0);
        QLineEdit *address = binder().edit(TGeneralPage::slaveKey(n, "Address"));
        address->setObjectName(QStringLiteral("EdAdrSlave%1").arg(n + 1));
        address->setMaximumWidth(70);
        if (n == 0)
            address->setToolTip(QStringLiteral("от1 до 127"));
        g->addWidget(address, n + 1, 1);
        // parts and names go in the same order, and c places them in columns 2, 3 and 4.
        const char *const parts[] = {"Kind", "BaudOpt.Frame", "BaudOpt.Baud"};
        const char *const names[] = {"CBSlave%1", "CBSlave%1Opt", "CBSlave%1Baud"};
        for (int c = 0; c < 3; ++c) {
            QComboBox *box = binder().combo(TGeneralPage::slaveKey(n, parts[c]));
            box->setObjectName(QString::fromLatin1(names[c]).arg(n + 1));
            g->addWidget(box, n + 1, 2 + c);
        }
    }
    row->addWidget(table);

    auto *adding = new QGroupBox(QStringLiteral("Добавить прибор"));
    auto *buttons = new QVBoxLayout(adding);
    // m_add holds eight entries, so kSlaveTypes may not exceed 8; t = 0 is named Button17 and t =
    // 7 Button24.
    for (int t = 0; t < TGeneralPage::kSlaveTypes; ++t) {
        m_add[size_t(t)] = new QPushButton(TGeneralPage::addButtonCaption(t));
        m_add[size_t(t)]->setObjectName(QStringLiteral("Button%1").arg(17 + t));
        // The "tag" property carries the slave type index.
        m_add[size_t(t)]->setProperty("tag", t);
        // t is captured by value, so each button adds its own type.
        connect(m_add[size_t(t)], &QPushButton::clicked, this, [this, t] { m_general.AddSlavePribor(t); });
        buttons->addWidget(m_add[size_t(t)]);
    }
    auto *remove = new QPushButton(QStringLiteral("Удалить последний"));
    remove->setObjectName(QStringLiteral("Button25"));
    connect(remove, &QPushButton::clicked, this, [this] { m_general.deleteLastSlave(); });
    buttons->addWidget(remove);
    buttons->addStretch();
    row->addWidget(adding, 0, Qt::AlignTop);
    row->addStretch();
    addBlock(QStringLiteral("Ведомые"), block);

    // Every change of the page re-evaluates which add buttons are enabled.
    connect(&page, &cfgpages::TCfgPage::changed, this, &TGeneralPageWidget::refreshButtons);
    // Nothing has emitted changed yet, so the controls and buttons are filled here once.
    binder().refresh();
    refreshButtons();
}

void TGeneralPageWidget::refreshButtons()
{
    for (int t = 0; t < TGeneralPage::kSlaveTypes; ++t)
        m_add[size_t(t)]->setEnabled(m_general.addEnabled(t));
}

} // namespace kelvo::gui
