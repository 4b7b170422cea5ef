/*
 * Builds the slave-device test window and connects it to the SlaveLine core. The window has a
 * run-time table polled every 100 ms, reads and writes of a run of configuration bytes, and reads
 * and writes of one real number and one two-byte integer at given addresses. Button commands are
 * queued through ServiceAccess by onLine and act on the window only if it still exists. The poll
 * runs on a single-shot timer that TimerCTimer re-arms while the core's CircleRun holds. Each tick
 * reaches the screen through showRows and showLamp, and runRound drives the same ticks in place
 * for one full round.
 */
#include "FrmSlaveT.h"

#include "service/ServiceAccess.h"
#include "shell/SmallWindows.h"
#include "slavetools/TransitAnswer.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::gui {

using slavetools::SlaveLine;

namespace {

// Two columns, the last stretched to fill the width; each row is the font height plus 6 px.
QTableWidget *grid(int rows, const QStringList &headers, QWidget *parent)
{
    auto *t = new QTableWidget(rows, 2, parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

// Each call puts in a fresh item, replacing the one already there. Read-only cells lose
// ItemIsEditable, and editable ones keep it.
void setCell(QTableWidget *t, int row, int column, const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    t->setItem(row, column, item);
}

// A missing item reads as an empty string, so comparisons and writes never touch a null item.
QString cell(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TFrmSlaveT::TFrmSlaveT(service::ServiceAccess &access, Operator &op, QWidget *parent)
    // A window of the main window's: kept above it, message boxes included.
    : QWidget(parent, Qt::Dialog), m_access(access), m_op(op), m_core(access, op)
{
    setObjectName(QStringLiteral("FrmSlaveT"));
    setWindowTitle(QStringLiteral("FrmSlaveT"));
    resize(819, 543);

    // The slave address defaults to "2"; every command and every tick reads this text afresh.
    EdAdrSlave = new QLineEdit(QStringLiteral("2"), this);
    EdAdrSlave->setObjectName(QStringLiteral("EdAdrSlave"));
    EdAdrSlave->setMaximumWidth(60);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedSize(30, 14);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setAutoFillBackground(true);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Адрес  ведомого"), this));
    top->addWidget(EdAdrSlave);
    top->addWidget(Panel1);
    top->addStretch();

    // "  Run Time  "
    auto *runTime = new QGroupBox(QStringLiteral("  Run Time  "), this);
    SG1 = grid(10, {QStringLiteral("N"), QStringLiteral("Значение")}, runTime);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < 10; ++r) {
        // The row names come from the core's kRowNames; the value cells start empty and are filled
        // by showRows.
        setCell(SG1, r, 0, SlaveLine::kRowNames[size_t(r)], false);
        setCell(SG1, r, 1, QString(), false);
    }
    BtnStart = new QPushButton(QStringLiteral("Start"), runTime);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStop = new QPushButton(QStringLiteral("Stop"), runTime);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    auto *runLayout = new QVBoxLayout(runTime);
    runLayout->addWidget(SG1);
    auto *runButtons = new QHBoxLayout;
    runButtons->addWidget(BtnStart);
    runButtons->addWidget(BtnStop);
    runLayout->addLayout(runButtons);

    // "  Запрос  байтов  конфигурации  "
    auto *bytes = new QGroupBox(QStringLiteral("  Запрос  байтов  конфигурации  "), this);
    // The first byte address defaults to 192 and the count to 4.
    LEd1 = new QLineEdit(QStringLiteral("192"), bytes);
    LEd1->setObjectName(QStringLiteral("LEd1"));
    LEd2 = new QLineEdit(QStringLiteral("4"), bytes);
    LEd2->setObjectName(QStringLiteral("LEd2"));
    // One row for each byte that can be requested. The value cells stay editable, so typed values
    // can be written back.
    SG2 = grid(slavetools::kMaxCount, {QStringLiteral("Адрес"), QStringLiteral("Значение")}, bytes);
    SG2->setObjectName(QStringLiteral("SG2"));
    for (int r = 0; r < slavetools::kMaxCount; ++r) {
        setCell(SG2, r, 0, QString(), false);
        setCell(SG2, r, 1, QString(), true);
    }
    BtnReadCfg = new QPushButton(QStringLiteral("Прочитать!"), bytes);
    BtnReadCfg->setObjectName(QStringLiteral("BtnReadCfg"));
    BtnWriteCFG = new QPushButton(QStringLiteral("Записать"), bytes);
    BtnWriteCFG->setObjectName(QStringLiteral("BtnWriteCFG"));
    auto *bytesForm = new QFormLayout;
    bytesForm->addRow(QStringLiteral("Адрес первого байта"), LEd1);
    bytesForm->addRow(QStringLiteral("Количество  (32max)"), LEd2);
    auto *bytesButtons = new QHBoxLayout;
    bytesButtons->addWidget(BtnReadCfg);
    bytesButtons->addWidget(BtnWriteCFG);
    auto *bytesLayout = new QVBoxLayout(bytes);
    bytesLayout->addLayout(bytesForm);
    bytesLayout->addWidget(SG2);
    bytesLayout->addLayout(bytesButtons);

    // " Конфигурационные числа "
    auto *numbers = new QGroupBox(QStringLiteral(" Конфигурационные числа "), this);
    // Builds one number group and returns its widgets through the reference parameters, so each
    // group fills its own members. names gives the object names of the address box, the value box,
    // the Ok label, the read button and the write button, in that order.
    auto numberGroup = [numbers](const QString &title, QLineEdit *&address, QLineEdit *&value, QLabel *&ok, QPushButton *&read,
                                 QPushButton *&write, const char *names[5]) {
        auto *g = new QGroupBox(title, numbers);
        // With mouse tracking on, move events arrive without a pressed button, which the event
        // filter needs in order to hide "Ok!".
        g->setMouseTracking(true);
        address = new QLineEdit(g);
        address->setObjectName(QString::fromLatin1(names[0]));
        value = new QLineEdit(g);
        value->setObjectName(QString::fromLatin1(names[1]));
        ok = new QLabel(QStringLiteral("Ok!"), g);
        ok->setObjectName(QString::fromLatin1(names[2]));
        // Hidden until a read succeeds.
        ok->hide();
        read = new QPushButton(QStringLiteral("Прочитать!"), g);
        read->setObjectName(QString::fromLatin1(names[3]));
        write = new QPushButton(QStringLiteral("Записать"), g);
        write->setObjectName(QString::fromLatin1(names[4]));
        auto *form = new QFormLayout(g);
        form->addRow(QStringLiteral("Адрес"), address);
        form->addRow(QStringLiteral("Значение"), value);
        auto *row = new QHBoxLayout;
        row->addWidget(read);
        row->addWidget(write);
        row->addWidget(ok);
        form->addRow(row);
        return g;
    };
    const char *singleNames[5] = {"LEdit1", "LEdit2", "LabelOk1", "Btn1", "Btn2"};
    const char *wordNames[5] = {"LEdit3", "LEdit4", "LabelOk2", "Button3", "Button4"};
    m_singleGroup = numberGroup(QStringLiteral("Вещественное число"), LEdit1, LEdit2, LabelOk1, Btn1, Btn2, singleNames);
    m_wordGroup = numberGroup(QStringLiteral("Целое число (2 байта)"), LEdit3, LEdit4, LabelOk2, Button3, Button4, wordNames);
    // The window filters both group boxes to hide their "Ok!" labels.
    m_singleGroup->installEventFilter(this);
    m_wordGroup->installEventFilter(this);
    auto *numbersLayout = new QVBoxLayout(numbers);
    numbersLayout->addWidget(m_singleGroup);
    numbersLayout->addWidget(m_wordGroup);
    numbersLayout->addStretch();

    auto *groups = new QHBoxLayout;
    groups->addWidget(runTime, 1);
    groups->addWidget(bytes, 1);
    groups->addWidget(numbers, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups, 1);

    TimerC = new QTimer(this);
    TimerC->setObjectName(QStringLiteral("TimerC"));
    TimerC->setInterval(100);
    TimerC->setSingleShot(true); // off while a tick runs, on again after it while the loop runs
    connect(TimerC, &QTimer::timeout, this, &TFrmSlaveT::TimerCTimer);

    connect(BtnStart, &QPushButton::clicked, this, [this] {
        // The core may refuse to start; then Start stays enabled and no timer runs.
        if (!m_core.start())
            return;
        BtnStart->setEnabled(false);
        TimerC->start();
    });
    connect(BtnStop, &QPushButton::clicked, this, [this] {
        m_core.stop(); // the timer ends after the tick that runs
        // Start is offered again at once, even though the last tick may still come.
        BtnStart->setEnabled(true);
    });
    connect(BtnReadCfg, &QPushButton::clicked, this, [this] { onLine([this] {
        // The table is cleared first, so a failed read leaves it empty rather than showing old
        // bytes.
        for (int r = 0; r < slavetools::kMaxCount; ++r) {
            setCell(SG2, r, 0, QString(), false);
            setCell(SG2, r, 1, QString(), true);
        }
        // A failed read yields no cells. Otherwise each cell read fills a row, starting at row 0.
        if (const auto cells = m_core.readBytes(EdAdrSlave->text(), LEd1->text(), LEd2->text()))
            for (int r = 0; r < cells->size(); ++r) {
                setCell(SG2, r, 0, (*cells)[r].address, false);
                setCell(SG2, r, 1, (*cells)[r].value, true);
            }
    }); });
    connect(BtnWriteCFG, &QPushButton::clicked, this, [this] { onLine([this] {
        QStringList values;
        // Every row's value text is collected, beyond the count too, and sent along with the
        // first-address and count texts.
        for (int r = 0; r < SG2->rowCount(); ++r)
            values << cell(SG2, r, 1);
        m_core.writeBytes(EdAdrSlave->text(), LEd1->text(), LEd2->text(), values);
    }); });
    connect(Btn1, &QPushButton::clicked, this, [this] { onLine([this] {
        // The old value and "Ok!" are cleared before the read, so a failed read leaves a blank
        // value and no "Ok!".
        LEdit2->clear();
        LabelOk1->hide();
        if (const auto v = m_core.readSingle(EdAdrSlave->text(), LEdit1->text())) {
            LEdit2->setText(*v);
            LabelOk1->show();
        }
    }); });
    connect(Btn2, &QPushButton::clicked, this,
            [this] { onLine([this] { m_core.writeSingle(EdAdrSlave->text(), LEdit1->text(), LEdit2->text()); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { onLine([this] {
        LEdit4->clear();
        LabelOk2->hide();
        // The same pattern as the real number, for the two-byte integer at the address in LEdit3.
        if (const auto v = m_core.readWord(EdAdrSlave->text(), LEdit3->text())) {
            LEdit4->setText(*v);
            LabelOk2->show();
        }
    }); });
    connect(Button4, &QPushButton::clicked, this,
            [this] { onLine([this] { m_core.writeWord(EdAdrSlave->text(), LEdit3->text(), LEdit4->text()); }); });
    showLamp();
}

void TFrmSlaveT::onLine(std::function<void()> command)
{
    // The window may be gone by the time a waiting command runs.
    m_access.submit(m_op, [self = QPointer<TFrmSlaveT>(this), command = std::move(command)] {
        if (self)
            command();
    });
}

void TFrmSlaveT::showInFront()
{
    showOverOwner(*this);
    raise();
    activateWindow();
}

// Runs up to `ticks` ticks without the timer, waiting one timer interval between them. It stops at
// the first tick that moves KindAsk from 3 back to 0, which counts as a full round. Returns false
// if the core refuses to start, and otherwise whether a round ended. Either way the core is
// stopped and the table and lamp are shown afterwards.
bool TFrmSlaveT::runRound(int ticks)
{
    if (!m_core.start())
        return false;
    bool round = false;
    // The loop also ends early if the core clears CircleRun. For example, with ticks 10 and no
    // round completed, it returns false after ten ticks, roughly one second.
    for (int i = 0; i < ticks && m_core.CircleRun && !round; ++i) {
        const int before = m_core.KindAsk;
        m_core.tick(EdAdrSlave->text());
        round = before == 3 && m_core.KindAsk == 0;
        // The nested event loop keeps the window painting during the wait. Other events, clicks
        // included, are handled inside it.
        QEventLoop wait;
        QTimer::singleShot(TimerC->interval(), &wait, &QEventLoop::quit);
        wait.exec();
    }
    m_core.stop();
    showRows();
    showLamp();
    return round;
}

void TFrmSlaveT::TimerCTimer()
{
    // The tick uses the address text as it stands now.
    m_core.tick(EdAdrSlave->text());
    showRows();
    showLamp();
    // The timer is re-armed only after the tick and the screen update, so each 100 ms gap counts
    // from the end of a tick.
    if (m_core.CircleRun)
        TimerC->start();
    else
        BtnStart->setEnabled(true); // the loop ended by itself: it can be started again
}

void TFrmSlaveT::showRows()
{
    // Only changed cells get a new item, so unchanged rows are not rebuilt every 100 ms.
    for (int r = 0; r < 10; ++r)
        if (cell(SG1, r, 1) != m_core.rows[size_t(r)])
            setCell(SG1, r, 1, m_core.rows[size_t(r)], false);
}

void TFrmSlaveT::showLamp()
{
    QPalette p = Panel1->palette();
    // Lime shows green, Grey shows grey, and any other lamp state shows the window's button
    // colour.
    p.setColor(QPalette::Window, m_core.lamp == SlaveLine::Lamp::Lime ? QColor(Qt::green)
                                 : m_core.lamp == SlaveLine::Lamp::Grey ? QColor(Qt::gray)
                                                                        : palette().color(QPalette::Button));
    Panel1->setPalette(p);
}

void TFrmSlaveT::closeEvent(QCloseEvent *event)
{
    // Closing stops the poll as Stop does and leaves Start offered for the next opening.
    m_core.stop();
    BtnStart->setEnabled(true);
    QWidget::closeEvent(event);
}

bool TFrmSlaveT::eventFilter(QObject *watched, QEvent *event)
{
    // Moving the mouse over a group puts its "Ok!" away.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == m_singleGroup)
            LabelOk1->hide();
        else if (watched == m_wordGroup)
            LabelOk2->hide();
    }
    // The event is never consumed here; it always goes on to the base filter.
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo::gui
