#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// The five time-outs of a serial line, in milliseconds.
struct LineTimeouts
{
    int ReadIntervalTimeout;
    int ReadTotalTimeoutConstant;
    int ReadTotalTimeoutMultiplier;
    int WriteTotalTimeoutMultiplier;
    int WriteTotalTimeoutConstant;

    bool operator==(const LineTimeouts &) const = default;
    // The whole budget of a read of `count` bytes.
    int readBudget(int count) const { return ReadTotalTimeoutConstant + ReadTotalTimeoutMultiplier * count; }
};

inline constexpr LineTimeouts ArdaxLineTimeouts{100, 700, 1, 10, 500};
inline constexpr LineTimeouts ModbusLineTimeouts{20, 500, 1, 10, 500};

// Parity and stop-bit codes of the line set-up: parity 0 none, 1 odd, 2 even;
// stop bits 0 one, 2 two.
struct LineParams
{
    int dataBits = 8;
    int baudRate = 9600;
    int parity = 0;
    int stopBits = 0;
    bool operator==(const LineParams &) const = default;
};

inline const QString kArdaxFormat = QStringLiteral("ARDAX 8N1");

bool isArdaxFormat(const QString &protocolAndFormat);
bool isModbusAsciiFormat(const QString &protocolAndFormat);
bool isModbusRtuFormat(const QString &protocolAndFormat);

// The recognised baud-rate texts ("1200" ... "115200").
std::optional<int> baudRateOf(const QString &text);
// The line a protocol-and-format needs; Ardax is always 9600 baud.
// nullopt for an unknown format or baud rate.
std::optional<LineParams> lineParamsFor(const QString &protocolAndFormat, const QString &baudRate);

} // namespace kelvo
