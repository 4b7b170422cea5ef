/*
 * Keeps the search window's choices (ticked formats, ticked rates and the search kind), reads and
 * writes them in an INI section, and turns them into a SearchPlan. formatList and rateList are
 * fixed tables indexed in step with the formats and rates bool arrays. Their order therefore ties
 * together the file keys, the captions and the order of the plan. SearchPlan counts probes per
 * protocol and estimates the duration from per-kind byte shares, waits and each protocol's read
 * multiplier. The parsing helpers turn comma lists and address ranges into choices, and give
 * nullopt for any entry they cannot match.
 */
#include "SearchChoices.h"

#include "link/LineParams.h"
#include "text/IniFile.h"

namespace kelvo {
namespace {

// Per probe: the bytes' share (times the read multiplier) and the waits of
// all attempts made, for a fast, slow and careful search.
constexpr int kArdaxBytes[] = {7, 14, 21};
// Each of these four tables is indexed by the search kind 0..2.
constexpr int kArdaxWaits[] = {100, 800, 2200};
constexpr int kModbusBytes[] = {11, 22, 33};
constexpr int kModbusWaits[] = {114, 814, 2214};

} // namespace

const QList<int> &SearchPlan::addressesFor(const QString &format) const
{
    // Any format that isArdaxFormat accepts gets the Ardax list; every other format gets the
    // Modbus list.
    return isArdaxFormat(format) ? ardaxAddresses : modbusAddresses;
}

int SearchPlan::ardaxProbes() const
{
    // Ardax is probed once per rate and address, and only when its format is chosen. For example,
    // 10 rates × 127 addresses gives 1270 probes.
    return formats.contains(kArdaxFormat) ? int(rates.size() * ardaxAddresses.size()) : 0;
}

int SearchPlan::modbusProbes() const
{
    // Every format other than Ardax counts as Modbus. With all 8 formats, 10 rates and 247
    // addresses this gives 7 × 10 × 247 = 17290 probes.
    const qsizetype modbusFormats = formats.size() - (formats.contains(kArdaxFormat) ? 1 : 0);
    return int(rates.size() * modbusAddresses.size() * modbusFormats);
}

qint64 SearchPlan::estimateMs() const
{
    // The kind is clamped here as well, so a kind set directly on the plan cannot index past the
    // three-entry tables.
    const int k = std::clamp(kind, 0, 2);
    // The cost of one probe: for a fast search with read multiplier m this is 7m + 100 ms.
    const qint64 ardax = kArdaxBytes[k] * ArdaxLineTimeouts.ReadTotalTimeoutMultiplier + kArdaxWaits[k];
    const qint64 modbus = kModbusBytes[k] * ModbusLineTimeouts.ReadTotalTimeoutMultiplier + kModbusWaits[k];
    return ardaxProbes() * ardax + modbusProbes() * modbus;
}

QList<int> SearchPlan::fullArdaxAddresses()
{
    QList<int> out{127};
    for (int a = 1; a <= 126; ++a)
        out << a;
    return out;
}

QList<int> SearchPlan::fullModbusAddresses()
{
    QList<int> out;
    for (int a = 1; a <= 247; ++a)
        out << a;
    return out;
}

std::optional<QList<int>> SearchPlan::narrowed(const QList<int> &full, const QString &range, int max)
{
    // "5-10" splits into two ends and "5" into one. "1-2-3" gives three ends and is refused. An
    // empty text or "-5" leaves ends[0] empty, toInt fails, and the result is nullopt.
    const QStringList ends = range.trimmed().split(QLatin1Char('-'));
    if (ends.size() > 2)
        return std::nullopt;
    bool ok1 = false, ok2 = true;
    const int from = ends[0].trimmed().toInt(&ok1);
    int to = from;
    if (ends.size() == 2)
        to = ends[1].trimmed().toInt(&ok2);
    // For Ardax with max 127, "130" fails on to > max and "10-5" fails on from > to.
    if (!ok1 || !ok2 || from < 1 || to > max || from > to)
        return std::nullopt;
    QList<int> out;
    // The full list is filtered rather than counted from `from` to `to`, so its order is kept. For
    // Ardax, "100-127" yields 127 first, then 100..126.
    for (int a : full)
        if (a >= from && a <= to)
            out << a;
    return out;
}

const std::array<SearchChoices::Format, SearchChoices::kFormats> &SearchChoices::formatList()
{
    // The index in this table is the index into the formats array. The format column is what
    // formatsNamed matches, and the key column names the INI entry.
    static const std::array<Format, kFormats> list = {{
        {"ARDAX 8N1", "Ardax8N1", "Ardax 8N1"},
        {"MODBUS ASCII 7O1", "MBA7O1", "ModBus ASCII 7O1"},
        {"MODBUS ASCII 7E1", "MBA7E1", "ModBus ASCII 7E1"},
        {"MODBUS ASCII 7N2", "MBA7N2", "ModBus ASCII 7N2"},
        {"MODBUS RTU 8N1", "MBR8N1", "ModBus RTU 8N1"},
        {"MODBUS RTU 8O1", "MBR8O1", "ModBus RTU 8O1"},
        {"MODBUS RTU 8E1", "MBR8E1", "ModBus RTU 8E1"},
        {"MODBUS RTU 8N2", "MBR8N2", "ModBus RTU 8N2"},
    }};
    return list;
}

const std::array<std::pair<int, const char *>, SearchChoices::kRates> &SearchChoices::rateList()
{
    static const std::array<std::pair<int, const char *>, kRates> list = {{
        {1200, "1200"}, {2400, "2400"}, {4800, "4800"}, {9600, "9600"}, {14400, "1440"},
        {19200, "19200"}, {28800, "28800"}, {38400, "38400"}, {57600, "57600"}, {115200, "115200"},
    }};
    return list;
}

const QStringList &SearchChoices::kindCaptions()
{
    static const QStringList captions = {QStringLiteral("быстрый"), QStringLiteral("медленный"), QStringLiteral("тщательный")};
    return captions;
}

SearchPlan SearchChoices::plan() const
{
    SearchPlan p;
    // Formats and rates come out in table order, whatever order the ticks were made in. The
    // address lists are always the full ones.
    for (int i = 0; i < kFormats; ++i)
        if (formats[size_t(i)])
            p.formats << QString::fromLatin1(formatList()[size_t(i)].format);
    for (int i = 0; i < kRates; ++i)
        if (rates[size_t(i)])
            p.rates << rateList()[size_t(i)].first;
    p.ardaxAddresses = SearchPlan::fullArdaxAddresses();
    p.modbusAddresses = SearchPlan::fullModbusAddresses();
    p.kind = std::clamp(kind, 0, 2);
    return p;
}

std::optional<std::array<bool, SearchChoices::kFormats>> SearchChoices::formatsNamed(const QString &list)
{
    std::array<bool, kFormats> out{};
    // Empty parts are skipped, so an empty list yields all false rather than nullopt. A name given
    // twice just sets the same flag again. Names are uppercased before comparing, so lower-case
    // input matches the upper-case table entries.
    for (const QString &name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString f = name.trimmed().toUpper();
        int found = -1;
        for (int i = 0; i < kFormats; ++i)
            if (f == QLatin1String(formatList()[size_t(i)].format))
                found = i;
        if (found < 0)
            return std::nullopt;
        out[size_t(found)] = true;
    }
    return out;
}

std::optional<std::array<bool, SearchChoices::kRates>> SearchChoices::ratesNamed(const QString &list)
{
    std::array<bool, kRates> out{};
    for (const QString &name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int rate = name.trimmed().toInt(&ok);
        int found = -1;
        // With ok in the loop condition, a non-number never matches and gives nullopt. Rates are
        // matched by value, not by file key, so "14400" is accepted.
        for (int i = 0; ok && i < kRates; ++i)
            if (rate == rateList()[size_t(i)].first)
                found = i;
        if (found < 0)
            return std::nullopt;
        out[size_t(found)] = true;
    }
    return out;
}

SearchChoices SearchChoices::fromIni(const IniFile &ini)
{
    SearchChoices c;
    for (int i = 0; i < kFormats; ++i)
        c.formats[size_t(i)] = ini.boolValue(section(), QString::fromLatin1(formatList()[size_t(i)].key), true);
    for (int i = 0; i < kRates; ++i)
        c.rates[size_t(i)] = ini.boolValue(section(), QString::fromLatin1(rateList()[size_t(i)].second), true);
    const int kind = ini.intValue(section(), QStringLiteral("RGCareFulFind"), 0);
    // A kind outside 0..2 in the file falls back to 0, the fast search.
    c.kind = kind >= 0 && kind <= 2 ? kind : 0;
    return c;
}

void SearchChoices::toIni(IniFile &ini) const
{
    // The section is erased first, so keys no longer written do not linger in it.
    ini.eraseSection(section());
    for (int i = 0; i < kFormats; ++i)
        ini.setBool(section(), QString::fromLatin1(formatList()[size_t(i)].key), formats[size_t(i)]);
    for (int i = 0; i < kRates; ++i)
        ini.setBool(section(), QString::fromLatin1(rateList()[size_t(i)].second), rates[size_t(i)]);
    ini.setInt(section(), QStringLiteral("RGCareFulFind"), kind);
}

SearchChoices SearchChoices::load(const QString &appDir)
{
    IniFile ini;
    ini.load(appDir + fileName());
    return fromIni(ini);
}

bool SearchChoices::save(const QString &appDir) const
{
    // Other sections of the file, if someone keeps any there, stay.
    IniFile ini;
    ini.load(appDir + fileName());
    toIni(ini);
    return ini.save(appDir + fileName());
}

QString searchTimeText(qint64 ms)
{
    // Negative times count as zero, and the remainder below a second is dropped. For example,
    // 3725000 ms is 3725 s, which gives "1 ч 2 м 5 c ".
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1 ч %2 м %3 c ").arg(s / 3600).arg(s / 60 % 60).arg(s % 60);
}

} // namespace kelvo
