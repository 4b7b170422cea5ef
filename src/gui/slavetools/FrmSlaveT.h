#pragma once

#include "slavetools/SlaveLine.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kelvo::gui {

// The slave line window "FrmSlaveT": a Zelvar slave on the marked
// controller's own line. "Start" polls its live values, one request every
// 100 ms tick, until "Stop"; the groups below read and write its memory.
// The commands live in slavetools::SlaveLine.
class TFrmSlaveT : public QWidget
{
    Q_OBJECT

public:
    TFrmSlaveT(service::ServiceAccess &access, Operator &op, QWidget *parent = nullptr);

    slavetools::SlaveLine &core() { return m_core; }
    // Shows the window in front (the slave page's "Ведомый  Zelvar").
    void showInFront();
    // Runs the loop until one round of the four requests was shown (at most
    // `ticks` ticks, each waited out), then stops it; for pictures and demonstrations.
    bool runRound(int ticks = 60);

    QLineEdit *EdAdrSlave;
    QFrame *Panel1;
    QTableWidget *SG1;
    QPushButton *BtnStart;
    QPushButton *BtnStop;
    QLineEdit *LEd1;
    QLineEdit *LEd2;
    QTableWidget *SG2;
    QPushButton *BtnReadCfg;
    QPushButton *BtnWriteCFG;
    QLineEdit *LEdit1;
    QLineEdit *LEdit2;
    QLabel *LabelOk1;
    QPushButton *Btn1;
    QPushButton *Btn2;
    QLineEdit *LEdit3;
    QLineEdit *LEdit4;
    QLabel *LabelOk2;
    QPushButton *Button3;
    QPushButton *Button4;
    QTimer *TimerC;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TimerCTimer();
    void showRows();
    void showLamp();

    // A click's command through the line's queue (ServiceAccess::submit).
    void onLine(std::function<void()> command);

    service::ServiceAccess &m_access;
    Operator &m_op;
    slavetools::SlaveLine m_core;
    QWidget *m_singleGroup;
    QWidget *m_wordGroup;
};

} // namespace kelvo::gui
