#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace kelvo {

class Monitor;
class MonitorModel;

// The exchange monitor's window ("FCOMMonitor"): the trace, the three error
// counters, start/stop, stop on error, clear and save. Lines are formatted
// only when they are shown.
class TFormCOMMonitor : public QWidget
{
    Q_OBJECT

public:
    explicit TFormCOMMonitor(Monitor &monitor, QWidget *parent = nullptr);
    ~TFormCOMMonitor() override;

    // Brings the view and the counters up to date (the 100 ms timer calls it).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateStartStop();
    void save();

    Monitor &m_monitor;
    MonitorModel *m_model;
    QListView *m_view;
    QLineEdit *m_frame;
    QLineEdit *m_address;
    QLineEdit *m_crc;
    QPushButton *m_startStop;
    QCheckBox *m_stopOnError;
    QCheckBox *m_timeColumn;
    QTimer *m_timer;
};

} // namespace kelvo
