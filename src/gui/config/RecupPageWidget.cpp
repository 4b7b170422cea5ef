/*
 * Builds the " Рекуперация " page: a radio group for the recuperation kind, a parameters box with
 * winter and summer groups of four label/edit rows and a glycol row, a PID box for the fields of
 * PIDKoef[3], and an apply button. Every control is bound through the binder. After each page
 * change layoutGroups shows or hides the groups, titling the season groups from their fields.
 */
#include "RecupPageWidget.h"

#include "config/pages/StrategyPages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::gui {

namespace {

// Four keys per season in row order; the index is both the row and the offset in the edit's object
// name.
const char *const kWinter[] = {"RecupWinterDeltaTmin", "RecupWinterUmin", "RecupWinterDeltaTmax", "RecupWinterUmax"};
const char *const kSummer[] = {"RecupSummerDeltaTmin", "RecupSummerUmin", "RecupSummerDeltaTmax", "RecupSummerUmax"};

} // namespace

TRecupPageWidget::TRecupPageWidget(cfgpages::TRecupPage &page, QWidget *parent) : TCfgPageWidget(page, parent), m_recup(page)
{
    auto *layout = new QGridLayout(this);
    QGroupBox *kind = binder().radios(QStringLiteral("KindSystems.Recup"), QStringLiteral(" Рекуперация "));
    kind->setObjectName(QStringLiteral("RGrKindRecup"));
    layout->addWidget(kind, 0, 0, 2, 1, Qt::AlignTop);

    m_parameters = new QGroupBox(QStringLiteral(" Параметры "));
    m_parameters->setObjectName(QStringLiteral("GrBParamRecup"));
    auto *params = new QGridLayout(m_parameters);
    // first numbers the edits: winter rows become LEd1 to LEd4 and summer rows LEd5 to LEd8.
    auto fieldRows = [this](QGroupBox *box, const char *const *keys, int first) {
        auto *g = new QGridLayout(box);
        for (int i = 0; i < 4; ++i) {
            const QString key = QString::fromLatin1(keys[i]);
            g->addWidget(binder().label(key), i, 0);
            QLineEdit *e = binder().edit(key);
            e->setObjectName(QStringLiteral("LEd%1").arg(first + i));
            g->addWidget(e, i, 1);
        }
    };
    m_winter = new QGroupBox;
    fieldRows(m_winter, kWinter, 1);
    m_summer = new QGroupBox;
    fieldRows(m_summer, kSummer, 5);
    params->addWidget(m_winter, 0, 0, Qt::AlignVCenter);
    params->addWidget(m_summer, 0, 1, Qt::AlignVCenter);
    const QString glycol = QStringLiteral("TminGlick");
    params->addWidget(binder().label(glycol), 1, 0);
    QLineEdit *notch = binder().edit(glycol);
    notch->setObjectName(QStringLiteral("EdNotchGlick"));
    params->addWidget(notch, 1, 1);
    layout->addWidget(m_parameters, 0, 1);

    m_pid = new QGroupBox(QStringLiteral("ПИД регулятор "));
    auto *pid = new QGridLayout(m_pid);
    int row = 0;
    for (const char *name : {"PropK", "IntK", "DifK", "StartIntError", "PeriodDif"}) {
        // Keys such as "PIDKoef[3].PropK", with edits named like "EdRecupPropK".
        const QString key = QStringLiteral("PIDKoef[3].") + QLatin1String(name);
        pid->addWidget(binder().label(key), row, 0);
        QLineEdit *e = binder().edit(key);
        e->setObjectName(QStringLiteral("EdRecup") + QLatin1String(name));
        pid->addWidget(e, row++, 1);
    }
    layout->addWidget(m_pid, 1, 1, Qt::AlignTop);
    layout->addWidget(applyButton(QStringLiteral("Button14")), 2, 1, Qt::AlignRight);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);

    // Each page change can change the kind, so the group visibility is recomputed.
    connect(&page, &cfgpages::TCfgPage::changed, this, &TRecupPageWidget::layoutGroups);
    binder().refresh();
    // No change has been signalled yet, so the groups are laid out once here.
    layoutGroups();
}

// A group shows when a field of it shows, under the caption its fields have for this kind.
void TRecupPageWidget::layoutGroups()
{
    for (auto [box, keys] : {std::pair{m_winter, kWinter}, std::pair{m_summer, kSummer}}) {
        QString title;
        bool any = false;
        for (int i = 0; i < 4; ++i)
            if (const cfgpages::PageField *f = page().field(QString::fromLatin1(keys[i])); f->visible) {
                any = true;
                title = f->section;
            }
        // With no visible field the group is hidden and its title emptied.
        box->setVisible(any);
        box->setTitle(title);
    }
    // Whether the parameters and PID boxes show is decided by the page model.
    m_parameters->setVisible(m_recup.showsParameters());
    m_pid->setVisible(m_recup.showsPid());
}

} // namespace kelvo::gui
