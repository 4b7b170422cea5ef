/*
 * A stay-on-top dialog that edits an EventFilter: four event-group checkboxes and a time interval,
 * which is either typed in or taken as the whole file. m_filter is the state the dialog keeps.
 * setFilter and showEvent copy it into the controls through fillControls, and accept copies the
 * controls back into it and emits filterChanged. box maps each FilterBit to its checkbox, so
 * fillControls and accept can loop over the flags. updatePickers enables the four date and time
 * pickers only for an interval the user types in.
 */
#include "FormTuneEvents.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

using namespace events;

// The window stays on top, so it remains visible over the events form it belongs to.
TFormTuneEvents::TFormTuneEvents(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormTuneEvents"));
    setWindowTitle(QStringLiteral("Настройка фильтрации событий"));

    auto *groups = new QGroupBox(this);
    auto *gl = new QVBoxLayout(groups);
    m_config = new QCheckBox(QStringLiteral("события записи конфигурации"), groups);
    m_process = new QCheckBox(QStringLiteral("события тех. процесса"), groups);
    m_service = new QCheckBox(QStringLiteral("служебные события"), groups);
    m_other = new QCheckBox(QStringLiteral("прочие события"), groups);
    for (QCheckBox *b : {m_config, m_process, m_service, m_other})
        gl->addWidget(b);

    auto *interval = new QGroupBox(this);
    auto *il = new QGridLayout(interval);
    // The interval checkbox and the whole-file checkbox both set the picker state through
    // updatePickers.
    m_interval = new QCheckBox(QStringLiteral("события в интервале времени"), interval);
    m_wholeFile = new QCheckBox(QStringLiteral("полный  интервал файла"), interval);
    m_wholeFile->setToolTip(QStringLiteral("Используются минимальные и максимальные значения интервала времени, "
                                           "полученные из загруженного файла событий"));
    m_fromDate = new QDateEdit(interval);
    m_toDate = new QDateEdit(interval);
    m_fromTime = new QTimeEdit(interval);
    m_toTime = new QTimeEdit(interval);
    for (QDateEdit *d : {m_fromDate, m_toDate}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : {m_fromTime, m_toTime})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    il->addWidget(m_interval, 0, 0, 1, 3);
    il->addWidget(m_wholeFile, 1, 0, 1, 3);
    il->addWidget(new QLabel(QStringLiteral("От:"), interval), 2, 0);
    il->addWidget(m_fromDate, 2, 1);
    il->addWidget(m_fromTime, 2, 2);
    il->addWidget(new QLabel(QStringLiteral("До:"), interval), 3, 0);
    il->addWidget(m_toDate, 3, 1);
    il->addWidget(m_toTime, 3, 2);

    auto *yes = new QPushButton(QStringLiteral("Да"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    yes->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groups);
    layout->addWidget(interval);
    layout->addLayout(buttons);

    connect(yes, &QPushButton::clicked, this, &TFormTuneEvents::accept);
    connect(cancel, &QPushButton::clicked, this, &TFormTuneEvents::reject);
    connect(m_interval, &QCheckBox::toggled, this, &TFormTuneEvents::updatePickers);
    connect(m_wholeFile, &QCheckBox::toggled, this, &TFormTuneEvents::updatePickers);
    // Filling the controls before the width is measured means the size hint reflects the filled
    // controls.
    fillControls();
    // The title bar holds the whole caption beside the window manager's
    // buttons (a title font is often bold and larger than the window's).
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.15);
    // For example, a size hint of 250 px and a title 300 px wide give a minimum width of max(250,
    // 420) = 420 px.
    setMinimumWidth(std::max(sizeHint().width(), QFontMetrics(title).horizontalAdvance(windowTitle()) + 120));
}

// Each of the six FilterBit values has its checkbox; any other value gives nullptr, so callers
// pass only these six.
QCheckBox *TFormTuneEvents::box(FilterBit bit) const
{
    switch (bit) {
    case kShowConfig: return m_config;
    case kShowProcess: return m_process;
    case kShowService: return m_service;
    case kInInterval: return m_interval;
    case kWholeFile: return m_wholeFile;
    case kShowOther: return m_other;
    }
    return nullptr;
}

// The filter is stored with a valid interval before the pickers are filled from its from and to
// values.
void TFormTuneEvents::setFilter(const EventFilter &filter)
{
    m_filter = filter.withValidInterval();
    fillControls();
}

// Refilling on each show drops whatever was changed in a cancelled session, because reject never
// touches m_filter.
void TFormTuneEvents::showEvent(QShowEvent *e)
{
    fillControls();
    QDialog::showEvent(e);
}

void TFormTuneEvents::fillControls()
{
    const quint8 flags = m_filter.EventFilterFlags;
    // Each checkbox mirrors its own bit, so a flags value with only kShowConfig set checks
    // "события записи конфигурации" alone.
    for (FilterBit bit : {kShowConfig, kShowProcess, kShowService, kInInterval, kWholeFile, kShowOther})
        box(bit)->setChecked(flags & bit);
    m_fromDate->setDate(m_filter.from.date());
    m_fromTime->setTime(m_filter.from.time());
    m_toDate->setDate(m_filter.to.date());
    m_toTime->setTime(m_filter.to.time());
    updatePickers();
}

// The pickers are enabled only for an interval the user types in, that is, with the interval box
// checked and the whole-file box clear.
void TFormTuneEvents::updatePickers()
{
    const bool own = m_interval->isChecked() && !m_wholeFile->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromDate, m_fromTime, m_toDate, m_toTime})
        w->setEnabled(own);
}

void TFormTuneEvents::accept()
{
    // The loop starts from the stored flags, so any bits outside these six keep their values.
    quint8 flags = m_filter.EventFilterFlags;
    // kInInterval is left out of the loop because the branch below sets or clears it together with
    // the interval times.
    for (FilterBit bit : {kShowConfig, kShowProcess, kShowService, kWholeFile, kShowOther})
        flags = box(bit)->isChecked() ? quint8(flags | bit) : quint8(flags & ~bit);
    if (m_interval->isChecked()) {
        // Whole seconds only: the stored texts hold no more.
        m_filter.from = QDateTime(m_fromDate->date(), QTime(m_fromTime->time().hour(), m_fromTime->time().minute(),
                                                            m_fromTime->time().second()));
        m_filter.to = QDateTime(m_toDate->date(), QTime(m_toTime->time().hour(), m_toTime->time().minute(),
                                                        m_toTime->time().second()));
        flags |= kInInterval;
    } else {
        // With the interval box clear, from and to keep their old values; only the flag is
        // cleared.
        flags &= quint8(~kInInterval);
    }
    m_filter.EventFilterFlags = flags;
    // The signal goes out before QDialog::accept emits finished, so a receiver stores the new
    // filter before any reload that runs on close.
    emit filterChanged(m_filter);
    QDialog::accept();
}

} // namespace kelvo
