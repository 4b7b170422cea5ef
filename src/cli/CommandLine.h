#pragma once

#include <QList>
#include <QStringList>

#include <optional>

namespace kelvo::cli {

// One option of a command, declared once: the parser, the usage line, the
// command's help and the shell completion all read it.
struct Option
{
    const char *name;            // "--count"
    const char *value = nullptr; // the value's name in the usage ("N"); none for a flag
    const char *help = "";
    bool required = false; // shown without brackets
    bool repeats = false;  // may be given more than once ("[--device T]...")
};

// Which line options a command takes: none, the serial port only, or the
// serial port or the driver service's line.
enum class LineUse { None, Serial, Any };

class Args;

// A command (or one sub-command, "mem read"): its options, the operands of
// its usage line and the text under it.
struct Command
{
    QString name;     // "watch", "mem read"
    QString summary;  // the line under "commands:" (the first entry of a group carries it)
    QString operands; // the operands in the usage line ("VAR...", "FILE.bin KEY=VALUE...")
    QList<Option> options;
    LineUse line = LineUse::None;
    QString text; // what the command does, under its usage line
    int (*run)(Args &) = nullptr;
    // Line options taken (and refused by the command itself) but not offered.
    QStringList lineHidden = {};

    QString group() const { return name.section(QLatin1Char(' '), 0, 0); }
    // Its own options and the line options it takes.
    QList<Option> allOptions() const;
    const Option *find(const QString &option) const;
};

// The line options shared by every command on a line.
const QList<Option> &lineOptions(LineUse use);

// Declares --project FILE.prj for a command on one device (and --device NAME
// when it has no --device of its own): the device is then the project's.
Command &offersProject(Command &c);

// The options and operands of one command line, checked against the
// command's declaration. A command takes what it reads; the options are
// declared, so reading one that is not is a programming error.
class Args
{
public:
    explicit Args(const Command &command) : m_command(&command) {}

    std::optional<QString> take(const QString &option); // the value, or nullopt when absent
    bool takeFlag(const QString &option);
    QStringList takeAll(const QString &option); // a repeatable option's values, in order
    bool has(const QString &option) const;
    // The first option given that the command has not taken: one its
    // sub-command does not use.
    std::optional<QString> untaken() const;

    QStringList operands;

    // Fills the options and operands from `argv`. Help: --help or -h was
    // given. Refused: an unknown option, a missing value or an option given
    // twice, said on standard error.
    enum class Parse { Ok, Help, Refused };
    Parse parse(const QStringList &argv);

    const Command &command() const { return *m_command; }

private:
    const Command *m_command;
    QList<std::pair<QString, QString>> m_options;
    void check(const QString &option) const;
};

// Every command, in the order of the help.
const QList<Command> &commands();

// The text of `kelvo-cli --help`.
QString helpText();
// The usage lines and texts of a command's entries ("mem": mem read, mem
// write); with `withOptions` every option with its help, as `kelvo-cli help
// COMMAND` prints it. Empty when no command has that name.
QString commandHelp(const QString &name, bool withOptions);
// The usage lines alone of a command's entries, for a refusal.
QString usageOf(const QString &name);
// The option names a command takes, one a line (for the shell completion).
QStringList optionNames(const QString &name);

// The whole command line (without the program's name); the exit status.
int runCommandLine(const QStringList &args);

} // namespace kelvo::cli
