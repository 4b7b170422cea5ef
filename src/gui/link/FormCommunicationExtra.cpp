/*
 * Small always-on-top window that lists the read timeouts of the Ardax and ModBus lines side by
 * side, plus a link-error total set from outside through setErrorTotal. Two 12×12 widgets in the
 * top corners carry no content. The window filters their events and turns a double click into
 * monitorRequested on the right one or memoryDumpRequested on the left one.
 */
#include "FormCommunicationExtra.h"

#include "link/LineParams.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

TFormCommunicationExtra::TFormCommunicationExtra(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormCommunicationExta"));
    setWindowTitle(QStringLiteral("Связь. Дополнительно."));

    m_leftCorner = new QWidget;
    m_rightCorner = new QWidget;
    for (QWidget *corner : {m_leftCorner, m_rightCorner}) {
        corner->setFixedSize(12, 12);
        // This window filters both corners' events, so eventFilter sees their double clicks.
        corner->installEventFilter(this);
    }
    m_rightCorner->setToolTip(QStringLiteral("Монитор обмена (двойной щелчок)"));
    auto *corners = new QHBoxLayout;
    corners->addWidget(m_leftCorner);
    corners->addStretch();
    corners->addWidget(m_rightCorner);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Ardax")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ModBus")), 0, 2);
    // The values are read once, here; later changes to the timeouts do not appear until a new
    // window is built.
    const struct
    {
        const char *label;
        int ardax;
        int modbus;
    } rows[] = {{"R_TOInterval", ArdaxLineTimeouts.ReadIntervalTimeout, ModbusLineTimeouts.ReadIntervalTimeout},
                {"R_TOConstant", ArdaxLineTimeouts.ReadTotalTimeoutConstant, ModbusLineTimeouts.ReadTotalTimeoutConstant},
                {"R_TOMultiplier", ArdaxLineTimeouts.ReadTotalTimeoutMultiplier, ModbusLineTimeouts.ReadTotalTimeoutMultiplier}};
    // Row 0 holds the column headers, so data starts at row 1 and the error field lands after the
    // last timeout row.
    int r = 1;
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(row.label)), r, 0);
        grid->addWidget(new QLabel(QString::number(row.ardax)), r, 1);
        grid->addWidget(new QLabel(QString::number(row.modbus)), r, 2);
        ++r;
    }
    m_errors = new QLineEdit(QStringLiteral("0"));
    m_errors->setObjectName(QStringLiteral("LinkErrors"));
    m_errors->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Ошибки связи")), r, 0);
    grid->addWidget(m_errors, r, 1, 1, 2);

    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(corners);
    layout->addLayout(grid);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TFormCommunicationExtra::setErrorTotal(qint64 total)
{
    m_errors->setText(QString::number(total));
}

bool TFormCommunicationExtra::eventFilter(QObject *watched, QEvent *event)
{
    // Other events, and double clicks on any other watched object, pass through without a signal.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_rightCorner)
            emit monitorRequested();
        else if (watched == m_leftCorner)
            emit memoryDumpRequested();
    }
    // Returns the base result, so the corner still receives the double click after the signal.
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
