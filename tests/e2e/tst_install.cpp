// An installed Kelvo: the layout `cmake --install` makes, the installed
// programs answering, and where an installed program keeps its files.
#include "TestSupport.h"
#include "settings/PathResolver.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace kelvo;

namespace {

// Builds a PathContext whose environment lookup answers only from the given map, so the resolver
// never sees the real environment. A name missing from the map gives nullopt, not an empty string,
// so "unset" stays distinct from "set but empty".
PathContext contextWith(const QMap<QString, QString> &vars)
{
    PathContext ctx;
    ctx.env = [vars](const QString &name) -> std::optional<QString> {
        if (!vars.contains(name))
            return std::nullopt;
        return vars.value(name);
    };
    return ctx;
}

// Result of one child process. exitCode stays -1 when the process timed out or did not exit
// normally, so a test comparing it with 0 or 1 fails in both cases.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to timeoutMs, 60 s by default. On timeout it kills the process and waits again so the
// child is reaped, then returns at once with err "timed out" and no captured output. Output is
// read only after a finished run and decoded as UTF-8.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Lists every entry under dir, recursively and including hidden ones, as paths relative to dir.
// For example, "/tmp/x/prefix/bin/kelvo" under "/tmp/x/prefix" gives "/bin/kelvo". The list is
// sorted so that two listings of an unchanged tree compare equal whatever the iteration order.
QStringList entries(const QString &dir)
{
    QStringList out;
    for (QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        out << it.next().mid(dir.size());
    out.sort();
    return out;
}

} // namespace

// initTestCase installs the build once into m_prefix, and layout, installedProgramsAnswer and
// installedKelvoWritesNothingBesideItself all work on that tree. applicationDirectory and
// manualSearchOrder build their own throwaway trees instead.
class TstInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void applicationDirectory_data();
    void applicationDirectory();
    void manualSearchOrder_data();
    void manualSearchOrder();
    void layout();
    void installedProgramsAnswer();
    void installedKelvoWritesNothingBesideItself();

private:
    // Lives for the whole run and holds the install prefix plus the config directories and the
    // screenshot the tests write. Everything in it is removed when the test object is destroyed.
    QTemporaryDir m_root;
    QString m_prefix;
};

// Runs "cmake --install" on the build directory with a two-minute limit. A failure aborts the
// whole test case and shows cmake's own output and errors.
void TstInstall::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_prefix = m_root.filePath(QStringLiteral("prefix"));
    const Run r = run(QStringLiteral(KELVO_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(KELVO_BUILD_DIR), QStringLiteral("--prefix"), m_prefix},
                      QProcessEnvironment::systemEnvironment(), 120000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
}

// The rows cover three results. A directory is taken as installed only when share/kelvo sits
// beside a directory named bin. Then the XDG config directory is used, unless KELVO_HOME is set.
// Every other layout falls back to the executable's directory.
void TstInstall::applicationDirectory_data()
{
    QTest::addColumn<bool>("shareKelvo");
    QTest::addColumn<QString>("binName");
    QTest::addColumn<bool>("kelvoHome");
    QTest::addColumn<QString>("expected"); // "exe", "xdg" or "home"
    QTest::newRow("build tree") << false << "bin" << false << "exe";
    QTest::newRow("installed, writable as for root") << true << "bin" << false << "xdg";
    QTest::newRow("installed, KELVO_HOME set") << true << "bin" << true << "home";
    QTest::newRow("share/kelvo beside a directory not named bin") << true << "tools" << false << "exe";
}

void TstInstall::applicationDirectory()
{
    QFETCH(bool, shareKelvo);
    QFETCH(QString, binName);
    QFETCH(bool, kelvoHome);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // exeDir is usr/<binName>; together with usr/share/kelvo it mimics an installed prefix.
    const QString exeDir = dir.filePath(QStringLiteral("usr/") + binName);
    QVERIFY(QDir().mkpath(exeDir));
    if (shareKelvo)
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("usr/share/kelvo"))));
    // XDG_CONFIG_HOME is set in every row, so the "build tree" row shows it is ignored when the
    // program is not installed.
    QMap<QString, QString> env{{QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("cfg"))}};
    if (kelvoHome)
        env.insert(QStringLiteral("KELVO_HOME"), dir.filePath(QStringLiteral("home")));
    const QString got = resolveApplicationDirectory(contextWith(env), exeDir);
    // Every expected path ends with '/'; the build-tree case appends one to exeDir to match.
    const QString want = expected == QLatin1String("exe")   ? exeDir + QLatin1Char('/')
                         : expected == QLatin1String("xdg") ? dir.filePath(QStringLiteral("cfg/kelvo/"))
                                                            : dir.filePath(QStringLiteral("home/"));
    QCOMPARE(got, want);
    // isInstalledLocation must agree with the resolver. In the "tools" row share/kelvo exists but
    // the directory is not named bin, so it is false.
    QCOMPARE(isInstalledLocation(exeDir), shareKelvo && binName == QLatin1String("bin"));
}

void TstInstall::manualSearchOrder_data()
{
    // Which places hold a PDF: the application's directory, beside the
    // executable, the installed data directory; and which one is opened.
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<QString>("opened");
    QTest::newRow("all three") << QStringList{"app", "exe", "share"} << "app";
    QTest::newRow("beside the program and installed") << QStringList{"exe", "share"} << "exe";
    QTest::newRow("installed only") << QStringList{"share"} << "share";
    QTest::newRow("none") << QStringList{} << "";
}

// Each place that holds PDFs gets a z- and an m- copy. The expected result is the m- file of the
// first holding place in the order app, exe, share, or a null QString when none holds one.
void TstInstall::manualSearchOrder()
{
    QFETCH(QStringList, holding);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    const QMap<QString, QString> places{{QStringLiteral("app"), dir.filePath(QStringLiteral("cfg/kelvo"))},
                                        {QStringLiteral("exe"), dir.filePath(QStringLiteral("usr/bin"))},
                                        {QStringLiteral("share"), dir.filePath(QStringLiteral("usr/share/kelvo"))}};
    for (const QString &p : places)
        QVERIFY(QDir().mkpath(p));
    for (const QString &h : holding) {
        // Two in a place: the first by name is the one.
        test::writeAll(places[h] + QStringLiteral("/z-") + h + QStringLiteral(".pdf"), "%PDF");
        test::writeAll(places[h] + QStringLiteral("/m-") + h + QStringLiteral(".pdf"), "%PDF");
    }
    // A non-PDF file in the first place must be passed over, not opened.
    test::writeAll(places[QStringLiteral("app")] + QStringLiteral("/notes.txt"), "not a manual");
    // Only the application directory (with trailing slash) and the executable's directory are
    // passed. The "installed only" row therefore expects usr/share/kelvo to be found from usr/bin
    // alone.
    const QString found = findManual(places[QStringLiteral("app")] + QLatin1Char('/'), places[QStringLiteral("exe")]);
    QCOMPARE(found, opened.isEmpty() ? QString() : places[opened] + QStringLiteral("/m-") + opened + QStringLiteral(".pdf"));
}

void TstInstall::layout()
{
    const QDir p(m_prefix);
    for (const char *exe : {"bin/kelvo", "bin/kelvo-cli"})
        QVERIFY2(QFileInfo(p.filePath(QString::fromLatin1(exe))).isExecutable(), exe);

    const QString desktop = QString::fromUtf8(test::readAll(p.filePath(QStringLiteral("share/applications/kelvo.desktop"))));
    // Each key is matched with its surrounding newlines, so it must be a whole line carrying
    // exactly that value.
    QVERIFY(desktop.contains(QStringLiteral("\nExec=kelvo\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nIcon=kelvo\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nName=Kelvo\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nGenericName[ru]=")));
    QVERIFY(desktop.contains(QStringLiteral("\nCategories=Development;Engineering;\n")));

    QVERIFY(test::readAll(p.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/kelvo.svg"))).contains("<svg"));
    // QImageReader reads only the header size. A missing or unreadable PNG gives an invalid QSize,
    // so the comparison fails.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = p.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/kelvo.png").arg(size));
        QCOMPARE(QImageReader(png).size(), QSize(size, size));
    }

    const QString pdf = p.filePath(QStringLiteral("share/kelvo/kelvo-manual.pdf"));
    QVERIFY(test::readAll(pdf).startsWith("%PDF-"));
    const QFileInfo docLink(p.filePath(QStringLiteral("share/doc/kelvo/kelvo-manual.pdf")));
    QVERIFY(docLink.isSymLink());
    // Relative, so the link holds wherever the tree is unpacked.
    char target[4096] = {};
    // readlink does not null-terminate. The zeroed buffer and the size-1 limit keep a terminator;
    // a failing call returns -1 and fails the check.
    QVERIFY(::readlink(QFile::encodeName(docLink.filePath()).constData(), target, sizeof target - 1) > 0);
    QVERIFY2(!QDir::isAbsolutePath(QString::fromLocal8Bit(target)), target);
    // Comparing canonical paths proves the link resolves to the installed manual itself.
    QCOMPARE(docLink.canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());

    const QByteArray copyright = test::readAll(p.filePath(QStringLiteral("share/doc/kelvo/copyright")));
    QVERIFY(copyright.contains("The Kelvo developers"));
    QVERIFY(copyright.contains("License: Expat"));
    const QByteArray license = test::readAll(QStringLiteral(KELVO_SOURCE_DIR "/LICENSE"));
    QVERIFY(license.startsWith("MIT License"));

    // Compressed as Debian wants them, and the manual pages made from the programs' help.
    const QStringList gz{QStringLiteral("share/doc/kelvo/changelog.gz"), QStringLiteral("share/man/man1/kelvo.1.gz"),
                         QStringLiteral("share/man/man1/kelvo-cli.1.gz")};
    for (const QString &f : gz)
        QVERIFY2(test::readAll(p.filePath(f)).startsWith("\x1f\x8b"), qPrintable(f));
    // gz[2] is the kelvo-cli manual page; gz[0] below is the changelog.
    const Run page = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), p.filePath(gz[2])},
                         QProcessEnvironment::systemEnvironment());
    QCOMPARE(page.exitCode, 0);
    // The page is roff, where a hyphen in text is written "\-"; the C++ literal carries one
    // backslash.
    QVERIFY(page.out.contains(QStringLiteral(".TH KELVO-CLI \"1\"")));
    QVERIFY(page.out.contains(QStringLiteral("read\\-config")));
    const Run changelog = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), p.filePath(gz[0])},
                              QProcessEnvironment::systemEnvironment());
    // The changelog's first entry must name the package and this build's version in Debian
    // changelog style.
    QVERIFY(changelog.out.startsWith(QStringLiteral("kelvo (" KELVO_VERSION ") ")));

    QVERIFY(test::readAll(p.filePath(QStringLiteral("share/bash-completion/completions/kelvo-cli"))).contains("complete -F"));
}

void TstInstall::installedProgramsAnswer()
{
    // No display of any kind: help and version must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With all three variables removed, a program that needed a display platform would fail to
    // start and exit non-zero.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // This directory must still not exist at the end, proving no run here created configuration.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("cfg-answers")));
    const QDir p(m_prefix);

    Run r = run(p.filePath(QStringLiteral("bin/kelvo-cli")), {QStringLiteral("--version")}, env);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("kelvo-cli " KELVO_VERSION));
    r = run(p.filePath(QStringLiteral("bin/kelvo-cli")), {QStringLiteral("--help")}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("\ncommands:\n")));
    QVERIFY(r.out.contains(QStringLiteral("read-config")));

    r = run(p.filePath(QStringLiteral("bin/kelvo")), {QStringLiteral("--version")}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("kelvo " KELVO_VERSION));
    r = run(p.filePath(QStringLiteral("bin/kelvo")), {QStringLiteral("--help")}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("--demo")));
    QVERIFY(r.out.contains(QStringLiteral("--version")));
    // A wrong option is refused without a display too.
    r = run(p.filePath(QStringLiteral("bin/kelvo")), {QStringLiteral("--no-such-option")}, env);
    // An unknown option gives status 1 and names the option on stderr.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("no-such-option")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(m_root.filePath(QStringLiteral("cfg-answers"))));
}

void TstInstall::installedKelvoWritesNothingBesideItself()
{
    const QDir p(m_prefix);
    const QStringList before = entries(m_prefix);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without KELVO_HOME, an installed program uses the XDG config directory, as in the
    // "installed" row of applicationDirectory.
    env.remove(QStringLiteral("KELVO_HOME"));
    // The offscreen platform lets the GUI start and render the screenshot without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString config = m_root.filePath(QStringLiteral("cfg"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    const QString picture = m_root.filePath(QStringLiteral("main.png"));
    // --screenshot makes the GUI write the picture and exit, so the run finishes within the
    // two-minute limit.
    const Run r = run(p.filePath(QStringLiteral("bin/kelvo")), {QStringLiteral("--screenshot"), picture}, env, 120000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(QFileInfo(picture).size() > 0);
    // The test project of a first start went to the configuration directory ...
    QVERIFY2(QFileInfo(config + QStringLiteral("/kelvo/Project/Test")).isDir(), qPrintable(entries(config).join(QLatin1Char(' '))));
    // ... and the installed tree is as installed.
    QCOMPARE(entries(m_prefix), before);
}

QTEST_MAIN(TstInstall)
#include "tst_install.moc"
