/*
 * Builds the assignment pages, each of two grids of address and number fields bound to one of the
 * record's Assignment tables. analog and discrete give each grid its captions, sizes and table
 * accessor. The constructor turns the first `used` rows of each grid into field pairs, whose
 * lambdas reach the table through entries and so act on whatever record the page holds. apply
 * stores one grid and redraws it from the record, and clear resets a whole table.
 */
#include "AssignPage.h"

#include "devices/SpaceVar.h"

namespace kelvo::cfgpages {

QString TAssignPage::key(const Grid &g, int row, bool number)
{
    return QStringLiteral("%1[%2].%3").arg(g.name).arg(row).arg(number ? QStringLiteral("Number") : QStringLiteral("Address"));
}

TAssignPage::TAssignPage(QString id, QString caption, Grid first, Grid second)
    : TCfgPage(std::move(id), std::move(caption)), m_grids{std::move(first), std::move(second)}
{
    // Grid g becomes apply group g and is placed on its own tab, so each tab's "Применить" stores
    // only its grid.
    for (int g = 0; g < 2; ++g) {
        setGroup(g);
        setPlace(m_grids[size_t(g)].tab);
        // Only the rows the device holds get fields, so the last two analog output entries have
        // none.
        for (int r = 0; r < m_grids[size_t(g)].used; ++r)
            for (bool number : {false, true}) {
                PageField f;
                f.key = key(m_grids[size_t(g)], r, number);
                f.label = parameterName(g, r) + QStringLiteral(": ")
                          + (number ? m_grids[size_t(g)].numberHead.trimmed() : QStringLiteral("Адрес"));
                addField(
                    f,
                    [this, g, r, number](PageField &f, const TVarConf &) {
                        const Assignment &a = entries(g)[r];
                        f.text = QString::number(number ? a.Number : a.Address);
                    },
                    [this, g, r, number](PageField &f, TVarConf &, StrTo &check) {
                        Assignment &a = entries(g)[r];
                        quint8 &v = number ? a.Number : a.Address;
                        // The value must be 0..255. The quint8 reference picks Address or Number
                        // of the same entry.
                        v = quint8(check.integer(f, 0, 255, v));
                    });
            }
    }
}

std::unique_ptr<TAssignPage> TAssignPage::analog()
{
    // The places in the variable table run on: analog inputs from 0, analog outputs from 14,
    // discrete inputs from 20 and discrete outputs from 52 (20 + 32).
    Grid in{QStringLiteral(" Входные аналоговые параметры "), QStringLiteral("AdrNumAIn"), QStringLiteral("№ вх"), 14, 14, 0, 14,
            [](TVarConf &c) { return c.TargetAInputs.data(); }};
    Grid out{QStringLiteral(" Управляемые аналоговые выходы"), QStringLiteral("AdrNumAOut"), QStringLiteral(" № вых"), 8, 6, 14, 8,
             [](TVarConf &c) { return c.TargetAOutputs.data(); }};
    return std::unique_ptr<TAssignPage>(new TAssignPage(QStringLiteral("ainout"), QStringLiteral("A In/Out"), in, out));
}

std::unique_ptr<TAssignPage> TAssignPage::discrete()
{
    Grid in{QStringLiteral(" Входные дискретные параметры "), QStringLiteral("AdrNumDIn"), QStringLiteral("№ вх"), 32, 32, 20, 32,
            [](TVarConf &c) { return c.TargetDInputs.data(); }};
    Grid out{QStringLiteral(" Управляемые диcкретные выходы "), QStringLiteral("AdrNumDut"), QStringLiteral(" № вых"), 32, 32, 52, 32,
             [](TVarConf &c) { return c.TargetDOutputs.data(); }};
    return std::unique_ptr<TAssignPage>(new TAssignPage(QStringLiteral("dinout"), QStringLiteral("D In/Out"), in, out));
}

QString TAssignPage::parameterName(int group, int row) const
{
    const TSpaceVar *zelvar = devicetypes::byName(TSpaceVar::kZelvar);
    // Without a registered Zelvar type, the row labels begin with an empty name.
    return zelvar ? zelvar->GetValue(m_grids[size_t(group)].firstVariable + row).Name : QString();
}

void TAssignPage::apply(StrTo &check, int group)
{
    TCfgPage::apply(check, group);
    // Redrawing from the record makes refused fields show the values the record kept.
    showGroup(group); // the grid is rebuilt from the record
}

bool TAssignPage::clear(int group)
{
    if (!record() || group < 0 || group > 1)
        return false;
    Assignment *a = entries(group);
    // All `entries` of the table go back to address 255 and number 0, including rows without
    // fields.
    for (int i = 0; i < m_grids[size_t(group)].entries; ++i)
        a[i] = Assignment{};
    showGroup(group);
    return true;
}

} // namespace kelvo::cfgpages
