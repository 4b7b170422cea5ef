/*
 * Splits one fuzz input into single bytes and pieces, writes inputs to files in a temporary
 * directory that lasts the whole process, and prepares Qt once. Every read on a Pieces advances
 * the same position, so a harness must read in a fixed order, after calling setUp first.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kelvo::fuzz {

QByteArray Pieces::piece()
{
    QByteArray out;
    // A lone backslash as the last byte is kept as itself; otherwise the byte after a backslash is
    // consumed, and it either ends the piece or, if it is another backslash, adds one. The bytes
    // a, \, \, c, \, x, d give the piece a\c, x is dropped, and the next piece starts at d.
    while (m_pos < m_size) {
        const char c = char(m_data[m_pos++]);
        if (c != '\\' || m_pos >= m_size) {
            out += c;
            continue;
        }
        const char next = char(m_data[m_pos++]);
        if (next != '\\')
            break;
        out += '\\';
    }
    return out;
}

QByteArray Pieces::rest()
{
    const QByteArray out = bytesOf(m_data + m_pos, m_size - m_pos);
    m_pos = m_size;
    return out;
}

QByteArray Pieces::escaped(const QByteArray &piece)
{
    QByteArray out = piece;
    out.replace("\\", "\\\\");
    return out + "\\\n";
}

QString workDir()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        std::abort();
    }
    return dir.path() + QLatin1Char('/');
}

QString inputFile(const QByteArray &bytes, const QString &name)
{
    const QString path = workDir() + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the input to %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only a fatal message is worth a line: Qt aborts after it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(text));
    });
    // QCoreApplication keeps references to argc and argv, so they are static to outlive it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the process
}

} // namespace kelvo::fuzz
