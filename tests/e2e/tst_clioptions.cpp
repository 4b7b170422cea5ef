// kelvo-cli's options: every command offers the options it takes in its help,
// accepts them, refuses an unknown option or a missing value with one message
// of the same shape, and the README shows the program's own --help.
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace kelvo;
using namespace Qt::StringLiterals;

namespace {

// Runs the built kelvo-cli with these arguments and hands back its exit code and its captured
// standard output and error, which every check below reads.
test::ProcessResult cli(const QStringList &args)
{
    return test::run(test::cliPath(), args);
}

// The line options of a command that works on the serial port, on the
// driver service's line, or on the line a settings folder names.
// A command on one device that takes it from a project.
const QStringList kProject{u"--project"_s, u"--device"_s};
// Rows add these lists to a command's own options. A command that lists --device among its own
// options adds only --project, not kProject, so --device is never listed twice. If it were, the
// accepted-options check would pass "--device 1" twice, and a repeated option is refused (see "an
// option given twice").
const QStringList kAnyLine{u"--port"_s, u"--driver"_s, u"--settings"_s, u"--self-port"_s, u"--line"_s, u"--protocol"_s, u"--baud"_s, u"--trace"_s};

// The block of README.md after "$ kelvo-cli --help", up to the closing fence.
QString readmeHelp()
{
    // KELVO_SOURCE_DIR is pasted onto the literal at compile time, so the README read is the one
    // in the source tree. A file that will not open gives an empty string, which
    // readmeShowsTheProgramsHelp reports.
    QFile f(QStringLiteral(KELVO_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // The opening fence must sit directly before the command line, so a mention of the command in
    // running text elsewhere does not count as the block.
    const qsizetype start = text.indexOf(u"```\n$ kelvo-cli --help\n"_s);
    if (start < 0)
        return {};
    // The inner search starts at the fence, so it finds the command line of this block. "+ 1"
    // steps past that line's newline, so `from` points at the first line of the printed help.
    const qsizetype from = text.indexOf(QLatin1Char('\n'), text.indexOf(u"$ kelvo-cli --help"_s, start)) + 1;
    // The closing fence is searched for from the help's first line. The "+ 1" on the next line
    // keeps the newline before the fence, so the block ends in '\n' and its split gives a trailing
    // empty piece, just as output ending in a newline does.
    const qsizetype end = text.indexOf(u"\n```"_s, from);
    // With no closing fence the result is empty rather than the rest of the file.
    return end < 0 ? QString() : text.mid(from, end - from + 1);
}

} // namespace

// QTest runs each slot once per row that its _data twin adds. The rows name the row's data
// columns, fetched with QFETCH.
class TstCliOptions : public QObject
{
    Q_OBJECT
private slots:
    void everyCommandDeclaresItsOptions_data();
    void everyCommandDeclaresItsOptions();
    void refusals_data();
    void refusals();
    void readmeShowsTheProgramsHelp();
    void shellCompletionOffersEachCommandsOptions_data();
    void shellCompletionOffersEachCommandsOptions();
};

// One row per command or sub-command: the words that name it, the options its help must show and
// its parser must take, one value-taking option for the missing-value check, and options it must
// neither show nor accept.
void TstCliOptions::everyCommandDeclaresItsOptions_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("options");     // named by its help and accepted
    // One that takes a value, for the missing value: where one was taken as
    // empty and ignored (watch --config) or read as a file of no name
    // (simulate --faults), the command must refuse it before doing anything.
    QTest::addColumn<QString>("valueOption");
    QTest::addColumn<QStringList>("notOffered");  // refused as unknown, not in its help

    // An empty list, for a command with no options of its own or with nothing it must refuse
    // beyond the made-up option.
    const QStringList none;
    // Keeps each row on one line. An empty `value` (the `{}` in some rows) makes
    // everyCommandDeclaresItsOptions skip the missing-value refusal.
    auto row = [](const char *name, const QStringList &command, const QStringList &options, const QString &value,
                  const QStringList &notOffered) { QTest::newRow(name) << command << options << value << notOffered; };

    row("project new", {"project", "new"}, {"--device", "--force"}, "--device", none);
    // project show takes no option of its own, so only --json (added for every row) is checked.
    // --force, which project new takes, must be unknown here.
    row("project show", {"project", "show"}, none, {}, {"--force"});
    row("project add", {"project", "add"}, {"--device", "--name", "--address", "--mb-address", "--mb-params", "--baud", "--format", "--float"},
        "--name", {"--port"});
    row("project set", {"project", "set"}, {"--device"}, "--device", {"--name"});
    row("project remove", {"project", "remove"}, {"--device"}, "--device", {"--force"});
    // variables takes --tsv, while --csv, which other commands take, is refused.
    row("variables", {"variables"}, {"--tsv"}, {}, {"--csv"});
    row("line", {"line"}, QStringList{"--read"} + kAnyLine + kProject, "--read", none);
    row("identify", {"identify"}, QStringList{"--address"} + kAnyLine + kProject, "--address", {"--count"});
    row("mem read", {"mem", "read"}, QStringList{"--from", "--count", "--address"} + kAnyLine + kProject, "--from", none);
    row("mem write", {"mem", "write"}, QStringList{"--from", "--address"} + kAnyLine + kProject, "--from", {"--count"});
    row("clock", {"clock"}, QStringList{"--set", "--address"} + kAnyLine + kProject, "--set", none);
    row("delay", {"delay"}, QStringList{"--set", "--address"} + kAnyLine + kProject, "--set", none);
    row("address", {"address"}, QStringList{"--set", "--address"} + kAnyLine + kProject, "--set", none);
    row("mbparams", {"mbparams"}, QStringList{"--set", "--mb-address", "--format", "--float", "--address"} + kAnyLine + kProject, "--mb-address",
        none);
    row("sound", {"sound"}, QStringList{"--address"} + kAnyLine + kProject, "--address", none);
    row("reset", {"reset"}, QStringList{"--address"} + kAnyLine + kProject, "--address", none);
    row("to-modbus", {"to-modbus"}, QStringList{"--address"} + kAnyLine + kProject, "--address", none);
    row("to-ardax", {"to-ardax"}, QStringList{"--address"} + kAnyLine + kProject, "--address", none);
    // read-config names --device itself and adds only --project, so its own --device is the only
    // one in the list.
    row("read-config", {"read-config"}, QStringList{"--device", "--address", "--out"} + kAnyLine + QStringList{"--project"}, "--out", {"--yes"});
    row("write-config", {"write-config"}, QStringList{"--device", "--address", "--in", "--yes"} + kAnyLine + QStringList{"--project"}, "--in", none);
    row("config show", {"config", "show"}, {"--page"}, "--page", {"--out"});
    row("config set", {"config", "set"}, {"--page", "--out"}, "--out", none);
    row("events read", {"events", "read"}, QStringList{"--address", "--out", "--block"} + kAnyLine + kProject, "--block", none);
    row("events show", {"events", "show"}, {"--flags", "--from", "--to", "--csv"}, "--csv", {"--port"});
    row("watch", {"watch"},
        QStringList{"--device", "--address", "--count", "--interval", "--float", "--config", "--table", "--csv", "--csv-sep", "--archive"}
            + kAnyLine + QStringList{"--project"},
        "--config",
        {"--yes"});
    row("set", {"set"}, QStringList{"--device", "--address", "--passes", "--float", "--config"} + kAnyLine + QStringList{"--project"}, "--config",
        QStringList{"--count"});
    row("table show", {"table", "show"}, none, {}, {"--page"});
    row("modbus", {"modbus"}, QStringList{"--address", "--repeat", "--type"} + kAnyLine + kProject, "--repeat", none);
    // search lists its line options itself instead of kAnyLine. Its help must name --port,
    // --driver, --self-port, --line and --trace, but nothing here asks for --settings, --protocol,
    // --baud or --project.
    row("search", {"search"},
        {"--formats", "--bauds", "--kind", "--ardax-addresses", "--modbus-addresses", "--csv", "--add-to", "--port", "--driver",
         "--self-port", "--line", "--trace"},
        "--kind", none);
    // simulate takes --driver but must refuse --port as unknown.
    row("simulate", {"simulate"},
        {"--zelvar", "--dorvik", "--ferrel", "--pace", "--delay", "--faults", "--scenario", "--verbose", "--driver", "--lines"},
        "--faults", {"--port"});
    // dump has no options of its own. --page, taken by config show, is refused.
    row("dump", {"dump"}, none, {}, {"--page"});
    // Its help is the group's, whose settings sub-commands take the driver's line too.
    row("slave", {"slave"}, QStringList{"--slave", "--address", "--from", "--count"} + kAnyLine + kProject, "--slave", none);
    row("slave version", {"slave", "version"}, QStringList{"--slave", "--address"} + kAnyLine + kProject, "--slave", {"--new"});
    row("slave address", {"slave", "address"}, QStringList{"--slave", "--new", "--address"} + kAnyLine + kProject, "--new", none);
    row("loop", {"loop"},
        QStringList{"--rilko", "--address", "--loop-address", "--family", "--count", "--pelta", "--value"} + kAnyLine + kProject,
        "--rilko", {"--yes"});
    row("calibrate", {"calibrate"},
        QStringList{"--device", "--address", "--input", "--value", "--connection", "--confirm"} + kAnyLine + QStringList{"--project"},
        "--connection",
        {"--yes"});
    row("capacity", {"capacity"}, QStringList{"--device", "--address", "--seconds", "--confirm"} + kAnyLine + QStringList{"--project"}, "--seconds",
        {"--yes"});
    row("archive show", {"archive", "show"}, none, {}, {"--csv"});
    // The two archive actions refuse each other's output option: export refuses --png and plot
    // refuses --csv.
    row("archive export", {"archive", "export"}, {"--csv"}, "--csv", {"--png"});
    row("archive plot", {"archive", "plot"}, {"--png", "--size", "--common-scale"}, "--size", {"--csv"});
}

void TstCliOptions::everyCommandDeclaresItsOptions()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, options);
    // Added to every row, so every help must name --json and every parser must take it.
    options << u"--json"_s; // every command's
    QFETCH(QString, valueOption);
    QFETCH(QStringList, notOffered);
    // The words joined by spaces, e.g. {"mem", "read"} gives "mem read". This is how the usage
    // line and the refusal message name the command.
    const QString name = command.join(QLatin1Char(' '));

    // "kelvo-cli help COMMAND" and "kelvo-cli COMMAND --help" print the same text.
    const auto help = cli(QStringList{u"help"_s} + command);
    // Both ways of asking for help must succeed, and their standard output must be byte for byte
    // the same.
    QCOMPARE(help.exitCode, 0);
    const auto own = cli(command + QStringList{u"--help"_s});
    QCOMPARE(own.exitCode, 0);
    QCOMPARE(own.out, help.out);
    const QString text = QString::fromUtf8(help.out);
    // The text shown on failure is the whole help, so a wrong first line can be seen in full.
    QVERIFY2(text.startsWith(u"usage: kelvo-cli "_s + name), qPrintable(text));
    for (const QString &o : options) {
        // The lookahead refuses a match followed by a letter, digit or dash. In watch's help,
        // "--csv-sep" alone does not count as naming "--csv", and "--from" is not found inside a
        // longer option.
        const QRegularExpression named(QRegularExpression::escape(o) + u"(?![a-z0-9-])"_s);
        QVERIFY2(named.match(text).hasMatch(), qPrintable(o + u" is not in the help of "_s + name));
    }
    // The same whole-name match, which must fail for every option the row says is not offered.
    for (const QString &o : notOffered) {
        const QRegularExpression named(QRegularExpression::escape(o) + u"(?![a-z0-9-])"_s);
        QVERIFY2(!named.match(text).hasMatch(), qPrintable(o + u" is offered by "_s + name));
    }

    // Each option is taken by the parser: given all at once with a value each,
    // then --help, nothing is refused and nothing runs.
    QStringList all = command;
    // Each option is followed by "1". For variables this runs "variables --tsv 1 --json 1 --help".
    // Exit 0 and output equal to the help show that neither option was refused, and the trailing
    // --help keeps the command from running.
    for (const QString &o : options)
        all << o << u"1"_s;
    const auto accepted = cli(all + QStringList{u"--help"_s});
    // On failure the message is the program's standard error, which names the refused option.
    QVERIFY2(accepted.exitCode == 0, accepted.err.constData());
    QCOMPARE(accepted.out, help.out);

    // One message of one shape, nothing on standard output, exit 2.
    const QString group = command.first();
    // Anchored at both ends with the final "\n", so standard error must be exactly one line:
    // "kelvo-cli mem read: <reason> (kelvo-cli help mem lists its options)". The reason is
    // captured for the prefix check.
    const QRegularExpression shape(u"^kelvo-cli "_s + QRegularExpression::escape(name) + u": (.+) \\(kelvo-cli help "_s
                                   + QRegularExpression::escape(group) + u" lists its options\\)\\n$"_s);
    // Each refusal must exit 2 and print nothing on standard output.
    auto refused = [&](const QStringList &args, const QString &why) {
        const auto r = cli(args);
        QVERIFY2(r.exitCode == 2, qPrintable(args.join(' ') + u" -> "_s + QString::number(r.exitCode)));
        QVERIFY2(r.out.isEmpty(), r.out.constData());
        // A graphical command's platform may add its own notice first.
        QString err = QString::fromUtf8(r.err);
        // Only a leading line starting "QStandardPaths: " is removed. Any other extra text still
        // breaks the one-line shape.
        err.remove(QRegularExpression(u"^QStandardPaths: [^\n]*\n"_s));
        const auto m = shape.match(err);
        QVERIFY2(m.hasMatch(), r.err.constData());
        // The captured reason only has to begin with the expected words, so it may say more after
        // them.
        QVERIFY2(m.captured(1).startsWith(why), r.err.constData());
    };
    // A made-up option must be refused as unknown by every command.
    refused(command + QStringList{u"--no-such-option"_s}, u"unknown option --no-such-option"_s);
    for (const QString &o : notOffered)
        refused(command + QStringList{o, u"1"_s}, u"unknown option "_s + o);
    if (!valueOption.isEmpty())
        refused(command + QStringList{u"x"_s, valueOption}, u"missing value for "_s + valueOption);
}

// Refusals with their own wording. Each row gives the arguments, the exact exit code and a piece
// of text that standard error must contain.
void TstCliOptions::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Two --address options are refused with exit 2 even though the line options are valid.
    QTest::newRow("an option given twice") << QStringList{"identify", "--port", "/dev/null", "--address", "1", "--address", "2"} << 2
                                           << "kelvo-cli identify: --address given twice";
    // A group given alone names the sub-commands it has. For events these are read and show.
    QTest::newRow("no sub-command") << QStringList{"events"} << 2 << "kelvo-cli events: a sub-command is needed; give read, show";
    QTest::newRow("an unknown sub-command") << QStringList{"mem", "peek"} << 2 << "kelvo-cli mem: unknown sub-command peek";
    // The message only has to appear somewhere in standard error, so it is matched without the
    // "kelvo-cli" prefix.
    QTest::newRow("help on no command") << QStringList{"help", "frobnicate"} << 2 << "unknown command: frobnicate";
    // A value that looks like an option is still the value.
    QTest::newRow("a value beginning with dashes") << QStringList{"dump", "--", "--missing.bin"} << 1 << "--missing.bin";
    // A stray operand where the command takes none.
    QTest::newRow("an operand of identify") << QStringList{"identify", "extra", "--port", "/dev/null"} << 2
                                            << "unexpected argument: extra";
    // --device on its own is refused even with a valid --port, because it only has meaning inside
    // a project.
    QTest::newRow("a device's name without its project") << QStringList{"identify", "--device", "Котельная", "--port", "/dev/null"} << 2
                                                        << "--device NAME goes with --project FILE.prj";
    // capacity declares --seconds, yet its stop action is given it and refuses it as an unexpected
    // argument.
    QTest::newRow("an option the action does not use") << QStringList{"capacity", "stop", "--seconds", "5", "--port", "/dev/null",
                                                                      "--device", "Ferrel", "--address", "1", "--confirm"}
                                                       << 2 << "unexpected argument: --seconds";
}

// The exit code must match exactly, while the message only has to be contained. A failure shows
// both the code and standard error.
void TstCliOptions::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const auto r = cli(args);
    QVERIFY2(r.exitCode == exitCode, qPrintable(QString::number(r.exitCode) + u": "_s + QString::fromUtf8(r.err)));
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

void TstCliOptions::readmeShowsTheProgramsHelp()
{
    // The program's top-level help must succeed before it is compared.
    const auto help = cli({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    const QString readme = readmeHelp();
    QVERIFY2(!readme.isEmpty(), "README.md has no block after \"$ kelvo-cli --help\"");
    // Line by line, so that a difference names its line.
    const QStringList want = QString::fromUtf8(help.out).split(QLatin1Char('\n'));
    const QStringList have = readme.split(QLatin1Char('\n'));
    // Only the lines both texts have are compared here, so the first difference is reported with
    // its number. The size check after the loop catches extra or missing lines.
    for (qsizetype i = 0; i < std::min(want.size(), have.size()); ++i)
        QVERIFY2(have[i] == want[i], qPrintable(u"README line %1 of the block: \"%2\", the program: \"%3\""_s.arg(i + 1).arg(have[i], want[i])));
    QCOMPARE(have.size(), want.size());
}

void TstCliOptions::shellCompletionOffersEachCommandsOptions_data()
{
    QTest::addColumn<QStringList>("words"); // after the program's name, the last one being completed
    QTest::addColumn<QStringList>("offered");
    // "--b" in events read offers the line option --baud and the sub-command's own --block. The
    // reply is sorted before comparing.
    QTest::newRow("a sub-command's options") << QStringList{"events", "read", "--b"} << QStringList{"--baud", "--block"};
    // --count belongs to mem read, so "--c" in mem write gets no reply at all.
    QTest::newRow("not another sub-command's") << QStringList{"mem", "write", "--c"} << QStringList{};
    // An earlier option and its value do not stop the completion from offering the sub-command's
    // options.
    QTest::newRow("after a line option") << QStringList{"mem", "read", "--port", "/dev/null", "--c"} << QStringList{"--count"};
    QTest::newRow("the driver on every line command") << QStringList{"watch", "--d"} << QStringList{"--device", "--driver"};
    // "--" alone offers every option of archive plot, including --help and --json, which every
    // command has.
    QTest::newRow("a command's flags") << QStringList{"archive", "plot", "--"}
                                       << QStringList{"--common-scale", "--help", "--json", "--png", "--size"};
    // After "help", a partial word is completed to a command name.
    QTest::newRow("help's command") << QStringList{"help", "wa"} << QStringList{"watch"};
}

void TstCliOptions::shellCompletionOffersEachCommandsOptions()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    // The completion function as bash would call it, on the program under test.
    QStringList quoted{test::cliPath()};
    for (const QString &w : words)
        quoted << u"'"_s + w + u"'"_s;
    // The completion script is sourced from the source tree. COMP_CWORD is words.size(), the index
    // of the last word because index 0 is the program: {"watch", "--d"} gives "COMP_WORDS=(path
    // 'watch' '--d'); COMP_CWORD=2". The reply is printed one entry per line.
    const QString script = QStringLiteral("source '" KELVO_SOURCE_DIR "/packaging/kelvo-cli.bash-completion'\n"
                                          "COMP_WORDS=(%1); COMP_CWORD=%2; _kelvo_cli; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                               .arg(quoted.join(QLatin1Char(' ')))
                               .arg(words.size());
    // The exit code of bash -c is that of its last command, the printf.
    const auto r = test::run(u"bash"_s, {u"-c"_s, script});
    QCOMPARE(r.exitCode, 0);
    // printf with no arguments left still prints its format once, a lone newline. Skipping empty
    // parts turns an empty COMPREPLY into an empty list.
    QStringList got = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted, so the order in which the script fills COMPREPLY does not matter.
    got.sort();
    QCOMPARE(got, offered);
}

// Builds main() around a QCoreApplication with no GUI and runs every slot of TstCliOptions.
QTEST_GUILESS_MAIN(TstCliOptions)
#include "tst_clioptions.moc"
