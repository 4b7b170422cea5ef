#include "GuiOperator.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kelvo {

void GuiOperator::inform(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kelvo"), text, QMessageBox::Ok, m_parent);
    box.exec();
}

Answer GuiOperator::ask(const QString &text, bool withCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kelvo"), text, buttons, m_parent);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return withCancel ? Answer::Cancel : Answer::No;
    }
}

} // namespace kelvo

namespace kelvo {

std::optional<QString> GuiOperator::askText(const QString &caption, const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace kelvo

namespace kelvo {

std::optional<QString> GuiOperator::askFileName(FileDialog kind, const QString &title, const QString &filter,
                                                const QString &initial)
{
    // "Name (*.x)|*.x" is the program's way of writing a filter; Qt wants "Name (*.x)".
    const QString qtFilter = filter.section(QLatin1Char('|'), 0, 0);
    const QString path = kind == FileDialog::Open
                             ? QFileDialog::getOpenFileName(m_parent, title, initial, qtFilter)
                             : QFileDialog::getSaveFileName(m_parent, title, initial, qtFilter, nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace kelvo
