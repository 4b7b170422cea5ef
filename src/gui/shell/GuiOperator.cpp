#include "GuiOperator.h"

#include "project/Project.h"

#include <QApplication>
#include <QWindow>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace kelvo {

QWidget *GuiOperator::owner() const
{
    // The window with the keyboard: a tool window counts, which the active window does not say.
    QWidget *active = nullptr;
    if (const QWindow *focus = QGuiApplication::focusWindow())
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == focus && w->isVisible()) // a progress window just hidden keeps the focus a moment
                active = w;
    if (!active || !m_parent || active == m_parent->window())
        return m_parent;
    // Only a window the parent's window owns; any other keeps the box where it was.
    for (const QObject *o = active->parent(); o; o = o->parent())
        if (o == m_parent->window())
            return active;
    return m_parent;
}

void GuiOperator::inform(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kelvo"), text, QMessageBox::Ok, owner());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // a path or a reason can be copied
    box.exec();
}

Answer GuiOperator::ask(const QString &text, bool withCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kelvo"), text, buttons, owner());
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
    const QString text = QInputDialog::getText(owner(), caption, prompt, QLineEdit::Normal, initial, &ok);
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

QString GuiOperator::acceptLabel(const QString &title)
{
    static const QRegularExpression press(QStringLiteral("НАЖМИТЕ\\s+\"([^\"]+)\""), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = press.match(title);
    if (!m.hasMatch())
        return {};
    const QString word = m.captured(1).trimmed().toLower();
    return word.isEmpty() ? QString() : word.left(1).toUpper() + word.mid(1);
}

std::optional<QString> GuiOperator::askFileName(FileDialog kind, const QString &title, const QString &filter,
                                                const QString &initial)
{
    QFileDialog dialog(owner(), title);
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
    // The button reads what the title tells the person to press.
    if (const QString label = acceptLabel(title); !label.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, label);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace kelvo

namespace kelvo {

std::optional<QString> chooseSaveTarget(Operator &op, const QString &title, const QString &filter,
                                        const QString &initial)
{
    // The dialog itself never asks (the work-file commands ask their own
    // question), so the question is asked here, once, for every such save.
    const auto chosen = op.askFileName(FileDialog::Save, title, filter, initial);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    QString path = *chosen;
    const QString suffix = GuiOperator::defaultSuffix(filter);
    if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    if (QFileInfo::exists(path) && op.ask(projecttexts::kOverwrite) != Answer::Yes)
        return std::nullopt;
    return path;
}

} // namespace kelvo
