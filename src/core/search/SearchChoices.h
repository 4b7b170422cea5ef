#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kelvo {

class IniFile;

// What one search walks: every format, at every rate, every address, with
// one to three attempts per address.
struct SearchPlan
{
    QStringList formats;        // in the fixed order of the choices
    QList<int> rates;           // ascending
    QList<int> ardaxAddresses;  // 127 first, then 1..126
    QList<int> modbusAddresses; // 1..247
    int kind = 0;               // 0 fast, 1 slow, 2 careful
    int attempts() const { return kind + 1; }

    bool canStart() const { return !formats.isEmpty() && !rates.isEmpty(); }
    const QList<int> &addressesFor(const QString &format) const;
    // How many addresses the plan probes (each with up to attempts() tries).
    int ardaxProbes() const;
    int modbusProbes() const;
    // The time shown before the start, in milliseconds: per probe
    // 7 m + 100 (Ardax) or 11 m + 114 (Modbus) for a fast search, twice and
    // three times the bytes with the later attempts' longer waits for the
    // others, m being the read multiplier of the protocol's time-outs.
    qint64 estimateMs() const;

    static QList<int> fullArdaxAddresses();
    static QList<int> fullModbusAddresses();
    // An inclusive range "A-B" (or a single "A") out of a full list, in the
    // list's own order; nullopt when malformed or outside 1..max.
    static std::optional<QList<int>> narrowed(const QList<int> &full, const QString &range, int max);
};

// The search window's choices, kept in "ParamsFind.ini", section "ParamsFind".
struct SearchChoices
{
    static constexpr int kFormats = 8;
    static constexpr int kRates = 10;
    std::array<bool, kFormats> formats{true, true, true, true, true, true, true, true};
    std::array<bool, kRates> rates{true, true, true, true, true, true, true, true, true, true};
    int kind = 0; // "RGCareFulFind": 0 "быстрый", 1 "медленный", 2 "тщательный"

    // The formats in their order, each with its file key and check-box caption.
    struct Format
    {
        const char *format;
        const char *key;
        const char *caption;
    };
    static const std::array<Format, kFormats> &formatList();
    // The rates ascending, each with its file key (14400 is kept as "1440").
    static const std::array<std::pair<int, const char *>, kRates> &rateList();
    static const QStringList &kindCaptions();

    // The full address lists of the window.
    SearchPlan plan() const;
    // Formats named as in the format list, separated by commas; nullopt for an unknown one.
    static std::optional<std::array<bool, kFormats>> formatsNamed(const QString &list);
    static std::optional<std::array<bool, kRates>> ratesNamed(const QString &list);

    static QString fileName() { return QStringLiteral("ParamsFind.ini"); }
    static QString section() { return QStringLiteral("ParamsFind"); }
    static SearchChoices fromIni(const IniFile &ini);
    void toIni(IniFile &ini) const;
    static SearchChoices load(const QString &appDir);
    bool save(const QString &appDir) const;
    bool operator==(const SearchChoices &) const = default;
};

// "Время поиска": hours + " ч " + minutes + " м " + seconds + " c ".
QString searchTimeText(qint64 ms);

} // namespace kelvo
