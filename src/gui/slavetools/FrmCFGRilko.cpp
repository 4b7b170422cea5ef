/*
 * Builds the loop-controller configuration window and wires its buttons to the RilkoLoop core. The
 * core does the line work and reports back through two callbacks, progressShown and roundShown.
 * The one-shot commands (reading the loop's device types, asking a command's state and setting a
 * counter) are wrapped by onLine and queued through ServiceAccess. The parameter poll runs on a
 * 200 ms single-shot timer instead, and each tick re-arms it while the core's CircleRun holds.
 * Start stays disabled until the types are read, and Stop or closing the window ends the poll and
 * puts Start back into that state.
 */
#include "FrmCFGRilko.h"

#include "service/ServiceAccess.h"
#include "shell/SmallWindows.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::gui {

using slavetools::RilkoLoop;

namespace {

QPushButton *inactive(const QString &caption, QWidget *parent)
{
    // The controller takes no such command yet: shown, not offered.
    auto *b = new QPushButton(caption, parent);
    b->setEnabled(false);
    b->setToolTip(QStringLiteral("Команда не поддерживается"));
    return b;
}

} // namespace

TFrmCFGRilko::TFrmCFGRilko(service::ServiceAccess &access, Operator &op, QWidget *parent)
    // A window of the main window's: kept above it, message boxes included.
    : QWidget(parent, Qt::Dialog), m_access(access), m_op(op), m_core(access, op)
{
    setObjectName(QStringLiteral("FrmCFGRilko"));
    setWindowTitle(QStringLiteral("Конфигурирование  Рилко"));
    resize(852, 734);

    // The controller address defaults to "8" and is shown bold; its text is read afresh by every
    // command and every tick.
    EdAddressRilko = new QLineEdit(QStringLiteral("8"), this);
    EdAddressRilko->setObjectName(QStringLiteral("EdAddressRilko"));
    EdAddressRilko->setMaximumWidth(60);
    QFont bold = EdAddressRilko->font();
    bold.setBold(true);
    EdAddressRilko->setFont(bold);

    // There is one row per loop address: row k-1 shows address k, and column 3 shows the type read
    // for it.
    SG1 = new QTableWidget(RilkoLoop::kLoopAddresses, 4, this);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setHorizontalHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("АУ КФГ"), QStringLiteral("Зона"), QStringLiteral("-АУ-")});
    SG1->verticalHeader()->hide();
    SG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG1->verticalHeader()->setDefaultSectionSize(SG1->fontMetrics().height() + 6);
    for (int k = 1; k <= RilkoLoop::kLoopAddresses; ++k) {
        SG1->setItem(k - 1, 0, new QTableWidgetItem(QStringLiteral("  %1").arg(k)));
        // Column 3 gets an empty item now, so roundShown and showTypes can always call setText on
        // it without a null check.
        SG1->setItem(k - 1, 3, new QTableWidgetItem);
    }
    // All four columns in sight: the grid never scrolls sideways.
    const int column = SG1->fontMetrics().horizontalAdvance(QStringLiteral("АУ КФГ")) + 24;
    for (int c = 0; c < 4; ++c)
        SG1->setColumnWidth(c, column);
    SG1->setMinimumWidth(4 * column + SG1->verticalScrollBar()->sizeHint().width() + 2 * SG1->frameWidth() + 2);

    GetListAD = new QPushButton(QStringLiteral("Выполнить !"), this);
    GetListAD->setObjectName(QStringLiteral("GetListAD"));
    // The label starts with the core's progress text, so it matches the core before any read.
    LabelProgress = new QLabel(m_core.progressText, this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    // As wide as its longest text from the start: a growing label would squeeze the grid.
    LabelProgress->setFixedWidth(LabelProgress->fontMetrics().horizontalAdvance(QStringLiteral("Читаются типы ШС 121...")) + 8);
    auto *list = new QHBoxLayout;
    list->addWidget(new QLabel(QStringLiteral("Причитать список ШС из   Рилко"), this));
    list->addWidget(GetListAD);
    list->addWidget(LabelProgress);
    list->addStretch();

    // " Запрос параметра "
    auto *param = new QGroupBox(QStringLiteral(" Запрос параметра "), this);
    EdNumSensor1 = new QLineEdit(param);
    EdNumSensor1->setObjectName(QStringLiteral("EdNumSensor1"));
    auto *families = new QGroupBox(param);
    families->setObjectName(QStringLiteral("RGrTypeAD"));
    const QString names[3] = {QStringLiteral("АУ, семейство 1"), QStringLiteral("АУ, семейство 2"), QStringLiteral("Пелта")};
    auto *familyLayout = new QVBoxLayout(families);
    for (int i = 0; i < 3; ++i) {
        RGrTypeAD[i] = new QRadioButton(names[i], families);
        familyLayout->addWidget(RGrTypeAD[i]);
    }
    RGrTypeAD[0]->setChecked(true);
    BtnStart = new QPushButton(QStringLiteral("Start"), param);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStart->setEnabled(false); // until the types were read
    BtnStop = new QPushButton(QStringLiteral("Stop"), param);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    EdParam1 = new QLineEdit(param);
    EdParam1->setObjectName(QStringLiteral("EdParam1"));
    // Read-only, because only the poll writes the parameter here.
    EdParam1->setReadOnly(true);
    LD = new QFrame(param);
    LD->setObjectName(QStringLiteral("LD"));
    LD->setFixedSize(20, 10);
    LD->setFrameShape(QFrame::Panel);
    // Auto fill lets showLamp colour the frame through its Window palette role.
    LD->setAutoFillBackground(true);
    auto *paramForm = new QFormLayout(param);
    paramForm->addRow(QStringLiteral("Адрес и тип ШС"), EdNumSensor1);
    paramForm->addRow(families);
    auto *paramButtons = new QHBoxLayout;
    paramButtons->addWidget(BtnStart);
    paramButtons->addWidget(BtnStop);
    paramButtons->addWidget(LD);
    paramForm->addRow(paramButtons);
    paramForm->addRow(QStringLiteral("Параметр"), EdParam1);

    // "  Смена адреса  ШС  "
    auto *change = new QGroupBox(QStringLiteral("  Смена адреса  ШС  "), this);
    BtnCommandState = new QPushButton(QStringLiteral("Выполнено ?"), change);
    BtnCommandState->setObjectName(QStringLiteral("BtnCommandState"));
    auto *changeForm = new QFormLayout(change);
    changeForm->addRow(QStringLiteral("\"Старый\" адрес"), new QLineEdit(change));
    changeForm->addRow(QStringLiteral("\"Новый\" адрес"), new QLineEdit(change));
    auto *changeButtons = new QHBoxLayout;
    changeButtons->addWidget(inactive(QStringLiteral("Выполнить !"), change));
    changeButtons->addWidget(BtnCommandState);
    changeForm->addRow(changeButtons);

    // "  Назначение адреса  ШС  "
    auto *assign = new QGroupBox(QStringLiteral("  Назначение адреса  ШС  "), this);
    auto *assignForm = new QFormLayout(assign);
    assignForm->addRow(QStringLiteral("\"Новый\" адрес"), new QLineEdit(assign));
    auto *assignButtons = new QHBoxLayout;
    assignButtons->addWidget(inactive(QStringLiteral("Начать"), assign));
    assignButtons->addWidget(inactive(QStringLiteral("Закончить"), assign));
    assignForm->addRow(assignButtons);

    // "Установка счетчика "
    auto *counter = new QGroupBox(QStringLiteral("Установка счетчика "), this);
    // The counter meter address defaults to "11".
    EdAdrRilkoCounter = new QLineEdit(QStringLiteral("11"), counter);
    EdAdrRilkoCounter->setObjectName(QStringLiteral("EdAdrRilkoCounter"));
    EdValueRilkoCounter = new QLineEdit(counter);
    EdValueRilkoCounter->setObjectName(QStringLiteral("EdValueRilkoCounter"));
    BtnSetRilkoCounter = new QPushButton(QStringLiteral("Выполнить !"), counter);
    BtnSetRilkoCounter->setObjectName(QStringLiteral("BtnSetRilkoCounter"));
    auto *counterForm = new QFormLayout(counter);
    counterForm->addRow(QStringLiteral("Адрес  Пелта"), EdAdrRilkoCounter);
    counterForm->addRow(QStringLiteral("Новое значение"), EdValueRilkoCounter);
    counterForm->addRow(BtnSetRilkoCounter);

    auto *address = new QHBoxLayout;
    address->addWidget(new QLabel(QStringLiteral("Адрес  Рилко"), this));
    address->addWidget(EdAddressRilko);
    address->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(address);
    right->addLayout(list);
    right->addWidget(param);
    right->addWidget(change);
    right->addWidget(assign);
    right->addWidget(counter);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    // The grid and the right-hand column share the width equally.
    layout->addWidget(SG1, 1);
    layout->addLayout(right, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    // Single shot: Timer1Timer re-arms it only after a tick returns, so ticks never pile up while
    // one waits on the line.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TFrmCFGRilko::Timer1Timer);

    // repaint draws at once, so the progress shows while the read that reports it is still
    // running.
    m_core.progressShown = [this](const QString &text) {
        LabelProgress->setText(text);
        LabelProgress->repaint();
    };
    // Receives a round of addresses, first through first+count-1 (counted from 1), and fills their
    // type column. A negative type leaves the cell blank.
    m_core.roundShown = [this](int first, int count) {
        for (int k = first; k < first + count; ++k) {
            const int t = m_core.types[size_t(k)];
            SG1->item(k - 1, 3)->setText(t < 0 ? QString() : QString::number(t));
        }
        // Scrolls to row first+count-2, the row of the round's last address. For example, first 9
        // and count 8 fill addresses 9 to 16 and scroll to row 15. An empty round is skipped,
        // which also avoids a row index below first.
        if (count > 0)
            SG1->scrollToItem(SG1->item(first + count - 2, 0));
        SG1->viewport()->repaint();
    };
    connect(GetListAD, &QPushButton::clicked, this, [this] {
        // The whole sequence runs later, in the line's queue, not at the click. The button is
        // disabled for the length of the read and enabled again after it.
        onLine([this] {
            GetListAD->setEnabled(false);
            m_core.readTypes(EdAddressRilko->text());
            GetListAD->setEnabled(true);
            // After the read, every row is rewritten from the core's types, including any rows the
            // rounds did not reach.
            showTypes();
            // Start is offered only after a successful type read and while no poll is running.
            BtnStart->setEnabled(m_core.typesRead && !m_core.CircleRun);
        });
    });
    connect(BtnStart, &QPushButton::clicked, this, [this] {
        // The core may refuse to start; then the button and the timer stay as they were.
        if (!m_core.start())
            return;
        BtnStart->setEnabled(false);
        Timer1->start();
    });
    connect(BtnStop, &QPushButton::clicked, this, [this] {
        m_core.stop();
        Timer1->stop();
        // After Stop, Start comes back only if the types are still marked as read.
        BtnStart->setEnabled(m_core.typesRead);
    });
    connect(BtnCommandState, &QPushButton::clicked, this, [this] { onLine([this] { m_core.commandState(); }); });
    connect(BtnSetRilkoCounter, &QPushButton::clicked, this, [this] {
        onLine([this] { m_core.setCounter(EdAddressRilko->text(), EdAdrRilkoCounter->text(), EdValueRilkoCounter->text()); });
    });
    showLamp();
}

void TFrmCFGRilko::onLine(std::function<void()> command)
{
    // The window may be gone by the time a waiting command runs.
    m_access.submit(m_op, [self = QPointer<TFrmCFGRilko>(this), command = std::move(command)] {
        // A destroyed window leaves its QPointer null, and its queued command is dropped without
        // touching any member.
        if (self)
            command();
    });
}

int TFrmCFGRilko::family() const
{
    // Returns the index of the first checked family button, falling back to 0 if none is checked.
    for (int i = 0; i < 3; ++i)
        if (RGrTypeAD[i]->isChecked())
            return i;
    return 0;
}

void TFrmCFGRilko::showInFront()
{
    // Placed over its owner first, then raised and given focus, so a window that is already open
    // comes to the front too.
    showOverOwner(*this);
    raise();
    activateWindow();
}

void TFrmCFGRilko::Timer1Timer()
{
    // Every tick reads the current address and sensor texts and the chosen family, so edits take
    // effect on the next tick.
    const RilkoLoop::Tick tick = m_core.tick(EdAddressRilko->text(), EdNumSensor1->text(), family());
    showLamp();
    // The parameter box changes only on a tick that reports Shown; other ticks leave the last
    // value standing.
    if (tick == RilkoLoop::Tick::Shown)
        EdParam1->setText(m_core.parameter);
    // A failure ends the loop quietly; "Start" waits for "Stop".
    if (tick != RilkoLoop::Tick::Ended && m_core.CircleRun)
        Timer1->start();
}

void TFrmCFGRilko::showTypes()
{
    for (int k = 1; k <= RilkoLoop::kLoopAddresses; ++k) {
        // The types are indexed by address from 1, so the core's types cover indices 1 to
        // kLoopAddresses; index 0 is not shown.
        const int t = m_core.types[size_t(k)];
        SG1->item(k - 1, 3)->setText(t < 0 ? QString() : QString::number(t));
    }
}

void TFrmCFGRilko::showLamp()
{
    QPalette p = LD->palette();
    // Green while the core's lamp is on; otherwise the window's button colour.
    p.setColor(QPalette::Window, m_core.lampOn ? QColor(Qt::green) : palette().color(QPalette::Button));
    LD->setPalette(p);
}

void TFrmCFGRilko::closeEvent(QCloseEvent *event)
{
    // Closing ends the poll just as Stop does, so a closed window does not keep polling the line.
    m_core.stop();
    Timer1->stop();
    BtnStart->setEnabled(m_core.typesRead);
    QWidget::closeEvent(event);
}

} // namespace kelvo::gui
