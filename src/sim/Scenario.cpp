/*
 * Builds a simulated line from a JSON scenario. loadScenario parses the text, sets the bus pace,
 * turns each "devices" entry into a device through makeDevice and appends it to the bus, then
 * hands the "faults" array to addFaults. makeDevice recurses for a controller's "slaves", so a
 * nested entry is read the same way as a top-level one. Every reader reports a failure through
 * fail, which fills the optional error text and returns false, and stops at the first bad entry;
 * devices added before it stay on the bus. addDefaultDevices builds a fixed line without any JSON.
 */
#include "Scenario.h"

#include "SimBus.h"
#include "SimModbusDevice.h"
#include "SimZelvar.h"
#include "text/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo::sim {
namespace {

// Numbers may be JSON numbers or texts.
std::optional<double> number(const JsonValue &obj, const char *key)
{
    // A missing key, or a value that is not scalar, gives nothing, so callers fall back to their
    // defaults.
    const JsonValue *v = obj.find(QString::fromLatin1(key));
    if (!v || !v->isScalar())
        return std::nullopt;
    // The scalar's text is parsed, so 12 and "12" both give 12.0; text that does not parse gives
    // nothing.
    bool ok = false;
    const double d = v->text().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

int intOr(const JsonValue &obj, const char *key, int def)
{
    // Beyond an int a number is taken as the nearest one (a count of 1e30 is
    // for ever); "nan" is no number.
    const std::optional<double> d = number(obj, key);
    if (!d || std::isnan(*d))
        return def;
    // Example: 3e9 clamps to 2147483647 and -1e30 to the smallest int; 2.7 becomes 2 after
    // clamping, since the cast truncates.
    return int(std::clamp(*d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QString text(const JsonValue &obj, const char *key)
{
    const JsonValue *v = obj.find(QString::fromLatin1(key));
    // An absent or non-scalar value gives an empty string.
    return v && v->isScalar() ? v->text() : QString();
}

// Returns false so a caller can fail in one return statement; error may be null when the caller
// wants no text.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

std::unique_ptr<SimDevice> makeDevice(const JsonValue &d, QString *error)
{
    const QString type = text(d, "type");
    // The default address depends on the type: 16 for Dorvik, 8 for Rilko and 127 for the rest, so
    // {"type": "Rilko"} alone sits at 8. The value is cut to quint8 when the device is made.
    const int address = intOr(d, "address", type == QLatin1String("Dorvik") ? 16 : type == QLatin1String("Rilko") ? 8 : 127);
    std::unique_ptr<SimDevice> device;
    if (type == QLatin1String("Zelvar")) {
        auto z = std::make_unique<SimZelvar>(quint8(address));
        z->replyDelay = quint16(intOr(d, "replyDelay", 0));
        // Only the exact text True turns the mask on; any other value or a missing key leaves it
        // off.
        z->alwaysMask = text(d, "alwaysMask") == QLatin1String("True");
        // Left-out settings keep what the SimZelvar constructor gave, because the current field is
        // passed as the default.
        z->readyAfterQueries = intOr(d, "readyAfterQueries", z->readyAfterQueries);
        z->readyAfterMs = intOr(d, "readyAfterMs", z->readyAfterMs);
        z->version = quint16(intOr(d, "version", z->version));
        z->panelVersion = quint16(intOr(d, "panelVersion", z->panelVersion));
        // The notice is given as hex text and stored as the decoded bytes.
        if (const JsonValue *n = d.find(QStringLiteral("notice")); n && n->isScalar())
            z->notice = QByteArray::fromHex(n->text().toLatin1());
        if (const JsonValue *mem = d.find(QStringLiteral("memory")); mem && mem->isArray()) {
            for (const JsonValue &m : mem->items()) {
                // The hex text becomes the bytes written; bank 1 is chosen only by an exact 1, and
                // any other bank value writes to bank 0.
                const QByteArray bytes = QByteArray::fromHex(text(m, "hex").toLatin1());
                const int at = intOr(m, "address", -1);
                // Each memory entry must end within 64 KiB: at 65530, an 8-byte entry ends at
                // 65538 and fails the scenario, as does a missing address, which defaults to -1.
                if (at < 0 || at + bytes.size() > 65536)
                    return fail(error, QStringLiteral("memory entry out of range")), nullptr;
                (intOr(m, "bank", 0) == 1 ? z->bank1 : z->bank0).replace(at, bytes.size(), bytes);
            }
        }
        if (const JsonValue *slaves = d.find(QStringLiteral("slaves")); slaves && slaves->isArray()) {
            for (const JsonValue &s : slaves->items()) {
                // A bad slave fails the whole controller; the nested call has already set the
                // error text.
                auto slave = makeDevice(s, error);
                if (!slave)
                    return nullptr;
                // Slaves are keyed by their own address, default 2; a second slave at the same
                // address replaces the first.
                const int a = intOr(s, "address", 2);
                z->slaves[quint8(a)] = std::move(slave);
            }
        }
        device = std::move(z);
    } else if (type == QLatin1String("Rilko")) {
        device = std::make_unique<SimRilko>(quint8(address));
    } else if (type == QLatin1String("Dorvik") || type == QLatin1String("Ferrel")) {
        device = std::make_unique<SimModbusDevice>(type == QLatin1String("Dorvik") ? SimModbusDevice::Model::Dorvik
                                                                                  : SimModbusDevice::Model::Ferrel,
                                                   quint8(address));
        // replyDelay is in milliseconds, default 0, for both Modbus models.
        device->setReplyDelayMs(intOr(d, "replyDelay", 0));
    } else {
        // Reached for an unknown type and for a missing one.
        fail(error, QStringLiteral("unknown device type: ") + type);
        return nullptr;
    }
    return device;
}

bool addFaults(const JsonValue &list, SimBus &bus, QString *error)
{
    if (!list.isArray())
        return fail(error, QStringLiteral("faults must be an array"));
    for (const JsonValue &f : list.items()) {
        Fault fault;
        // An unknown kind stops the list, and the faults before it stay on the bus.
        const auto kind = Fault::kindNamed(text(f, "kind"));
        if (!kind)
            return fail(error, QStringLiteral("unknown fault kind: ") + text(f, "kind"));
        fault.kind = *kind;
        // Defaults of -1 for device, code and count mean every device, every code and no limit on
        // answers; from 0 to 0xFFFFFF spans every three-byte memory address.
        fault.device = intOr(f, "device", -1);
        fault.code = intOr(f, "code", -1);
        fault.count = intOr(f, "count", -1);
        fault.k = intOr(f, "k", 0);
        fault.pauseMs = intOr(f, "pauseMs", 0);
        fault.from = quint32(intOr(f, "from", 0));
        fault.to = quint32(intOr(f, "to", 0xFFFFFF));
        fault.exception = intOr(f, "exception", 2);
        // rate is kept as a double, since it is a per-bit probability.
        fault.rate = number(f, "rate").value_or(0);
        bus.addFault(fault);
    }
    return true;
}

} // namespace

void addDefaultDevices(SimBus &bus, int zelvar, int dorvik, int ferrel)
{
    // A zero or negative address leaves that device out, so addDefaultDevices(bus, 127, 0, 0) adds
    // only the controller, with its slaves at 2 and 8.
    if (zelvar > 0) {
        auto z = std::make_unique<SimZelvar>(quint8(zelvar));
        z->slaves[2] = std::make_unique<SimZelvar>(2);
        z->slaves[8] = std::make_unique<SimRilko>(8);
        bus.add(std::move(z));
    }
    if (dorvik > 0)
        bus.add(std::make_unique<SimModbusDevice>(SimModbusDevice::Model::Dorvik, quint8(dorvik)));
    if (ferrel > 0)
        bus.add(std::make_unique<SimModbusDevice>(SimModbusDevice::Model::Ferrel, quint8(ferrel)));
}

bool loadScenario(const QString &json, SimBus &bus, QString *error)
{
    json::ParseError pe;
    const auto doc = json::parse(json, &pe);
    // Both a parse error and a valid document that is not an object fail here.
    if (!doc || !doc->isObject())
        return fail(error, QStringLiteral("scenario: %1 (line %2)").arg(doc ? QStringLiteral("not an object") : pe.message).arg(pe.line));
    // A left-out paceBaud keeps the bus's current value.
    bus.paceBaud = intOr(*doc, "paceBaud", bus.paceBaud);
    // "devices" is optional, so a scenario may only set the pace or add faults.
    if (const JsonValue *devices = doc->find(QStringLiteral("devices"))) {
        if (!devices->isArray())
            return fail(error, QStringLiteral("devices must be an array"));
        for (const JsonValue &d : devices->items()) {
            auto device = makeDevice(d, error);
            if (!device)
                return false;
            bus.add(std::move(device));
        }
    }
    if (const JsonValue *faults = doc->find(QStringLiteral("faults")))
        return addFaults(*faults, bus, error);
    return true;
}

bool loadFaults(const QString &json, SimBus &bus, QString *error)
{
    json::ParseError pe;
    const auto doc = json::parse(json, &pe);
    if (!doc)
        return fail(error, QStringLiteral("faults: %1 (line %2)").arg(pe.message).arg(pe.line));
    // An object must carry "faults"; anything else is read as the fault array itself, so a
    // non-array fails in addFaults.
    if (doc->isObject()) {
        const JsonValue *faults = doc->find(QStringLiteral("faults"));
        return faults ? addFaults(*faults, bus, error) : fail(error, QStringLiteral("no \"faults\" in the file"));
    }
    return addFaults(*doc, bus, error);
}

} // namespace kelvo::sim
