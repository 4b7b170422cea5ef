// The user's manual: it renders, the pictures and kelvo-cli commands it shows
// are real, and "Руководство пользователя" opens it.
#include "ManualRenderer.h"
#include "TestSupport.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"
#include "shell/PdfViewer.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

using namespace kelvo;

namespace {

// Runs kelvo-cli with --help and waits up to 30 s. It returns an empty string if the program does
// not finish in time or exits nonzero, so a caller's single isEmpty check covers all of these
// cases. Only standard output is kept.
QString cliHelp()
{
    QProcess p;
    p.start(QStringLiteral(KELVO_BIN_DIR "/kelvo-cli"), {QStringLiteral("--help")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The commands listed under "commands:" in the help.
QStringList helpCommands(const QString &help)
{
    // Lines before the "commands:" header are ignored. Each following line adds its first word
    // until the first blank line. For "commands:\n  read-config  reads\n  watch  polls\n\n" the
    // result is {"read-config", "watch"}. With no header the list is empty.
    QStringList out;
    bool in = false;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("commands:"))) {
            in = true;
            continue;
        }
        // A blank line ends the list only after the header has been seen; blank lines above it are
        // skipped.
        if (in && line.trimmed().isEmpty())
            break;
        if (in)
            out << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return out;
}

// The usage text of one command: every entry of the help that begins with it
// ("usage: kelvo-cli CMD", "       kelvo-cli CMD" or CMD at the start of a
// line) up to the next entry or an empty line; a command that works on a line
// also takes the shared line options.
QString usageOf(const QString &help, const QStringList &commands, const QString &command)
{
    // Captures X from "usage: kelvo-cli X" or an indented "  kelvo-cli X". The lambda falls back
    // to an unindented line whose first word is a known command. It returns an empty string for a
    // line that does not start an entry, so continuation lines keep the current entry.
    static const QRegularExpression prefixed(QStringLiteral("^(?:usage: +| +)kelvo-cli +(\\S+)"));
    auto entryStart = [&](const QString &line) -> QString {
        if (const auto m = prefixed.match(line); m.hasMatch())
            return m.captured(1);
        const QString first = line.section(QLatin1Char(' '), 0, 0);
        return !line.startsWith(QLatin1Char(' ')) && commands.contains(first) ? first : QString();
    };
    // usage collects the lines of the requested command's entries. shared collects the block of
    // common line options. current names the entry being read, and is empty between entries.
    QString usage;
    QString shared;
    QString current;
    bool inShared = false;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        // A blank line closes both the current entry and the shared block. Lines after it belong
        // to nothing until a new entry or a shared header appears.
        if (line.trimmed().isEmpty()) {
            current.clear();
            inShared = false;
            continue;
        }
        // A shared header takes over even in the middle of an entry. The lines after it go to
        // shared and stop feeding the command's usage.
        if (line.startsWith(QStringLiteral("line options:")) || line.startsWith(QStringLiteral("LINE is"))) {
            inShared = true;
            current.clear();
        } else if (const QString start = entryStart(line); !start.isEmpty()) {
            current = start;
            inShared = false;
        }
        // Each line is routed to the shared block, to the requested command's usage, or dropped
        // when it belongs to another command's entry.
        if (inShared)
            shared += line + QLatin1Char('\n');
        else if (current == command)
            usage += line + QLatin1Char('\n');
    }
    // Commands that work on a line inherit the shared options. If watch's usage mentions LINE, an
    // option listed only under "line options:" still counts as one of watch's.
    if (usage.contains(QStringLiteral("--port")) || usage.contains(QStringLiteral("LINE")))
        usage += shared;
    return usage;
}

// Records every URL handed to it. Installed as the handler for the file scheme, it lets a test see
// what would be opened without starting any program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The desktop's places for the duration of a test: a data folder and a
// mailcap of the test's own, so what this machine has installed does not count.
struct OwnDesktop
{
    QTemporaryDir dir;
    // Each variable's previous value, in the order set() changed them, for the destructor to put
    // back.
    QList<std::pair<const char *, QByteArray>> saved;
    // Creates data/applications and writes the entry there as viewer.desktop when one is given.
    // XDG_DATA_HOME points at data, XDG_DATA_DIRS at a path that is never created, and MAILCAPS at
    // a mailcap file this constructor does not write.
    explicit OwnDesktop(const QByteArray &desktopEntry = {})
    {
        QDir().mkpath(dir.filePath(QStringLiteral("data/applications")));
        if (!desktopEntry.isEmpty())
            test::writeAll(dir.filePath(QStringLiteral("data/applications/viewer.desktop")), desktopEntry);
        set("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        set("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
        set("MAILCAPS", dir.filePath(QStringLiteral("mailcap")).toUtf8());
    }
    void set(const char *name, const QByteArray &value)
    {
        saved.append({name, qgetenv(name)});
        qputenv(name, value);
    }
    // qgetenv cannot tell an unset variable from an empty one, so a variable that was empty before
    // is unset here rather than restored as empty.
    ~OwnDesktop()
    {
        for (const auto &[name, value] : saved)
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
    }
};

// A minimal application entry declaring application/pdf. Its Exec line runs the shell's do-nothing
// command.
const QByteArray kViewerEntry = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=application/pdf;\n";

// Writes a solid image of the given size. The manual tests use it to control picture widths
// exactly.
void writeImage(const QString &path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path));
}

} // namespace

class TstManual : public QObject
{
    Q_OBJECT
private slots:
    void picturesExistAndRender();
    void widePicturesAreFittedToThePage();
    void aMissingPictureRefusesTheRendering();
    void commandsAndOptionsAreTheProgramsOwn();
    void helpMenuOpensTheManual();
    void pdfViewerKnown_data();
    void pdfViewerKnown();
    void helpMenuSaysWhenNothingOpensPdf();
};

// Loads the real manual and requires at least ten picture names. Each name must resolve to a file
// that QImage can read. Rendering must then give a PDF.
void TstManual::picturesExistAndRender()
{
    const std::unique_ptr<QTextDocument> doc = manual::load(QStringLiteral(KELVO_MANUAL_MD));
    QVERIFY(doc);
    const QStringList names = manual::pictureNames(*doc);
    QVERIFY2(names.size() >= 10, qPrintable(names.join(QLatin1Char(' '))));
    for (const QString &name : names) {
        const QString file = manual::pictureFile(*doc, name);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(name + QStringLiteral(" -> ") + file));
        QVERIFY2(!QImage(file).isNull(), qPrintable(file));
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("manual.pdf"));
    QString error;
    QVERIFY2(manual::renderPdf(QStringLiteral(KELVO_MANUAL_MD), pdf, &error), qPrintable(error));
    const QByteArray bytes = test::readAll(pdf);
    QVERIFY(bytes.startsWith("%PDF-"));
    // Every picture made it into the file: the document found them through its base.
    QVERIFY2(bytes.count("/Subtype /Image") >= QSet<QString>(names.begin(), names.end()).size(),
             qPrintable(QString::number(bytes.count("/Subtype /Image"))));
    // Page objects are counted in three spellings: "/Type /Page" followed by a newline, a space or
    // a slash. This way "/Type /Pages" never counts. At least ten pages are required.
    QVERIFY(bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") + bytes.count("/Type /Page/") >= 10);
}

// With a page width of 600, the 1600×400 picture is scaled keeping its proportions: 600/1600 =
// 0.375, and 400 × 0.375 = 150. The 100×50 picture already fits, so it is left with no width or
// height set.
void TstManual::widePicturesAreFittedToThePage()
{
    QTemporaryDir dir;
    writeImage(dir.filePath(QStringLiteral("wide.png")), 1600, 400);
    writeImage(dir.filePath(QStringLiteral("small.png")), 100, 50);
    const QString md = dir.filePath(QStringLiteral("m.md"));
    test::writeAll(md, "# T\n\n![a](wide.png)\n\ntext\n\n![b](small.png)\n");
    const std::unique_ptr<QTextDocument> doc = manual::load(md);
    QVERIFY(doc);
    QCOMPARE(manual::fitPictures(*doc, 600), QStringList());
    // Maps each image fragment's name to the width and height set in its format.
    QMap<QString, QSizeF> sizes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                sizes[f.name()] = QSizeF(f.width(), f.height());
            }
    QCOMPARE(sizes.value(QStringLiteral("wide.png")), QSizeF(600, 150));
    QCOMPARE(sizes.value(QStringLiteral("small.png")), QSizeF(0, 0)); // its own size
}

// The picture points to a folder outside the temporary one that does not exist. Rendering must
// fail, and the error must name the file.
void TstManual::aMissingPictureRefusesTheRendering()
{
    QTemporaryDir dir;
    const QString md = dir.filePath(QStringLiteral("m.md"));
    test::writeAll(md, "# T\n\n![gone](../nowhere/gone.png)\n");
    QString error;
    const QString pdf = dir.filePath(QStringLiteral("m.pdf"));
    QVERIFY(!manual::renderPdf(md, pdf, &error));
    QVERIFY2(error.contains(QStringLiteral("gone.png")), qPrintable(error));
}

// Checks the help parser before trusting it. watch must show --interval and dump must not, which
// proves options are kept with their own entries.
void TstManual::commandsAndOptionsAreTheProgramsOwn()
{
    const QString help = cliHelp();
    QVERIFY(!help.isEmpty());
    const QStringList commands = helpCommands(help);
    QVERIFY(commands.contains(QStringLiteral("read-config")));
    // The help's own parser finds the options where they belong.
    QVERIFY(usageOf(help, commands, QStringLiteral("watch")).contains(QStringLiteral("--interval")));
    QVERIFY(!usageOf(help, commands, QStringLiteral("dump")).contains(QStringLiteral("--interval")));

    const QString markdown = QString::fromUtf8(test::readAll(QStringLiteral(KELVO_MANUAL_MD)));
    // Matches kelvo-cli at the start of a line, after whitespace or after "(". It captures the
    // rest up to a pipe, semicolon, ampersand, redirect or closing parenthesis. For "kelvo-cli
    // watch --interval 2 | less" the rest is "watch --interval 2".
    static const QRegularExpression invocation(QStringLiteral("(?:^|[\\s(])kelvo-cli +([^|;&>)]*)"));
    // A long option is only taken when it follows whitespace or the start of the captured text, so
    // hyphens inside words are not options.
    static const QRegularExpression option(QStringLiteral("(?:^|\\s)(--[a-z][a-z0-9-]*)"));
    int shown = 0;
    QSet<QString> commandsShown;
    for (const QString &line : manual::codeLines(markdown)) {
        for (auto it = invocation.globalMatch(line); it.hasNext();) {
            const QString rest = it.next().captured(1).trimmed();
            const QString command = rest.section(QLatin1Char(' '), 0, 0);
            // A bare "kelvo-cli" with nothing after it is not counted as a shown invocation.
            if (command.isEmpty())
                continue;
            ++shown;
            // A program-level option such as a leading "--x" must itself appear in the help as
            // "kelvo-cli --x". --help is the one exception.
            if (command.startsWith(QStringLiteral("--"))) {
                QVERIFY2(help.contains(QStringLiteral("kelvo-cli ") + command) || command == QLatin1String("--help"),
                         qPrintable(line));
                continue;
            }
            QVERIFY2(commands.contains(command), qPrintable(QStringLiteral("not a command: ") + line));
            commandsShown << command;
            const QString usage = usageOf(help, commands, command);
            for (auto o = option.globalMatch(rest); o.hasNext();) {
                const QString name = o.next().captured(1);
                // The lookahead stops a shorter option from matching inside a longer one. "--port"
                // is not found in a usage that only has "--port-name".
                const QRegularExpression inUsage(QRegularExpression::escape(name) + QStringLiteral("(?![a-z0-9-])"));
                QVERIFY2(inUsage.match(usage).hasMatch(),
                         qPrintable(QStringLiteral("%1 is not in the usage of %2: %3").arg(name, command, line)));
            }
        }
    }
    // The chapter shows the command line at work, not one token of it.
    QVERIFY2(shown >= 10 && commandsShown.size() >= 8, qPrintable(QString::number(shown)));
}

// Three PDFs sit in the application folder, and the expected result is that only a.pdf is opened.
// Once all are removed, a second trigger opens nothing more and shows exactly one message.
void TstManual::helpMenuOpensTheManual()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    IdeSettings s = IdeSettings::defaults(appDir);
    s.showAbout = false;
    QVERIFY(s.save(appDir));
    test::writeAll(appDir + QStringLiteral("b.pdf"), "%PDF-1.4\n");
    test::writeAll(appDir + QStringLiteral("Руководство.pdf"), "%PDF-1.4\n");
    test::writeAll(appDir + QStringLiteral("a.pdf"), "%PDF-1.4\n");

    // A desktop that knows a PDF program, so the action goes on to open a file instead of taking
    // the no-viewer path.
    const OwnDesktop desktop(kViewerEntry); // a program that opens PDF files
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    test::ScriptedOperator op;
    {
        // The window lives in its own block so it is destroyed before the URL handler is removed.
        TFormMainIDE w(appDir, &op);
        w.show();
        QTRY_VERIFY(!w.startupPending());
        QAction *manualAction = nullptr;
        for (QAction *a : w.menuBar()->findChildren<QAction *>())
            if (a->text() == QStringLiteral("Руководство пользователя"))
                manualAction = a;
        QVERIFY(manualAction);
        manualAction->trigger();
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(appDir + QStringLiteral("a.pdf"))});

        // None anywhere: said, nothing opened.
        for (const char *name : {"a.pdf", "b.pdf", "Руководство.pdf"})
            QVERIFY(QFile::remove(appDir + QString::fromUtf8(name)));
        // Cleared so the count that follows covers only the second trigger.
        op.messages.clear();
        manualAction->trigger();
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(op.messages.size(), 1);
        QVERIFY(op.messages.first().startsWith(QStringLiteral("Руководство пользователя (*.pdf) не найдено")));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TstManual::pdfViewerKnown_data()
{
    // entryPath is relative to the data folder. entry is the desktop file's text, mailcap is the
    // mailcap file's text, and known is the expected answer.
    QTest::addColumn<QString>("entryPath"); // under the data folder; empty: none
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("mailcap");
    QTest::addColumn<bool>("known");
    QTest::newRow("nothing") << QString() << QByteArray() << QByteArray() << false;
    QTest::newRow("an application entry for PDF") << "applications/viewer.desktop" << kViewerEntry << QByteArray() << true;
    // Spaces around "=" and a PDF type that is not first in the list, in a sub-folder of
    // applications, still count.
    QTest::newRow("one among its types, in a sub-folder")
        << "applications/kde/viewer.desktop"
        << QByteArray("[Desktop Entry]\nName=V\nMimeType = image/png;application/x-pdf\n") << QByteArray() << true;
    // application/pdfx must not be taken for application/pdf; the whole type has to match.
    QTest::newRow("an entry for other files") << "applications/editor.desktop"
                                              << QByteArray("[Desktop Entry]\nMimeType=text/plain;application/pdfx;\n")
                                              << QByteArray() << false;
    // An entry marked Hidden does not count even though it lists PDF.
    QTest::newRow("an entry taken away") << "applications/viewer.desktop"
                                         << QByteArray("[Desktop Entry]\nHidden=true\nMimeType=application/pdf;\n")
                                         << QByteArray() << false;
    // Only the main [Desktop Entry] group's MimeType counts, not one in an action group.
    QTest::newRow("the type in an action, not the entry")
        << "applications/viewer.desktop"
        << QByteArray("[Desktop Entry]\nMimeType=text/plain;\n[Desktop Action open]\nMimeType=application/pdf;\n")
        << QByteArray() << false;
    // An entry directly in the data folder, outside applications, does not count.
    QTest::newRow("an entry outside the applications folder") << "viewer.desktop" << kViewerEntry << QByteArray() << false;
    QTest::newRow("a mailcap line") << QString() << QByteArray() << QByteArray("text/plain; less %s\napplication/pdf; viewer %s\n") << true;
    // A commented-out mailcap line is ignored.
    QTest::newRow("a mailcap line commented out") << QString() << QByteArray() << QByteArray("# application/pdf; viewer %s\n") << false;
}

void TstManual::pdfViewerKnown()
{
    QFETCH(QString, entryPath);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, mailcap);
    QFETCH(bool, known);
    QTemporaryDir dir;
    DesktopPlaces places;
    // The first data folder and the first mailcap never exist. The check must skip absent places
    // and still read the second of each.
    places.dataDirs = {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("data"))};
    places.mailcaps = {dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("mailcap"))};
    if (!entryPath.isEmpty()) {
        const QString path = dir.filePath(QStringLiteral("data/") + entryPath);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(test::writeAll(path, entry));
    }
    if (!mailcap.isEmpty())
        QVERIFY(test::writeAll(dir.filePath(QStringLiteral("mailcap")), mailcap));
    QCOMPARE(kelvo::pdfViewerKnown(places), known);
}

// No program opens PDF files: the opener is not started (it would do nothing
// and say nothing); the person is told so, with the file to take elsewhere.
void TstManual::helpMenuSaysWhenNothingOpensPdf()
{
    // No entry and no mailcap file: nothing on this desktop opens PDF files.
    const OwnDesktop desktop; // no viewer anywhere
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    IdeSettings s = IdeSettings::defaults(appDir);
    s.showAbout = false;
    QVERIFY(s.save(appDir));
    test::writeAll(appDir + QStringLiteral("Руководство.pdf"), "%PDF-1.4\n");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    test::ScriptedOperator op;
    {
        TFormMainIDE w(appDir, &op);
        w.show();
        QTRY_VERIFY(!w.startupPending());
        // Triggers every menu action with this text. The test then expects exactly one message in
        // total.
        for (QAction *a : w.menuBar()->findChildren<QAction *>())
            if (a->text() == QStringLiteral("Руководство пользователя"))
                a->trigger();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // An empty list shows that no open was attempted at all, not that an open failed.
    QCOMPARE(catcher.opened, QList<QUrl>());
    QCOMPARE(op.messages.size(), 1);
    QVERIFY2(op.messages.first().startsWith(QStringLiteral("Здесь нет программы, которая открывает файлы PDF.")),
             qPrintable(op.messages.first()));
    // The message ends with the manual's native path, so the person knows which file to open
    // elsewhere.
    QVERIFY(op.messages.first().endsWith(QDir::toNativeSeparators(appDir + QStringLiteral("Руководство.pdf"))));
}

QTEST_MAIN(TstManual)
#include "tst_manual.moc"
