/*
 * Builds the strip of open work files: a tab bar, a save button and an eliding path label, with
 * the bar kept as a mirror of the WorkTabs list. The list's changed callback runs sync. Sync adds
 * or removes tabs until the counts match, then rewrites every tab's text, hint and data and
 * selects the active one. While sync runs, m_quiet holds back activated, so only the user's own
 * selections are passed on. Close buttons look up their tab's index at click time, and
 * setTabAllowed greys a tab and locks its close button.
 */
#include "WorkFileTabs.h"

#include "project/Project.h"
#include "project/WorkTabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace kelvo {

TWorkFileTabs::TWorkFileTabs(WorkTabs &tabs, QWidget *parent) : QWidget(parent), m_tabs(tabs)
{
    m_bar = new QTabBar;
    m_bar->setObjectName(QStringLiteral("PCWorkFile"));
    m_bar->setExpanding(false);
    m_bar->setDocumentMode(true);
    // Names stay whole: when the tabs do not fit, the strip scrolls.
    m_bar->setElideMode(Qt::ElideNone);
    m_bar->setUsesScrollButtons(true);
    // The bar reports -1 when it becomes empty. That index is dropped, and so is any change made
    // while sync runs.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && !m_quiet)
            emit activated(i);
    });
    m_save = new QPushButton(QStringLiteral("Сохранить рабочий файл"));
    m_save->setObjectName(QStringLiteral("BtnSaveWorkFile"));
    connect(m_save, &QPushButton::clicked, this, &TWorkFileTabs::saveClicked);
    m_label = new TPathLabel;
    m_label->setObjectName(QStringLiteral("WorkFileLabel"));
    // A long path never widens the strip (it would squeeze the tree beside it).
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // ... nor do many tabs squeeze it away: the strip scrolls first.
    m_label->setMinimumWidth(m_label->fontMetrics().averageCharWidth() * 12);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 3 against the label's 2: any spare width goes three parts to the tabs and two parts
    // to the path.
    layout->addWidget(m_bar, 3);
    layout->addWidget(m_save);
    layout->addWidget(m_label, 2);
    // The list calls back into this widget whenever it changes. The lambda captures this, so the
    // list must not fire it once this widget is destroyed.
    m_tabs.changed = [this] { sync(); };
}

void TWorkFileTabs::sync()
{
    m_quiet = true;
    // Surplus tabs are removed from the end. The remaining tabs keep their close buttons, and
    // their texts are rewritten below in any case.
    while (m_bar->count() > m_tabs.count())
        m_bar->removeTab(m_bar->count() - 1);
    while (m_bar->count() < m_tabs.count()) {
        const int i = m_bar->addTab(QString());
        auto *close = new QToolButton;
        close->setText(QStringLiteral("X"));
        close->setObjectName(QStringLiteral("CloseTab"));
        close->setAutoRaise(false);
        // The index is searched at click time because removing tabs shifts the indices after it; a
        // captured i could name the wrong tab.
        connect(close, &QToolButton::clicked, this, [this, close] {
            for (int k = 0; k < m_bar->count(); ++k)
                if (m_bar->tabButton(k, QTabBar::RightSide) == close)
                    emit closeClicked(k);
        });
        m_bar->setTabButton(i, QTabBar::RightSide, close);
    }
    for (int i = 0; i < m_tabs.count(); ++i) {
        const QString path = m_tabs.pathAt(i);
        m_bar->setTabText(i, fileNamePart(path));
        m_bar->setTabToolTip(i, path);
        m_bar->setTabData(i, m_tabs.tagAt(i));
    }
    // This still runs while quiet, so selecting the list's active tab does not emit activated back
    // to the commands.
    m_bar->setCurrentIndex(m_tabs.activeIndex());
    m_quiet = false;
}

void TWorkFileTabs::setTabAllowed(int index, bool allowed)
{
    if (index < 0 || index >= m_bar->count())
        return;
    // A locked tab takes the Disabled group's window text colour; an allowed tab takes the normal
    // one.
    m_bar->setTabTextColor(index, allowed ? palette().color(QPalette::WindowText) : palette().color(QPalette::Disabled, QPalette::WindowText));
    if (QWidget *b = m_bar->tabButton(index, QTabBar::RightSide))
        b->setEnabled(allowed);
}

QString TPathLabel::shownText() const
{
    // Middle elision keeps both the start of the path and the file name visible; the full path
    // stays in text() and in the tool tip.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TPathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pen follows the enabled state, so a disabled label draws in the palette's disabled
    // colour for its foreground role.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void TWorkFileTabs::setLabel(const QString &text, bool saveVisible)
{
    m_label->setText(text);
    m_label->setToolTip(text);
    m_save->setVisible(saveVisible);
}

} // namespace kelvo
