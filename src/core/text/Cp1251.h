#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::cp1251 {

// Windows-1251, the 8-bit code page of every file the program writes.
// Our own table: the files must not depend on which codecs the system happens to ship.

bool canEncode(QChar c);
// Characters the code page cannot hold become '?'; callers that must not lose
// text (the JSON writer) escape such characters before encoding.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Text of a file made by us or by another tool: a byte-order mark selects
// UTF-8 or UTF-16 (and is dropped); without one the bytes are Windows-1251.
QString decodeFileText(const QByteArray &bytes);

} // namespace kelvo::cp1251
