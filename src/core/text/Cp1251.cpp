/*
 * Converts between Qt's UTF-16 text and Windows-1251 bytes through the built-in kHigh table plus
 * two arithmetic ranges, so the result is the same on every system. byteOf() is the single
 * Unicode-to-byte lookup: canEncode() and encode() both use it. decode() goes the other way
 * through the same table. decodeFileText() is the entry point for reading files: it picks UTF-8,
 * UTF-16 or this code page by the leading bytes.
 */
#include "Cp1251.h"

#include <QStringDecoder>

#include <array>

namespace kelvo::cp1251 {
namespace {

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
// 0x98 is unassigned: it maps to U+0098 both ways so that no byte is lost.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// Returns the byte for a UTF-16 unit, or -1 if the code page has none. For example, U+0415 lies in
// the contiguous block and gives 0xC0 + (0x0415 - 0x0410) = 0xC5.
int byteOf(char16_t u)
{
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return 0xC0 + (u - 0x0410);
    // Only the 64 irregular bytes need a search. It is linear, so every non-ASCII character
    // outside the block costs up to 64 comparisons.
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

bool canEncode(QChar c)
{
    return byteOf(c.unicode()) >= 0;
}

QByteArray encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Each UTF-16 unit yields exactly one byte, so the output has text.size() bytes. Each half of
    // a surrogate pair becomes its own '?'.
    for (QChar c : text) {
        const int b = byteOf(c.unicode());
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    // Every byte value has a character, so decoding cannot fail and yields one QChar per byte.
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.append(QChar(b));
        else if (b < 0xC0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(char16_t(0x0410 + (b - 0xC0))));
    }
    return out;
}

QString decodeFileText(const QByteArray &bytes)
{
    // The three-byte UTF-8 mark is cut off before conversion, so it does not reach the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Both UTF-16 byte orders go to the decoder with their mark still in place.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16); // reads the mark itself
        return dec.decode(bytes);
    }
    return decode(bytes);
}

} // namespace kelvo::cp1251
