#pragma once

#include <QString>

#include <optional>

namespace kelvo {

enum class Answer { Yes, No, Cancel };
enum class FileDialog { Open, Save };

// Every message and question of the core goes to the person through this.
// The window implements it with message boxes captioned "Kelvo"; tests script
// the answers and keep the texts; the command-line tool prints and says No.
class Operator
{
public:
    virtual ~Operator() = default;
    // A plain message with one OK button.
    virtual void inform(const QString &text) = 0;
    // Yes/No, or Yes/No/Cancel when withCancel.
    virtual Answer ask(const QString &text, bool withCancel = false) = 0;
    // A value typed into a prompt; nullopt when the person cancels.
    virtual std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial)
    {
        Q_UNUSED(caption);
        Q_UNUSED(prompt);
        Q_UNUSED(initial);
        return std::nullopt;
    }
    // A file chosen in a dialog; nullopt when the person cancels. `filter`
    // uses the program's form "Файл проекта (*.prj)|*.prj".
    virtual std::optional<QString> askFileName(FileDialog kind, const QString &title, const QString &filter,
                                               const QString &initial)
    {
        Q_UNUSED(kind);
        Q_UNUSED(title);
        Q_UNUSED(filter);
        Q_UNUSED(initial);
        return std::nullopt;
    }
};

} // namespace kelvo
