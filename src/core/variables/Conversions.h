#pragma once

#include "devices/SpaceVar.h"

#include <QString>

namespace kelvo::vars {

// The two sides of the variable tables: the configuration tables of a
// Dorvik or Ferrel, and the visualisation tables of every device. They differ
// in how a "bool" is shown and in what polls the device.
enum class Side { Configuration, Visualisation };

inline const QString kUnknownValue = QStringLiteral("???");

// Typed text to raw bytes (lowest address first). With an image the device
// type converts; an empty result, "???" or a text the image's list does not
// hold make the result false. Otherwise by format: "float" a single, "bool"
// one byte (0, 1 or the integer typed, 0..255), "unsigned"/"signed" the
// integer in the width of a memory type (VD 4, VW 2, VB 1 bytes; a value that
// fits neither the signed nor the unsigned range is refused), "string" never.
// `data` is meaningful only when the result is true.
bool StringToBytes(const QString &value, const QString &format, const QString &types, const QString &image,
                   const TSpaceVar *type, RawValue &data);

// Raw bytes to the text shown; "???" when the bytes do not make a value of
// the format. A "bool" of 2 shows "1" on the visualisation side and "???" on
// the configuration side.
QString BytesToString(const RawValue &value, const QString &format, Side side = Side::Visualisation);

// The raw bytes read as an unsigned integer of their width (1, 2 or 4 bytes).
std::optional<quint32> unsignedValue(const RawValue &value);

} // namespace kelvo::vars
