#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace kelvo::events {

constexpr int kRecordSize = 9;
constexpr int kLogRecords = 682;      // the controller's whole log
constexpr quint32 kLogAddress = 2048; // record i lies at 2048 + 9 x i in bank 0

// One record of the controller's event log, as it lies in the device's memory
// and in an event file.
struct TEventRecord
{
    std::array<quint8, kRecordSize> b{};

    static TEventRecord fromBytes(const char *nineBytes);

    quint8 source() const { return b[0]; } // 0 the controller, 1..127 a slave, bit 7 an invalid source
    quint8 code() const { return b[1]; }
    quint8 param() const { return b[2]; }
    quint8 hour() const { return b[3]; }
    quint8 minute() const { return b[4]; }
    quint8 second() const { return b[5] & 0x7F; } // bit 7 is the device's flag, not time
    quint8 day() const { return b[6]; }
    quint8 month() const { return b[7]; }
    quint8 year() const { return b[8]; } // year - 2000

    // Seconds since the start of the Julian calendar; nullopt when the date
    // and time bytes form no calendar date and time. Ordering records by it
    // orders them by year, month, day, hour, minute and second.
    std::optional<qint64> stamp() const;
};

} // namespace kelvo::events
