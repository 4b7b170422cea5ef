/*
 * Shows a start-date picker and twelve month grids, three per row, all read from a TCalendarPage.
 * Changing the date or pressing the PC-date button writes to the page and emits applyRequested(0).
 * Clicking a day toggles it in the record's calendar table and emits applyRequested(1). The page's
 * changed signal redraws everything through refresh, which marks days off in red.
 */
#include "CalendarPageWidget.h"

#include "config/VarConf.h"
#include "config/pages/CalendarPage.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>

namespace kelvo::gui {

using cfgpages::TCalendarPage;

namespace {

// Six rows hold any month: a 31-day month that starts on Sunday reaches the sixth week.
constexpr int kWeeks = 6;

// The cell of `day` in a month whose first day falls on `first` (1 Monday .. 7 Sunday).
std::pair<int, int> cellOf(int first, int day)
{
    // The offset from the top-left cell is the weekday index plus the day index; e.g. first = 3
    // and day 10 give 2 + 9 = 11, which is row 1, column 4.
    const int at = first - 1 + day - 1;
    return {at / 7, at % 7};
}

} // namespace

TCalendarPageWidget::TCalendarPageWidget(TCalendarPage &page, QWidget *parent) : TCfgPageWidget(page, parent), m_calendar(page)
{
    auto *outer = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Начальная Дата Календаря"));
    label->setObjectName(QStringLiteral("Label96"));
    head->addWidget(label);
    m_start = new QDateEdit;
    m_start->setObjectName(QStringLiteral("DateTimePicker4"));
    m_start->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_start->setDateRange(QDate(2000, 1, 1), QDate(2030, 1, 1));
    m_start->setCalendarPopup(true);
    head->addWidget(m_start);
    auto *today = new QPushButton(QStringLiteral("Дата ПК"));
    today->setObjectName(QStringLiteral("Button2"));
    head->addWidget(today);
    head->addStretch();
    outer->addLayout(head);

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel22"));
    auto *grid = new QGridLayout(panel);
    // Short standalone Russian day names, Monday first as QLocale numbers days, match the columns
    // cellOf uses.
    const QLocale russian(QLocale::Russian);
    QStringList days;
    for (int d = 1; d <= 7; ++d)
        days << russian.standaloneDayName(d, QLocale::ShortFormat);
    for (int i = 0; i < 12; ++i) {
        auto *caption = new QLabel;
        caption->setObjectName(QStringLiteral("MyLabel%1").arg(i + 1));
        caption->setAlignment(Qt::AlignCenter);
        auto *month = new QTableWidget(kWeeks, 7);
        month->setObjectName(QStringLiteral("Month%1").arg(i + 1));
        month->setHorizontalHeaderLabels(days);
        month->verticalHeader()->hide();
        month->setEditTriggers(QAbstractItemView::NoEditTriggers);
        month->setSelectionMode(QAbstractItemView::NoSelection);
        month->setFocusPolicy(Qt::NoFocus);
        month->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        month->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        month->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        month->verticalHeader()->setDefaultSectionSize(month->fontMetrics().height() + 4);
        // The height is fixed to the header plus six rows, so the scroll bars switched off above
        // are never needed.
        month->setFixedSize(250, month->horizontalHeader()->sizeHint().height() + kWeeks * month->verticalHeader()->defaultSectionSize() + 4);
        connect(month, &QTableWidget::cellClicked, this, [this, i, month](int row, int column) {
            // Empty cells have no item or empty text and are ignored; otherwise the cell's number
            // is the day.
            if (const QTableWidgetItem *item = month->item(row, column); item && !item->text().isEmpty())
                clickDay(i, item->text().toInt());
        });
        // Each grid row takes two layout rows, caption above and table below; e.g. i = 4 goes to
        // rows 2 and 3, column 1.
        grid->addWidget(caption, 2 * (i / 3), i % 3);
        grid->addWidget(month, 2 * (i / 3) + 1, i % 3);
        m_captions[size_t(i)] = caption;
        m_grids[size_t(i)] = month;
    }
    auto *scroll = new QScrollArea;
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);

    connect(m_start, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // Written in the same dd.MM.yyyy form that refresh reads back.
        m_calendar.setText(TCalendarPage::startKey(), d.toString(QStringLiteral("dd.MM.yyyy")));
        emit applyRequested(0);
    });
    connect(today, &QPushButton::clicked, this, [this] {
        m_calendar.startFromToday();
        emit applyRequested(0);
    });
    connect(&page, &cfgpages::TCfgPage::changed, this, &TCalendarPageWidget::refresh);
    refresh();
}

void TCalendarPageWidget::clickDay(int i, int day)
{
    const TVarConf *record = m_calendar.record();
    const QDate month = m_calendar.gridMonth(i);
    // Does nothing without a record, for a day outside the month, or for a month that columnOf
    // cannot find in the record's Calendars.
    if (!record || day < 1 || day > month.daysInMonth())
        return;
    const int column = TCalendarPage::columnOf(record->Calendars, month.year(), month.month());
    if (column < 0)
        return; // a month the table does not hold
    m_calendar.toggleDay(column, day);
    emit applyRequested(1);
}

void TCalendarPageWidget::refresh()
{
    {
        // Blocks dateChanged so that setting the picker from the page does not write it back and
        // emit applyRequested; an unreadable stored date leaves the picker as it is.
        const QSignalBlocker block(m_start);
        const QDate start = QDate::fromString(m_calendar.field(TCalendarPage::startKey())->text, QStringLiteral("dd.MM.yyyy"));
        if (start.isValid())
            m_start->setDate(start);
    }
    const TVarConf *record = m_calendar.record();
    for (int i = 0; i < 12; ++i) {
        const QDate month = m_calendar.gridMonth(i);
        m_captions[size_t(i)]->setText(TCalendarPage::monthName(month.month()) + QString::number(month.year()));
        QTableWidget *g = m_grids[size_t(i)];
        // clearContents removes the old items, so cells outside this month stay empty.
        g->clearContents();
        const int column = record ? TCalendarPage::columnOf(record->Calendars, month.year(), month.month()) : -1;
        for (int d = 1; d <= month.daysInMonth(); ++d) {
            // The weekday of the date gridMonth returns is taken as the weekday of the month's
            // first day.
            const auto [row, col] = cellOf(month.dayOfWeek(), d);
            auto *item = new QTableWidgetItem(QString::number(d));
            item->setTextAlignment(Qt::AlignCenter);
            // Days off are shown in red only when the record's table holds this month.
            if (column >= 0 && TCalendarPage::isDayOff(record->Calendars, column, d))
                item->setForeground(Qt::red);
            g->setItem(row, col, item);
        }
    }
}

} // namespace kelvo::gui
