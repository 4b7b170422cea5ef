/*
 * Holds the main window's small windows: the about dialog, the progress window of transfers and
 * the visualisation parameters dialog, plus helpers that place a child window over the middle of
 * its owner. The dialogs edit caller-owned settings through references kept for their whole life,
 * so those variables must outlive them. TFormInfo is a TransferProgress. start shows it
 * application-modal, step moves the bar and pumps non-input events, and finish hides it and drops
 * the modality.
 */
#include "SmallWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kelvo {

TFormAbout::TFormAbout(bool &showAbout, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint), m_showAbout(showAbout)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *name = new QLabel(QStringLiteral("Kelvo"));
    name->setObjectName(QStringLiteral("AppName"));
    QFont big = name->font();
    // The name's font is twice the label's default point size, in bold.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    auto *version = new QLabel(versionText());
    version->setObjectName(QStringLiteral("Version"));
    auto *purpose = new QLabel(QStringLiteral("Наладка и обслуживание контроллеров Zelvar,\nмодулей Dorvik и блоков питания Ferrel"));
    m_show = new QCheckBox(QStringLiteral("показывать при запуске"));
    m_show->setObjectName(QStringLiteral("ShowAtStart"));
    m_show->setChecked(showAbout);
    // Writes straight into the caller's flag on each toggle, not only when the dialog closes.
    connect(m_show, &QCheckBox::toggled, this, [this](bool on) { m_showAbout = on; });
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_show);
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    layout->addWidget(purpose, 0, Qt::AlignCenter);
    layout->addLayout(bottom);
    // The dialog is fixed at its layout's preferred size and cannot be resized.
    setFixedSize(sizeHint());
}

void centreOnOwner(QWidget &window)
{
    // The owner is the top-level window of the parent; a window without a parent is left where it
    // is.
    QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (!owner)
        return;
    const QSize size = window.size();
    // Frame centre minus half the size: an owner centred at (800,500) and a 400x300 window give
    // (600,350).
    QPoint at = owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
    // Never with its title above the screen's top or its left edge off the screen.
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // Clamps to the screen's free area: with room 0..1919 wide, a 400-wide window asked at x
        // 1700 gets x 1519. A window wider than the room keeps its left edge at room.left.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - size.width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - size.height())));
    }
    window.move(at);
}

void showOverOwner(QWidget &window)
{
    // An already visible window is neither moved nor resized.
    if (window.isVisible())
        return;
    // A window shown a second time is put where the window manager likes (the
    // screen's corner), whatever position it asks for; a fresh one is not.
    if (QWindow *native = window.windowHandle(); native && native->handle())
        native->destroy();
    // The size it will show at is centred: its layout's when it was never
    // sized, and never less than its layout needs (which it would grow to).
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    else
        window.resize(window.size().expandedTo(window.minimumSizeHint()));
    // Centring comes after sizing because it uses the window's size.
    centreOnOwner(window);
    window.show();
}

TFormInfo::TFormInfo(QWidget *parent)
    // Its own single border and caption: window managers give a framed
    // window boxes to minimise, maximise and close it whatever it asks for.
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormInfo"));
    m_caption = new QLabel;
    m_caption->setObjectName(QStringLiteral("InfoCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    // Filled with the highlight colour, the caption label stands in for the title bar that the
    // frameless window lacks.
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Highlight);
    m_caption->setForegroundRole(QPalette::HighlightedText);
    m_caption->setContentsMargins(6, 3, 6, 3);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_title = new QLabel;
    m_bar = new QProgressBar;
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(360);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: navy; }"));
    m_detail = new QLabel;
    QFont small = m_detail->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_detail->setFont(small);
    auto *layout = new QVBoxLayout(this);
    // The one-pixel margins leave room for the rectangle paintEvent draws at the widget's edge.
    layout->setContentsMargins(1, 1, 1, 9); // the border, drawn below
    auto *body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 0);
    layout->addWidget(m_caption);
    layout->addLayout(body);
    body->addWidget(m_title, 0, Qt::AlignHCenter);
    body->addWidget(m_bar, 0, Qt::AlignHCenter);
    body->addWidget(m_detail);
    // The window always takes its layout's size, growing or shrinking as the texts change.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormInfo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Shrunk by one pixel so the right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QString TFormInfo::caption() const
{
    return m_caption->text();
}

void TFormInfo::start(const QString &caption, const QString &title, int total)
{
    // The window title is kept equal to the drawn caption.
    setWindowTitle(caption);
    m_caption->setText(caption);
    m_title->setText(title);
    // Each start clears the detail, resets the count to zero and sets a new total.
    m_detail->clear();
    m_counter = 0;
    m_total = total;
    m_bar->setValue(0);
    // A start while the window shows only replaces its texts and restarts the count; it is not
    // moved again.
    if (!isVisible()) {
        // Set before showing, since Qt applies a window's modality when it is shown.
        setWindowModality(Qt::ApplicationModal);
        adjustSize();
        showOverOwner(*this);
    }
    raise();
}

void TFormInfo::detail(const QString &text)
{
    // Repaints at once rather than waiting for the event loop, which a running transfer may hold
    // up.
    setDetail(text);
    m_detail->repaint();
}

void TFormInfo::finish()
{
    hide();
    // Modality is dropped only after hiding; the next start sets it again.
    setWindowModality(Qt::NonModal);
}

void TFormInfo::closeEvent(QCloseEvent *event)
{
    // Without a busy test the window closes as usual.
    if (m_busy && m_busy())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

QString TFormInfo::title() const
{
    return m_title->text();
}

QString TFormInfo::detailText() const
{
    return m_detail->text();
}

void TFormInfo::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

void TFormInfo::step()
{
    const int span = m_bar->maximum() - m_bar->minimum();
    // Computed before the count grows, so the first step shows 0. With a total of 4 the steps show
    // 0, 25, 50 and 75, and a fifth step reaches 100.
    m_bar->setValue(m_total > 0 ? span * m_counter / m_total : 0);
    repaint();
    // Painting and timers run, but clicks and keys are not delivered during the step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ++m_counter;
}

int TFormInfo::position() const
{
    return m_bar->value();
}

TFormParamVisual::TFormParamVisual(int &imageVariable, bool &mergeReads, int &mergeGap, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint), m_imageVariable(imageVariable), m_mergeReads(mergeReads),
      m_mergeGap(mergeGap)
{
    setObjectName(QStringLiteral("FormParamVisual"));
    setWindowTitle(QStringLiteral("Параметры визуализации"));
    setModal(true);
    auto *group = new QGroupBox(QStringLiteral("Переменные"));
    auto *show = new QLabel(QStringLiteral("Отображать"));
    m_nameOnly = new QRadioButton(QStringLiteral("только имя"));
    m_nameAndIdent = new QRadioButton(QStringLiteral("имя и идентификатор"));
    m_nameOnly->setObjectName(QStringLiteral("NameOnly"));
    m_nameAndIdent->setObjectName(QStringLiteral("NameAndIdent"));
    // 1 means name only and 2 means name and identifier; showEvent maps the stored value back onto
    // the buttons.
    connect(m_nameOnly, &QRadioButton::clicked, this, [this] { m_imageVariable = 1; });
    connect(m_nameAndIdent, &QRadioButton::clicked, this, [this] { m_imageVariable = 2; });
    auto *g = new QVBoxLayout(group);
    g->addWidget(show);
    g->addWidget(m_nameOnly);
    g->addWidget(m_nameAndIdent);
    auto *reading = new QGroupBox(QStringLiteral("Чтение значений"));
    m_merge = new QCheckBox(QStringLiteral("читать соседние переменные одним запросом"));
    m_merge->setObjectName(QStringLiteral("MergeReads"));
    m_merge->setToolTip(QStringLiteral("Переменные, лежащие в приборе рядом, читаются одним запросом: проход быстрее.\n"
                                       "Запись значений остается по одной переменной."));
    m_gap = new QSpinBox;
    m_gap->setObjectName(QStringLiteral("MergeGap"));
    // Allows a gap of 0 to 16 unused registers.
    m_gap->setRange(0, 16);
    m_gap->setToolTip(QStringLiteral("Сколько неиспользуемых регистров Modbus может лежать между переменными\n"
                                     "одного запроса (прибор может не отдать такой регистр: тогда эти переменные\n"
                                     "читаются по одной)"));
    // The gap box is enabled only while merging is on, and every change announces mergeChanged.
    connect(m_merge, &QCheckBox::toggled, this, [this](bool on) {
        m_mergeReads = on;
        m_gap->setEnabled(on);
        emit mergeChanged();
    });
    connect(m_gap, &QSpinBox::valueChanged, this, [this](int v) {
        m_mergeGap = v;
        emit mergeChanged();
    });
    auto *r = new QFormLayout(reading);
    r->addRow(m_merge);
    r->addRow(QStringLiteral("промежуток, регистров"), m_gap);
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(reading);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TFormParamVisual::showEvent(QShowEvent *e)
{
    // Any other value leaves the buttons as they were.
    if (m_imageVariable == 1)
        m_nameOnly->setChecked(true);
    else if (m_imageVariable == 2)
        m_nameAndIdent->setChecked(true);
    {
        // The blockers keep the loading of stored values from writing them back or emitting
        // mergeChanged.
        const QSignalBlocker a(m_merge), b(m_gap);
        m_merge->setChecked(m_mergeReads);
        m_gap->setValue(m_mergeGap);
        m_gap->setEnabled(m_mergeReads);
    }
    QDialog::showEvent(e);
}

} // namespace kelvo
