#pragma once

// What every harness shares: the entry point libFuzzer calls, the pieces of
// one input, and a quiet Qt.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace kelvo::fuzz {

// One input read as single bytes (a command's number, its argument) and
// pieces of any length (one answer, one file). A piece ends at a backslash
// followed by any byte but a backslash; two backslashes stand for one. Past
// the end every byte is 0 and every piece empty.
class Pieces
{
public:
    Pieces(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    quint8 byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    QByteArray piece();
    QByteArray rest();

    // How a piece is written in a seed: backslashes doubled, then the end mark.
    static QByteArray escaped(const QByteArray &piece);

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A directory of the process's own, removed at its end, with a trailing '/'.
QString workDir();
// The input as a file of that name in it, for the readers that take a path.
QString inputFile(const QByteArray &bytes, const QString &name);

// A core application for the code that needs one, and Qt's messages
// silenced (a fuzzer runs millions of inputs). Every harness calls it first.
void setUp();

} // namespace kelvo::fuzz
