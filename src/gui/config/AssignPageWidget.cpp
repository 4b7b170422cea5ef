/*
 * Builds a page of two tabs, one for each grid group 0 and 1. Each tab holds a single-selection
 * table over its own TAssignGridModel, an apply button and a clear button. Clicking clear emits
 * clearRequested with that tab's group.
 */
#include "AssignPageWidget.h"

#include "config/pages/AssignPage.h"
#include "config/pages/GridModels.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kelvo::gui {

TAssignPageWidget::TAssignPageWidget(cfgpages::TAssignPage &page, int first, const QStringList &gridNames, QWidget *parent)
    : TCfgPageWidget(page, parent)
{
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    layout->addWidget(m_tabs);
    for (int g = 0; g < 2; ++g) {
        auto *tab = new QWidget;
        auto *v = new QVBoxLayout(tab);
        m_models[g] = new cfgpages::TAssignGridModel(page, g, this);
        m_views[g] = new QTableView;
        // value() gives an empty name when gridNames has fewer than two entries.
        m_views[g]->setObjectName(gridNames.value(g));
        m_views[g]->setModel(m_models[g]);
        m_views[g]->setSelectionMode(QAbstractItemView::SingleSelection);
        m_views[g]->verticalHeader()->hide();
        m_views[g]->setColumnWidth(0, 40);
        m_views[g]->setColumnWidth(1, 260);
        m_views[g]->horizontalHeader()->setStretchLastSection(true);
        v->addWidget(m_views[g], 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(applyButton(QStringLiteral("BtnApply%1").arg(first + g), g));
        auto *clear = new QPushButton(QStringLiteral("Сброс значений"));
        clear->setObjectName(QStringLiteral("BtnClear%1").arg(first + g));
        // g is captured by value, so each clear button reports its own group.
        connect(clear, &QPushButton::clicked, this, [this, g] { emit clearRequested(g); });
        buttons->addWidget(clear);
        v->addLayout(buttons);
        m_tabs->addTab(tab, page.grid(g).tab);
    }
}

// Looks the key up in both models; a match switches to that tab and puts the current cell and the
// focus on it.
void TAssignPageWidget::focusField(const QString &key)
{
    for (int g = 0; g < 2; ++g)
        if (const QModelIndex at = m_models[g]->indexOfKey(key); at.isValid()) {
            m_tabs->setCurrentIndex(g);
            m_views[g]->setCurrentIndex(at);
            m_views[g]->setFocus();
        }
}

// Row 0 of the address column becomes current in each grid, including the tab not shown.
void TAssignPageWidget::selectFirstCells()
{
    for (int g = 0; g < 2; ++g)
        m_views[g]->setCurrentIndex(m_models[g]->index(0, cfgpages::TAssignGridModel::AddressColumn));
}

} // namespace kelvo::gui
