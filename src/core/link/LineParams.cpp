/*
 * Maps a protocol-and-format name and a baud-rate text to the serial line settings that name
 * needs, using a fixed table of known formats. The format predicates compare the name against
 * fixed spellings. lineParamsFor finds the table row whose name matches exactly. Only rows whose
 * baud rate is 0 take their rate from baudRateOf, so the Ardax row keeps 9600 whatever text is
 * passed.
 */
#include "LineParams.h"

#include <QStringList>

namespace kelvo {
namespace {

struct FormatRow
{
    const char *name;
    LineParams params;
};

// Each row's params are data bits, baud, parity code and stop-bit code, and a baud of 0 means the
// caller picks the rate. For example, "MODBUS RTU 8E1" gives 8 data bits, even parity (2) and one
// stop bit (0).
const FormatRow kFormats[] = {
    {"ARDAX 8N1", {8, 9600, 0, 0}},        {"MODBUS RTU 8N1", {8, 0, 0, 0}},   {"MODBUS RTU 8O1", {8, 0, 1, 0}},
    {"MODBUS RTU 8E1", {8, 0, 2, 0}},      {"MODBUS RTU 8N2", {8, 0, 0, 2}},   {"MODBUS ASCII 7O1", {7, 0, 1, 0}},
    {"MODBUS ASCII 7E1", {7, 0, 2, 0}},    {"MODBUS ASCII 7N2", {7, 0, 0, 2}},
};

} // namespace

bool isArdaxFormat(const QString &f)
{
    return f == kArdaxFormat;
}

bool isModbusAsciiFormat(const QString &f)
{
    return f == QLatin1String("MODBUS ASCII 7O1") || f == QLatin1String("MODBUS ASCII 7E1")
           || f == QLatin1String("MODBUS ASCII 7N2");
}

bool isModbusRtuFormat(const QString &f)
{
    return f == QLatin1String("MODBUS RTU 8N1") || f == QLatin1String("MODBUS RTU 8O1")
           || f == QLatin1String("MODBUS RTU 8E1") || f == QLatin1String("MODBUS RTU 8N2");
}

std::optional<int> baudRateOf(const QString &text)
{
    static const QStringList rates = {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
                                      QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
                                      QStringLiteral("28800"), QStringLiteral("38400"), QStringLiteral("57600"),
                                      QStringLiteral("115200")};
    // Only an exact listed text passes, so " 9600" or "9600.0" gives nullopt rather than a parsed
    // number.
    if (!rates.contains(text))
        return std::nullopt;
    return text.toInt();
}

std::optional<LineParams> lineParamsFor(const QString &protocolAndFormat, const QString &baudRate)
{
    for (const FormatRow &row : kFormats) {
        if (protocolAndFormat != QLatin1String(row.name))
            continue;
        LineParams p = row.params;
        if (p.baudRate == 0) {
            const auto baud = baudRateOf(baudRate);
            if (!baud)
                return std::nullopt;
            p.baudRate = *baud;
        }
        return p;
    }
    return std::nullopt;
}

} // namespace kelvo
