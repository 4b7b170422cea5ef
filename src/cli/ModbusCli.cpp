/*
 * Sends one Modbus request, built from an action and its operands into a TMBStruct and sent by
 * ModbusLink over the Session's line. Defaults are RTU 8N1 and address 1. A project device
 * replaces the protocol, baud, address and type, and explicit options replace those in turn. Every
 * argument is checked before the line opens. identify and reset take their own link calls; the
 * other actions go through ModBusAction, repeated until it returns an empty string.
 */
#include "ModbusCli.h"

#include "JsonOut.h"
#include "ProjectDevice.h"
#include "Session.h"
#include "devices/SpaceVar.h"
#include "link/Clock.h"
#include "link/LinkContext.h"
#include "project/ParamsProject.h"
#include "protocols/ModbusLink.h"
#include "text/Numbers.h"

#include <tuple>

namespace kelvo::cli {
namespace {

// Decimal, or hexadecimal after "0x" in either case; bounds are inclusive, e.g. "0x10" gives 16,
// and "-1" with lo 0 gives nullopt.
std::optional<int> number(const QString &text, int lo, int hi)
{
    bool ok = false;
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    return ok && v >= lo && v <= hi ? std::optional<int>(v) : std::nullopt;
}

int modbusCommand(Args &parsed)
{
    QStringList &args = parsed.operands;
    Session s;
    // A default that a project device or --protocol can still replace.
    s.protocol = QStringLiteral("MODBUS RTU 8N1");
    // A project's device: its Modbus line and address, and its type.
    ProjectDevice device;
    if (device.take(parsed) == ProjectDevice::Taken::Refused)
        return 2;
    if (device.found())
        std::tie(s.protocol, s.baud) = device.modbusLine();
    if (!s.takeOptions(parsed))
        return 2;
    // The project's MBAddress is used as it stands; only an explicit --address is checked against
    // 1..247.
    int address = device.found() ? device.record().MBAddress : 1;
    if (const auto a = parsed.take(QStringLiteral("--address"))) {
        const auto n = number(*a, 1, 247);
        if (!n) {
            printErr(QStringLiteral("--address takes 1..247"));
            return 2;
        }
        address = *n;
    }
    int repeat = 1;
    if (const auto r = parsed.take(QStringLiteral("--repeat"))) {
        const auto n = number(*r, 1, 1000000);
        if (!n) {
            printErr(QStringLiteral("--repeat takes a count"));
            return 2;
        }
        repeat = *n;
    }
    auto type = parsed.take(QStringLiteral("--type"));
    // Without --type, a project device supplies its type's short name.
    if (!type && device.found())
        type = shortTypeName(device.type());
    if (args.isEmpty()) {
        printErr(usageOf(QStringLiteral("modbus")));
        return 2;
    }
    const QString action = args.takeFirst();
    auto usage = [] {
        printErr(usageOf(QStringLiteral("modbus")));
        return 2;
    };

    TMBStruct mb;
    mb.TypeModBus = s.protocol;
    mb.SlaveAddress = quint32(address);
    const struct
    {
        const char *name;
        quint8 func;
    } reads[] = {{"read-coils", 1}, {"read-discrete", 2}, {"read-holding", 3}, {"read-input", 4}};
    bool known = false;
    for (const auto &r : reads) {
        if (action != QLatin1String(r.name))
            continue;
        known = true;
        const auto start = args.size() == 2 ? number(args[0], 0, 65535) : std::nullopt;
        // Per Modbus, up to 2000 coils or inputs (functions 1, 2) or 125 registers (3, 4) may be
        // read at once; with no START and COUNT the usage is printed.
        const auto count = args.size() == 2 ? number(args[1], 1, r.func <= 2 ? 2000 : 125) : std::nullopt;
        if (!start || !count)
            return usage();
        mb.Func = r.func;
        mb.RegAddress = quint32(*start);
        mb.NumberPoints = quint32(*count);
    }
    if (action == QLatin1String("write-coil") || action == QLatin1String("write-register")) {
        known = true;
        const auto reg = args.size() == 2 ? number(args[0], 0, 65535) : std::nullopt;
        // Values from -32768 to 65535 are stored as 16 bits: -1 and 65535 both become 0xFFFF.
        const auto value = args.size() == 2 ? number(args[1], -32768, 65535) : std::nullopt;
        if (!reg || !value)
            return usage();
        // Function 5 writes one coil and 6 writes one register, each with a single value.
        mb.Func = action == QLatin1String("write-coil") ? 5 : 6;
        mb.RegAddress = quint32(*reg);
        mb.NumberPoints = 1;
        mb.Bufer = {qint16(quint16(*value))};
    } else if (action == QLatin1String("write-registers")) {
        known = true;
        // Needs START and at least one value; function 16's NumberPoints is the count of values
        // that follow.
        const auto reg = args.size() >= 2 ? number(args[0], 0, 65535) : std::nullopt;
        if (!reg)
            return usage();
        mb.Func = 16;
        mb.RegAddress = quint32(*reg);
        for (qsizetype i = 1; i < args.size(); ++i) {
            const auto v = number(args[i], -32768, 65535);
            if (!v)
                return usage();
            mb.Bufer << qint16(quint16(*v));
        }
        mb.NumberPoints = quint32(mb.Bufer.size());
    } else if (action == QLatin1String("identify") || action == QLatin1String("reset")) {
        // identify and reset are known only with no operands; reset also needs a type, from --type
        // or the project.
        known = !args.size();
        if (action == QLatin1String("reset") && !type)
            return usage();
    }
    // The type is checked before `known`, so a bad --type is reported even for an unknown action.
    const TSpaceVar *deviceType = type ? devicetypes::byShortName(*type) : nullptr;
    if (type && !deviceType) {
        printErr(QStringLiteral("--type takes Zelvar, Dorvik or Ferrel"));
        return 2;
    }
    if (!known)
        return usage();

    if (!s.openLine())
        return 1;
    ModbusLink link(s.link());

    if (action == QLatin1String("identify")) {
        // Without a type, identify reads Zelvar's identity registers.
        const bool zelvar = !deviceType || deviceType->isZelvar();
        const auto id = link.identify(s.protocol, quint8(address), ModbusLink::identityRegisters(zelvar));
        if (!id) {
            printErr(QStringLiteral("Ответ отсутствует или неверен."));
            return 1;
        }
        // byCode can find no type; then the name is null in JSON and left out of the text.
        const TSpaceVar *found = devicetypes::byCode(id->type);
        if (jsonout::on()) {
            jsonout::write({{QStringLiteral("action"), action}, {QStringLiteral("address"), address},
                            {QStringLiteral("deviceType"), id->type},
                            {QStringLiteral("typeName"), found ? QJsonValue(found->FPrName) : QJsonValue(QJsonValue::Null)},
                            {QStringLiteral("version"), id->version},
                            {QStringLiteral("panelVersion"), id->panel ? QJsonValue(id->panel) : QJsonValue(QJsonValue::Null)}});
            return 0;
        }
        printOut(QStringLiteral("type %1%2\nversion %3\npanel %4")
                     .arg(id->type)
                     .arg(found ? QStringLiteral(" (") + found->FPrName + u')' : QString())
                     .arg(versionText(id->version))
                     .arg(id->panel ? versionText(id->panel) : QStringLiteral("-")));
        return 0;
    }
    if (action == QLatin1String("reset")) {
        // deviceType is set here, because reset without a type, or with an unknown one, has
        // already returned.
        const QString result = link.ResetModBus(deviceType->FSVName, s.protocol, quint8(address));
        // An empty result means the device was restarted; any text is the error to print.
        if (!result.isEmpty()) {
            printErr(result);
            return 1;
        }
        if (jsonout::on())
            jsonout::write({{QStringLiteral("action"), action}, {QStringLiteral("address"), address}, {QStringLiteral("restarted"), true}});
        else
            printOut(QStringLiteral("restarted"));
        return 0;
    }
    QString result;
    // ModBusAction rewrites mb, and Bufer then holds the answer, so `request` keeps the original.
    // Each attempt starts again from it. With --repeat 3, at most three requests are sent,
    // stopping at the first answered one.
    TMBStruct request = mb;
    for (int i = 0; i < repeat && result.isEmpty(); ++i) {
        mb = request;
        result = link.ModBusAction(mb);
    }
    if (!result.isEmpty()) {
        printErr(result);
        // On this exception message, the first Bufer entry is printed as the exception code.
        if (result == QLatin1String("Получено исключение.") && !mb.Bufer.isEmpty())
            printErr(QStringLiteral("exception code %1").arg(quint16(mb.Bufer[0])));
        return 1;
    }
    if (jsonout::on()) {
        // Coils and inputs one boolean each, registers their unsigned values.
        QJsonArray values, written;
        // Answer byte 0x05 with COUNT 3 gives true, false, true. The loop stops at the requested
        // count or when the answer's bytes run out.
        if (mb.Func <= 2) // the answer's bytes carry eight coils or inputs each, the first in bit 0
            for (quint32 i = 0; i < request.NumberPoints && qsizetype(i / 8) < mb.Bufer.size(); ++i)
                values.append(bool((quint8(mb.Bufer[qsizetype(i / 8)]) >> (i % 8)) & 1));
        else if (mb.Func <= 4)
            for (qint16 v : std::as_const(mb.Bufer))
                values.append(int(quint16(v)));
        else
            for (qint16 v : std::as_const(request.Bufer))
                written.append(mb.Func == 5 ? QJsonValue(v != 0) : QJsonValue(int(quint16(v))));
        jsonout::write({{QStringLiteral("action"), action}, {QStringLiteral("address"), address},
                        {QStringLiteral("function"), mb.Func}, {QStringLiteral("start"), qint64(request.RegAddress)},
                        {QStringLiteral("values"), values}, {QStringLiteral("written"), written}});
        return 0;
    }
    // The text output prints one number per answer entry: a whole byte of eight coils (0..255) for
    // functions 1 and 2, and unsigned 16-bit values for 3 and 4. Writes print nothing.
    if (mb.Func <= 4)
        for (qint16 v : std::as_const(mb.Bufer))
            printOut(QString::number(mb.Func <= 2 ? int(quint8(v)) : int(quint16(v))));
    return 0;
}

} // namespace

QList<Command> modbusCommands()
{
    QList<Command> out{{QStringLiteral("modbus"), QStringLiteral("one Modbus RTU or ASCII request"), QStringLiteral("ACTION [ARGS...]"),
             {{"--address", "N", "the device's Modbus address (1..247, 1 by default)"},
              {"--repeat", "N", "send the request up to N times until one is answered"},
              {"--type", "Zelvar|Dorvik|Ferrel", "identify, reset: the device's type"}},
             LineUse::Any,
             QStringLiteral("actions: read-coils START COUNT | read-discrete START COUNT | read-holding START COUNT |\n"
                            "         read-input START COUNT | write-coil REG 0|1 | write-register REG VALUE |\n"
                            "         write-registers START VALUE... | identify [--type Zelvar|Dorvik|Ferrel] |\n"
                            "         reset --type Zelvar|Dorvik|Ferrel\n"
                            "identify reads from 60001 as the exchange cycle does for that type (Zelvar when absent);\n"
                            "the protocol is \"MODBUS RTU 8N1\" unless --protocol is given (with --project, the\n"
                            "device's Modbus line, address and type unless given)"),
             &modbusCommand}};
    offersProject(out[0]);
    return out;
}

} // namespace kelvo::cli
