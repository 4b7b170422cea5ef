#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kelvo {
class DeviceTasks;
class Operator;
class TSpaceVar;
} // namespace kelvo

namespace kelvo::gui {

// The configuration table's "Калибровка" button of a Dorvik: the notice
// about default values, then the calibration dialog of the variable
// `codeOp` of `type` (the button's tag), modal. The dialog asks `tasks` for
// the command; the next exchange cycle sends it.
void openCalibrationDialog(QWidget *owner, Operator &op, DeviceTasks &tasks, const TSpaceVar &type, int codeOp);
// The "Емкость" button of a Ferrel: the question, then the capacity dialog.
void openCapacityDialog(QWidget *owner, Operator &op, DeviceTasks &tasks, const TSpaceVar &type, int codeOp);

// The calibration dialog: the confirmation number must be retyped exactly
// before the value and its connection can be entered; every 100 ms the
// controls follow what was typed.
class TClassCalibrAIn : public QDialog
{
    Q_OBJECT
public:
    TClassCalibrAIn(QWidget *owner, DeviceTasks &tasks, const TSpaceVar &type, int codeOp);

    void step(); // the timer's 100 ms step
    bool supply() const { return m_supply; }

    quint32 FRandomNumber;
    QLabel *FLabelRandomNumber;
    QLineEdit *FEditRandomNumber;
    QLabel *FLabelCalibrValue;
    QLineEdit *FEditCalibrValue;
    QRadioButton *FRGTypeConnect[2]; // "Установлена перемычка", "Подано напряжение"
    QPushButton *FButtonCalibrAIn;
    QPushButton *FButtonCancelAIn;
    QTimer *FCommonTimer;

private:
    DeviceTasks &m_tasks;
    int m_codeOp;
    bool m_supply;
    quint16 m_value = 0;
};

// The capacity dialog: the confirmation number, then the measuring time
// and "Старт" or "Стоп".
class TClassCap : public QDialog
{
    Q_OBJECT
public:
    TClassCap(QWidget *owner, DeviceTasks &tasks, const TSpaceVar &type, int codeOp);

    void step();

    quint32 FRandomNumber;
    QLabel *FLabelRandomNumber;
    QLineEdit *FEditRandomNumber;
    QLabel *FLabelTimeValue;
    QLineEdit *FEditTimeValue;
    QPushButton *FButtonStart;
    QPushButton *FButtonStop;
    QPushButton *FButtonCancel;
    QTimer *FCommonTimer;

private:
    void command(int command);

    DeviceTasks &m_tasks;
    int m_codeOp;
    quint16 m_seconds = 0;
};

} // namespace kelvo::gui
