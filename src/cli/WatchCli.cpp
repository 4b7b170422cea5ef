/*
 * Implements "watch" and "set", which drive a DeviceSession through the same exchange cycle the
 * visualisation uses. prepare is the shared first step: it reads the options, starts the session,
 * fixes the Modbus float word order, and fills the variable and watch tables either from a .vsl
 * file or from VAR arguments through buildTables, which runs the tables' own checks and refuses
 * the first marked row. placeIoPoints may then read a controller's I/O assignment tables over
 * Ardax. watch hands pass() to record() for repeated cycles; set puts a value in the watch row's
 * Set cell, raises the poll's set flag, runs passes until the poll reports the variable finished,
 * then reads it back once.
 */
#include "WatchCli.h"

#include "CycleSession.h"
#include "engine/Engine.h"
#include "WatchRecorder.h"
#include "config/ConfigImageFile.h"
#include "devices/DeviceAddress.h"
#include "devices/SpaceVar.h"
#include "exchange/ExchangeCycle.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "project/ParamsProject.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "project/WorkFiles.h"
#include "text/Numbers.h"
#include "exchange/CycleSteps.h"
#include "project/DeviceTables.h"
#include "variables/Identifiers.h"
#include "project/TableFiles.h"

#include <QDateTime>

namespace kelvo::cli {
namespace {

using namespace kelvo::vars;

// A VAR argument of the command line: NAME[:IDENT][/FORMAT].
struct VarArg
{
    QString text; // as given
    QString name;
    QString ident;
    QString format;
};

// The format is split off at the last slash first, then the identifier at the first colon:
// "A:VD0.346/float" gives name "A", ident "VD0.346" and format "float"; "A/" gives an empty
// format, and ":X" is refused for its empty name.
std::optional<VarArg> parseVarArg(const QString &text)
{
    VarArg s;
    s.text = text;
    QString rest = text;
    if (const qsizetype slash = rest.lastIndexOf(QLatin1Char('/')); slash >= 0) {
        s.format = rest.mid(slash + 1);
        rest = rest.left(slash);
    }
    if (const qsizetype colon = rest.indexOf(QLatin1Char(':')); colon >= 0) {
        s.ident = rest.mid(colon + 1);
        rest = rest.left(colon);
    }
    s.name = rest;
    if (s.name.isEmpty())
        return std::nullopt;
    return s;
}

// Each insertion goes before the page's current last row until the page has at least the asked
// number of rows; a page that is already long enough is left as it is.
void ensureRows(TTabless &t, int page, int rows)
{
    while (t.rowCount(page) < rows)
        t.insertRow(page, t.rowCount(page) - 1, true);
}

// What a marked cell of a table row says, for the refusal message.
QString reasons(const TTabless &t, int page, int row)
{
    // Header c+1 names column c, so the header list runs one ahead of the cell columns; value()
    // gives an empty name past its end.
    QStringList out;
    for (int c = 0; c < t.columnCount(); ++c)
        if (t.marked(page, row, c))
            out << t.headers().value(c + 1) + QStringLiteral(": ") + t.markReason(page, row, c);
    return out.join(QStringLiteral("; "));
}

// The variable and watch tables built from the VARs as the windows would
// fill them, checked; false after saying which VAR was refused and why.
bool buildTables(DeviceSession &s, const QList<VarArg> &varArgs)
{
    VariablesSide &v = s.device().tables().visual();
    s.device().tables().buildVisualEmpty(QString());
    TTabless &var = *v.tableVar;
    TTabless &watch = *v.tableVis;
    // The rows start below the page's comment row.
    ensureRows(var, 0, int(varArgs.size()) + 1);
    ensureRows(watch, 0, int(varArgs.size()) + 1);
    for (int i = 0; i < varArgs.size(); ++i) {
        const VarArg &given = varArgs[i];
        // A VAR without an identifier must name one of the type's built-in variables; any other
        // name is refused before the table check runs.
        if (given.ident.isEmpty()) {
            if (s.type->indexOfName(given.name) < 0) {
                printErr(given.text + QStringLiteral(": not a variable of a ") + s.type->FPrName + QStringLiteral(": give NAME:IDENT"));
                return false;
            }
            var.commitNameBox(0, i + 1, given.name); // the name box fills the identifier and comment
        } else {
            // With an identifier given, both cells are written directly and the table check below
            // decides whether they are acceptable.
            var.setCell(0, i + 1, col::Name, given.name);
            var.setCell(0, i + 1, col::Ident, given.ident);
        }
    }
    // The check marks bad cells; only the rows of the given VARs are inspected, and the first
    // marked one ends the build.
    var.CheckTableVar();
    for (int i = 0; i < varArgs.size(); ++i) {
        if (const QString why = reasons(var, 0, i + 1); !why.isEmpty()) {
            printErr(varArgs[i].text + QStringLiteral(": ") + why);
            return false;
        }
    }
    // The format rule: the variable list's default format must not be contradicted, an omitted
    // format takes the default, and the result must be one of the type's formats; e.g. default
    // "float" with "/int" given is refused.
    for (int i = 0; i < varArgs.size(); ++i) {
        const VarArg &given = varArgs[i];
        // The name is read back from the table cell rather than taken from the argument, so the
        // watch row refers to whatever the variable table now holds.
        const QString name = var.cell(0, i + 1, col::Name);
        const int item = v.varList.lastIndexOfName(name);
        const QString def = item >= 0 ? v.varList.FValue[item].DefaultFormat : QString();
        QString format = given.format;
        if (!def.isEmpty() && !format.isEmpty() && format != def) {
            printErr(given.text + QStringLiteral(": the format of ") + name + QStringLiteral(" is ") + def);
            return false;
        }
        if (format.isEmpty())
            format = def;
        if (format.isEmpty() || !s.type->FTypeFormat.contains(format)) {
            printErr(given.text + QStringLiteral(": give a format (") + s.type->FTypeFormat.join(QLatin1Char('|'))
                     + QStringLiteral("), as in NAME:IDENT/FORMAT"));
            return false;
        }
        watch.setCell(0, i + 1, col::Variable, name);
        watch.setCell(0, i + 1, col::Format, format);
    }
    // The watch table's own check runs after all rows are filled; its marks are reported per VAR
    // just like the variable table's.
    watch.CheckTableVis();
    for (int i = 0; i < varArgs.size(); ++i) {
        if (const QString why = reasons(watch, 0, i + 1); !why.isEmpty()) {
            printErr(varArgs[i].text + QStringLiteral(": ") + why);
            return false;
        }
    }
    return true;
}

// True as soon as any row on any page names a built-in variable whose Group is "NameOnly"; such
// rows get their place from the controller.
bool namesIoPoints(DeviceSession &s)
{
    const TTabless &var = *s.device().tables().visual().tableVar;
    for (int p = 0; p < var.pageCount(); ++p)
        for (int r = 0; r < var.rowCount(p); ++r) {
            const int i = s.type->indexOfName(var.cell(p, r, col::Name));
            if (i >= 0 && s.type->FValue[i].Group == QLatin1String("NameOnly"))
                return true;
        }
    return false;
}

struct WatchOptions
{
    // The number of passes; per the help text, 0 means polling until SIGINT or SIGTERM.
    int count = 1;
    // Milliseconds from the start of one pass to the start of the next.
    int interval = 1000;
    // A .vsl file to poll instead of VAR arguments; empty when not given.
    QString table;
    // A controller configuration file that supplies the places of the I/O points; empty when not
    // given.
    QString config;
    QList<VarArg> varArgs;
    // --float: the device's Modbus float word order; the session has no
    // project to learn it from.
    std::optional<FloatOrder> floatOrder;
    bool merge = false; // variables side by side share a read
    // Used only when merge is on; --merge-gap sets it and turns merging on.
    int mergeGap = ReadMerging::kDefaultGap;
};

// Whether a variable's value travels over Modbus as two registers, whose
// word order the device sets (as the poll pass decides it).
bool takesTwoRegisters(const TVarVisual &item, const TSpaceVar *type, bool writing)
{
    if (item.AdrPrib != 0)
        return false;
    if (item.Types != QLatin1String("VD") && item.Types != QLatin1String("AOut") && item.Types != QLatin1String("AIn"))
        return false;
    if (type && type->isDorvik() && item.Image == QLatin1String("AInSample"))
        return false;
    if (writing)
        return item.ActionByWrite.isEmpty() && item.FuncWriteMB != 0;
    return item.FuncReadMB >= 3
           && (item.ActionByRead.isEmpty() || item.ActionByRead.startsWith(QLatin1String("ReadDispleyAIn")));
}

// The polled variables that take two registers on this Modbus line; none over Ardax.
QStringList twoRegisterNames(DeviceSession &s, bool writing)
{
    // Over Ardax no word order applies, so no name is returned and no warning or refusal about
    // --float follows.
    if (isArdaxFormat(s.project->params().ProtocolAndFormatCurrent))
        return {};
    VariablesSide &v = s.device().tables().visual();
    TVisList probe;
    // A scratch visualisation list is filled from the watch table only to test its items; the
    // poll's own list is left untouched.
    v.tableVis->FillVisList(probe);
    QStringList names;
    for (const TVarVisual &item : probe.FValue)
        if (takesTwoRegisters(item, s.type, writing))
            names << item.Name;
    return names;
}

// The cells a table check marked, a line each.
void printTableErrors(const TTabless &t, const QString &table)
{
    // Every marked row on every page is printed, with page and row numbered from one.
    for (int p = 0; p < t.pageCount(); ++p)
        for (int r = 0; r < t.rowCount(p); ++r)
            if (const QString why = reasons(t, p, r); !why.isEmpty())
                printErr(QStringLiteral("  %1, page %2, row %3: %4").arg(table).arg(p + 1).arg(r + 1).arg(why));
}

// 0 ready, 2 bad arguments or a refused VAR, 1 a table file with errors.
int prepare(DeviceSession &s, Args &args, WatchOptions &o, bool watchOptions)
{
    if (!s.takeOptions(args, QString()))
        return 2;
    if (const auto f = args.take(QStringLiteral("--float"))) {
        o.floatOrder = floatOrderNamed(*f);
        if (!o.floatOrder) {
            printErr(QStringLiteral("--float takes mant_ord or ord_mant (the device's Modbus float word order)"));
            return 2;
        }
    }
    if (watchOptions) {
        // Both --count and --interval accept 0 or more; a value that is not a number or is
        // negative exits 2.
        for (const auto &[option, target, low] : {std::tuple{QStringLiteral("--count"), &o.count, 0},
                                                  std::tuple{QStringLiteral("--interval"), &o.interval, 0}}) {
            if (const auto v = args.take(option)) {
                const auto n = parseInt(*v);
                if (!n || *n < low) {
                    printErr(option + QStringLiteral(" takes a number of at least %1").arg(low));
                    return 2;
                }
                *target = *n;
            }
        }
        o.table = args.take(QStringLiteral("--table")).value_or(QString());
        o.merge = args.takeFlag(QStringLiteral("--merge"));
        // Giving --merge-gap turns merging on even without --merge; e.g. "--merge-gap 2" sets
        // merge and a gap of 2.
        if (const auto v = args.take(QStringLiteral("--merge-gap"))) {
            const auto n = parseInt(*v);
            if (!n || *n < 0 || *n > ReadMerging::kMaxGap) {
                printErr(QStringLiteral("--merge-gap takes 0..%1 registers").arg(ReadMerging::kMaxGap));
                return 2;
            }
            o.merge = true;
            o.mergeGap = *n;
        }
    }
    o.config = args.take(QStringLiteral("--config")).value_or(QString());
    for (const QString &a : std::as_const(args.operands)) {
        const auto given = parseVarArg(a);
        if (!given) {
            printErr(QStringLiteral("not a variable: ") + a);
            return 2;
        }
        o.varArgs << *given;
    }
    // With --table the file alone fills the tables below; VARs parsed here are then not used to
    // build them.
    if (o.varArgs.isEmpty() && o.table.isEmpty()) {
        printErr(QStringLiteral("name at least one variable (or --table FILE.vsl)"));
        return 2;
    }
    if (!s.session.lineGiven())
        return 2;
    // The session is started before the cycle's merge settings and the device's tables are
    // touched.
    s.start();
    s.cycle->mergeReads.on = o.merge;
    s.cycle->mergeReads.gap = o.mergeGap;
    DeviceTables &tables = s.device().tables();
    tables.setImageVariable(1); // the lines show names
    if (!o.config.isEmpty()) {
        QString error;
        // The controller check comes first, so another device type gets its own message instead of
        // a file error.
        if (!s.zelvar() || !configfile::ReadConfigFile(s.device().VarConfig, o.config, &error)) {
            printErr(s.zelvar() ? error : QStringLiteral("--config is a controller's configuration file"));
            return 2;
        }
    }
    // A project's device keeps its own word order unless --float says otherwise.
    if (s.fromProject() && !o.floatOrder)
        o.floatOrder = ModbusLineParams::decode(s.device().FParamsPrib->MBParams).order;
    // The device's word order, as the communication window sets it; "ord_mant"
    // when not given (and said where it matters). A --config file changes
    // neither it nor the address the cycle polls.
    const FloatOrder order = o.floatOrder.value_or(FloatOrder::OrdMant);
    // The order goes into both the device's parameters and the address the cycle polls, so the
    // reads use it.
    s.device().FParamsPrib->MBParams = withFloatOrder(s.device().FParamsPrib->MBParams, order);
    s.device().address.params = withFloatOrder(s.device().address.params, order);
    if (!o.table.isEmpty()) {
        QString error;
        const auto bytes = tablefiles::readFileBytes(o.table, &error);
        // A failed file read becomes an outcome whose only message is the read error.
        const auto out = bytes ? tablefiles::readDocument(tables, tablefiles::Kind::Visualisation, *bytes, s.type->FSVName)
                               : tablefiles::ReadOutcome{false, {error}};
        for (const QString &m : out.messages)
            printErr(m);
        if (!out.ok)
            return 2;
        // Tables with errors poll nothing: refused as the visualisation's start refuses them.
        VariablesSide &v = tables.visual();
        if (!visualTablesPass(v)) {
            printErr(workfiletexts::kTableErrors);
            printTableErrors(*v.tableVar, QStringLiteral("TableVar"));
            printTableErrors(*v.tableVis, QStringLiteral("TableVis"));
            printTableErrors(*v.tableGraph, QStringLiteral("TableTrack"));
            return 1;
        }
    } else if (!buildTables(s, o.varArgs)) {
        return 2;
    }
    return 0;
}

// The I/O points' places come from the controller's own assignment tables.
bool placeIoPoints(DeviceSession &s, const WatchOptions &o)
{
    // Nothing needs placing unless the device is a controller without --config whose variables
    // include a NameOnly I/O point.
    if (!s.zelvar() || !o.config.isEmpty() || !namesIoPoints(s))
        return true;
    if (!isArdaxFormat(s.session.protocol)) {
        printErr(QStringLiteral("the places of the controller's I/O points come from its configuration: give --config FILE.bin"));
        return false;
    }
    // The device is identified before its assignment tables are read.
    if (!s.identify())
        return false;
    if (!cyclesteps::readIoAssignments(s.device(), s.cycle->ardax())) {
        printErr(QStringLiteral("the controller's I/O assignment tables could not be read"));
        return false;
    }
    // The variable table is checked again now that the I/O points have places.
    s.device().tables().visual().tableVar->CheckTableVar();
    return true;
}

// One exchange cycle with visualisation on; true when its pass reached the device.
bool pass(DeviceSession &s)
{
    VariablesSide &v = s.device().tables().visual();
    // The pass counter is sampled first; only an increase after the cycle shows that a pass
    // happened.
    const int before = v.distrib.FPasses;
    s.engine->setVisualisation(true);
    s.device().tables().setVisualisationRunning(true);
    if (!s.runCycle())
        return false;
    v.distrib.DistribDataToTablesVis(*v.tableVis);
    // A pass counts as reaching the device only if the counter moved, the distributed data is not
    // stale, and the link is connected.
    return v.distrib.FPasses != before && !v.distrib.FStale && s.cycle->LinkConnected;
}

// The rows' names as asked: the names given, with the identifier where two
// would share one; none for a table file's rows, which keep the table's.
QStringList rowNames(DeviceSession &s, const WatchOptions &o)
{
    if (!o.table.isEmpty())
        return {};
    const TTabless &var = *s.device().tables().visual().tableVar;
    QList<std::pair<QString, QString>> asked;
    for (int i = 0; i < o.varArgs.size(); ++i)
        asked.append({o.varArgs[i].name, var.cell(0, i + 1, col::Ident)});
    return askedRowNames(asked);
}

int watchCommand(Args &args)
{
    DeviceSession s;
    WatchOptions o;
    RecordOptions recording;
    if (!takeRecordOptions(args, recording))
        return 2;
    // With CSV output, version lines are turned off so standard output holds only the CSV.
    s.versionsOut = !recording.csv; // standard output is the CSV's alone
    if (const int rc = prepare(s, args, o, true))
        return rc;
    if (!placeIoPoints(s, o))
        return 1;
    // Without --float, any read variable of two registers is named on standard error; polling
    // still goes on with "ord_mant".
    if (!o.floatOrder) {
        if (const QStringList two = twoRegisterNames(s, false); !two.isEmpty())
            printErr(QStringLiteral("no --float given: %1 read in the word order \"ord_mant\"").arg(two.join(QStringLiteral(", "))));
    }
    recording.count = o.count;
    recording.interval = o.interval;
    // The recording's count and interval come from the options; record runs pass() once for each
    // pass.
    return record(s, recording, rowNames(s, o), [&s] { return pass(s); });
}

int setCommand(Args &args)
{
    // The write may take up to three passes unless --passes sets at least 1.
    int passes = 3;
    if (const auto v = args.take(QStringLiteral("--passes"))) {
        const auto n = parseInt(*v);
        if (!n || *n < 1) {
            printErr(QStringLiteral("--passes takes a number of at least 1"));
            return 2;
        }
        passes = *n;
    }
    if (args.operands.size() < 2) {
        printErr(QStringLiteral("set needs VAR VALUE"));
        return 2;
    }
    // The value is the last operand and the rest are the VARs, so "set A B C" writes C to A and B
    // and is refused below for having two VARs.
    const QString value = args.operands.takeLast();
    DeviceSession s;
    WatchOptions o;
    if (const int rc = prepare(s, args, o, false))
        return rc;
    if (o.varArgs.size() != 1) {
        printErr(QStringLiteral("set takes one VAR"));
        return 2;
    }
    if (!placeIoPoints(s, o))
        return 1;
    // Unlike watch, a two-register value is never written under an assumed word order; exit 2 and
    // nothing is sent.
    if (!o.floatOrder && !twoRegisterNames(s, true).isEmpty()) {
        // Written in the wrong order the device would take another number, and nothing would tell.
        printErr(o.varArgs[0].text + QStringLiteral(": its value is two Modbus registers, in the word order the device is set to: "
                                                    "give --float mant_ord or --float ord_mant; nothing was written"));
        return 2;
    }
    VariablesSide &v = s.device().tables().visual();
    TTabless &watch = *v.tableVis;
    // The single VAR is row 1 of page 0 of the watch table, as buildTables placed it.
    const QString name = watch.cell(0, 1, col::Variable);
    watch.commitInPlace(0, 1, col::Set, value);
    v.poll.FSetValue = true; // the set button
    bool reached = false, finished = false, written = false;
    for (int i = 0; i < passes && !finished; ++i) {
        // reached stays true once any pass reaches the device, even if later passes fail.
        reached = pass(s) || reached;
        // A marked Set cell after a pass means the value did not fit the variable's format; exit 1
        // without further passes.
        if (watch.marked(0, 1, col::Set)) {
            printErr(name + QStringLiteral(": ") + value + QStringLiteral(" is not a value of its format (")
                     + watch.cell(0, 1, col::Format) + QStringLiteral("): not set"));
            return 1;
        }
        // Every finished entry for this name is examined; the last one decides whether the value
        // was written.
        for (const TVisList::Finished &f : v.poll.FFinished) {
            if (f.name == name) {
                finished = true;
                written = f.written;
            }
        }
        // While the write has not finished, the set flag is raised again for the next pass.
        v.poll.FSetValue = v.poll.FSetValue || !finished;
    }
    if (!reached) {
        printErr(QStringLiteral("no pass reached the device"));
        return 1;
    }
    if (!finished) {
        printErr(name + QStringLiteral(": still pending after %1 passes: not set").arg(passes));
        return 1;
    }
    if (!written) {
        printErr(name + QStringLiteral(": read-only or without a way to write it: not set"));
        return 1;
    }
    // One more pass reads the value back; its row is printed as a single pass.
    if (!pass(s)) {
        printErr(QStringLiteral("the value was written, but the reading back failed"));
        return 1;
    }
    printPass(s, rowNames(s, o), 1, true, QDateTime::currentDateTime());
    return 0;
}

} // namespace

QList<Command> watchCommands()
{
    // Shared options, so watch and set describe --device, --address, --float and --config the same
    // way.
    const Option device{"--device", "Zelvar|Dorvik|Ferrel", "the device's type", true};
    const Option address{"--address", "N", "the controller's Ardax address or the Modbus address of the others"};
    const Option order{"--float", "mant_ord|ord_mant", "the device's Modbus float word order"};
    const Option config{"--config", "FILE.bin", "the controller's configuration file: the places of its I/O points"};
    QList<Command> out{
        {QStringLiteral("watch"), QStringLiteral("poll variables of a device as the visualisation does"), QStringLiteral("VAR..."),
         QList<Option>{device, address, {"--count", "N", "the number of passes (1; 0: until stopped by SIGINT or SIGTERM)"},
                       {"--interval", "MS", "the time from the start of one pass to the next (1000)"},
                       order, config, {"--table", "FILE.vsl", "poll a visualisation file's watch table and graph tracks"},
                       {"--merge", nullptr, "read variables that lie side by side with one request"},
                       {"--merge-gap", "N", "let up to N unused registers lie inside one merged read (0; implies --merge)"}}
             + recordOptions(),
         LineUse::Any,
         QStringLiteral("polls variables as the visualisation does, one pass a cycle (identification first),\n"
                        "--count passes (1; 0: until SIGINT or SIGTERM, which end the pass in progress), one every\n"
                        "--interval ms (1000, or as soon as the last one ended); each pass prints a line \"pass N\"\n"
                        "with its time (ISO 8601, local, with milliseconds), NAME<TAB>VALUE per row of the watch\n"
                        "table and an empty line (\"???\": not read); --csv prints a header row, then a row a pass:\n"
                        "the time and the values with a decimal point (empty: not read). The rows are named as\n"
                        "asked (NAME:IDENT where two would share a name). --archive also writes the passes as a\n"
                        "graph page in archive writing does: a sample a second at most, 600 to a file, the block's\n"
                        "file rewritten at each sample. Exit status 0 when a pass reached the device (with\n"
                        "--count 0: when every variable was read at least once). VAR is NAME, NAME:IDENT,\n"
                        "either followed by /FORMAT (Уставка_Тканальная:VD0.346/float); a built-in variable\n"
                        "takes its identifier and format from the device type; a controller's I/O point its\n"
                        "place from the controller's assignment tables (read first, or from --config FILE.bin).\n"
                        "--table polls a visualisation file's watch table (active page) and graph tracks; a file\n"
                        "whose tables have errors is refused (exit 1). --float: the device's Modbus float word order\n"
                        "for values of two registers; without it \"ord_mant\" is taken, and said on standard error;\n"
                        "--merge reads variables that lie side by side with one request (the values are the same),\n"
                        "--merge-gap N letting up to N unused registers lie between them (0)"),
         &watchCommand},
        {QStringLiteral("set"), QStringLiteral("set a variable of a device as the watch table's set button does"), QStringLiteral("VAR VALUE"),
         {device, address, {"--passes", "N", "the passes the write may take (3)"}, order, config}, LineUse::Any,
         QStringLiteral("writes VALUE as the watch table's set button does, within --passes passes (3), then\n"
                        "reads the variable back and prints it; a value of two Modbus registers needs --float\n"
                        "(address: the controller's Ardax address or the Modbus address of the others;\n"
                        "exit 2 when a VAR is refused, 1 when no pass reached the device or the value was not set)"),
         &setCommand},
    };
    // Each command is also offered the project's options through offersProject.
    for (Command &c : out)
        offersProject(c);
    return out;
}

} // namespace kelvo::cli
