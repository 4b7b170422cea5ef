#include "WorkFileTabs.h"

#include "project/Project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace kelvo {
TWorkFileTabs::TWorkFileTabs(QWidget *parent) : QWidget(parent)
{
    m_bar = new QTabBar;
    m_bar->setObjectName(QStringLiteral("PCWorkFile"));
    m_bar->setExpanding(false);
    m_bar->setDocumentMode(true);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && !m_quiet)
            emit activated(i);
    });
    m_save = new QPushButton(QStringLiteral("Сохранить рабочий файл"));
    m_save->setObjectName(QStringLiteral("BtnSaveWorkFile"));
    connect(m_save, &QPushButton::clicked, this, &TWorkFileTabs::saveClicked);
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("WorkFileLabel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_save);
    layout->addWidget(m_label, 1);
}

int TWorkFileTabs::count() const
{
    return m_bar->count();
}

int TWorkFileTabs::tagAt(int index) const
{
    return m_bar->tabData(index).toInt();
}

int TWorkFileTabs::indexOfTag(int tag) const
{
    for (int i = 0; i < m_bar->count(); ++i)
        if (tagAt(i) == tag)
            return i;
    return -1;
}

int TWorkFileTabs::activeTag() const
{
    return m_bar->currentIndex() >= 0 ? tagAt(m_bar->currentIndex()) : 0;
}

QList<int> TWorkFileTabs::tags() const
{
    QList<int> out;
    for (int i = 0; i < m_bar->count(); ++i)
        out << tagAt(i);
    return out;
}

int TWorkFileTabs::activeIndex() const
{
    return m_bar->currentIndex();
}

void TWorkFileTabs::openTab(int tag, const QString &path)
{
    int i = indexOfTag(tag);
    if (i < 0) {
        i = m_bar->addTab(QString());
        m_bar->setTabData(i, tag);
        auto *close = new QToolButton;
        close->setText(QStringLiteral("X"));
        close->setObjectName(QStringLiteral("CloseTab"));
        close->setAutoRaise(false);
        connect(close, &QToolButton::clicked, this, [this, close] {
            for (int k = 0; k < m_bar->count(); ++k)
                if (m_bar->tabButton(k, QTabBar::RightSide) == close)
                    emit closeClicked(k);
        });
        m_bar->setTabButton(i, QTabBar::RightSide, close);
    }
    m_bar->setTabText(i, fileNamePart(path));
    m_bar->setTabToolTip(i, path);
    setActive(i);
}

void TWorkFileTabs::removeTab(int index)
{
    m_quiet = true;
    m_bar->removeTab(index);
    m_quiet = false;
}

void TWorkFileTabs::retag(int oldTag, int newTag)
{
    const int i = indexOfTag(oldTag);
    if (i >= 0)
        m_bar->setTabData(i, newTag);
}

void TWorkFileTabs::setActive(int index)
{
    m_quiet = true; // set by the program: no activation to answer
    m_bar->setCurrentIndex(index);
    m_quiet = false;
}

void TWorkFileTabs::setTabAllowed(int index, bool allowed)
{
    m_bar->setTabTextColor(index, allowed ? palette().color(QPalette::WindowText) : palette().color(QPalette::Disabled, QPalette::WindowText));
    if (QWidget *b = m_bar->tabButton(index, QTabBar::RightSide))
        b->setEnabled(allowed);
}

bool TWorkFileTabs::tabAllowed(int index) const
{
    const QWidget *b = m_bar->tabButton(index, QTabBar::RightSide);
    return !b || b->isEnabled();
}

void TWorkFileTabs::setLabel(const QString &text, bool saveVisible)
{
    m_label->setText(text);
    m_save->setVisible(saveVisible);
}

} // namespace kelvo
