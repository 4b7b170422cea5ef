// The controller's own settings from a script, each through the exchange
// cycle and the system settings page's routine, as its buttons run them.
#include "DeviceCli.h"

#include "CycleSession.h"
#include "engine/Engine.h"
#include "service/ServiceAccess.h"
#include "JsonOut.h"
#include "config/pages/SlavesPage.h"
#include "config/pages/SystemPage.h"
#include "devices/DeviceAddress.h"
#include "exchange/ExchangeCycle.h"
#include "link/LineParams.h"
#include "project/Project.h"
#include "text/Numbers.h"

#include <QDateTime>

#include <algorithm>

namespace kelvo::cli {
namespace {

using cfgpages::TSystemPage;

// A message box's text as lines of a terminal.
QString plain(const QString &message)
{
    // Trimming first drops outer line breaks; each CRLF pair then becomes one LF before lone CRs
    // do, since the reverse order would split "\r\n" into two breaks. Example: " A\r\nB\rC "
    // becomes "A\nB\nC".
    QString s = message.trimmed();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// Each controller command opens this, asks its tasks, calls run() and ends with result(); messages
// gathers the page's texts across every run() so result() can add them to the JSON.
struct ControllerSession
{
    CycleSession s;

    // Options, then the identification; 0 ready, 1 no controller, 2 bad arguments.
    int open(Args &args, bool modbusLine = false)
    {
        // A nonzero code from parseDevice (2, bad arguments) is returned as is, so no
        // identification is tried on a bad command line.
        if (const int rc = s.parseDevice(args, modbusLine))
            return rc;
        // Version texts go to standard error here, leaving standard output to the command's own
        // values and messages.
        s.versionsOut = false;
        // A controller that does not answer gives 1, kept apart from 2 for bad arguments.
        return s.identify() ? 0 : 1;
    }
    TSystemPage &page() { return s.cycle->systemPage(); }
    QStringList messages; // the page's result texts of every run, for --json
    DeviceTasks &tasks() { return s.tasks; }

    // One cycle with the tasks raised, and the restart a write asks for in
    // the next one, as the program's timer runs them. Every message of
    // theirs goes to standard output. True when all of it succeeded.
    bool run(TaskKind asked)
    {
        CliOperator &op = s.session.op;
        // Echo is off so messages are not printed as they arise; from marks where this run's
        // messages begin, so only these are printed and kept afterwards.
        op.echo = false;
        const qsizetype from = op.messages().size();
        // Cleared so the check below and any done() call see only this run's cycles.
        s.results.clear();
        const bool line = s.runCycle(); // says why not
        // Needs a sound line and every result done; a sound line with no results at all also
        // counts as success.
        bool ok = line && std::all_of(s.results.cbegin(), s.results.cend(), [](const TaskResult &r) { return r.done(); });
        // An asked task still queued after the cycle was never run; it is taken out so it cannot
        // run later, and the run fails. The message is skipped when the line failed, since
        // runCycle already said why.
        if (s.tasks.take(asked)) {
            ok = false;
            if (line)
                printErr(QStringLiteral("the controller did not answer the identification: nothing was done"));
        }
        // A write that succeeded may have queued a restart; a second cycle runs it, and success
        // then rests on that restart alone.
        if (ok && s.tasks.has(TaskKind::ResetArdax)) {
            s.runCycle();
            ok = s.done(TaskKind::ResetArdax);
        }
        // Each new message is normalized once by plain(), kept for --json and printed.
        for (const QString &m : op.messages().mid(from)) {
            messages << plain(m);
            printOut(plain(m));
        }
        // Echo comes back on so later messages print as they arise.
        op.echo = true;
        return ok;
    }
    // A command's result for --json: its values, whether the work was done,
    // and the page's result texts; the status it returns.
    int result(QJsonObject o, bool done)
    {
        // Without --json nothing is written here; the command has printed its own text. The status
        // is 0 when done, else 1.
        if (jsonout::on()) {
            o.insert(QStringLiteral("messages"), QJsonArray::fromStringList(messages));
            jsonout::write(jsonout::done(o, done, messages));
        }
        return done ? 0 : 1;
    }
};

// Returns nullopt both when the option is absent and when it is out of range, so callers must test
// bad first; bad is only ever set, never cleared, so several calls can share one flag. Example:
// --set 300 with 0..255 prints "--set takes 0..255".
std::optional<int> numberOption(Args &args, const QString &option, int min, int max, bool &bad)
{
    const auto text = args.take(option);
    if (!text)
        return std::nullopt;
    const auto n = parseInt(text->trimmed());
    if (!n || *n < min || *n > max) {
        printErr(QStringLiteral("%1 takes %2..%3").arg(option).arg(min).arg(max));
        bad = true;
        return std::nullopt;
    }
    return n;
}

int clockCommand(Args &args)
{
    // Parsed before the controller is opened, so a malformed date costs no line traffic and
    // returns 2.
    const auto set = args.take(QStringLiteral("--set"));
    QDateTime at;
    // "now" leaves at invalid, which later selects the page's computer-clock button instead of
    // typed fields.
    if (set && *set != QLatin1String("now")) {
        at = QDateTime::fromString(set->trimmed(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // Years outside 2000..2099 are refused: "01.01.1999 00:00:00" returns 2.
        if (!at.isValid() || at.date().year() < 2000 || at.date().year() > 2099) {
            printErr(QStringLiteral("--set takes now or \"dd.mm.yyyy hh:mm:ss\" (2000..2099)"));
            return 2;
        }
    }
    ControllerSession d;
    if (const int rc = d.open(args))
        return rc;
    // No --set: a read, and the printed and JSON values are the page's Date and Time fields after
    // it.
    if (!set) {
        d.tasks().ask(TaskKind::ReadDateTime);
        if (!d.run(TaskKind::ReadDateTime))
            return d.result({}, false);
        // Plain text only without --json, since result() writes the JSON form.
        if (!jsonout::on())
            printOut(d.page().text("Date") + u' ' + d.page().text("Time"));
        return d.result({{QStringLiteral("date"), d.page().text("Date")}, {QStringLiteral("time"), d.page().text("Time")}}, true);
    }
    // Valid only when a date was typed; both fields are filled in the page's own formats before
    // the write is asked.
    if (at.isValid()) {
        d.page().setFieldText("Date", at.date().toString(QStringLiteral("dd.MM.yyyy")));
        d.page().setFieldText("Time", at.time().toString(QStringLiteral("HH:mm:ss")));
    } else {
        d.page().press(TSystemPage::Button::PcDateTime);
    }
    d.tasks().ask(TaskKind::WriteDateTime);
    const bool done = d.run(TaskKind::WriteDateTime);
    // The reported date and time are the page's fields after the run, whether or not the write
    // succeeded.
    return d.result({{QStringLiteral("date"), d.page().text("Date")}, {QStringLiteral("time"), d.page().text("Time")}}, done);
}

// A panel of the page read, or --set N typed into it and written.
int panelCommand(Args &args, const char *panel, const char *key, int min, int max, TaskKind read, TaskKind write)
{
    bool bad = false;
    // Range is checked before connecting: delay --set 256 returns 2 with no line opened.
    const auto set = numberOption(args, QStringLiteral("--set"), min, max, bad);
    if (bad)
        return 2;
    ControllerSession d;
    if (const int rc = d.open(args))
        return rc;
    // The write types the number into the panel's field as text, and its JSON reports the
    // requested value, not one read back.
    if (set) {
        d.page().setFieldText(panel, QString::number(*set));
        d.tasks().ask(write);
        const bool done = d.run(write);
        return d.result({{QLatin1String(key), *set}}, done);
    }
    d.tasks().ask(read);
    if (!d.run(read))
        return d.result({{QLatin1String(key), QJsonValue::Null}}, false);
    // In JSON the panel's text is turned into a number by jsonout::number.
    if (!jsonout::on())
        printOut(d.page().text(panel));
    return d.result({{QLatin1String(key), jsonout::number(d.page().text(panel))}}, true);
}

int delayCommand(Args &args)
{
    // Reply delay in the page's ReplyDelay panel, 0..255.
    return panelCommand(args, "ReplyDelay", "delay", 0, 255, TaskKind::ReadDelay, TaskKind::WriteDelay);
}

int addressCommand(Args &args)
{
    // The Ardax address panel, 1..127, matching the Ardax address range.
    return panelCommand(args, "AddressArdax", "ardaxAddress", 1, 127, TaskKind::ReadAddress, TaskKind::WriteAddress);
}

int mbparamsCommand(Args &args)
{
    // Here --set is a flag with no value; the new values come from the other options.
    const bool set = args.takeFlag(QStringLiteral("--set"));
    bool bad = false;
    const auto address = numberOption(args, QStringLiteral("--mb-address"), 1, 247, bad);
    const auto format = args.take(QStringLiteral("--format"));
    const auto order = args.take(QStringLiteral("--float"));
    // With --set, --baud is the Modbus rate to write; the Ardax line's own is 9600 anyway.
    const auto baud = set ? args.take(QStringLiteral("--baud")) : std::nullopt;
    if (bad)
        return 2;
    // The write-only options without --set are an error with status 2; --baud is not taken then,
    // so it stays a line option.
    if (!set && (address || format || order)) {
        printErr(QStringLiteral("give --set to write the Modbus parameters"));
        return 2;
    }
    // Checked before connecting; a name floatOrderNamed does not know gives status 2.
    if (order && !floatOrderNamed(*order)) {
        printErr(QStringLiteral("--float takes mant_ord or ord_mant"));
        return 2;
    }
    ControllerSession d;
    if (const int rc = d.open(args))
        return rc;
    // Written only after they were read: the lists are the device's then.
    d.tasks().ask(TaskKind::ReadMBParams);
    if (!d.run(TaskKind::ReadMBParams))
        return d.result({}, false);
    // Reads the page fields on each call, so after a write it reports whatever the page then
    // holds.
    auto values = [&] {
        const TSystemPage &p = d.page();
        return QJsonObject{{QStringLiteral("mbAddress"), jsonout::number(p.text("MB_Address"))},
                           {QStringLiteral("baud"), jsonout::number(p.field(QStringLiteral("MB_Params.Baud"))->valueText())},
                           {QStringLiteral("format"), p.field(QStringLiteral("MB_Params.Format"))->valueText()},
                           {QStringLiteral("float"), p.field(QStringLiteral("MB_Params.bit7"))->valueText()},
                           {QStringLiteral("set"), set}};
    };
    auto print = [&] {
        if (jsonout::on())
            return;
        const TSystemPage &p = d.page();
        const auto *b = p.field(QStringLiteral("MB_Params.Baud"));
        const auto *f = p.field(QStringLiteral("MB_Params.Format"));
        const auto *o = p.field(QStringLiteral("MB_Params.bit7"));
        printOut(QStringLiteral("address %1, %2, %3, %4").arg(p.text("MB_Address"), b->valueText(), f->valueText(), o->valueText()));
    };
    // The values read are printed before any write, and again after one that succeeded.
    print();
    if (!set)
        return d.result(values(), true);
    QString why;
    // An absent option passes as nullopt or an empty string; when the page refuses the choice, its
    // reason is printed and the status is 2, with no write asked.
    if (!d.page().chooseModbus(address, baud.value_or(QString()), format.value_or(QString()), &why)) {
        printErr(why);
        return 2;
    }
    // The float order enum's integer is used as the field's choice index.
    if (order)
        d.page().setFieldChoice("MB_Params.bit7", int(*floatOrderNamed(*order)));
    d.tasks().ask(TaskKind::WriteMBParams);
    if (!d.run(TaskKind::WriteMBParams))
        return d.result(values(), false);
    print();
    return d.result(values(), true);
}

int soundCommand(Args &args)
{
    // removeAll counts every occurrence; both words or neither gives the usage text and status 2.
    const bool on = args.operands.removeAll(QStringLiteral("on")) > 0;
    const bool off = args.operands.removeAll(QStringLiteral("off")) > 0;
    if (on == off) {
        printErr(usageOf(QStringLiteral("sound")));
        return 2;
    }
    ControllerSession d;
    if (const int rc = d.open(args))
        return rc;
    // Choice 0 is on, 1 is off; no task is asked here, so run() checks for the Sound task after
    // pressing the page's button.
    d.page().setFieldChoice("SoundOn", on ? 0 : 1);
    d.page().press(TSystemPage::Button::Sound);
    const bool done = d.run(TaskKind::Sound);
    return d.result({{QStringLiteral("sound"), on}}, done);
}

int resetCommand(Args &args)
{
    ControllerSession d;
    if (const int rc = d.open(args))
        return rc;
    d.tasks().ask(TaskKind::ResetArdax);
    // run()'s own verdict is not used; the status depends only on whether the restart task is
    // done.
    d.run(TaskKind::ResetArdax);
    return d.result({}, d.s.done(TaskKind::ResetArdax));
}

int toModbusCommand(Args &args)
{
    ControllerSession d;
    if (const int rc = d.open(args))
        return rc;
    d.page().press(TSystemPage::Button::ToModbus); // the parameter read and the switch
    // The button is pressed instead of a task being asked, and success is judged by the ToModbus
    // result.
    d.run(TaskKind::ToModbus);
    if (!d.s.done(TaskKind::ToModbus))
        return d.result({}, false);
    // The line the controller was switched to, as the switch took it from
    // the page: the project's current line and first single device need not
    // be this controller's.
    const auto now = d.page().modbusSettings(nullptr);
    // When the page yields no settings, the command fails with status 1 despite the switch having
    // been done.
    if (!now)
        return d.result({}, false);
    // The packed line parameters are decoded into a frame text and a baud rate.
    const ModbusLineParams line = ModbusLineParams::decode(now->params);
    if (jsonout::on())
        return d.result({{QStringLiteral("protocol"), line.frame()},
                         {QStringLiteral("baud"), jsonout::number(line.baud())},
                         {QStringLiteral("mbAddress"), int(now->address)}},
                        true);
    // Printed as options a next command can take, such as to-ardax; returns 0 directly since the
    // JSON case was handled above.
    printOut(QStringLiteral("--protocol \"%1\" --baud %2 --address %3").arg(line.frame(), line.baud()).arg(now->address));
    return 0;
}

int toArdaxCommand(Args &args)
{
    ControllerSession d;
    // true puts the session on the Modbus line, with --address as the required Modbus address.
    if (const int rc = d.open(args, true))
        return rc;
    d.tasks().ask(TaskKind::ToArdax);
    d.run(TaskKind::ToArdax);
    return d.result({}, d.s.done(TaskKind::ToArdax));
}

int slaveSettingsCommand(Args &args)
{
    // The subcommand is the name's second word: "slave version" gives "version".
    const QString what = args.command().name.section(QLatin1Char(' '), 1);
    const auto slave = args.take(QStringLiteral("--slave"));
    const auto to = what == QLatin1String("address") ? args.take(QStringLiteral("--new")) : std::nullopt;
    // --new is taken only for address, so the mismatch test fails only when address lacks --new or
    // --slave is missing.
    if (!slave || (what == QLatin1String("address")) != to.has_value()) {
        printErr(usageOf(QStringLiteral("slave ") + what));
        return 2;
    }
    ControllerSession d;
    // The controller is identified first; the slave work then runs on a fresh TSlavesPage, not
    // through the cycle's pages.
    if (const int rc = d.open(args))
        return rc;
    // The page's own operation, its checks and its messages.
    cfgpages::TSlavesPage page;
    page.setText(QStringLiteral("EditAddressSlave"), *slave);
    if (to)
        page.setText(QStringLiteral("EditNewAddressSlave"), *to);
    // Same echo and from pattern as run(), so only this operation's messages are collected.
    CliOperator &op = d.s.session.op;
    op.echo = false;
    const qsizetype from = op.messages().size();
    // As the page's buttons do: through the service tools' access, which over
    // the driver opens a link for the command (the cycle's closed at its end).
    const service::ServiceAccess::Session master = d.s.engine->service().ready(op);
    // A failed ready() skips the page's call and counts as failure; any word other than version or
    // reset means an address change.
    const bool ok = master && (what == QLatin1String("version") ? page.askVersion(*master, op)
                               : what == QLatin1String("reset") ? page.restart(*master, op)
                                                                : page.changeAddress(*master, op));
    for (const QString &m : op.messages().mid(from)) {
        d.messages << plain(m);
        printOut(plain(m));
    }
    // The version label is read either way but printed only after a successful version request and
    // without --json.
    const QString version = page.field(QStringLiteral("LblSlaveVersion"))->text;
    if (ok && what == QLatin1String("version") && !jsonout::on())
        printOut(version);
    QJsonObject o{{QStringLiteral("slave"), jsonout::number(*slave)}};
    if (what == QLatin1String("version"))
        o.insert(QStringLiteral("version"), ok ? QJsonValue(version) : QJsonValue(QJsonValue::Null));
    if (to)
        o.insert(QStringLiteral("newAddress"), jsonout::number(*to));
    return d.result(o, ok);
}

} // namespace

QList<Command> deviceCommands()
{
    // Shared by every command but to-ardax, which takes its own Modbus address option.
    const Option address{"--address", "N", "the controller's Ardax address (1..127, 127 by default)"};
    QList<Command> out{
        {QStringLiteral("clock"), QStringLiteral("read or set a controller's date and time"), QString(),
         {{"--set", "now|\"dd.mm.yyyy hh:mm:ss\"", "set the date and time (now: the computer's)"}, address}, LineUse::Any,
         QStringLiteral("read or set the date and time. The controller's own settings are each set as the page\n"
                        "\"Системная конфигурация\" sets them, through the exchange cycle; each prints the page's result\n"
                        "texts; a write that succeeded is followed by the restart it asks for"),
         &clockCommand},
        {QStringLiteral("delay"), QStringLiteral("read or set a controller's reply delay"), QString(),
         {{"--set", "MS", "set the reply delay (0..255)"}, address}, LineUse::Any, QStringLiteral("read or set the reply delay (0..255)"),
         &delayCommand},
        {QStringLiteral("address"), QStringLiteral("read or change a controller's Ardax address"), QString(),
         {{"--set", "N", "change the Ardax address (1..127)"}, address}, LineUse::Any,
         QStringLiteral("read or change the Ardax address (1..127)"), &addressCommand},
        {QStringLiteral("mbparams"), QStringLiteral("read or write a controller's Modbus line parameters"), QString(),
         {{"--set", nullptr, "write the parameters back with the values given"},
          {"--mb-address", "N", "with --set: the Modbus address (1..247)"},
          {"--format", "F", "with --set: the Modbus format, \"MODBUS RTU 8E1\" or 8E1"},
          {"--float", "mant_ord|ord_mant", "with --set: the float word order"},
          address},
         LineUse::Any,
         QStringLiteral("read the Modbus line parameters; --set writes them back with the values given (N 1..247,\n"
                        "B 4800..38400 given with --baud, F \"MODBUS RTU 8E1\" or 8E1); with --set, --baud is the Modbus\n"
                        "rate to write"),
         &mbparamsCommand},
        {QStringLiteral("sound"), QStringLiteral("switch a controller's sound on or off"), QStringLiteral("on|off"), {address}, LineUse::Any,
         QStringLiteral("switch the sound"), &soundCommand},
        {QStringLiteral("reset"), QStringLiteral("restart a controller"), QString(), {address}, LineUse::Any,
         QStringLiteral("restart the controller"), &resetCommand},
        {QStringLiteral("to-modbus"), QStringLiteral("switch a controller to its Modbus line"), QString(), {address}, LineUse::Any,
         QStringLiteral("switch the controller to its Modbus line (read first)"), &toModbusCommand},
        {QStringLiteral("to-ardax"), QStringLiteral("switch a controller on its Modbus line back to Ardax"), QString(),
         {{"--address", "N", "the controller's Modbus address (1..247)", true}}, LineUse::Any,
         QStringLiteral("switch a controller on its Modbus line (address N, 1..247; the line's --protocol and --baud\n"
                        "are its Modbus format and rate) back to Ardax"),
         &toArdaxCommand},
    };
    // Each command in the list is passed to offersProject after the list is built.
    for (Command &c : out)
        offersProject(c);
    return out;
}

QList<Command> slaveSettingsCommands()
{
    const Option address{"--address", "N", "the controller's Ardax address (1..127, 127 by default)"};
    // The trailing true matches that of to-ardax's --address, which its text calls required.
    const Option slave{"--slave", "N", "the slave's address on the controller's line (1..127)", true};
    const QString text = QStringLiteral("a slave on the controller's own line, through the controller as the tab \"Ведомые\" does it");
    QList<Command> out{
        {QStringLiteral("slave version"), QString(), QString(), {slave, address}, LineUse::Any, text, &slaveSettingsCommand},
        {QStringLiteral("slave reset"), QString(), QString(), {slave, address}, LineUse::Any, text, &slaveSettingsCommand},
        {QStringLiteral("slave address"), QString(), QString(),
         {slave, {"--new", "M", "the slave's new address (1..127)", true}, address}, LineUse::Any, text, &slaveSettingsCommand},
    };
    for (Command &c : out)
        offersProject(c);
    return out;
}

} // namespace kelvo::cli
