#pragma once

#include <QString>

namespace kelvo::cfgpages {

// A single in fixed notation with `precision` significant digits and
// `decimals` decimals, decimal comma; a value with more integer digits than
// the precision comes in exponent form. When that text would not read back
// as the very same single, the shortest text that does is shown instead, so
// that showing a page and applying it never rounds a stored value away.
QString fixedSingle(float value, int precision, int decimals);

// A number in general format as the value check quotes it ("25,6", "300").
QString generalText(double value);

// A byte of tenths (0.1 V units and the like) shown with one decimal, and a
// checked single stored back as tenths: the product is truncated after a
// small allowance, so 21,7 shown from 217 is stored as 217 again.
float tenthsToSingle(quint8 stored);
quint8 singleToTenths(float value);

} // namespace kelvo::cfgpages

namespace kelvo::cfgpages {
// Fixed notation for texts that are only read (grid summaries): no read-back rule.
QString fixedText(double value, int precision, int decimals);
}
