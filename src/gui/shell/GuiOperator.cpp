#include "GuiOperator.h"

#include <QFileDialog>
#include <QFileInfo>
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

QStringList GuiOperator::nameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            out << parts[i];
    return out;
}

QString GuiOperator::defaultSuffix(const QString &filter)
{
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(';'), 0, 0).trimmed();
    if (!pattern.startsWith(QLatin1String("*.")) || pattern.indexOf(QLatin1Char('*'), 1) >= 0)
        return {};
    return pattern.mid(2);
}

std::optional<QString> GuiOperator::askFileName(FileDialog kind, const QString &title, const QString &filter,
                                                const QString &initial)
{
    QFileDialog dialog(m_parent, title);
    dialog.setNameFilters(nameFilters(filter));
    dialog.setDefaultSuffix(defaultSuffix(filter));
    const QFileInfo start(initial);
    if (start.isDir() || initial.endsWith(QLatin1Char('/'))) {
        dialog.setDirectory(initial);
    } else {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    if (kind == FileDialog::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // The commands ask their own question before a file is replaced.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace kelvo
