/*
 * Builds the configuration window: a menu with file write and read, an outer tab widget holding an
 * inner one, and one widget per page model from createPages, each placed outer or inner by
 * isOuterPage. Page models and widgets sit in two vectors matched by index, and pageWidget and
 * VarConfigToIDE rely on that. setRecord hands the record to every page model and shows it. A
 * widget's apply or clear request runs against the record. afterChange then compares packed images
 * taken before and after, shows the other pages again and emits recordEdited. The last device
 * shown is remembered, so moving to another device makes the slaves page forget the old one.
 */
#include "FCfg.h"

#include "CfgPageWidget.h"
#include "PageWidgets.h"
#include "SlavesPageWidget.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"
#include "config/pages/DriveGeneralPages.h"
#include "config/pages/PageRegistry.h"
#include "config/pages/SlavesPage.h"
#include "config/pages/SystemPage.h"

#include <QAction>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo::gui {

namespace {

bool sameRecord(const TVarConf &a, const TVarConf &b)
{
    // Two records count as the same when both their file images and their memory images compare
    // equal.
    return configpacking::fileImage(a) == configpacking::fileImage(b)
           && configpacking::memoryImage(a) == configpacking::memoryImage(b);
}

} // namespace

namespace {

// A page taller than the window scrolls by itself, so that nothing around
// it has to: one scroll bar, not a page's inside another's. A page made of
// fields scrolls them already and keeps its "Применить" below them.
void scrollWithin(TCfgPageWidget *page)
{
    // Form pages, which scroll their own fields, and pages without a layout are left as they are.
    if (qobject_cast<TFormPageWidget *>(page) || !page->layout())
        return;
    auto *content = new QWidget;
    content->setLayout(page->layout()); // the layout and its widgets move over
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace

TFCfg::TFCfg(Operator &op, QWidget *parent) : QWidget(parent), m_op(op), m_check(op)
{
    setObjectName(QStringLiteral("FCfg"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *menu = new QMenuBar;
    menu->setNativeMenuBar(false);
    QAction *write = menu->addAction(QStringLiteral(" Записать в файл "));
    write->setObjectName(QStringLiteral("menuWtiteToFile"));
    connect(write, &QAction::triggered, this, &TFCfg::writeToFileRequested);
    QAction *read = menu->addAction(QStringLiteral(" Прочитать из файла "));
    read->setObjectName(QStringLiteral("menuReadFromFile"));
    connect(read, &QAction::triggered, this, &TFCfg::readFromFileRequested);
    layout->setMenuBar(menu);

    m_outer = new QTabWidget;
    m_outer->setObjectName(QStringLiteral("PageControlCfg"));
    m_inner = new QTabWidget;
    m_inner->setObjectName(QStringLiteral("PageControlUser"));
    m_outer->addTab(m_inner, QStringLiteral("Конфигурация процесса пользователя"));
    layout->addWidget(m_outer);

    m_pages = cfgpages::createPages();
    for (auto &page : m_pages) {
        TCfgPageWidget *w = createPageWidget(*page);
        scrollWithin(w);
        // `w` is captured so that each request acts on the page that sent it.
        connect(w, &TCfgPageWidget::applyRequested, this, [this, w](int group) { applyPage(w, group); });
        connect(w, &TCfgPageWidget::clearRequested, this, [this, w](int group) { clearPage(w, group); });
        m_widgets.push_back(w);
        (isOuterPage(page->id()) ? m_outer : m_inner)->addTab(w, page->caption());
        if (auto *slaves = qobject_cast<TSlavesPageWidget *>(w)) {
            connect(slaves, &TSlavesPageWidget::slaveLineRequested, this, &TFCfg::slaveLineRequested);
            connect(slaves, &TSlavesPageWidget::loopControllerRequested, this, &TFCfg::loopControllerRequested);
        }
    }
    // It starts with no record, which disables the outer tabs until one arrives.
    setRecord(nullptr);
}

// The pages' widgets and views go before the page models they show.
TFCfg::~TFCfg()
{
    delete m_outer;
}

void TFCfg::setRecord(TVarConf *record)
{
    // A null record leaves m_shownDevice as it is, so the comparison is always with the last
    // device actually shown.
    if (record && m_shownDevice && record != m_shownDevice)
        if (auto *slaves = qobject_cast<cfgpages::TSlavesPage *>(page(QStringLiteral("slaves"))))
            slaves->forgetDevice();
    if (record)
        m_shownDevice = record;
    m_record = record;
    for (auto &page : m_pages)
        page->setRecord(record);
    // With no record, every tab is disabled.
    m_outer->setEnabled(record != nullptr);
    if (record)
        VarConfigToIDE();
}

void TFCfg::forgetDevice()
{
    m_shownDevice = nullptr;
    if (cfgpages::TSystemPage *system = systemPage())
        system->forgetDevice();
    if (auto *slaves = qobject_cast<cfgpages::TSlavesPage *>(page(QStringLiteral("slaves"))))
        slaves->forgetDevice();
    m_inner->setCurrentIndex(0);
    showFirstTab();
}

void TFCfg::VarConfigToIDE()
{
    if (!m_record)
        return;
    // Each page model shows the record, and its widget resets its view and selects its first
    // cells, in page order.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->show();
        m_widgets[i]->recordShown();
        m_widgets[i]->selectFirstCells();
    }
    const auto *general = qobject_cast<const cfgpages::TGeneralPage *>(page(QStringLiteral("general")));
    // Errors count as found only when a general page exists and reports invalid dates.
    m_errorsFound = general && general->datesInvalid();
}

void TFCfg::showFirstTab()
{
    m_outer->setCurrentIndex(0);
}

void TFCfg::setLinkState(bool connected, bool ardaxLine, bool marked)
{
    for (TCfgPageWidget *w : m_widgets)
        w->linkStateChanged(connected, ardaxLine);
    // The system page is told only on the change from marked to unmarked.
    if (m_marked != marked && !marked)
        if (cfgpages::TSystemPage *system = systemPage())
            system->deviceUnmarked();
    m_marked = marked;
}

cfgpages::TSystemPage *TFCfg::systemPage() const
{
    return qobject_cast<cfgpages::TSystemPage *>(page(QStringLiteral("system")));
}

void TFCfg::setSlaveMaster(std::function<void(Operator &, const std::function<void(ArdaxCommands &)> &)> access)
{
    // Only the slaves page widget takes the master access; without that page nothing happens.
    if (auto *w = qobject_cast<TSlavesPageWidget *>(pageWidget(QStringLiteral("slaves"))))
        w->setMaster(std::move(access), &m_op);
}

QStringList TFCfg::pageIds() const
{
    QStringList ids;
    for (const auto &p : m_pages)
        ids << p->id();
    return ids;
}

cfgpages::TCfgPage *TFCfg::page(const QString &id) const
{
    // The search is linear by id, and the first match wins.
    for (const auto &p : m_pages)
        if (p->id() == id)
            return p.get();
    return nullptr;
}

TCfgPageWidget *TFCfg::pageWidget(const QString &id) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->id() == id)
            return m_widgets[i];
    return nullptr;
}

bool TFCfg::showPage(const QString &id)
{
    TCfgPageWidget *w = pageWidget(id);
    if (!w)
        return false;
    if (isOuterPage(id)) {
        m_outer->setCurrentWidget(w);
    } else {
        // An inner page is reached by first bringing the inner tab widget to the front.
        m_outer->setCurrentWidget(m_inner);
        m_inner->setCurrentWidget(w);
    }
    return true;
}

void TFCfg::applyPage(TCfgPageWidget *w, int group)
{
    if (!m_record)
        return;
    // The record is copied before the action so that afterChange can compare.
    const TVarConf before = *m_record;
    // The check is emptied before each apply; a refused value focuses its field, and actionDone
    // and afterChange run either way.
    m_check.clear();
    w->page().apply(m_check, group);
    if (m_check.failed())
        w->focusField(m_check.refusedKey());
    w->actionDone(group);
    afterChange(w, before);
}

void TFCfg::clearPage(TCfgPageWidget *w, int group)
{
    if (!m_record)
        return;
    const TVarConf before = *m_record;
    w->page().clear(group);
    w->actionDone(group);
    afterChange(w, before);
}

// Other pages that show a field the change touched show the record again.
void TFCfg::afterChange(TCfgPageWidget *changed, const TVarConf &before)
{
    // An unchanged record shows nothing again and emits no recordEdited.
    if (sameRecord(before, *m_record))
        return;
    for (auto &p : m_pages)
        if (p.get() != &changed->page() && cfgpages::showsDifferently(p->id(), before, *m_record))
            p->show();
    emit recordEdited();
}

} // namespace kelvo::gui
