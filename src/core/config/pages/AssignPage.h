#pragma once

#include "CfgPage.h"

namespace kelvo::cfgpages {

// "A In/Out" and "D In/Out": two grids each, on two tabs with their own
// "Применить" and "Сброс значений" (apply actions 0 and 1). Row r of a grid
// shows where the controller's r-th parameter comes from or goes to: keys
// AdrNumAIn[r].Address and AdrNumAIn[r].Number (AdrNumAOut, AdrNumDIn,
// AdrNumDut likewise), integers 0..255. No normalisation.
class TAssignPage : public TCfgPage
{
    Q_OBJECT

public:
    struct Grid
    {
        QString tab;        // the tab's caption
        QString name;       // the record table as the dump names it: "AdrNumAIn"
        QString numberHead; // "№ вх" or " № вых"
        int rows = 0;       // rows of the grid (8 for the analog outputs)
        int used = 0;       // rows the device holds (6 for the analog outputs)
        int firstVariable = 0; // the first row's place in the controller's variable table
        int entries = 0;       // entries of the record table ("Сброс значений" clears them all)
        std::function<Assignment *(TVarConf &)> table;
    };

    static std::unique_ptr<TAssignPage> analog();
    static std::unique_ptr<TAssignPage> discrete();

    int groupCount() const override { return 2; }
    void apply(StrTo &check, int group) override;
    bool clear(int group) override;
    bool reshowsAfterApply() const override { return true; }

    const Grid &grid(int group) const { return m_grids[size_t(group)]; }
    // The parameter name of row r (from the controller's variable table).
    QString parameterName(int group, int row) const;
    static QString key(const Grid &g, int row, bool number);

private:
    TAssignPage(QString id, QString caption, Grid first, Grid second);
    Assignment *entries(int group) { return m_grids[size_t(group)].table(rec()); }

    std::array<Grid, 2> m_grids;
};

} // namespace kelvo::cfgpages
