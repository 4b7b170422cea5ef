/*
 * Holds kelvo-cli's command table, its argument parser and its help texts. commands() gathers
 * every module's Command list once. runCommandLine picks a command by its first one or two words;
 * run then has Args::parse split the rest into operands and declared options, sets JSON output,
 * and calls the command, whose code consumes its options with take, takeFlag and takeAll. An
 * option is looked up in three lists: the command's own, the line options its LineUse selects, and
 * the common ones. Usage lines and option help are built from that same table.
 */
#include "CommandLine.h"

#include "ArchiveCli.h"
#include "ArdaxCli.h"
#include "CliOperator.h"
#include "ConfigCli.h"
#include "DeviceCli.h"
#include "EventsCli.h"
#include "JsonOut.h"
#include "LineCommand.h"
#include "ModbusCli.h"
#include "ProjectCommands.h"
#include "SearchCli.h"
#include "text/Version.h"
#include "SimulateCommand.h"
#include "SlaveToolsCli.h"
#include "TableCli.h"
#include "VariablesCommand.h"
#include "WatchCli.h"

#include <algorithm>
#include <cstring>

namespace kelvo::cli {
namespace {

constexpr int kWidth = 100; // usage lines wrap here

const char *const kExitStatus = "Exit status: 0 done, 1 the work failed (the reason is printed), 2 bad arguments.";

// The three options marked required are not listed one by one in usage lines; they appear there as
// the single "--port PATH|--driver HOST:PORT|--settings DIR" word.
const QList<Option> kAnyLine = {
    {"--port", "PATH", "the serial port the device is on", true},
    {"--driver", "HOST:PORT", "or the line of the driver service at HOST:PORT (an IPv4 address, or localhost)", true},
    {"--settings", "DIR", "or the line that DIR/Connect.ini names (and DIR/Ports.ini for a serial port)", true},
    {"--self-port", "N", "with --driver: our port its answers come to (1..65535, 40800 by default)"},
    {"--line", "N", "with --driver: the service's line N (1..99, 1 by default)"},
    {"--protocol", "P", "\"ARDAX 8N1\"|\"MODBUS RTU 8E1\"|... (the command's own when absent)"},
    {"--baud", "B", "the line's rate (9600 by default)"},
    {"--trace", nullptr, "the exchange trace on standard error"},
};

// The options every command takes.
const QList<Option> kCommon = {
    {"--json", nullptr, "the result as JSON on standard output, one object a line (docs/cli-json.md)"},
};

// The options of the driver's line, which a command on the serial port alone does not take.
bool drivers(const Option &o)
{
    // Selects the four options that only make sense with the driver service's line.
    return std::strcmp(o.name, "--driver") == 0 || std::strcmp(o.name, "--self-port") == 0 || std::strcmp(o.name, "--line") == 0
           || std::strcmp(o.name, "--settings") == 0;
}

// Built once from kAnyLine minus the driver options; kAnyLine is defined earlier in this file, so
// it is initialised first.
const QList<Option> kSerialLine = [] {
    QList<Option> out = kAnyLine;
    out.removeIf(drivers);
    return out;
}();

QString optionToken(const Option &o)
{
    // Builds a usage token: a non-required valued option gives "[--size WxH]", a required one
    // stays bare as "--png OUT", and a repeating one gets "..." appended.
    QString t = QLatin1String(o.name);
    if (o.value)
        t += QLatin1Char(' ') + QLatin1String(o.value);
    if (!o.required)
        t = QLatin1Char('[') + t + QLatin1Char(']');
    if (o.repeats)
        t += QStringLiteral("...");
    return t;
}

// The usage line's words after "kelvo-cli": the name, the operands, the
// command's options, the line (--port or --driver are one choice).
QStringList usageWords(const Command &c)
{
    QStringList words{c.name};
    if (!c.operands.isEmpty())
        words << c.operands;
    for (const Option &o : c.options)
        words << optionToken(o);
    if (c.line != LineUse::None) {
        const QString port = QStringLiteral("--port PATH");
        // The port alternatives appear as one word; a Serial command offers only --port.
        words << (c.line == LineUse::Any ? port + QStringLiteral("|--driver HOST:PORT|--settings DIR") : port);
        for (const Option &o : lineOptions(c.line))
            if (!o.required && !c.lineHidden.contains(QLatin1String(o.name)))
                words << optionToken(o);
    }
    return words;
}

QString usageLines(const Command &c, const QString &lead)
{
    // Continuation lines are indented by the lead plus 10, the width of "kelvo-cli ", so they line
    // up under the command name.
    const QString indent(lead.size() + 10, QLatin1Char(' '));
    QString out = lead + QStringLiteral("kelvo-cli");
    qsizetype column = out.size();
    for (const QString &w : usageWords(c)) {
        // A word wraps only when the line already holds more than the indent, so a word longer
        // than kWidth still gets placed instead of wrapping forever.
        if (column + 1 + w.size() > kWidth && column > indent.size()) {
            out += QLatin1Char('\n') + indent + w;
            column = indent.size() + w.size();
        } else {
            out += QLatin1Char(' ') + w;
            column += 1 + w.size();
        }
    }
    return out;
}

QString indented(const QString &text, int by)
{
    // Empty text yields nothing, so a command with no text adds no blank line to the help.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = QString(by, QLatin1Char(' ')) + l;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString optionList(const QList<Option> &options, const QStringList &hidden = {})
{
    qsizetype width = 0;
    // The width is measured over all options, hidden ones included, so the help column stays at
    // the same place.
    for (const Option &o : options)
        width = std::max(width, qsizetype(std::strlen(o.name) + (o.value ? 1 + std::strlen(o.value) : 0)));
    QString out;
    for (const Option &o : options) {
        if (hidden.contains(QLatin1String(o.name)))
            continue;
        const QString left = QLatin1String(o.name) + (o.value ? QLatin1Char(' ') + QLatin1String(o.value) : QString());
        out += QStringLiteral("  ") + left.leftJustified(width + 2) + QString::fromUtf8(o.help) + QLatin1Char('\n');
    }
    return out;
}

// Returns pointers into the static list from commands(), so they stay valid for the program's
// lifetime.
QList<const Command *> entriesOf(const QString &group)
{
    QList<const Command *> out;
    for (const Command &c : commands())
        if (c.group() == group)
            out << &c;
    return out;
}

const Command *entry(const QString &name)
{
    for (const Command &c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// A command's entries: every sub-command of a group ("slave": slave, slave
// version, ...), or the one sub-command named ("slave version").
QList<const Command *> named(const QString &name)
{
    // A name with a space is looked up as one sub-command; an unknown one gives an empty list.
    if (name.contains(QLatin1Char(' '))) {
        const Command *c = entry(name);
        return c ? QList<const Command *>{c} : QList<const Command *>{};
    }
    return entriesOf(name);
}

int refuse(const Command &c, const QString &why)
{
    printErr(QStringLiteral("kelvo-cli %1: %2 (kelvo-cli help %3 lists its options)").arg(c.name, why, c.group()));
    return 2;
}

int run(const Command &c, const QStringList &argv)
{
    // -h or --help anywhere before "--" prints the command's help and exits 0 before the command's
    // own code runs.
    Args args(c);
    switch (args.parse(argv)) {
    case Args::Parse::Help:
        printOut(commandHelp(c.name, true).chopped(1));
        return 0;
    case Args::Parse::Refused:
        return 2;
    case Args::Parse::Ok:
        break;
    }
    // Taking --json removes it, so the command's code never sees it; its value is set anew on each
    // run.
    jsonout::setOn(args.takeFlag(QStringLiteral("--json")));
    return c.run(args);
}

} // namespace

const QList<Option> &lineOptions(LineUse use)
{
    static const QList<Option> none;
    // Use None gets the static empty list, so callers always receive a reference that stays valid.
    return use == LineUse::Any ? kAnyLine : use == LineUse::Serial ? kSerialLine : none;
}

Command &offersProject(Command &c)
{
    c.options << Option{"--project", "FILE.prj",
                        "take the device from a project (--device NAME): its line, type, addresses and Modbus parameters"};
    // --device is added only when the command does not already declare one, so an existing
    // declaration keeps its own help.
    if (!c.find(QStringLiteral("--device")))
        c.options << Option{"--device", "NAME", "with --project: the project's device"};
    return c;
}

QList<Option> Command::allOptions() const
{
    return options + lineOptions(line) + kCommon;
}

const Option *Command::find(const QString &option) const
{
    // The lists are searched in this order and the first match wins, so a command's own option
    // shadows a same-named line or common option.
    for (const QList<Option> *list : {&options, &lineOptions(line), &kCommon})
        for (const Option &o : *list)
            if (option == QLatin1String(o.name))
                return &o;
    return nullptr;
}

void Args::check(const QString &option) const
{
    // Taking an option the command never declared is a programming error; Q_ASSERT_X stops only
    // builds that keep assertions.
    Q_ASSERT_X(m_command->find(option), "Args", qPrintable(m_command->name + QStringLiteral(" does not declare ") + option));
}

std::optional<QString> Args::take(const QString &option)
{
    check(option);
    for (qsizetype i = 0; i < m_options.size(); ++i)
        if (m_options[i].first == option)
            return m_options.takeAt(i).second;
    return std::nullopt;
}

bool Args::takeFlag(const QString &option)
{
    check(option);
    // Removes every occurrence and reports whether there was any.
    return m_options.removeIf([&](const auto &o) { return o.first == option; }) > 0;
}

QStringList Args::takeAll(const QString &option)
{
    QStringList values;
    while (const auto v = take(option))
        values << *v;
    return values;
}

bool Args::has(const QString &option) const
{
    check(option);
    return std::any_of(m_options.begin(), m_options.end(), [&](const auto &o) { return o.first == option; });
}

std::optional<QString> Args::untaken() const
{
    if (m_options.isEmpty())
        return std::nullopt;
    return m_options.first().first;
}

Args::Parse Args::parse(const QStringList &argv)
{
    bool optionsEnd = false;
    for (qsizetype i = 0; i < argv.size(); ++i) {
        const QString &a = argv[i];
        // After "--" every word is an operand, "-h" included; a single-dash word other than "-h",
        // such as "-5", is also an operand.
        if (optionsEnd || !a.startsWith(QLatin1String("--"))) {
            if (!optionsEnd && a == QLatin1String("-h"))
                return Parse::Help;
            operands << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (a == QLatin1String("--help"))
            return Parse::Help;
        const Option *o = m_command->find(a);
        if (!o) {
            refuse(*m_command, QStringLiteral("unknown option %1").arg(a));
            return Parse::Refused;
        }
        QString value;
        if (o->value) {
            if (i + 1 >= argv.size()) {
                refuse(*m_command, QStringLiteral("missing value for %1 %2").arg(a, QLatin1String(o->value)));
                return Parse::Refused;
            }
            // The next word is taken as the value even if it starts with "--": "--from --count"
            // gives --from the value "--count".
            value = argv[++i];
        }
        const bool given = std::any_of(m_options.begin(), m_options.end(), [&](const auto &p) { return p.first == a; });
        // A valued option given twice is refused unless it repeats; a repeated flag is accepted
        // silently.
        if (given && o->value && !o->repeats) {
            refuse(*m_command, QStringLiteral("%1 given twice").arg(a));
            return Parse::Refused;
        }
        // A flag is stored only once, while each value of a repeating option is stored in turn.
        if (!given || o->value)
            m_options.append({a, value});
    }
    return Parse::Ok;
}

const QList<Command> &commands()
{
    // Built on first use; the order of the lists fixes both the order of groups in the help and
    // the search order of entry().
    static const QList<Command> all = [] {
        QList<Command> out;
        for (const QList<Command> &part : {projectCommands(), variablesCommands(), lineCommands(), ardaxCommands(),
                                           deviceCommands(), configCommands(), eventsCommands(), watchCommands(),
                                           tableCommands(), modbusCommands(), searchCommands(), simulateCommands(),
                                           slaveToolsCommands(), archiveCommands()})
            out += part;
        return out;
    }();
    return all;
}

QString helpText()
{
    QString text = QStringLiteral("Kelvo command-line tool: the engine of Kelvo, scriptable.\n\n"
                                  "usage: kelvo-cli COMMAND [ARGS...]\n"
                                  "       kelvo-cli help COMMAND (or kelvo-cli COMMAND --help): a command's usage and options\n"
                                  "       kelvo-cli --version\n\n"
                                  "commands:\n");
    QStringList groups;
    // Groups are listed in order of first appearance, each under the first non-empty summary among
    // its entries; -12 pads the name on the left side.
    for (const Command &c : commands()) {
        if (groups.contains(c.group()))
            continue;
        groups << c.group();
        QString summary;
        for (const Command *e : entriesOf(c.group()))
            if (summary.isEmpty())
                summary = e->summary;
        text += QStringLiteral("  %1  %2\n").arg(c.group(), -12).arg(summary);
    }
    for (const QString &g : std::as_const(groups))
        text += QLatin1Char('\n') + commandHelp(g, false);
    text += QStringLiteral("\nline options:\n")
            + optionList(kAnyLine) + QStringLiteral("\ncommon options:\n") + optionList(kCommon) + QLatin1Char('\n')
            + QLatin1String(kExitStatus);
    return text;
}

QString commandHelp(const QString &name, bool withOptions)
{
    // An unknown name gives an empty list and so an empty text, which runCommandLine treats as an
    // unknown command.
    const QList<const Command *> list = named(name);
    QString out;
    for (const Command *c : std::as_const(list)) {
        out += usageLines(*c, out.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ")) + QLatin1Char('\n');
        out += indented(c->text, 4);
    }
    if (!withOptions || list.isEmpty())
        return out;
    for (const Command *c : std::as_const(list)) {
        if (!c->options.isEmpty())
            out += QStringLiteral("\n%1 options:\n").arg(c->name) + optionList(c->options);
    }
    QList<LineUse> uses;
    for (const Command *c : std::as_const(list))
        if (c->line != LineUse::None && !uses.contains(c->line))
            uses << c->line;
    // One line-options section per distinct LineUse; the hidden names come from the first listed
    // command only.
    for (const LineUse use : std::as_const(uses)) {
        out += use == LineUse::Any ? QStringLiteral("\nline options (--port or --driver):\n")
                                   : QStringLiteral("\nline options (a serial port):\n");
        out += optionList(lineOptions(use), list.first()->lineHidden);
    }
    out += QStringLiteral("\ncommon options:\n") + optionList(kCommon);
    return out + QLatin1Char('\n') + QLatin1String(kExitStatus) + QLatin1Char('\n');
}

QString usageOf(const QString &name)
{
    const QList<const Command *> list = named(name);
    QStringList out;
    for (const Command *c : std::as_const(list))
        out << usageLines(*c, out.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       "));
    return out.join(QLatin1Char('\n'));
}

QStringList optionNames(const QString &name)
{
    QStringList out;
    const QList<const Command *> list = named(name);
    // Gathers option names across every listed command without duplicates, leaving out those a
    // command hides.
    for (const Command *c : std::as_const(list))
        for (const Option &o : c->allOptions())
            if (!out.contains(QLatin1String(o.name)) && !c->lineHidden.contains(QLatin1String(o.name)))
                out << QLatin1String(o.name);
    return out;
}

int runCommandLine(const QStringList &args)
{
    // With no arguments the help is printed but the exit status is 2; an explicit --help or -h
    // exits 0.
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        printOut(helpText());
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == QLatin1String("--version")) {
        printOut(QStringLiteral("kelvo-cli ") + QLatin1String(kVersion));
        return 0;
    }
    if (args[0] == QLatin1String("help")) {
        if (args.size() == 1) {
            printOut(helpText());
            return 0;
        }
        // The shell completion's question: the options a command takes.
        if (args[1] == QLatin1String("--complete")) {
            const QString name = args.mid(2).join(QLatin1Char(' '));
            // "help --complete slave version" first tries the whole "slave version" and falls back
            // to the first word "slave" when no such entry exists.
            const QStringList names = optionNames(entry(name) ? name : args.value(2));
            if (!names.isEmpty())
                printOut(names.join(QLatin1Char('\n')));
            return names.isEmpty() ? 2 : 0;
        }
        const QString name = args.mid(1).join(QLatin1Char(' '));
        // The same fallback applies: "help slave foo" shows the slave group when "slave foo" is
        // not an entry.
        const QString help = commandHelp(entry(name) ? name : args[1], true);
        if (help.isEmpty()) {
            printErr(QStringLiteral("unknown command: ") + args[1]);
            printErr(QStringLiteral("try: kelvo-cli --help"));
            return 2;
        }
        // commandHelp ends with a newline and printOut adds one, so the last character is cut off.
        printOut(help.chopped(1));
        return 0;
    }
    const QList<const Command *> group = entriesOf(args[0]);
    if (group.isEmpty()) {
        printErr(QStringLiteral("unknown command: ") + args[0]);
        printErr(QStringLiteral("try: kelvo-cli --help"));
        return 2;
    }
    // The two-word command is tried before the plain one, so "slave version" is run rather than
    // "slave" with the operand "version".
    if (const Command *verb = args.size() > 1 ? entry(args[0] + QLatin1Char(' ') + args[1]) : nullptr)
        return run(*verb, args.mid(2));
    if (const Command *plain = entry(args[0]))
        return run(*plain, args.mid(1));
    // A group with no plain entry still answers "GROUP --help" with the whole group's help.
    if (args.size() > 1 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        printOut(commandHelp(args[0], true).chopped(1));
        return 0;
    }
    QStringList verbs;
    // Lists the second words of the group's commands, e.g. "show, export, plot" for the archive
    // group.
    for (const Command *c : group)
        verbs << c->name.section(QLatin1Char(' '), 1);
    printErr(QStringLiteral("kelvo-cli %1: %2; give %3")
                 .arg(args[0], args.size() > 1 ? QStringLiteral("unknown sub-command ") + args[1] : QStringLiteral("a sub-command is needed"),
                      verbs.join(QStringLiteral(", "))));
    printErr(usageOf(args[0]));
    return 2;
}

} // namespace kelvo::cli
