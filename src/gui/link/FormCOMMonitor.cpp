/*
 * Shows the exchange monitor's trace in a list view and keeps it current by polling. A 100 ms
 * timer runs only while the window is visible and calls refresh. refresh copies the three error
 * counters into read-only fields and asks MonitorModel to sync. The model compares the Monitor's
 * serial with the one it last saw; when it moved, the model resets with the new line count, and
 * the view then fetches text through data() only for the rows it paints. Buttons and check boxes
 * write straight into the Monitor, and updateStartStop reads its state back into them.
 */
#include "FormCOMMonitor.h"

#include "link/Monitor.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

// The trace as a list model: a row is formatted when the view asks for it.
class MonitorModel : public QAbstractListModel
{
public:
    // Holds the Monitor by reference, so the Monitor must outlive the model. The model keeps only
    // a serial and a row count, never the lines themselves.
    explicit MonitorModel(Monitor &m, QObject *parent) : QAbstractListModel(parent), m_monitor(m) {}

    // Reports the count captured at the last sync, not the live one, so new lines only appear
    // after a reset has told the view about them.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Between syncs the monitor can hold fewer lines than m_rows, for example right after
        // clearAll. A row past its current end then returns an empty value.
        if (role != Qt::DisplayRole || index.row() >= m_monitor.lineCount())
            return {};
        return m_monitor.line(index.row());
    }
    // True when the trace changed since the last sync.
    bool sync(bool force = false)
    {
        // Unchanged and not forced: no reset, so a quiet 100 ms tick costs only this comparison.
        if (m_monitor.serial() == m_serial && !force)
            return false;
        // A full reset, not inserted rows: the view refetches its visible rows, which also covers
        // lines that were removed or reformatted.
        beginResetModel();
        m_serial = m_monitor.serial();
        m_rows = m_monitor.lineCount();
        endResetModel();
        return true;
    }

private:
    Monitor &m_monitor;
    // Starts at all ones, so the first sync sees a different serial and fills the view, unless the
    // monitor reports exactly that value.
    quint64 m_serial = ~quint64(0);
    int m_rows = 0;
};

TFormCOMMonitor::TFormCOMMonitor(Monitor &monitor, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_monitor(monitor)
{
    setObjectName(QStringLiteral("FCOMMonitor"));
    setWindowTitle(QStringLiteral("FCOMMonitor"));
    resize(640, 520);

    m_model = new MonitorModel(monitor, this);
    m_view = new QListView;
    m_view->setObjectName(QStringLiteral("Trace"));
    m_view->setModel(m_model);
    // Uniform sizes spare the view from measuring every row, each of which would have to be
    // formatted.
    m_view->setUniformItemSizes(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setFont(QFont(QStringLiteral("Monospace")));

    auto counter = [](const char *name) {
        auto *e = new QLineEdit(QStringLiteral("0"));
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setMaximumWidth(80);
        return e;
    };
    m_frame = counter("Frame");
    m_address = counter("Address");
    m_crc = counter("Crc");
    auto *errors = new QGroupBox(QStringLiteral("Ошибки"));
    auto *form = new QFormLayout(errors);
    form->addRow(QStringLiteral("Фрейм"), m_frame);
    form->addRow(QStringLiteral("Адрес"), m_address);
    form->addRow(QStringLiteral("\u0421RC"), m_crc); // a Cyrillic С, as the panel has always read

    m_startStop = new QPushButton;
    m_startStop->setObjectName(QStringLiteral("StartStop"));
    connect(m_startStop, &QPushButton::clicked, this, [this] {
        // Flips the Monitor's own state, then relabels the button from what the Monitor now
        // reports.
        m_monitor.setOn(!m_monitor.isOn());
        updateStartStop();
    });
    m_stopOnError = new QCheckBox(QStringLiteral("стоп при ошибке"));
    m_stopOnError->setObjectName(QStringLiteral("StopOnError"));
    connect(m_stopOnError, &QCheckBox::toggled, this, [this](bool on) { m_monitor.setStopOnError(on); });
    m_timeColumn = new QCheckBox(QStringLiteral("время"));
    m_timeColumn->setObjectName(QStringLiteral("TimeColumn"));
    m_timeColumn->setToolTip(QStringLiteral("Миллисекунды от запуска монитора у каждого запроса и ответа"));
    connect(m_timeColumn, &QCheckBox::toggled, this, [this](bool on) {
        m_monitor.setTimeColumn(on);
        // Forced because the column changes how lines read while the serial may stay the same, and
        // the view must refetch the text.
        m_model->sync(true);
    });
    auto *clear = new QPushButton(QStringLiteral("Очистить все"));
    clear->setObjectName(QStringLiteral("ClearAll"));
    connect(clear, &QPushButton::clicked, this, [this] {
        m_monitor.clearAll();
        // Refreshes at once, so the empty trace and zeroed counters show without waiting for a
        // tick.
        refresh();
    });
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить…"));
    saveButton->setObjectName(QStringLiteral("Save"));
    connect(saveButton, &QPushButton::clicked, this, &TFormCOMMonitor::save);

    auto *side = new QVBoxLayout;
    side->addWidget(errors);
    side->addWidget(m_startStop);
    side->addWidget(m_stopOnError);
    side->addWidget(m_timeColumn);
    side->addWidget(clear);
    side->addWidget(saveButton);
    side->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(side);

    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TFormCOMMonitor::refresh);
    updateStartStop();
}

TFormCOMMonitor::~TFormCOMMonitor() = default;

void TFormCOMMonitor::updateStartStop()
{
    m_startStop->setText(m_monitor.isOn() ? QStringLiteral("СТОП") : QStringLiteral("СТАРТ"));
    m_stopOnError->setChecked(m_monitor.StopOnErrorTicked());
    m_timeColumn->setChecked(m_monitor.timeColumn());
}

void TFormCOMMonitor::refresh()
{
    m_frame->setText(QString::number(m_monitor.FrameErrorCount));
    m_address->setText(QString::number(m_monitor.AddressErrorCount));
    m_crc->setText(QString::number(m_monitor.CrcErrorCount));
    // Measured before sync, because a reset moves the scroll bar. The margin of 2 still counts a
    // position just above the end as the bottom.
    const bool atBottom = m_view->verticalScrollBar()->value() >= m_view->verticalScrollBar()->maximum() - 2;
    if (m_model->sync() && atBottom)
        m_view->scrollToBottom(); // the newest lines stay in view unless the user scrolled back
}

void TFormCOMMonitor::showEvent(QShowEvent *event)
{
    // Brings the controls and the trace up to date before the first tick, so the window never
    // opens on stale data.
    updateStartStop();
    refresh();
    m_timer->start();
    QWidget::showEvent(event);
}

void TFormCOMMonitor::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void TFormCOMMonitor::save()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить…"), QString(),
                                                      QStringLiteral("Текст (*.txt)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!m_monitor.saveTo(path, &error))
        QMessageBox::warning(this, QStringLiteral("Kelvo"), QStringLiteral("Ошибка сохранения файла ") + path);
}

} // namespace kelvo
