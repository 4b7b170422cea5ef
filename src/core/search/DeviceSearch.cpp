/*
 * Device search on the exchange cycle's line. StartSearch checks the plan and port choice and
 * raises the cycle's search flag. The cycle later calls RunSearch through the hook set in the
 * constructor. RunSearch walks every format, rate and address, trying each address with longer
 * read time-outs. Lowering the flag stops the search at its next check. The line state and the
 * Ardax address are restored afterwards, and finish emits stopped once.
 */
#include "DeviceSearch.h"

#include "config/ConfigTransfer.h"
#include "exchange/ExchangeCycle.h"
#include "link/Clock.h"
#include "link/LinkContext.h"

namespace kelvo {
namespace {

// Read time-outs in milliseconds for attempts one to three, so each later attempt waits longer for
// a slow device.
constexpr int kReadConstants[] = {100, 700, 1400};
constexpr quint16 kNone = 0xFFFF; // what an erased or absent version reads as

LineTimeouts withReadConstant(LineTimeouts t, int constant)
{
    t.ReadTotalTimeoutConstant = constant;
    return t;
}

} // namespace

QList<FoundDevice> DeviceSearch::Results::devices() const
{
    QList<FoundDevice> out;
    for (const Pair &p : pairs)
        out += p.devices;
    return out;
}

DeviceSearch::DeviceSearch(ExchangeCycle &cycle, LinkContext &ctx, SearchPort &port, QObject *parent)
    : QObject(parent), m_cycle(cycle), m_ctx(ctx), m_serialPort(port), m_driverPort(cycle.driver()), m_port(&port)
{
    m_cycle.hooks.runSearch = [this] { RunSearch(); };
}

DeviceSearch::~DeviceSearch()
{
    // The hook is cleared so the cycle does not call into a destroyed object.
    m_cycle.hooks.runSearch = nullptr;
    m_cycle.SearchActive = false;
}

int DeviceSearch::readConstant(int attempt)
{
    // Attempts outside 1..3 are clamped: attempt 0 uses 100 ms, attempt 5 uses 1400 ms.
    return kReadConstants[std::clamp(attempt, 1, 3) - 1];
}

bool DeviceSearch::active() const
{
    return m_cycle.SearchActive;
}

qint64 DeviceSearch::remainingMs() const
{
    // Until RunSearch starts the clock, the whole estimate is reported.
    if (m_startMs < 0)
        return m_estimate;
    return std::max<qint64>(0, m_estimate - (m_ctx.clock().nowMs() - m_startMs));
}

QString DeviceSearch::StartSearch(const SearchPlan &plan, const QString &accessPoint)
{
    if (m_searching)
        return QStringLiteral("Поиск приборов уже идет.");
    if (!plan.canStart())
        return QStringLiteral("Выберите хотя бы один формат и одну скорость.");
    if (accessPoint == QLatin1String("DRIVER"))
        m_port = &m_driverPort;
    else if (accessPoint == QLatin1String("COM"))
        m_port = &m_serialPort;
    else
        return QStringLiteral("Поиск приборов идет только через COM порт или Драйвер.");
    m_plan = plan;
    m_results = {};
    m_estimate = plan.estimateMs();
    m_startMs = -1;
    m_completed = false;
    m_searching = true;
    m_cycle.SearchActive = true;
    emit changed();
    return {};
}

void DeviceSearch::StopSearch()
{
    m_cycle.SearchActive = false;
    // A running search finishes on its own: RunSearch calls StopSearch again once the line is
    // back.
    if (!m_running)
        finish();
}

void DeviceSearch::sync()
{
    // Catches a flag lowered elsewhere while no search was running, so stopped is still emitted.
    if (m_searching && !m_running && !active())
        finish();
}

void DeviceSearch::finish()
{
    if (!m_searching)
        return;
    m_searching = false;
    emit stopped();
}

void DeviceSearch::RunSearch()
{
    if (m_running || !m_searching || !active())
        return;
    // The line as the exchange set it up, to be put back on every way out.
    const std::optional<LineState> saved = m_port->lineState();
    // Without the line's state there is nothing to put back, so the search is stopped before any
    // probe.
    if (!saved) {
        StopSearch();
        return;
    }
    m_running = true;
    const quint8 savedAddress = m_cycle.ardax().address;

    m_startMs = m_ctx.clock().nowMs();
    m_results = {};
    m_results.began = true;
    emit changed();

    bool whole = true;
    for (const QString &format : std::as_const(m_plan.formats)) {
        for (int rate : std::as_const(m_plan.rates)) {
            const QList<int> &addresses = m_plan.addressesFor(format);
            // A false return, a refused line, skips the rest of the addresses for this format and
            // rate.
            for (int i = 0; i < addresses.size() && active(); ++i)
                if (!SearchAddress(format, rate, i, addresses))
                    break;
            // whole stays true only if the flag was still up after every pair, so completed means
            // the full plan was probed.
            whole = whole && active();
        }
    }

    m_results.ended = true;
    m_results.probe.reset();
    m_cycle.ardax().address = savedAddress;
    // The saved state goes back only to a port that is still open.
    if (m_port->isOpen())
        m_port->applyLineState(*saved);
    m_completed = whole && active();
    m_running = false;
    emit changed();
    StopSearch();
}

bool DeviceSearch::SearchAddress(const QString &format, int rate, int index, const QList<int> &addresses)
{
    // Each format and rate gets its pair when its first address is probed, so the tree shows it
    // while the search runs.
    if (index == 0) {
        m_results.pairs.append(Pair{format, rate, {}, false});
        emit changed();
    }
    const int address = addresses[index];
    bool usable = true;
    for (int attempt = 1; attempt <= m_plan.attempts() && active(); ++attempt) {
        m_results.probe = std::pair{address, attempt};
        emit changed();
        const Probe probe = ProbeAddress(format, rate, address, attempt);
        m_results.probe.reset();
        Pair &pair = m_results.pairs.last();
        if (probe.lineRefused) {
            pair.lineRefused = true;
            usable = false;
        } else if (probe.device) {
            pair.devices << *probe.device;
            ++m_results.found;
        }
        emit changed();
        if (probe.lineRefused || probe.device)
            break;
    }
    const Pair &pair = m_results.pairs.last();
    // A refused pair is kept even with no devices, so the tree can show it was not searched.
    if (index == addresses.size() - 1 && pair.devices.isEmpty() && !pair.lineRefused) {
        m_results.pairs.removeLast();
        emit changed();
    }
    return usable;
}

DeviceSearch::Probe DeviceSearch::ProbeAddress(const QString &format, int rate, int address, int attempt)
{
    const bool ardax = isArdaxFormat(format);
    LineState line;
    // Both kinds keep their usual time-outs but take this attempt's read constant.
    if (ardax) {
        line = {LineParams{8, rate, 0, 0}, false, withReadConstant(ArdaxLineTimeouts, readConstant(attempt))};
    } else {
        const auto params = lineParamsFor(format, QString::number(rate));
        // A format and rate with no line parameters is reported as a refused line.
        if (!params)
            return {std::nullopt, true};
        line = {*params, true, withReadConstant(ModbusLineTimeouts, readConstant(attempt))};
    }
    if (!m_port->applyLineState(line)) {
        // A port that went away ends the search; one that will not take this
        // rate or frame is not probed at it, or a device could be reported at
        // a line it was not found on.
        if (!m_port->isOpen())
            StopSearch();
        return {std::nullopt, m_port->isOpen()};
    }
    Probe p;
    // The probe fills only type and version. Format, rate and address come from the line it was
    // asked on.
    p.device = ardax ? probeArdax(address) : probeModbus(format, address);
    if (p.device) {
        p.device->format = format;
        p.device->rate = rate;
        p.device->address = address;
    }
    return p;
}

std::optional<FoundDevice> DeviceSearch::probeArdax(int address)
{
    ArdaxCommands &cmd = m_cycle.ardax();
    cmd.address = quint8(address);
    const auto id = cmd.ReadDeviceIdentity(0);
    if (!id)
        return std::nullopt;
    FoundDevice d;
    d.type = id->type;
    d.version = id->version;
    d.extra = id->extra;
    if (const auto suffix = cmd.ReadVersionSuffix(0))
        d.mainSuffix = suffix->second;
    if (d.type != 32)
        return d;
    // The controller: its display board and its configuration's version.
    m_ctx.pause();
    // A panel whose version reads 0xFFFF is left out, along with its suffix.
    if (const auto panel = cmd.ReadDeviceIdentity(1); panel && panel->version != kNone) {
        d.displayVersion = panel->version;
        if (const auto suffix = cmd.ReadVersionSuffix(1))
            d.displaySuffix = suffix->second;
    }
    m_ctx.pause();
    quint16 version = 0;
    if (configtransfer::ReadVerEEPROM(cmd, version) && version != kNone)
        d.configVersion = version;
    return d;
}

std::optional<FoundDevice> DeviceSearch::probeModbus(const QString &format, int address)
{
    // Two registers: type and version. A Ferrel holds no third one and
    // answers a read of three with an exception.
    const auto id = m_cycle.modbus().identify(format, quint8(address), 2);
    if (!id)
        return std::nullopt;
    FoundDevice d;
    // Only the low byte of the type register is kept as the device type.
    d.type = quint8(id->type & 0xFF);
    d.version = id->version;
    return d;
}

} // namespace kelvo
