#pragma once

#include "CfgPage.h"

#include <QDate>

namespace kelvo::cfgpages {

// "Календарь": twelve consecutive months, each day a working day or a day
// off. Apply action 0 is the start date ("Calendars.Start", dd.mm.yyyy):
// a date other than the one shown fills the whole table from it, marking
// Saturdays and Sundays. Apply action 1 holds the months: "Calendars[m]"
// (m = 0..11, the table's columns) lists the days off of column m, numbers
// separated by blanks; its label names the column's month and year. A click
// on a day of a month grid toggles it there and applies at once.
//
// Bits the page does not show stay as they are: the year bit and the days
// past a month's length. No normalisation.
class TCalendarPage : public TCfgPage
{
    Q_OBJECT

public:
    TCalendarPage();

    static QString key(int column); // "Calendars[m]"
    static QString startKey() { return QStringLiteral("Calendars.Start"); }

    void show() override;
    int groupCount() const override { return 2; }
    void apply(StrTo &check, int group) override;

    // "Дата ПК": the start date becomes today's; the next apply of action 0
    // fills the table even when the month is the one shown.
    void startFromToday();
    // The first day of the month of column m (0..11), or an invalid date
    // when the column holds no month.
    static QDate columnMonth(const std::array<quint8, 60> &calendars, int m);
    // The column of the table that holds (year, month), -1 when none does.
    static int columnOf(const std::array<quint8, 60> &calendars, int year, int month);
    static bool isDayOff(const std::array<quint8, 60> &calendars, int m, int day);
    // DateToCalendar: twelve months from `start`'s month, weekends off.
    static void DateToCalendar(std::array<quint8, 60> &calendars, const QDate &start);
    // The months the grids show: twelve from the start the page shows.
    QDate gridMonth(int i) const { return m_start.addMonths(i); }
    // Toggles a day of column m on the page (not yet in the record).
    void toggleDay(int m, int day);
    static QString monthName(int month); // "Январь " ... "Декабрь "

private:
    static int daysIn(const std::array<quint8, 60> &calendars, int m);
    QString daysText(int m) const;

    QDate m_start;      // the first month shown
    QString m_shownStart;
    bool m_forceFill = false;
};

} // namespace kelvo::cfgpages
