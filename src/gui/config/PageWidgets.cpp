#include "PageWidgets.h"

#include "AssignPageWidget.h"
#include "RecupPageWidget.h"
#include "SensorsPageWidget.h"
#include "config/pages/AssignPage.h"
#include "config/pages/SensorsPage.h"
#include "config/pages/StrategyPages.h"

namespace kelvo::gui {

using namespace cfgpages;

TCfgPageWidget *createPageWidget(TCfgPage &page)
{
    const QString id = page.id();
    if (id == QLatin1String("sensors"))
        return new TSensorsPageWidget(static_cast<TSensorsPage &>(page));
    if (id == QLatin1String("ainout"))
        return new TAssignPageWidget(static_cast<TAssignPage &>(page), 1, {QStringLiteral("SGSourceAIn"), QStringLiteral("SGTargetAOut")});
    if (id == QLatin1String("dinout"))
        return new TAssignPageWidget(static_cast<TAssignPage &>(page), 3, {QStringLiteral("SGTargetDIn"), QStringLiteral("SGTargetDOut")});
    if (id == QLatin1String("recup"))
        return new TRecupPageWidget(static_cast<TRecupPage &>(page));
    if (id == QLatin1String("spv")) {
        auto *w = new TFormPageWidget(page, QStringLiteral("Button5"));
        auto &spv = static_cast<TSpvPage &>(page);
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
    static const struct
    {
        const char *id;
        const char *applyName;
    } kApplyNames[] = {{"hwp", "Button10"}, {"tp", "Button13"}, {"drives", "Button15"}, {"general", "Button16"}};
    for (const auto &e : kApplyNames)
        if (id == QLatin1String(e.id))
            return new TFormPageWidget(page, QLatin1String(e.applyName));
    return new TFormPageWidget(page, QStringLiteral("BtnApply_") + id);
}

bool isOuterPage(const QString &id)
{
    static const QStringList outer; // none of the pages so far
    return outer.contains(id);
}

} // namespace kelvo::gui
