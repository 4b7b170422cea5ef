#pragma once

#include "CfgPageWidget.h"

#include <QDate>

class QDateEdit;
class QLabel;
class QTableWidget;

namespace kelvo::cfgpages {
class TCalendarPage;
}

namespace kelvo::gui {

// "Календарь": the start date (DateTimePicker4, "Дата ПК") and twelve month
// grids ("Month1" ... "Month12" under "MyLabel1" ... "MyLabel12"), weeks from
// Monday, days off in red. A click on a day marks or unmarks it in the record
// at once; a new start date fills the table from it.
class TCalendarPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    explicit TCalendarPageWidget(cfgpages::TCalendarPage &page, QWidget *parent = nullptr);

    QTableWidget *monthGrid(int i) const { return m_grids[size_t(i)]; }
    // A click on day `day` of grid i (0..11), as the mouse gives it.
    void clickDay(int i, int day);

private:
    void refresh();

    cfgpages::TCalendarPage &m_calendar;
    QDateEdit *m_start;
    std::array<QTableWidget *, 12> m_grids{};
    std::array<QLabel *, 12> m_captions{};
};

} // namespace kelvo::gui
