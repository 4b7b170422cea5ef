/*
 * Maps a page model to its widget by the page's id string. Pages with a widget class of their own
 * get it after a static_cast to their model type. Two form pages also get actions on section
 * clicks, and every other page gets a generic TFormPageWidget, told the object name of its apply
 * button. isOuterPage names the ids that become outer tabs.
 */
#include "PageWidgets.h"

#include "AssignPageWidget.h"
#include "CalendarPageWidget.h"
#include "ConditionsPageWidget.h"
#include "GeneralPageWidget.h"
#include "RecupPageWidget.h"
#include "SensorsPageWidget.h"
#include "SlavesPageWidget.h"
#include "SystemPageWidget.h"
#include "config/pages/AssignPage.h"
#include "config/pages/CalendarPage.h"
#include "config/pages/ConditionsPage.h"
#include "config/pages/DriveGeneralPages.h"
#include "config/pages/SensorsPage.h"
#include "config/pages/SlavesPage.h"
#include "config/pages/StrategyPages.h"
#include "config/pages/SystemPage.h"

namespace kelvo::gui {

using namespace cfgpages;

TCfgPageWidget *createPageWidget(TCfgPage &page)
{
    // Each static_cast depends on the id matching the model's class: a page whose id is "sensors"
    // must be a TSensorsPage.
    const QString id = page.id();
    if (id == QLatin1String("sensors"))
        return new TSensorsPageWidget(static_cast<TSensorsPage &>(page));
    if (id == QLatin1String("ainout"))
        return new TAssignPageWidget(static_cast<TAssignPage &>(page), 1, {QStringLiteral("SGSourceAIn"), QStringLiteral("SGTargetAOut")});
    if (id == QLatin1String("dinout"))
        return new TAssignPageWidget(static_cast<TAssignPage &>(page), 3, {QStringLiteral("SGTargetDIn"), QStringLiteral("SGTargetDOut")});
    if (id == QLatin1String("recup"))
        return new TRecupPageWidget(static_cast<TRecupPage &>(page));
    if (id == QLatin1String("general"))
        return new TGeneralPageWidget(static_cast<TGeneralPage &>(page));
    if (id == QLatin1String("conditions"))
        return new TConditionsPageWidget(static_cast<TConditionsPage &>(page));
    if (id == QLatin1String("calendar"))
        return new TCalendarPageWidget(static_cast<TCalendarPage &>(page));
    if (id == QLatin1String("slaves"))
        return new TSlavesPageWidget(static_cast<TSlavesPage &>(page));
    if (id == QLatin1String("system"))
        return new TSystemPageWidget(static_cast<TSystemPage &>(page));
    if (id == QLatin1String("spv")) {
        auto *w = new TFormPageWidget(page, QStringLiteral("Button5"));
        auto &spv = static_cast<TSpvPage &>(page);
        // The lambda holds a reference to the page, so the page must outlive this widget.
        w->onSectionClicked(QStringLiteral(" Ночью  Тобр.воды = f(Тнар) "), [&spv] { spv.fillNightTableSample(); });
        return w;
    }
    if (id == QLatin1String("heat")) {
        auto *w = new TFormPageWidget(page, QStringLiteral("Button8"));
        auto &heat = static_cast<THeatPage &>(page);
        w->onSectionClicked(QStringLiteral(" График отопления "), [&heat] { heat.fillCurveSample(); });
        w->onSectionClicked(QStringLiteral("Перегрев обратной воды"), [&heat] { heat.fillOverheatSample(); });
        return w;
    }
    // Pages that differ only in their apply button's object name are looked up here.
    static const struct
    {
        const char *id;
        const char *applyName;
    } kApplyNames[] = {{"hwp", "Button10"}, {"tp", "Button13"}, {"drives", "Button15"}};
    for (const auto &e : kApplyNames)
        if (id == QLatin1String(e.id))
            return new TFormPageWidget(page, QLatin1String(e.applyName));
    // Any other id is given "BtnApply_" plus the id, so an id "foo" gets "BtnApply_foo".
    return new TFormPageWidget(page, QStringLiteral("BtnApply_") + id);
}

bool isOuterPage(const QString &id)
{
    // Exactly these two ids are outer pages; the comparison is case-sensitive.
    static const QStringList outer = {QStringLiteral("slaves"), QStringLiteral("system")};
    return outer.contains(id);
}

} // namespace kelvo::gui
