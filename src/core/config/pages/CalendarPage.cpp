/*
 * Edits the record's calendar table: twelve columns, each with a month code byte and a 32-bit
 * day-off mask. Static helpers decode a column's month and year and read or write its mask, and
 * DateToCalendar rebuilds the whole table from a start month. show copies the table into a start
 * field and twelve month fields and remembers the shown start. apply then either refills the table
 * from a changed start (group 0) or stores each month's listed days off (group 1).
 */
#include "CalendarPage.h"

#include "text/Numbers.h"

#include <QRegularExpression>

namespace kelvo::cfgpages {
namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Calendars[row 1..5, column 1..12] lies at 5 (column - 1) + (row - 1).
quint8 &cell(std::array<quint8, 60> &c, int m, int row)
{
    // m counts columns from 0 and row counts from 1, so row 1 of column 2 is index 10.
    return c[size_t(5 * m + row - 1)];
}

quint8 cell(const std::array<quint8, 60> &c, int m, int row)
{
    return c[size_t(5 * m + row - 1)];
}

quint32 dayMask(const std::array<quint8, 60> &c, int m)
{
    // Rows 2..5 are the mask's bytes from lowest to highest. Bit 31, in row 5, belongs to the
    // year, not to a day.
    return quint32(cell(c, m, 2)) | quint32(cell(c, m, 3)) << 8 | quint32(cell(c, m, 4)) << 16 | quint32(cell(c, m, 5)) << 24;
}

void setDayMask(std::array<quint8, 60> &c, int m, quint32 mask)
{
    for (int i = 0; i < 4; ++i)
        cell(c, m, 2 + i) = quint8(mask >> (8 * i));
}

} // namespace

QString TCalendarPage::key(int column)
{
    return QStringLiteral("Calendars[%1]").arg(column);
}

QString TCalendarPage::monthName(int month)
{
    static const char *const names[] = {"Январь ", "Февраль ", "Март ",     "Апрель ",  "Май ",    "Июнь ",
                                        "Июль ",   "Август ",  "Сентябрь ", "Октябрь ", "Ноябрь ", "Декабрь "};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

TCalendarPage::TCalendarPage() : TCfgPage(QStringLiteral("calendar"), QStringLiteral("Календарь"))
{
    m_start = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    PageField start;
    start.key = startKey();
    start.label = QStringLiteral("Начальная Дата Календаря");
    // The fields have no show or store functions, because this page's show and apply handle them.
    // The start field is added before setGroup(1), so only the month fields fall in group 1.
    addField(start, {}, {});
    setGroup(1);
    for (int m = 0; m < 12; ++m) {
        PageField month;
        month.key = key(m);
        addField(month, {}, {});
    }
}

QDate TCalendarPage::columnMonth(const std::array<quint8, 60> &c, int m)
{
    // The low nibble of row 1 is the month and the high nibble the year's low four bits; bit 31 of
    // the mask adds 16. So 0x83 with bit 31 set is March 2024.
    const int month = cell(c, m, 1) & 0x0F;
    const int year = 2000 + ((cell(c, m, 1) >> 4) | ((cell(c, m, 5) & 0x80) ? 16 : 0));
    return month >= 1 && month <= 12 ? QDate(year, month, 1) : QDate();
}

int TCalendarPage::columnOf(const std::array<quint8, 60> &c, int year, int month)
{
    for (int m = 0; m < 12; ++m)
        if (const QDate d = columnMonth(c, m); d.isValid() && d.year() == year && d.month() == month)
            return m;
    return -1;
}

int TCalendarPage::daysIn(const std::array<quint8, 60> &c, int m)
{
    const QDate d = columnMonth(c, m);
    // A column that holds no month accepts days 1..31.
    return d.isValid() ? d.daysInMonth() : 31;
}

bool TCalendarPage::isDayOff(const std::array<quint8, 60> &c, int m, int day)
{
    return day >= 1 && day <= 31 && (dayMask(c, m) >> (day - 1)) & 1;
}

void TCalendarPage::DateToCalendar(std::array<quint8, 60> &c, const QDate &start)
{
    c.fill(0);
    QDate month(start.year(), start.month(), 1);
    for (int m = 0; m < 12; ++m, month = month.addMonths(1)) {
        const int y = month.year() - 2000;
        // For 2024, y = 24 gives (384 % 256) | 3 = 0x83. y ≥ 16 then sets bit 31, and columnMonth
        // reads the pair back as 2024.
        cell(c, m, 1) = quint8(((y * 16) % 256) | month.month());
        quint32 mask = y >= 16 ? 0x80000000u : 0;
        for (int d = 1; d <= month.daysInMonth(); ++d)
            if (month.addDays(d - 1).dayOfWeek() >= 6)
                mask |= 1u << (d - 1);
        setDayMask(c, m, mask);
    }
}

QString TCalendarPage::daysText(int m) const
{
    QStringList days;
    for (int d = 1; d <= daysIn(rec().Calendars, m); ++d)
        if (isDayOff(rec().Calendars, m, d))
            days << QString::number(d);
    return days.join(u' ');
}

void TCalendarPage::show()
{
    if (!record())
        return;
    // The first column's month, or the start shown before when it holds none.
    if (const QDate first = columnMonth(rec().Calendars, 0); first.isValid())
        m_start = first;
    // Kept so that apply can tell an unchanged start from an edited one.
    m_shownStart = m_start.toString(kDateFormat);
    field(startKey())->text = m_shownStart;
    m_forceFill = false;
    for (int m = 0; m < 12; ++m) {
        PageField *f = field(key(m));
        const QDate month = columnMonth(rec().Calendars, m);
        // monthName ends in a blank, so the label reads, for example, "Март 2024".
        f->label = month.isValid() ? monthName(month.month()) + QString::number(month.year()) : QStringLiteral("Месяц %1").arg(m + 1);
        f->text = daysText(m);
    }
    emit changed();
}

void TCalendarPage::startFromToday()
{
    field(startKey())->text = QDate::currentDate().toString(kDateFormat);
    m_forceFill = true;
    emit changed();
}

void TCalendarPage::toggleDay(int m, int day)
{
    if (!record() || m < 0 || m > 11 || day < 1 || day > 31)
        return;
    PageField *f = field(key(m));
    // Blanks, commas and semicolons all separate days, and the sort below keeps the list in
    // numeric order. The day is not checked against the month's length here; apply does that.
    QStringList days = f->text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    const QString d = QString::number(day);
    if (days.contains(d))
        days.removeAll(d);
    else
        days << d;
    std::sort(days.begin(), days.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    f->text = days.join(u' ');
    emit changed();
}

void TCalendarPage::apply(StrTo &check, int group)
{
    if (!record())
        return;
    // Group 0 is the start date alone.
    if (group == 0) {
        PageField &f = *field(startKey());
        if (f.text.trimmed() == m_shownStart && !m_forceFill)
            return; // the start as shown: the marks stay
        const QDate date = QDate::fromString(f.text.trimmed(), kDateFormat);
        if (!date.isValid())
            return check.refuse(f, QStringLiteral("Ошибка формата данных!"), m_shownStart);
        // The device keeps 32 years from 2000; the picker offers 2000..2030.
        if (date < QDate(2000, 1, 1) || date > QDate(2030, 1, 1))
            return check.refuse(f, QStringLiteral("Значение %1 вне допустимого диапазона!").arg(f.text.trimmed()), m_shownStart);
        // Only the month and year of the date count; the day is dropped. show then reads the new
        // start back from column 0.
        DateToCalendar(rec().Calendars, date);
        show();
        return;
    }
    // The loop stops at the first refused day, and earlier months keep what they stored. If check
    // has already failed on entry, no month is stored.
    for (int m = 0; m < 12 && !check.failed(); ++m) {
        PageField &f = *field(key(m));
        const int days = daysIn(rec().Calendars, m);
        quint32 off = 0;
        bool ok = true;
        for (const QString &part : f.text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
            // Each number is checked through a separate field that carries the month's key, so a
            // refusal is reported under that month.
            PageField day;
            day.key = f.key;
            day.text = part;
            const int d = check.integer(day, 1, days, 1);
            if (check.failed()) {
                ok = false;
                break;
            }
            off |= 1u << (d - 1);
        }
        if (!ok) {
            // The month's text goes back to the days the record holds.
            f.text = daysText(m);
            break;
        }
        // Only the days of the month change; the year bit and any bit past the month stay.
        const quint32 shown = days >= 32 ? 0xFFFFFFFFu : (1u << days) - 1;
        // For February 2024, days = 29 and shown = 0x1FFFFFFF, so bits 29..31 stay. The days >= 32
        // branch avoids a shift by 32.
        setDayMask(rec().Calendars, m, (dayMask(rec().Calendars, m) & ~shown) | off);
    }
    emit changed();
}

} // namespace kelvo::cfgpages
