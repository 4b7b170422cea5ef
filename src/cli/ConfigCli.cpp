/*
 * Implements read-config, write-config, config show and config set. The two transfer commands
 * check their arguments through parse into a DeviceSession and then branch on the type. A Zelvar
 * goes through identification, a configuration-version check and the engine's ReadConfig or
 * WriteConfig task, exchanging a configuration file. A Dorvik or Ferrel goes through readTable or
 * writeTable, moving the device's tables to or from a configuration-table file. config show and
 * config set work on a file alone, through the configuration pages' models, and config set saves
 * only when every value was accepted; with --json each command writes one JSON object in place of
 * its text lines.
 */
#include "ConfigCli.h"

#include "CycleSession.h"
#include "JsonOut.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "config/ConfigTransfer.h"
#include "config/VarConf.h"
#include "config/pages/ConfigScript.h"
#include "config/pages/PageRegistry.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "exchange/ExchangeCycle.h"
#include "link/LineParams.h"
#include "project/Pribor.h"
#include "text/Cp1251.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"
#include "exchange/ConfigTableTransfer.h"
#include "project/DeviceTables.h"
#include "project/TableFiles.h"

namespace kelvo::cli {
namespace {

// What read-config and write-config did, for --json.
void writeTransfer(DeviceSession &s, const QString &file, const char *done)
{
    // Maps the session's type back to the short name --device takes; a type that matches none of
    // the three leaves device empty in the JSON.
    QString device;
    for (const char *name : {"Zelvar", "Dorvik", "Ferrel"}) // as --device names it
        if (devicetypes::byShortName(QLatin1String(name)) == s.type)
            device = QLatin1String(name);
    // `done` becomes a key whose value is true, e.g.
    // {"device":"Zelvar","file":"c.bin","read":true}.
    jsonout::write({{QStringLiteral("device"), device}, {QStringLiteral("file"), file}, {QLatin1String(done), true}});
}

// A page's field as JSON: a check box is a boolean, a list its chosen item
// (null when none) with the index, a typed text a number when it is one.
QJsonObject fieldJson(const cfgpages::TCfgPage &page, const cfgpages::PageField &f)
{
    // Every field carries its key, page id, trimmed caption, full label and displayed text; kind
    // and value are added per kind below.
    QJsonObject o{{QStringLiteral("key"), f.key}, {QStringLiteral("page"), page.id()},
                  {QStringLiteral("caption"), page.caption().trimmed()}, {QStringLiteral("label"), f.fullLabel()},
                  {QStringLiteral("text"), f.valueText()}};
    switch (f.kind) {
    case cfgpages::FieldKind::Check:
        o.insert(QStringLiteral("kind"), QStringLiteral("check"));
        o.insert(QStringLiteral("value"), f.checked);
        break;
    case cfgpages::FieldKind::Choice:
        o.insert(QStringLiteral("kind"), QStringLiteral("choice"));
        // A negative choice means no item is chosen, so value is null while "choice" still carries
        // the negative index.
        o.insert(QStringLiteral("value"), f.choice < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(f.valueText()));
        o.insert(QStringLiteral("choice"), f.choice);
        break;
    default: {
        o.insert(QStringLiteral("kind"), QStringLiteral("edit"));
        // jsonout::number gives null when the text is not a number, and then the raw text is kept
        // as a string: "12" becomes 12, "abc" stays "abc".
        const QJsonValue n = jsonout::number(f.text);
        o.insert(QStringLiteral("value"), n.isNull() ? QJsonValue(f.text) : n);
    }
    }
    return o;
}

// 0 ready, 2 bad arguments.
int parse(DeviceSession &s, Args &args, const QString &fileOption, bool takesYes, QString &file)
{
    // Only write-config passes takesYes, so read-config never takes --yes and the operator's
    // answer stays off.
    s.session.op.yes = takesYes && args.takeFlag(QStringLiteral("--yes"));
    // A missing --device means Zelvar.
    if (!s.takeOptions(args, QStringLiteral("Zelvar")))
        return 2;
    // A Zelvar's configuration needs an Ardax protocol format; a Dorvik or Ferrel passes this
    // check and later takes the table path.
    if (s.zelvar() && !isArdaxFormat(s.session.protocol)) {
        printErr(QStringLiteral("the configuration travels over Ardax only (--protocol \"ARDAX 8N1\")"));
        return 2;
    }
    const auto f = args.take(fileOption);
    // An empty value is refused like a missing one; the message names FILE.bin for a Zelvar and
    // FILE otherwise.
    if (!f || f->isEmpty()) {
        printErr(fileOption + (s.zelvar() ? QStringLiteral(" FILE.bin is required") : QStringLiteral(" FILE is required")));
        return 2;
    }
    file = *f;
    if (!args.operands.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
        return 2;
    }
    // Without a line the status is 2 and the session is not started.
    if (!s.session.lineGiven())
        return 2;
    // Reached only after every argument check has passed.
    s.start();
    return 0;
}

// The current device's configuration record, the one the transfer tasks fill and send.
TVarConf &record(DeviceSession &s)
{
    return s.device().VarConfig;
}

// A controller answers only when its configuration version was read too.
bool identifyController(DeviceSession &s)
{
    // identify states its own reason when it fails.
    if (!s.identify())
        return false;
    // A completed identification count of 0 means the answer came but the configuration version
    // was not read.
    if (s.cycle->identificationsCompleted == 0) {
        printErr(QStringLiteral("the controller answers, but its configuration version could not be read"));
        return false;
    }
    return true;
}

// Dorvik and Ferrel: identify, run one ReadConfig cycle, then write the device's tables as a
// configuration-table document encoded in CP1251; the document's messages are printed but do not
// stop the save.
int readTable(DeviceSession &s, const QString &file)
{
    if (!s.identify())
        return 1;
    s.tasks.ask(TaskKind::ReadConfig);
    s.runCycle();
    // The line status of runCycle is not checked here; done alone decides whether the read counts.
    if (!s.done(TaskKind::ReadConfig))
        return 1;
    QStringList messages;
    const QString text = vars::tablefiles::documentText(s.device().tables(), vars::tablefiles::Kind::Configuration, &messages);
    for (const QString &m : messages)
        printErr(m);
    QString error;
    if (!saveFileSafely(file, cp1251::encode(text), &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + file + QStringLiteral(": ") + error);
        return 1;
    }
    // With --json the JSON object replaces the confirmation line.
    if (jsonout::on())
        writeTransfer(s, file, "read");
    else
        printOut(QStringLiteral("Конфигурация прочитана: ") + file);
    return 0;
}

// The file is read and parsed into the device's tables before identification, so a bad file ends
// with status 1 before the device is asked.
int writeTable(DeviceSession &s, const QString &file)
{
    QString error;
    const std::optional<QByteArray> bytes = vars::tablefiles::readFileBytes(file, &error);
    if (!bytes) {
        printErr(error + QStringLiteral(" ") + file);
        return 1;
    }
    const auto out = vars::tablefiles::readDocument(s.device().tables(), vars::tablefiles::Kind::Configuration, *bytes,
                                                    s.type->FSVName);
    for (const QString &m : out.messages)
        printErr(m);
    // Any message refuses the write, even when the document parsed.
    if (!out.ok || !out.messages.isEmpty())
        return 1;
    if (!s.identify())
        return 1;
    s.tasks.ask(DeviceTask::writeConfig());
    s.runCycle();
    if (!s.done(TaskKind::WriteConfig))
        return 1;
    // Without --json a successful table write prints nothing.
    if (jsonout::on())
        writeTransfer(s, file, "written");
    return 0;
}

// Zelvar path: identify, refuse a controller holding another configuration version, run
// ReadConfig, then save the record as a configuration file.
int readConfigCommand(Args &args)
{
    DeviceSession s;
    QString file;
    if (const int rc = parse(s, args, QStringLiteral("--out"), false, file))
        return rc;
    if (!s.zelvar())
        return readTable(s, file);
    if (!identifyController(s))
        return 1;
    // Only TVarConf::kVersion is read; any other version stops before a ReadConfig task is asked.
    if (record(s).CfgVersion != TVarConf::kVersion) {
        printErr(QStringLiteral("the controller holds a configuration of version %1, not 2,00: not read")
                     .arg(versionText(record(s).CfgVersion)));
        return 1;
    }
    s.tasks.ask(TaskKind::ReadConfig);
    // A false runCycle means the line failed and its reason was already printed.
    if (!s.runCycle())
        return 1;
    if (!s.done(TaskKind::ReadConfig))
        return 1;
    QString error;
    if (!configfile::WriteConfToFile(record(s), file, &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + file + QStringLiteral(": ") + error);
        return 1;
    }
    if (jsonout::on())
        writeTransfer(s, file, "read");
    else
        printOut(QStringLiteral("Конфигурация прочитана: ") + file);
    return 0;
}

// The Zelvar file is read into the record before identification, so an unreadable file fails with
// status 1 before the controller is asked.
int writeConfigCommand(Args &args)
{
    DeviceSession s;
    QString file;
    if (const int rc = parse(s, args, QStringLiteral("--in"), true, file))
        return rc;
    if (!s.zelvar())
        return writeTable(s, file);
    QString error;
    if (!configfile::ReadConfigFile(record(s), file, &error)) {
        printErr(error);
        return 1;
    }
    if (!identifyController(s))
        return 1;
    // Set when the identification found another configuration version and the overwrite was not
    // agreed; --yes agrees to it.
    if (s.cycle->ConfigVersionDeclined) {
        printErr(QStringLiteral("not written: the controller holds a configuration of another version (give --yes to overwrite it)"));
        return 1;
    }
    // Two Yes answers during the identification have already written it.
    if (!s.result(TaskKind::WriteConfig)) {
        // Otherwise one WriteConfig task is asked and run now; in both cases done below checks the
        // task's latest result.
        s.tasks.ask(DeviceTask::writeConfig());
        if (!s.runCycle())
            return 1;
    }
    if (!s.done(TaskKind::WriteConfig))
        return 1;
    if (jsonout::on())
        writeTransfer(s, file, "written");
    return 0;
}

// The record of a configuration file; false after saying why.
bool loadConfigFile(const QString &path, TVarConf &record)
{
    // The configuration file's reader supplies the error text printed below.
    QString error;
    if (configfile::ReadConfigFile(record, path, &error))
        return true;
    printErr(error);
    return false;
}

// Takes exactly one operand, the file; a --page given with an empty value is refused with the
// usage.
int configShow(Args &parsed)
{
    const auto page = parsed.take(QStringLiteral("--page"));
    QStringList &args = parsed.operands;
    if ((page && page->isEmpty()) || args.size() != 1) {
        printErr(usageOf(QStringLiteral("config show")));
        return 2;
    }
    TVarConf record;
    if (!loadConfigFile(args[0], record))
        return 1;
    QStringList lines;
    // showLines fills the text lines for every page or for the named one; its false is reported
    // with the list of page ids.
    if (!cfgpages::showLines(record, page.value_or(QString()), lines)) {
        printErr(QStringLiteral("no page named \"%1\"; pages: %2").arg(*page, cfgpages::pageIds().join(QStringLiteral(", "))));
        return 2;
    }
    if (jsonout::on()) {
        // The same fields, from the pages themselves.
        QJsonArray fields;
        // With --page the list holds only the page found by name; otherwise every page is created.
        auto pages = page ? std::vector<std::unique_ptr<cfgpages::TCfgPage>>{} : cfgpages::createPages();
        if (page)
            pages.push_back(cfgpages::findPage(*page));
        // The pages are bound to a copy, so showing them leaves the loaded record as it was read.
        TVarConf copy = record;
        for (auto &p : pages) {
            p->setRecord(&copy);
            p->show();
            // Only the visible fields are listed, as the page itself shows them.
            for (const cfgpages::PageField &f : p->fields())
                if (f.visible)
                    fields.append(fieldJson(*p, f));
        }
        jsonout::write({{QStringLiteral("file"), args[0]}, {QStringLiteral("fields"), fields}});
        return 0;
    }
    for (const QString &line : lines)
        printOut(line);
    return 0;
}

// Operands are the file and at least one KEY=VALUE; the file (or --out) is written only when
// setValues returns Done.
int configSet(Args &parsed)
{
    const auto page = parsed.take(QStringLiteral("--page"));
    const auto out = parsed.take(QStringLiteral("--out"));
    QStringList &args = parsed.operands;
    if ((page && page->isEmpty()) || (out && out->isEmpty()) || args.size() < 2) {
        printErr(usageOf(QStringLiteral("config set")));
        return 2;
    }
    // takeFirst leaves only the KEY=VALUE operands in args for setValues.
    const QString file = args.takeFirst();
    TVarConf record;
    if (!loadConfigFile(file, record))
        return 1;
    CliOperator op;
    // What the file will give back: the record as loaded, with the saved image read over it.
    const TVarConf loaded = record;
    // Packs the changed record into the file image and reads it back over a copy of the loaded
    // record, so setValues sees what a change becomes once saved; a field the image does not carry
    // keeps its loaded value.
    const cfgpages::Storage stored = [&loaded](const TVarConf &changed) {
        TVarConf back = loaded;
        configpacking::readFileImage(back, configpacking::fileImage(changed));
        return back;
    };
    const cfgpages::SetResult r = cfgpages::setValues(record, args, page.value_or(QString()), op, stored);
    if (r.status != cfgpages::SetResult::Done) {
        printErr(r.error + QStringLiteral("; nothing written"));
        // BadArgument gives 2; any other refusal, such as a value a page rejects, gives 1.
        return r.status == cfgpages::SetResult::BadArgument ? 2 : 1;
    }
    // Without --out the input file is overwritten.
    const QString target = out.value_or(file);
    QString error;
    if (!configfile::WriteConfToFile(record, target, &error)) {
        printErr(QStringLiteral("Ошибка сохранения файла ") + target + QStringLiteral(": ") + error);
        return 1;
    }
    if (jsonout::on()) {
        QJsonArray changes;
        for (const QString &change : r.changes) {
            // Each change is tab-separated key, old, new; value() gives an empty string for a
            // missing part.
            const QStringList kon = change.split(QLatin1Char('\t')); // key, old, new
            changes.append(QJsonObject{{QStringLiteral("key"), kon.value(0)}, {QStringLiteral("old"), kon.value(1)},
                                       {QStringLiteral("new"), kon.value(2)}});
        }
        jsonout::write({{QStringLiteral("file"), target}, {QStringLiteral("changes"), changes}});
        return 0;
    }
    for (const QString &change : r.changes)
        printOut(change);
    return 0;
}

} // namespace

QList<Command> configCommands()
{
    // Shared by both transfer commands, which also take any line option; the two file commands
    // take no line.
    const QList<Option> device{{"--device", "Zelvar|Dorvik|Ferrel", "the device's type (Zelvar by default)"},
                               {"--address", "N", "the controller's Ardax address (127 by default), or the Modbus address of a Dorvik or Ferrel"}};
    const Option page{"--page", "NAME", "only the fields of this page"};
    QList<Command> out{
        {QStringLiteral("read-config"), QStringLiteral("read a device's configuration (or configuration table) into a file"), QString(),
         device + QList<Option>{{"--out", "FILE", "the file to write", true}}, LineUse::Any,
         QStringLiteral("Zelvar (the default): reads a controller's whole configuration (13 blocks, up to four\n"
                        "attempts each) into a configuration file; a controller whose configuration version is\n"
                        "not 2,00 is not read. Dorvik, Ferrel: reads the configuration table over Modbus,\n"
                        "variable by variable, into a configuration-table file"),
         &readConfigCommand},
        {QStringLiteral("write-config"), QStringLiteral("write a configuration (or configuration-table) file to a device"), QString(),
         device + QList<Option>{{"--in", "FILE", "the file to write to the device", true},
                                {"--yes", nullptr, "overwrite a configuration of another version"}},
         LineUse::Any,
         QStringLiteral("writes a configuration file to the controller (12 steps); --yes answers the questions\n"
                        "about a controller holding a configuration of another version. The file does not hold\n"
                        "the pump alternation time: it is written as 0, as by the program after opening a file.\n"
                        "Dorvik, Ferrel: writes every writable variable of a configuration-table file\n"
                        "(address: the controller's Ardax address, 127 by default; the Modbus address of a\n"
                        "Dorvik or Ferrel, its type's default when absent)"),
         &writeConfigCommand},
        {QStringLiteral("config show"), QStringLiteral("show or set a configuration file's fields as the pages do"), QStringLiteral("FILE.bin"),
         {page}, LineUse::None,
         QStringLiteral("prints every field of a configuration file as the configuration window's pages show it:\n"
                        "key, tab, value, tab, page, tab, label; the key is the record's field as the memory dump\n"
                        "names it (ArrSensors[1].KindSensor); check boxes print 1 or 0, lists the chosen item"),
         &configShow},
        {QStringLiteral("config set"), QString(), QStringLiteral("FILE.bin KEY=VALUE..."),
         {page, {"--out", "FILE2.bin", "save to this file instead"}}, LineUse::None,
         QStringLiteral("applies values through the pages' own checks and rules, as \"Применить\" does, and saves\n"
                        "the file (or FILE2.bin); prints key, old and new value of every field that changed in it.\n"
                        "A refused value prints the page's message, exit status 1, and nothing is written; so\n"
                        "does a field the page shows disabled (a slave row not in use: its type first, in the first\n"
                        "free row, as the add buttons do) and a change the file cannot hold (TimeWorkPump).\n"
                        "A list takes an item's text or its index from 0. Pages: ")
             + cfgpages::pageIds().join(QStringLiteral(", ")),
         &configSet},
    };
    // Only the commands on a line are given --project, and they already declare --device.
    for (Command &c : out)
        if (c.line != LineUse::None)
            offersProject(c);
    return out;
}

} // namespace kelvo::cli
