#pragma once

#include "Operator.h"

#include <QStringList>

class QWidget;

namespace kelvo {

// Message boxes captioned "Kelvo": messages without an icon and one OK
// button, questions with Yes/No or Yes/No/Cancel.
class GuiOperator : public Operator
{
public:
    explicit GuiOperator(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    void inform(const QString &text) override;
    Answer ask(const QString &text, bool withCancel = false) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial) override;
    std::optional<QString> askFileName(FileDialog kind, const QString &title, const QString &filter,
                                       const QString &initial) override;

    // "Name (*.x)|*.x|Other (*.*)|*.*", the program's way of writing a
    // filter, as the name filters of a file dialog; and the extension a typed
    // name without one gets ("x", none for "*.*").
    static QStringList nameFilters(const QString &filter);
    static QString defaultSuffix(const QString &filter);
    // The accept button's caption a dialog's title tells the person to press
    // ("... НАЖМИТЕ \"ОТКРЫТЬ\"" gives "Открыть"); empty when it names none.
    static QString acceptLabel(const QString &title);

    // The window a box or dialog opens over: the window of ours the person is
    // working in (the search, "Связь" - windows that stay on top would hide a
    // box of the main window's), otherwise the parent given.
    QWidget *owner() const;

private:
    QWidget *m_parent;
};

// The save of a file of the program's own (a list, a dump, a picture): the
// name chosen in the save dialog, the filter's extension added when none was
// typed, and "Указанный файл уже существует. Перезаписать?" asked before an
// existing file is replaced. nullopt when the person cancels or says No.
std::optional<QString> chooseSaveTarget(Operator &op, const QString &title, const QString &filter,
                                        const QString &initial);

} // namespace kelvo
