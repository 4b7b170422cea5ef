/*
 * Implements the two modal confirmation dialogs of the configuration table and the functions that
 * open them. Each dialog draws a confirmation number and then, every 100 ms, step() passes the
 * typed texts to calibrationStep or capacityStep. It copies the result onto the controls: which
 * controls are enabled, the normalised box text, the red mark and the value to send. A button
 * press runs step once more, so the command is built from the texts as they stand at that moment.
 * It then asks DeviceTasks for the command and closes the dialog; sending is left to the task
 * queue.
 */
#include "CalibrationDialogs.h"

#include "Operator.h"
#include "devices/SpaceVar.h"
#include "devices/Calibration.h"
#include "tasks/DeviceTasks.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::gui {

using namespace slavetools;

namespace {

QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    // Every dialog button gets the same fixed 100 x 30 size, whatever its caption.
    b->setFixedSize(100, 30);
    return b;
}

// A box that refuses its value turns red; an accepted one has the window's colour.
void markBox(QLineEdit *box, bool refused)
{
    // An empty style sheet returns the box to its default look.
    box->setStyleSheet(refused ? QStringLiteral("QLineEdit { background: red; }") : QString());
}

void setTextKeepingCursor(QLineEdit *box, const QString &text)
{
    // Setting an equal text would still move the cursor to the end while the user types, so only a
    // changed text is written.
    if (box->text() != text)
        box->setText(text);
}

QTimer *stepTimer(QDialog *dialog, const std::function<void()> &step)
{
    // The timer is parented to the dialog, so it is freed with the dialog and never outlives it.
    auto *t = new QTimer(dialog);
    t->setInterval(100);
    // The timer is stopped for the step and restarted after it, so steps never overlap and each
    // 100 ms gap counts from the end of a step.
    QObject::connect(t, &QTimer::timeout, dialog, [t, step] {
        t->stop(); // off while the step runs
        step();
        t->start();
    });
    t->start();
    return t;
}

} // namespace

TClassCalibrAIn::TClassCalibrAIn(QWidget *owner, DeviceTasks &tasks, const TSpaceVar &type, int codeOp)
    : QDialog(owner), FRandomNumber(confirmationNumber()), m_tasks(tasks), m_codeOp(codeOp)
{
    const TVariable v = type.GetValue(codeOp);
    // The variable's write action decides which calibration input is concerned. A missing input
    // counts as an input without supply.
    const auto input = calibrationInput(v.ActionByWrite);
    m_supply = input && input->supply;
    setObjectName(QStringLiteral("FormCalibrAIn"));
    setWindowTitle(v.Name);

    // The confirmation number is shown in this label and must be retyped into the box below it.
    FLabelRandomNumber = new QLabel(QStringLiteral("Введите число ") + QString::number(FRandomNumber), this);
    FEditRandomNumber = new QLineEdit(this);
    FEditRandomNumber->setObjectName(QStringLiteral("FEditRandomNumber"));
    FLabelCalibrValue = new QLabel(QStringLiteral("Калибровочное значение, мВ"), this);
    // The value starts at "0", so the box holds a parsable text from the first step on.
    FEditCalibrValue = new QLineEdit(QStringLiteral("0"), this);
    FEditCalibrValue->setObjectName(QStringLiteral("FEditCalibrValue"));
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("FRGTypeConnect"));
    group->setMinimumSize(160, 53);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 2, 4, 2);
    auto *buttons = new QButtonGroup(this);
    FRGTypeConnect[0] = new QRadioButton(QStringLiteral("Установлена перемычка"), group);
    FRGTypeConnect[1] = new QRadioButton(QStringLiteral("Подано напряжение"), group);
    for (int i = 0; i < 2; ++i) {
        // Ids 0 and 1 match the item index that step() passes to calibrationStep.
        buttons->addButton(FRGTypeConnect[i], i);
        groupLayout->addWidget(FRGTypeConnect[i]);
    }
    // The jumper choice is the starting choice; the first step may override it.
    FRGTypeConnect[0]->setChecked(true);
    FButtonCalibrAIn = button(QStringLiteral("Калибровать"), this);
    FButtonCalibrAIn->setObjectName(QStringLiteral("FButtonCalibrAIn"));
    FButtonCancelAIn = button(QStringLiteral("Отмена"), this);
    FButtonCancelAIn->setObjectName(QStringLiteral("FButtonCancelAIn"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    for (QWidget *w : std::initializer_list<QWidget *>{FLabelRandomNumber, FEditRandomNumber, FLabelCalibrValue, FEditCalibrValue, group})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(FButtonCalibrAIn);
    row->addWidget(FButtonCancelAIn);
    row->addStretch();
    layout->addLayout(row);

    connect(FButtonCalibrAIn, &QPushButton::clicked, this, [this] {
        step(); // the values as they stand now
        // If the latest texts no longer pass, step has just disabled the button, and nothing is
        // asked and the dialog stays open.
        if (!FButtonCalibrAIn->isEnabled())
            return;
        // m_value was set by the step above from the current texts, not by an older timer tick.
        m_tasks.ask(DeviceTask::calibration(m_codeOp, m_value));
        accept();
    });
    connect(FButtonCancelAIn, &QPushButton::clicked, this, &QDialog::reject);
    FCommonTimer = stepTimer(this, [this] { step(); });
    // One step at once, so the controls are right before the first 100 ms tick.
    step();
}

void TClassCalibrAIn::step()
{
    // Item 1 when "Подано напряжение" is checked, otherwise item 0.
    const int item = FRGTypeConnect[1]->isChecked() ? 1 : 0;
    const CalibrationStep s = calibrationStep(m_supply, FEditRandomNumber->text(), FRandomNumber, item, FEditCalibrValue->text());
    FLabelCalibrValue->setEnabled(s.confirmed);
    // The whole radio group box is enabled or disabled through the first button's parent.
    FRGTypeConnect[0]->parentWidget()->setEnabled(s.groupEnabled);
    // The item from the step wins over the user's choice, so a forced choice shows at once.
    FRGTypeConnect[s.item]->setChecked(true);
    FEditCalibrValue->setEnabled(s.boxEnabled);
    setTextKeepingCursor(FEditCalibrValue, s.boxText);
    // The box turns red only once the number is confirmed and the value is refused; before that it
    // stays plain.
    markBox(FEditCalibrValue, s.confirmed && !s.valid);
    FButtonCalibrAIn->setEnabled(s.valid);
    m_value = s.value;
}

TClassCap::TClassCap(QWidget *owner, DeviceTasks &tasks, const TSpaceVar &type, int codeOp)
    : QDialog(owner), FRandomNumber(confirmationNumber()), m_tasks(tasks), m_codeOp(codeOp)
{
    setObjectName(QStringLiteral("FormCap"));
    setWindowTitle(type.GetValue(codeOp).Name);

    FLabelRandomNumber = new QLabel(QStringLiteral("Введите число ") + QString::number(FRandomNumber), this);
    FEditRandomNumber = new QLineEdit(this);
    FEditRandomNumber->setObjectName(QStringLiteral("FEditRandomNumber"));
    FLabelTimeValue = new QLabel(QStringLiteral("Время измерения, сек"), this);
    FEditTimeValue = new QLineEdit(QStringLiteral("0"), this);
    FEditTimeValue->setObjectName(QStringLiteral("FEditTimeValue"));
    FButtonStart = button(QStringLiteral("Старт"), this);
    FButtonStart->setObjectName(QStringLiteral("FButtonStart"));
    FButtonStop = button(QStringLiteral("Стоп"), this);
    FButtonStop->setObjectName(QStringLiteral("FButtonStop"));
    FButtonCancel = button(QStringLiteral("Отмена"), this);
    FButtonCancel->setObjectName(QStringLiteral("FButtonCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    for (QWidget *w : std::initializer_list<QWidget *>{FLabelRandomNumber, FEditRandomNumber, FLabelTimeValue, FEditTimeValue})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(FButtonStart);
    row->addWidget(FButtonStop);
    row->addWidget(FButtonCancel);
    row->addStretch();
    layout->addLayout(row);

    // Start and Stop share one path and differ only in the command code passed on.
    connect(FButtonStart, &QPushButton::clicked, this, [this] { command(kCapacityStart); });
    connect(FButtonStop, &QPushButton::clicked, this, [this] { command(kCapacityStop); });
    connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    FCommonTimer = stepTimer(this, [this] { step(); });
    step();
}

void TClassCap::step()
{
    // The measuring time is checked only after the confirmation number matches; until then the
    // time box and its label stay disabled.
    const CapacityStep s = capacityStep(FEditRandomNumber->text(), FRandomNumber, FEditTimeValue->text());
    setTextKeepingCursor(FEditTimeValue, s.timeText);
    FLabelTimeValue->setEnabled(s.confirmed);
    FEditTimeValue->setEnabled(s.confirmed);
    markBox(FEditTimeValue, s.confirmed && !s.valid);
    FButtonStart->setEnabled(s.valid);
    // Start and Stop are enabled from the same validity, so either button reflects the same state.
    FButtonStop->setEnabled(s.valid);
    m_seconds = s.seconds;
}

void TClassCap::command(int command)
{
    // Reruns step, then checks FButtonStart as the shared validity flag. With invalid texts,
    // nothing is asked and the dialog stays open.
    step();
    if (!FButtonStart->isEnabled())
        return;
    // The command code and the seconds from the last step are queued for the variable codeOp.
    m_tasks.ask(DeviceTask::capacity(m_codeOp, command, m_seconds));
    accept();
}

void openCalibrationDialog(QWidget *owner, Operator &op, DeviceTasks &tasks, const TSpaceVar &type, int codeOp)
{
    // The notice comes first, then the dialog. The dialog's result is not looked at, because the
    // command was already queued inside it.
    op.inform(calibrationtexts::kCalibrationNotice);
    // The dialog lives on the stack: exec blocks until accept or reject, and the dialog is
    // destroyed on return.
    TClassCalibrAIn dialog(owner, tasks, type, codeOp);
    dialog.exec();
}

void openCapacityDialog(QWidget *owner, Operator &op, DeviceTasks &tasks, const TSpaceVar &type, int codeOp)
{
    // Any answer but Yes, including closing the question box, opens no dialog.
    if (op.ask(calibrationtexts::kCapacityQuestion) != Answer::Yes)
        return;
    TClassCap dialog(owner, tasks, type, codeOp);
    dialog.exec();
}

} // namespace kelvo::gui
