#pragma once

#include "events/EventFilter.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QTimeEdit;

namespace kelvo {

// "Настройка фильтрации событий": the groups to show and the time interval.
// A small dialog that stays on top; "Да" takes the boxes and pickers,
// "Отмена" drops them. Each time it shows it starts from the filter it holds.
class TFormTuneEvents : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTuneEvents(QWidget *parent = nullptr);

    const events::EventFilter &filter() const { return m_filter; }
    void setFilter(const events::EventFilter &filter);

    // The controls as the person sees them, for tests and the gallery.
    QCheckBox *box(events::FilterBit bit) const;
    QDateEdit *fromDate() const { return m_fromDate; }
    QTimeEdit *fromTime() const { return m_fromTime; }
    QDateEdit *toDate() const { return m_toDate; }
    QTimeEdit *toTime() const { return m_toTime; }

    void accept() override; // "Да"

signals:
    void filterChanged(const kelvo::events::EventFilter &filter);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillControls();
    void updatePickers();

    events::EventFilter m_filter;
    QCheckBox *m_config, *m_process, *m_service, *m_other, *m_interval, *m_wholeFile;
    QDateEdit *m_fromDate, *m_toDate;
    QTimeEdit *m_fromTime, *m_toTime;
};

} // namespace kelvo
