// Renders the user's manual from its Markdown to PDF at build time.
#include "ManualRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Fonts need a platform, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kelvo-manual MANUAL.md OUT.pdf\n");
        return 2;
    }
    const QString out = args[2];
    QDir().mkpath(QFileInfo(out).absolutePath());
    // Written beside and renamed, so a failed rendering never leaves half a manual.
    const QString part = out + QStringLiteral(".part");
    QString error;
    if (!kelvo::manual::renderPdf(args[1], part, &error)) {
        QFile::remove(part);
        std::fprintf(stderr, "kelvo-manual: %s\n", qPrintable(error));
        return 1;
    }
    QFile::remove(out);
    if (!QFile::rename(part, out)) {
        std::fprintf(stderr, "kelvo-manual: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
