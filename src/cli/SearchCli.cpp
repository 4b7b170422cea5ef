/*
 * Runs the search command: it turns the options into a SearchPlan, opens the line through a
 * Session, and drives an Engine on a project set up with InitParPrj and AddVirtPrib with nothing
 * marked, so that the cycle serves the search alone. Finds are printed as they arrive through
 * DeviceSearch's changed signal, then a summary follows. With --add-to they are added as single
 * devices to a project read separately, skipping any it already holds; with --csv they are also
 * written to a file. Bad options or an unreadable target project exit with 2; a search that cannot
 * start, did not run, could not be saved or written, or stopped early exits with 1; otherwise 0.
 */
#include "SearchCli.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "Session.h"
#include "devices/SpaceVar.h"
#include "engine/Engine.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/Monitor.h"
#include "link/PortMap.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "search/AddFound.h"
#include "search/DeviceSearch.h"
#include "search/FoundDevice.h"
#include "settings/ConnectSettings.h"
#include "text/SafeSave.h"

namespace kelvo::cli {
namespace {

// The value of an option that must have one; false after a message when it is empty.
bool valueOf(Args &args, const QString &option, std::optional<QString> &value)
{
    value = args.take(option);
    // An absent option leaves value empty and passes; only a value given blank, such as --csv " ",
    // is refused.
    if (value && value->trimmed().isEmpty()) {
        printErr(option + QStringLiteral(" needs a value"));
        return false;
    }
    return true;
}

// The plan from the options: the window's defaults, narrowed where asked.
std::optional<SearchPlan> planFrom(Args &args)
{
    SearchChoices choices;
    std::optional<QString> formats, bauds, kind, ardax, modbus;
    // The || chain stops at the first blank option, so only that one is reported.
    if (!valueOf(args, QStringLiteral("--formats"), formats) || !valueOf(args, QStringLiteral("--bauds"), bauds)
        || !valueOf(args, QStringLiteral("--kind"), kind) || !valueOf(args, QStringLiteral("--ardax-addresses"), ardax)
        || !valueOf(args, QStringLiteral("--modbus-addresses"), modbus))
        return std::nullopt;
    if (formats) {
        const auto f = SearchChoices::formatsNamed(*formats);
        if (!f) {
            printErr(QStringLiteral("unknown format in --formats: %1").arg(*formats));
            return std::nullopt;
        }
        choices.formats = *f;
    }
    if (bauds) {
        const auto b = SearchChoices::ratesNamed(*bauds);
        if (!b) {
            printErr(QStringLiteral("--bauds takes rates out of 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200"));
            return std::nullopt;
        }
        choices.rates = *b;
    }
    if (kind) {
        // The position in this list is the kind: fast is 0, slow 1 and careful 2.
        const int k = QStringList{QStringLiteral("fast"), QStringLiteral("slow"), QStringLiteral("careful")}.indexOf(*kind);
        if (k < 0) {
            printErr(QStringLiteral("--kind takes fast, slow or careful"));
            return std::nullopt;
        }
        choices.kind = k;
    }
    // Fields that were not given keep the plan's defaults.
    SearchPlan plan = choices.plan();
    // Both address ranges share one loop; each tuple carries the option's value, the plan list it
    // narrows, the upper bound and the option's name for the message.
    for (const auto &[range, list, max, name] : {std::tuple{ardax, &plan.ardaxAddresses, 127, "--ardax-addresses"},
                                                 std::tuple{modbus, &plan.modbusAddresses, 247, "--modbus-addresses"}}) {
        if (!range)
            continue;
        const auto narrowed = SearchPlan::narrowed(*list, *range, max);
        // A value that is not A-B within 1..max gives nullopt and is refused.
        if (!narrowed) {
            printErr(QStringLiteral("%1 takes A-B within 1..%2").arg(QLatin1String(name)).arg(max));
            return std::nullopt;
        }
        *list = *narrowed;
    }
    // Narrowing may leave the plan with nothing to try; that is refused here before any line is
    // opened.
    if (!plan.canStart()) {
        printErr(QStringLiteral("nothing to search: give at least one format and one rate"));
        return std::nullopt;
    }
    return plan;
}

// A device the project already holds at the address and on the line it was found at.
const TParamsPrib *heldAlready(const TParamsProject &p, const FoundDevice &d)
{
    // Only the single group is compared. The address compared follows the found format
    // (AddressArdax for Ardax, MBAddress otherwise), and the rate is compared as text, so 9600
    // matches "9600".
    const bool ardax = isArdaxFormat(d.format);
    for (const auto &rec : p.FSingle)
        if (rec->TypePrib == d.type && rec->ProtocolAndFormat == d.format && rec->BaudRate == QString::number(d.rate)
            && (ardax ? rec->AddressArdax : rec->MBAddress) == d.address)
            return rec.get();
    return nullptr;
}

// The devices found, added to the project as the search window's "Добавить"
// adds them (one it holds already is not added twice), the project saved;
// the number added, or nullopt when the project could not be written.
std::optional<int> addToProject(Project &project, const QList<FoundDevice> &found)
{
    int added = 0;
    for (const FoundDevice &d : found) {
        // A device that cannot be added is skipped with its reason, and the others are still
        // tried.
        if (const QString why = search::refusalToAdd(d); !why.isEmpty()) {
            printErr(why);
            continue;
        }
        if (const TParamsPrib *held = heldAlready(project.params(), d)) {
            printErr(QStringLiteral("%1: the project has it already, as \"%2\"").arg(d.line(), held->NamePrib));
            continue;
        }
        // The device the project saves its current addresses from stays the one it was.
        const int current = project.pribors().currentIndex();
        TParamsPrib *rec = project.addSingleDevice(search::projectTypeOf(d));
        project.pribors().setCurrent(current);
        if (!rec) {
            printErr(QStringLiteral("В проекте не может быть больше %1 одиночных приборов!").arg(tags::kMaxPerKind));
            // Once there is no room the loop stops, but the devices added so far are still saved
            // below.
            break;
        }
        // The record takes the format, rate and address the device answered at.
        search::takeFoundLine(*rec, d);
        ++added;
        if (jsonout::on())
            jsonout::write({{QStringLiteral("type"), QStringLiteral("added")}, {QStringLiteral("name"), rec->NamePrib},
                            {QStringLiteral("deviceType"), d.type}, {QStringLiteral("format"), d.format},
                            {QStringLiteral("rate"), d.rate}, {QStringLiteral("address"), d.address}});
        else
            printOut(QStringLiteral("added to %1: %2").arg(project.params().ProjectName, rec->NamePrib));
    }
    // Saved only when something was added, so a run whose finds were all held already or refused
    // leaves the file unwritten and returns 0.
    if (added > 0 && !project.SaveFileProject(project.params().ProjectName)) {
        if (!project.lastSaveError().isEmpty())
            printErr(project.lastSaveError());
        return std::nullopt;
    }
    return added;
}

int searchCommand(Args &args)
{
    // The line options of every command; the search sets its own formats and rates.
    for (const char *own : {"--protocol", "--baud"})
        if (args.has(QLatin1String(own))) {
            // Checked before anything else, since the help text hides these options for this
            // command.
            printErr(QStringLiteral("%1: the search takes --formats and --bauds").arg(QLatin1String(own)));
            return 2;
        }
    Session session;
    std::optional<QString> csv, addTo;
    if (!session.takeOptions(args) || !valueOf(args, QStringLiteral("--csv"), csv) || !valueOf(args, QStringLiteral("--add-to"), addTo))
        return 2;
    const std::optional<SearchPlan> plan = planFrom(args);
    if (!plan)
        return 2;
    // Checked only after every option has been taken, so a leftover here is a stray operand.
    if (!args.operands.isEmpty()) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands.first());
        printErr(usageOf(QStringLiteral("search")));
        return 2;
    }
    if (!session.lineGiven())
        return 2;
    // The project the finds go to, read before a search that may take hours.
    CliOperator projectOp;
    Project target(projectOp);
    // Read before the search starts, so a bad target file fails at once rather than after a long
    // search.
    if (addTo && !target.ParseFileProject(*addTo)) {
        projectOp.inform(projecttexts::kOpenFailed);
        return 2;
    }

    // A project with nothing marked: the cycle opens the line for the search alone.
    session.startTrace();
    CliOperator &op = session.op;
    Monitor &monitor = session.monitor;
    Project project(op);
    // The project gets the first device type and an AddVirtPrib record, with nothing marked.
    project.InitParPrj(devicetypes::first());
    project.AddVirtPrib();
    const ConnectSettings &connect = session.connect;
    PortMap ports;
    ports.setPath(connect.portNumber, session.port);
    Engine engine(project, op, monitor, systemClock(), connect, ports);
    // Engine log lines go to stderr, so stdout holds only the results.
    QObject::connect(&engine, &Engine::logLine, [](const QString &line) { printErr(line); });
    DeviceSearch &search = engine.search();

    if (jsonout::on())
        jsonout::write({{QStringLiteral("type"), QStringLiteral("estimate")}, {QStringLiteral("milliseconds"), plan->estimateMs()},
                        {QStringLiteral("text"), searchTimeText(plan->estimateMs())}});
    else
        printOut(QStringLiteral("Время поиска: ") + searchTimeText(plan->estimateMs()));
    // Each find as it comes: a long search shows what it has so far.
    qsizetype printed = 0;
    // printed, captured by reference, counts the finds already written, so each changed signal
    // prints only the devices after that count.
    QObject::connect(&search, &DeviceSearch::changed, [&] {
        const QList<FoundDevice> found = search.results().devices();
        for (; printed < found.size(); ++printed) {
            const FoundDevice &d = found[printed];
            if (jsonout::on()) {
                // A zero displayVersion or configVersion is written as JSON null, and
                // displaySuffix is null whenever displayVersion is.
                const QJsonValue null(QJsonValue::Null);
                jsonout::write({{QStringLiteral("type"), QStringLiteral("found")}, {QStringLiteral("format"), d.format},
                                {QStringLiteral("rate"), d.rate}, {QStringLiteral("address"), d.address},
                                {QStringLiteral("deviceType"), d.type}, {QStringLiteral("label"), foundTypeLabel(d.type)},
                                {QStringLiteral("version"), d.version}, {QStringLiteral("extra"), d.extra},
                                {QStringLiteral("suffix"), d.mainSuffix},
                                {QStringLiteral("displayVersion"), d.displayVersion ? QJsonValue(d.displayVersion) : null},
                                {QStringLiteral("displaySuffix"), d.displayVersion ? QJsonValue(d.displaySuffix) : null},
                                {QStringLiteral("configurationVersion"), d.configVersion ? QJsonValue(d.configVersion) : null},
                                {QStringLiteral("details"), QJsonArray::fromStringList(d.details())}});
                continue;
            }
            // Text output: format, rate, the device's line and its details, separated by tabs.
            printOut((QStringList{d.format, QString::number(d.rate), d.line()} + d.details()).join(QLatin1Char('\t')));
        }
    });
    // A plan the search refuses returns its reason before the engine runs at all.
    if (const QString why = search.StartSearch(*plan, connect.accessPoint); !why.isEmpty()) {
        printErr(why);
        return 1;
    }
    // Over the driver the first cycle pings; the engine runs the next, which searches, once it has answered.
    engine.runCycle();
    search.sync();
    engine.tick(); // nothing marked: the line closes
    // began false means the search never ran on the line; over the driver, the engine's
    // driverFailure text is added to the message.
    if (!search.results().began) {
        const QString why = session.usesDriver() ? engine.driverFailure() : QString();
        printErr(QStringLiteral("the search did not run: no line on %1").arg(session.lineName()) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return 1;
    }
    std::optional<int> added;
    // added is set only with --add-to; nullopt there means the save failed, so the run ends with
    // 1.
    if (addTo && !(added = addToProject(target, search.results().devices())))
        return 1;
    if (jsonout::on()) {
        QJsonObject end{{QStringLiteral("type"), QStringLiteral("end")}, {QStringLiteral("found"), search.results().found},
                        {QStringLiteral("completed"), search.completed()}};
        // "added" appears only with --add-to, and it appears even when it is 0.
        if (added)
            end.insert(QStringLiteral("added"), *added);
        jsonout::write(end);
    } else
        printOut(QStringLiteral("Обнаружено приборов: %1").arg(search.results().found));
    if (csv) {
        QString error;
        // The CSV file is written after the summary, from the same list of devices.
        if (!saveFileSafely(*csv, foundCsv(search.results().devices()), &error)) {
            printErr(QStringLiteral("cannot write %1: %2").arg(*csv, error));
            return 1;
        }
    }
    // A search that stopped early still exits with 1, even though its finds, and any CSV, were
    // already written.
    if (!search.completed()) {
        printErr(QStringLiteral("the search stopped before its end"));
        return 1;
    }
    return 0;
}

} // namespace

QList<Command> searchCommands()
{
    Command search{QStringLiteral("search"), QStringLiteral("search the line for devices, as the search window does"), QString(),
                   {{"--formats", "\"ARDAX 8N1,MODBUS RTU 8N1,...\"", "the formats to try"},
                    {"--bauds", "9600,19200,...", "the rates to try"},
                    {"--kind", "fast|slow|careful", "the search's kind"},
                    {"--ardax-addresses", "A-B", "the Ardax addresses to ask (within 1..127)"},
                    {"--modbus-addresses", "A-B", "the Modbus addresses to ask (within 1..247)"},
                    {"--csv", "FILE", "also write the devices found as CSV"},
                    {"--add-to", "FILE.prj", "add the devices found to a project, as the search window's \"Добавить\" does"}},
                   LineUse::Any,
                   QStringLiteral("every format and rate of the search window when not given; prints the time estimate, then one\n"
                                  "line per device found: format, rate, the device and its versions as the window shows them;\n"
                                  "exit 0 when the search ran to its end, whatever it found. --add-to adds each device found\n"
                                  "that the project does not hold yet, at the address, rate and format it answered at"),
                   &searchCommand};
    // The search sets its own formats and rates, and says so when given a line's.
    search.lineHidden = QStringList{QStringLiteral("--protocol"), QStringLiteral("--baud")};
    // The one search command, with --protocol and --baud hidden from its help.
    return {search};
}

} // namespace kelvo::cli
