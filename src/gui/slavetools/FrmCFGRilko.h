#pragma once

#include "slavetools/RilkoLoop.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace kelvo::gui {

// The loop-controller window "Конфигурирование  Рилко": a Rilko on the
// marked controller's slave line. It reads the device types of the 128
// loop addresses, polls one parameter every 200 ms tick, asks for the
// state of the last command and sets a Пелта meter's counter. The commands
// live in slavetools::RilkoLoop.
class TFrmCFGRilko : public QWidget
{
    Q_OBJECT

public:
    TFrmCFGRilko(service::ServiceAccess &access, Operator &op, QWidget *parent = nullptr);

    slavetools::RilkoLoop &core() { return m_core; }
    // Shows the window in front (the slave page's "Ведомый  Рилко").
    void showInFront();
    int family() const; // the chosen item of RGrTypeAD

    QLineEdit *EdAddressRilko;
    QTableWidget *SG1;
    QPushButton *GetListAD;
    QLabel *LabelProgress;
    QLineEdit *EdNumSensor1;
    QRadioButton *RGrTypeAD[3];
    QPushButton *BtnStart;
    QPushButton *BtnStop;
    QLineEdit *EdParam1;
    QFrame *LD;
    QPushButton *BtnCommandState;
    QLineEdit *EdAdrRilkoCounter;
    QLineEdit *EdValueRilkoCounter;
    QPushButton *BtnSetRilkoCounter;
    QTimer *Timer1;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Timer1Timer();
    void showTypes();
    void showLamp();

    // A click's command through the line's queue (ServiceAccess::submit).
    void onLine(std::function<void()> command);

    service::ServiceAccess &m_access;
    Operator &m_op;
    slavetools::RilkoLoop m_core;
};

} // namespace kelvo::gui
