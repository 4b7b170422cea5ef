#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kelvo {

// "Связь. Дополнительно.": the serial time-outs of both protocols and the
// running total of link errors. Its small upper-right panel opens the monitor.
class TFormCommunicationExtra : public QWidget
{
    Q_OBJECT

public:
    explicit TFormCommunicationExtra(QWidget *parent = nullptr);
    void setErrorTotal(qint64 total);

signals:
    void monitorRequested();
    void memoryDumpRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_errors;
    QWidget *m_leftCorner;
    QWidget *m_rightCorner;
};

} // namespace kelvo
