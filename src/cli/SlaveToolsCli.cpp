/*
 * Implements commands that reach beyond the controller. It prints a configuration file's memory
 * dump, reads a slave controller's values and memory, and reads a loop controller's device types
 * and parameters or sets a meter counter. It also sends calibration and capacity commands to a
 * Dorvik or Ferrel over Modbus. The slave and loop commands go through MasterSession: parse()
 * takes the line and address, connect() runs one exchange cycle to reach a Zelvar controller, and
 * its engine's service access then carries the requests. The Modbus commands set up a CycleSession
 * through openModbusDevice and send one queued device task through runPending. slaveToolsCommands
 * lists them all and offers --project on each command that uses a line.
 */
#include "SlaveToolsCli.h"

#include "CycleSession.h"
#include "engine/Engine.h"
#include "DeviceCli.h"
#include "JsonOut.h"
#include "ProjectDevice.h"
#include "config/ConfigImageFile.h"
#include "config/MemoryDump.h"
#include "config/VarConf.h"
#include "devices/SpaceVar.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/LineParams.h"
#include "link/LinkContext.h"
#include "service/ServiceAccess.h"
#include "devices/Calibration.h"
#include "slavetools/RilkoLoop.h"
#include "slavetools/SlaveLine.h"
#include "slavetools/TransitAnswer.h"
#include "project/ParamsProject.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "text/Numbers.h"

#include <tuple>

namespace kelvo::cli {
namespace {

// The controller on the line, identified by its exchange cycle, and the
// access the service windows have to it.
struct MasterSession
{
    // access is set only by a successful connect() and is null before it.
    CycleSession cycle;
    service::ServiceAccess *access = nullptr; // the engine's

    // Takes the line options and --address (or --project and --device: the
    // project's controller); 2 on bad arguments, 0 when they are sound.
    int parse(Args &args)
    {
        // A --project device sets protocol, baud and address before the line options are read, so
        // --protocol, --baud or --address on the command line still take precedence.
        ProjectDevice device;
        if (device.take(args) == ProjectDevice::Taken::Refused)
            return 2;
        if (device.found()) {
            if (!device.isOfType(QStringLiteral("Zelvar"), args.command().group()))
                return 2;
            std::tie(cycle.session.protocol, cycle.session.baud) = device.line();
            m_address = device.record().AddressArdax;
        }
        if (!cycle.session.takeOptions(args))
            return 2;
        // This check runs after the options, so an explicit --protocol in another format is
        // refused too.
        if (!isArdaxFormat(cycle.session.protocol)) {
            printErr(QStringLiteral("the transit to the slave line travels over Ardax only (--protocol \"ARDAX 8N1\")"));
            return 2;
        }
        // --address is taken only when present, because takeArdaxAddress would otherwise reset a
        // project's address to 127.
        if (args.has(QStringLiteral("--address")) && !takeArdaxAddress(args, m_address))
            return 2;
        return cycle.session.lineGiven() ? 0 : 2;
    }
    // The controller identified by its exchange cycle: 1 when it does not answer.
    int connect()
    {
        // Needs parse() first. A failed runCycle() returns 1 with no message here, while a cycle
        // that ran without a link prints the message below.
        cycle.setUp(devicetypes::byName(TSpaceVar::kZelvar), m_address);
        cycle.cycle->ConfigVersionDeclined = true; // the configuration is not this command's business
        if (!cycle.runCycle())
            return 1;
        if (!cycle.cycle->LinkConnected) {
            printErr(QStringLiteral("no valid answer from a controller at Ardax address %1 on %2").arg(m_address).arg(cycle.session.lineName()));
            return 1;
        }
        // The service access belongs to the engine inside cycle, so it is valid only while cycle
        // lives.
        access = &cycle.engine->service();
        return 0;
    }
    Operator &op() { return cycle.session.op; }
    Clock &clock() { return cycle.ctx->clock(); }

private:
    quint8 m_address = 127;
};

// An absent option gives the fallback, which may itself be nullopt. For example, a fallback of 1
// gives 1 when --count is absent, while "--count 0" gives nullopt after the range message.
std::optional<int> intOption(Args &args, const QString &name, int lo, int hi, std::optional<int> fallback)
{
    const auto v = args.take(name);
    if (!v)
        return fallback;
    const auto n = parseInt(*v);
    if (!n || *n < lo || *n > hi) {
        printErr(QStringLiteral("%1 takes %2..%3").arg(name).arg(lo).arg(hi));
        return std::nullopt;
    }
    return n;
}

// No operand left, and no option that the action does not use.
bool noneLeft(const Args &args)
{
    // A leftover option is reported ahead of a leftover operand.
    const std::optional<QString> option = args.untaken();
    if (args.operands.isEmpty() && !option)
        return true;
    printErr(QStringLiteral("unexpected argument: ") + (option ? *option : args.operands.first()));
    return false;
}

// Polls until `rounds` complete rounds have been printed. A change of KindAsk counts as progress
// and resets the idle count, and its return to 0 marks a round whose rows are complete. Each pass
// waits 100 ms on the session clock, so more than 50 passes in a row without change end the
// command with 1.
int slaveValues(MasterSession &m, const QString &slave, int rounds)
{
    slavetools::SlaveLine line(*m.access, m.op());
    if (!line.start())
        return 1;
    int done = 0, idle = 0;
    while (done < rounds) {
        const int before = line.KindAsk;
        const auto tick = line.tick(slave);
        if (tick == slavetools::SlaveLine::Tick::Stopped)
            return 1;
        if (line.KindAsk != before) {
            idle = 0;
            if (line.KindAsk == 0) {
                QStringList out;
                QJsonArray rows;
                for (size_t i = 0; i < line.rows.size(); ++i) {
                    // Plain output joins name=value pairs on one line, with the row names' padding
                    // trimmed.
                    out << slavetools::SlaveLine::kRowNames[i].trimmed() + QLatin1Char('=') + line.rows[i];
                    // A row that reads as a number is written as a number. Otherwise its text is
                    // repeated as the value.
                    const QJsonValue n = jsonout::number(line.rows[i]);
                    rows.append(QJsonObject{{QStringLiteral("name"), slavetools::SlaveLine::kRowNames[i].trimmed()},
                                            {QStringLiteral("text"), line.rows[i]},
                                            {QStringLiteral("value"), n.isNull() ? QJsonValue(line.rows[i]) : n}});
                }
                ++done;
                if (jsonout::on())
                    jsonout::write({{QStringLiteral("slave"), jsonout::number(slave)}, {QStringLiteral("round"), done},
                                    {QStringLiteral("rows"), rows}});
                else
                    printOut(out.join(QLatin1Char(' ')));
            }
        } else if (++idle > 50) {
            // The window would ask on; a script is told after five seconds.
            printErr(QStringLiteral("slave %1 does not answer through the controller").arg(slave));
            return 1;
        }
        m.clock().wait(100);
    }
    return 0;
}

int dumpCommand(Args &args)
{
    const QStringList &input = args.operands;
    // Exactly one file operand is required. Bad usage gives 2, and a file ReadConfigFile refuses
    // gives 1 with its error.
    if (input.size() != 1) {
        printErr(usageOf(QStringLiteral("dump")));
        return 2;
    }
    TVarConf record;
    QString error;
    if (!configfile::ReadConfigFile(record, input[0], &error)) {
        printErr(error);
        return 1;
    }
    if (jsonout::on()) {
        jsonout::write({{QStringLiteral("file"), input[0]}, {QStringLiteral("lines"), QJsonArray::fromStringList(memorydump::lines(record))}});
        return 0;
    }
    for (const QString &line : memorydump::lines(record))
        printOut(line);
    return 0;
}

// The slave's own settings are the tab "Ведомые"'s (slave version|reset|address);
// its values and memory are this window's.
int slaveCommand(Args &parsed)
{
    // args refers to the operands themselves, so takeFirst and clear below consume them in place.
    QStringList &args = parsed.operands;
    // --slave, --count and --from are taken before m.parse. Their values are checked only once the
    // action is known.
    const auto slave = parsed.take(QStringLiteral("--slave"));
    if (!slave || slave->isEmpty()) {
        printErr(QStringLiteral("--slave S is required"));
        return 2;
    }
    const auto countText = parsed.take(QStringLiteral("--count"));
    const auto from = parsed.take(QStringLiteral("--from"));
    MasterSession m;
    if (const int rc = m.parse(parsed))
        return rc;
    // What is left: values, read, or write HEXBYTES.
    const QString action = args.isEmpty() ? QString() : args.takeFirst();
    QByteArray data;
    // write needs exactly one hex operand. Two hex digits make one byte, so odd-length text such
    // as "0A1" fails the length check.
    if (action == QLatin1String("write") && args.size() == 1) {
        data = QByteArray::fromHex(args[0].toLatin1());
        if (data.isEmpty() || data.size() * 2 != args[0].size()) {
            printErr(QStringLiteral("not hexadecimal bytes: ") + args[0]);
            return 2;
        }
        // Writes are capped by the same kMaxCount that caps --count for read.
        if (data.size() > slavetools::kMaxCount) {
            printErr(QStringLiteral("at most 32 bytes a write"));
            return 2;
        }
        args.clear();
    }
    // The action must be values, read, or a write whose bytes decoded. read and write both need
    // --from, and read also needs --count, so "read --from 0" alone prints the usage.
    const bool known = action == QLatin1String("values") || action == QLatin1String("read") || !data.isEmpty();
    if (!known || !args.isEmpty() || (action != QLatin1String("values") && !from) || (action == QLatin1String("read") && !countText)) {
        printErr(usageOf(QStringLiteral("slave")));
        return 2;
    }
    int count = 1;
    if (countText) {
        const auto n = parseInt(*countText);
        // For values, --count is a number of rounds up to 1000. For read it is a byte count up to
        // kMaxCount. For write it is checked the same way, but the data's own length is what gets
        // sent.
        const int most = action == QLatin1String("values") ? 1000 : slavetools::kMaxCount;
        if (!n || *n < 1 || *n > most) {
            printErr(QStringLiteral("--count takes 1..%1").arg(most));
            return 2;
        }
        count = *n;
    }
    // Every argument is checked before the controller is contacted, so a usage error never touches
    // the line.
    if (const int rc = m.connect())
        return rc;
    slavetools::SlaveLine line(*m.access, m.op());
    if (action == QLatin1String("values"))
        return slaveValues(m, *slave, count);
    if (action == QLatin1String("read")) {
        // Address and count go as text. A nullopt result ends the command with 1.
        const auto cells = line.readBytes(*slave, *from, QString::number(count));
        if (!cells)
            return 1;
        QJsonArray bytes;
        for (const auto &c : *cells) {
            // Plain output gives one "address value" line per byte. JSON collects the bytes into
            // one record written after the loop.
            if (jsonout::on())
                bytes.append(QJsonObject{{QStringLiteral("address"), jsonout::number(c.address)}, {QStringLiteral("value"), jsonout::number(c.value)}});
            else
                printOut(c.address + QLatin1Char(' ') + c.value);
        }
        if (jsonout::on())
            jsonout::write({{QStringLiteral("slave"), jsonout::number(*slave)}, {QStringLiteral("from"), jsonout::number(*from)},
                            {QStringLiteral("bytes"), bytes}});
        return 0;
    }
    QStringList values;
    // Each byte goes as an unsigned decimal string, so 0xFF is sent as "255" rather than "-1".
    for (char b : std::as_const(data))
        values << QString::number(quint8(b));
    const bool written = line.writeBytes(*slave, *from, QString::number(data.size()), values);
    // The JSON record carries the outcome and the operator's messages, and is written whether or
    // not the write succeeded.
    if (jsonout::on())
        jsonout::write(jsonout::done({{QStringLiteral("slave"), jsonout::number(*slave)}, {QStringLiteral("from"), jsonout::number(*from)},
                                      {QStringLiteral("written"), jsonout::hex(data)}},
                                     written, m.cycle.session.op.messages()));
    return written ? 0 : 1;
}

int loopCommand(Args &parsed)
{
    QStringList &args = parsed.operands;
    const auto rilko = parsed.take(QStringLiteral("--rilko"));
    if (!rilko || rilko->isEmpty()) {
        printErr(QStringLiteral("--rilko R is required"));
        return 2;
    }
    // The first of types, param and counter found in the operands is the action, checked in that
    // order. It is removed, and any other operand left is caught later by noneLeft.
    const qsizetype at = args.indexOf(QStringLiteral("types")) >= 0    ? args.indexOf(QStringLiteral("types"))
                         : args.indexOf(QStringLiteral("param")) >= 0  ? args.indexOf(QStringLiteral("param"))
                                                                       : args.indexOf(QStringLiteral("counter"));
    if (at < 0) {
        printErr(usageOf(QStringLiteral("loop")));
        return 2;
    }
    const QString action = args.takeAt(at);
    std::optional<int> loopAddress, family, count;
    std::optional<QString> pelta, value;
    if (action == QLatin1String("param")) {
        // Each failing intOption prints its own range message before the combined one. Only
        // --count has a default, 1.
        loopAddress = intOption(parsed, QStringLiteral("--loop-address"), 1, 128, std::nullopt);
        family = intOption(parsed, QStringLiteral("--family"), 0, 2, std::nullopt);
        count = intOption(parsed, QStringLiteral("--count"), 1, 1000, 1);
        if (!loopAddress || !family || !count) {
            printErr(QStringLiteral("param takes --loop-address 1..128, --family 0|1|2 and --count 1..1000"));
            return 2;
        }
    } else if (action == QLatin1String("counter")) {
        // Both counter values stay as text and are passed on unparsed.
        pelta = parsed.take(QStringLiteral("--pelta"));
        value = parsed.take(QStringLiteral("--value"));
        if (!pelta || !value || pelta->isEmpty() || value->isEmpty()) {
            printErr(QStringLiteral("counter needs --pelta A and --value V"));
            return 2;
        }
    }
    // The line options are parsed after the action's own options, so noneLeft then refuses
    // anything that no step took.
    MasterSession m;
    if (const int rc = m.parse(parsed))
        return rc;
    if (!noneLeft(parsed))
        return 2;
    if (const int rc = m.connect())
        return rc;
    slavetools::RilkoLoop loop(*m.access, m.op());
    if (action == QLatin1String("types")) {
        // The types array is indexed by loop address from 1. A negative type marks an address not
        // yet read, so a partial result lists only the leading addresses that were read.
        const bool complete = loop.readTypes(*rilko);
        if (jsonout::on()) {
            QJsonArray types;
            for (int k = 1; k <= slavetools::RilkoLoop::kLoopAddresses && (complete || loop.types[size_t(k)] >= 0); ++k)
                types.append(QJsonObject{{QStringLiteral("loopAddress"), k}, {QStringLiteral("type"), loop.types[size_t(k)]}});
            jsonout::write({{QStringLiteral("rilko"), jsonout::number(*rilko)}, {QStringLiteral("complete"), complete},
                            {QStringLiteral("text"), complete ? QJsonValue(loop.progressText) : QJsonValue(QJsonValue::Null)},
                            {QStringLiteral("types"), types}});
            return complete ? 0 : 1;
        }
        // An incomplete read still prints what it got, without the progress text, and exits with
        // 1.
        if (!complete) {
            for (int k = 1; k <= slavetools::RilkoLoop::kLoopAddresses && loop.types[size_t(k)] >= 0; ++k)
                printOut(QStringLiteral("%1 %2").arg(k).arg(loop.types[size_t(k)]));
            return 1;
        }
        printOut(loop.progressText);
        for (int k = 1; k <= slavetools::RilkoLoop::kLoopAddresses; ++k)
            printOut(QStringLiteral("%1 %2").arg(k).arg(loop.types[size_t(k)]));
        return 0;
    }
    if (action == QLatin1String("param")) {
        if (!loop.start())
            return 1;
        // Each pass ticks once and waits 200 ms. Ticks that are neither Shown nor Ended print
        // nothing but still count towards --count.
        for (int i = 0; i < *count; ++i) {
            const auto tick = loop.tick(*rilko, QString::number(*loopAddress), *family);
            if (tick == slavetools::RilkoLoop::Tick::Ended) {
                printErr(QStringLiteral("no parameter from loop address %1").arg(*loopAddress));
                return 1;
            }
            if (tick == slavetools::RilkoLoop::Tick::Shown && jsonout::on())
                jsonout::write({{QStringLiteral("rilko"), jsonout::number(*rilko)}, {QStringLiteral("loopAddress"), *loopAddress},
                                {QStringLiteral("family"), *family}, {QStringLiteral("parameter"), loop.parameter},
                                {QStringLiteral("value"), jsonout::number(loop.parameter).isNull() ? QJsonValue(loop.parameter)
                                                                                                  : jsonout::number(loop.parameter)}});
            else if (tick == slavetools::RilkoLoop::Tick::Shown)
                printOut(loop.parameter);
            m.clock().wait(200);
        }
        return 0;
    }
    // The JSON record is written whether or not the counter was set. The exit code alone tells the
    // outcome.
    const bool set = loop.setCounter(*rilko, *pelta, *value);
    if (jsonout::on())
        jsonout::write(jsonout::done({{QStringLiteral("rilko"), jsonout::number(*rilko)}, {QStringLiteral("pelta"), jsonout::number(*pelta)},
                                      {QStringLiteral("value"), jsonout::number(*value)}},
                                     set, m.cycle.session.op.messages()));
    return set ? 0 : 1;
}

// A single Dorvik or Ferrel on a Modbus line, its command asked for as the
// dialog asks for it, then one exchange cycle that sends and reports it.
int runPending(CycleSession &s, const DeviceTask &task)
{
    // The type is read only to name the device in the message below.
    const TSpaceVar *type = s.project->CurrentPribor()->FSpaceVar;
    // The task is queued and one cycle sends it. Both failure paths call take() for the task's
    // kind before returning 1, and otherwise done() decides the exit code.
    s.tasks.ask(task);
    if (!s.runCycle()) {
        s.tasks.take(task.kind);
        return 1;
    }
    if (!s.cycle->LinkConnected) {
        s.tasks.take(task.kind);
        printErr(QStringLiteral("no valid Modbus answer from %1 at address %2 on %3")
                     .arg(type->FPrName)
                     .arg(s.device().address.modbus)
                     .arg(s.session.lineName()));
        return 1;
    }
    return s.done(task.kind) ? 0 : 1;
}

// The options of both commands; the device's type, or nullptr after the
// message. With --project the device is the project's, on its line at its
// Modbus address unless the command line gives others.
TSpaceVar *openModbusDevice(CycleSession &s, Args &args, const QString &deviceName)
{
    ProjectDevice fromProject;
    if (fromProject.take(args) == ProjectDevice::Taken::Refused)
        return nullptr;
    // Whether --protocol was on the command line is noted before takeOptions consumes it. This way
    // the Modbus default replaces only the session's own Ardax default.
    const bool protocolGiven = args.has(QStringLiteral("--protocol"));
    if (fromProject.found()) {
        if (!fromProject.isOfType(deviceName, args.command().name))
            return nullptr;
        std::tie(s.session.protocol, s.session.baud) = fromProject.line();
    }
    if (!s.session.takeOptions(args))
        return nullptr;
    if (!protocolGiven && !fromProject.found())
        s.session.protocol = QStringLiteral("MODBUS RTU 8N1");
    // With --project the type is the expected one by name. Otherwise --device must resolve to the
    // same type as deviceName, so "--device Ferrel" on calibrate is refused.
    const auto device = fromProject.found() ? std::optional<QString>(deviceName) : args.take(QStringLiteral("--device"));
    TSpaceVar *type = device ? devicetypes::byShortName(*device) : nullptr;
    if (!type || type->FSVName != devicetypes::byShortName(deviceName)->FSVName) {
        printErr(QStringLiteral("--device %1 is required").arg(deviceName));
        return nullptr;
    }
    // A --protocol in Ardax format, or a project device on an Ardax line, is refused here.
    if (isArdaxFormat(s.session.protocol)) {
        printErr(QStringLiteral("the %1 speaks Modbus only").arg(deviceName));
        return nullptr;
    }
    // The project's Modbus address is the fallback, so --address is needed only without --project.
    // A missing address and a malformed one end with the same message.
    const auto address = intOption(args, QStringLiteral("--address"), 1, 247,
                                   fromProject.found() ? std::optional<int>(fromProject.record().MBAddress) : std::nullopt);
    if (!address || *address < 1 || *address > 247) {
        printErr(QStringLiteral("--address 1..247 (the device's Modbus address) is required"));
        return nullptr;
    }
    // --confirm is checked after every value has been validated, so a mistyped command is reported
    // before the missing confirmation is.
    if (!args.takeFlag(QStringLiteral("--confirm"))) {
        printErr(QStringLiteral("this command changes the device's state: give --confirm to send it"));
        return nullptr;
    }
    if (!s.session.lineGiven()) {
        return nullptr;
    }
    // setUp gets 0 in the place where connect() passes an Ardax address, followed by the Modbus
    // address.
    s.setUp(type, 0, *address);
    return type;
}

int indexOfAction(const TSpaceVar &type, const QString &action)
{
    // Returns the index of the first variable whose write action has this name, or -1 when none
    // does.
    for (int i = 0; i < type.FValue.size(); ++i)
        if (type.FValue[i].ActionByWrite == action)
            return i;
    return -1;
}

int calibrateCommand(Args &args)
{
    // The calibration arguments are checked before the device and line options are read.
    const auto inputName = args.take(QStringLiteral("--input"));
    const auto value = args.take(QStringLiteral("--value"));
    const auto connection = intOption(args, QStringLiteral("--connection"), 0, 1, std::nullopt);
    const auto target = inputName ? slavetools::calibrationInput(*inputName) : std::nullopt;
    if (!target) {
        printErr(QStringLiteral("--input CalibrAIn1..4|CalibrUPower1|CalibrOPower2 is required"));
        return 2;
    }
    if (!connection) {
        printErr(QStringLiteral("--connection 0 (jumper) or 1 (voltage) is required"));
        return 2;
    }
    // A supply input refuses a jumper. A jumper allows no --value or a value of 0, and a --value
    // that does not parse is refused as well.
    if (target->supply && *connection == 0) {
        printErr(QStringLiteral("a supply input is calibrated with a voltage: --connection 1"));
        return 2;
    }
    if (*connection == 0 && value && parseInt(*value) != 0) {
        printErr(QStringLiteral("with a jumper the calibration value is 0"));
        return 2;
    }
    // The dialog's own rules, with its number retyped.
    const slavetools::CalibrationStep step =
        slavetools::calibrationStep(target->supply, QStringLiteral("1"), 1, *connection, value.value_or(QStringLiteral("0")));
    // Without --value the step is given "0". The lower end of the reported range follows the
    // connection: 0 for a jumper, 1 for a voltage.
    if (!step.valid) {
        printErr(QStringLiteral("--value takes %1..65535 mV").arg(*connection == 0 ? 0 : 1));
        return 2;
    }
    CycleSession s;
    TSpaceVar *type = openModbusDevice(s, args, QStringLiteral("Dorvik"));
    if (!type)
        return 2;
    if (!noneLeft(args))
        return 2;
    // The variable is found by using the --input name as its write action, and its name is printed
    // before anything is sent.
    const int index = indexOfAction(*type, *inputName);
    if (!jsonout::on())
        printOut(QStringLiteral("%1: %2 мВ").arg(type->GetValue(index).Name).arg(step.value));
    const int rc = runPending(s, DeviceTask::calibration(index, step.value));
    // The JSON record is written only when the link answered. With no link, the error message
    // alone is the output.
    if (jsonout::on() && s.cycle->LinkConnected)
        jsonout::write(jsonout::done({{QStringLiteral("input"), *inputName}, {QStringLiteral("variable"), type->GetValue(index).Name},
                                      {QStringLiteral("millivolts"), int(step.value)}},
                                     rc == 0, s.session.op.messages()));
    return rc;
}

int capacityCommand(Args &args)
{
    // Both words are removed wherever they appear. Giving both or neither is refused.
    const bool start = args.operands.removeAll(QStringLiteral("start")) > 0;
    const bool stop = args.operands.removeAll(QStringLiteral("stop")) > 0;
    if (start == stop) {
        printErr(QStringLiteral("capacity takes start --seconds T or stop"));
        return 2;
    }
    // stop sends 0 seconds. start requires --seconds even though 0 is within its range.
    std::optional<int> seconds = 0;
    if (start) {
        if (!args.has(QStringLiteral("--seconds"))) {
            printErr(QStringLiteral("start needs --seconds 0..4095"));
            return 2;
        }
        seconds = intOption(args, QStringLiteral("--seconds"), 0, slavetools::kMaxCapacitySeconds, std::nullopt);
        if (!seconds)
            return 2;
    }
    CycleSession s;
    TSpaceVar *type = openModbusDevice(s, args, QStringLiteral("Ferrel"));
    if (!type)
        return 2;
    if (!noneLeft(args))
        return 2;
    const int index = indexOfAction(*type, QStringLiteral("Action_StartCap"));
    // start and stop both go through the variable whose write action is Action_StartCap and differ
    // only in the command code.
    const int command = start ? slavetools::kCapacityStart : slavetools::kCapacityStop;
    const int rc = runPending(s, DeviceTask::capacity(index, command, quint16(*seconds)));
    if (jsonout::on() && s.cycle->LinkConnected)
        jsonout::write(jsonout::done({{QStringLiteral("action"), start ? QStringLiteral("start") : QStringLiteral("stop")},
                                      {QStringLiteral("seconds"), *seconds}},
                                     rc == 0, s.session.op.messages()));
    return rc;
}

} // namespace

QList<Command> slaveToolsCommands()
{
    const Option address{"--address", "N", "the controller's Ardax address (1..127, 127 by default)"};
    const Option modbusAddress{"--address", "N", "the device's Modbus address (1..247)", true};
    const Option confirm{"--confirm", nullptr, "send the command: it changes the device's state", true};
    const QString modbusText = QStringLiteral("(Modbus protocol \"MODBUS RTU 8N1\" unless --protocol is given; --confirm is required)");
    QList<Command> out{
        {QStringLiteral("dump"), QStringLiteral("print the memory dump of a configuration file"), QStringLiteral("FILE.bin"), {}, LineUse::None,
         QStringLiteral("prints the memory dump of a configuration file: one line per field with its memory address"), &dumpCommand},
        {QStringLiteral("slave"), QStringLiteral("a slave controller's values and memory through the controller"),
         QStringLiteral("values|read|write [HEXBYTES]"),
         {{"--slave", "S", "the slave's address on the controller's line", true},
          address,
          {"--from", "A", "read, write: the first address (0..4095 of a bank)"},
          {"--count", "N", "values: rounds (1 by default); read: bytes (1..32)"}},
         LineUse::Any,
         QStringLiteral("values [--count N]: the slave controller's six temperatures, two analog outputs, discrete\n"
                        "inputs and outputs, one line per round (N rounds, 1 by default), through the controller at\n"
                        "--address; read --from A --count N, write --from A HEXBYTES: the slave's memory through the\n"
                        "transit: 1..32 bytes, addresses 0..4095 of a bank"),
         &slaveCommand},
    };
    // The slave settings commands are listed between slave and loop.
    out += slaveSettingsCommands();
    out += QList<Command>{
        {QStringLiteral("loop"), QStringLiteral("a loop controller's device types, a parameter, a meter counter"),
         QStringLiteral("types|param|counter"),
         {{"--rilko", "R", "the loop controller's address", true},
          address,
          {"--loop-address", "K", "param: the loop address (1..128)"},
          {"--family", "0|1|2", "param: the device's family (2: Пелта)"},
          {"--count", "N", "param: how many times (1..1000, 1 by default)"},
          {"--pelta", "A", "counter: the meter's address"},
          {"--value", "V", "counter: the counter's new value"}},
         LineUse::Any,
         QStringLiteral("types: the device types of the loop controller's 128 loop addresses;\n"
                        "param --loop-address K --family 0|1|2 [--count N]: polls one parameter of a loop device\n"
                        "(family 2: Пелта) N times; counter --pelta A --value V: sets a Пелта meter's counter"),
         &loopCommand},
        {QStringLiteral("calibrate"), QStringLiteral("calibrate an input of a Dorvik"), QString(),
         {{"--device", "Dorvik", "the device's type (with --project: the project's device, by its name)", true},
          modbusAddress,
          {"--input", "CalibrAIn1..4|CalibrUPower1|CalibrOPower2", "the input", true},
          {"--value", "MV", "the voltage applied, in mV"},
          {"--connection", "0|1", "0 a jumper, 1 a voltage", true},
          confirm},
         LineUse::Any,
         QStringLiteral("calibrates an input: connection 0 a jumper (value 0), 1 a voltage (10000 mV for an analog\n"
                        "input, 24000 mV for a supply input unless --value is given); supply inputs take 1 only\n")
             + modbusText,
         &calibrateCommand},
        {QStringLiteral("capacity"), QStringLiteral("start or stop a Ferrel's battery-capacity measurement"), QStringLiteral("start|stop"),
         {{"--device", "Ferrel", "the device's type (with --project: the project's device, by its name)", true},
          modbusAddress,
          {"--seconds", "T", "start: the measurement's time (0..4095 s)"},
          confirm},
         LineUse::Any, QStringLiteral("starts (start --seconds T, 0..4095 s) or stops the battery-capacity measurement\n") + modbusText,
         &capacityCommand},
    };
    // Every command that uses a line and does not already list --project is offered it. dump,
    // which uses no line, is left out.
    for (Command &c : out)
        if (c.line != LineUse::None && !c.find(QStringLiteral("--project")))
            offersProject(c);
    return out;
}

} // namespace kelvo::cli
