#include "settings/FamilyPaths.h"
#include "settings/PathResolver.h"
#include "shell/FormMainIDE.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

using namespace kelvo;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setApplicationVersion(QStringLiteral("1.105"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvo: commissioning and service of Zelvar, Dorvik and Ferrel devices."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window to FILE once it has started, then quit."),
                                        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    PathContext ctx = PathContext::fromSystem(QString());
    const QString appDir = resolveApplicationDirectory(ctx, QCoreApplication::applicationDirPath());
    QDir().mkpath(appDir);
    ctx.appDir = appDir;
    const FamilyPaths family = FamilyPaths::resolve(ctx);
    Q_UNUSED(family);

    TFormMainIDE window(appDir);
    if (parser.isSet(screenshot)) {
        window.arrangeForPicture();
    } else {
        window.showAsStored();
    }

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // Start-up runs on the first refresh; give it and the layout a moment.
        QTimer::singleShot(3500, &window, [&window, &app, file] {
            QDir().mkpath(QFileInfo(file).absolutePath());
            const bool ok = window.grab().save(file, "PNG");
            std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "Saved" : "Could not save", qPrintable(file));
            // A picture only: no closing questions, settings left as they were.
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
