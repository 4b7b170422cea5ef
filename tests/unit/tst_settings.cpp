/*
 * Unit tests for the settings layer: the packed form geometry, the low-level connection INI, the
 * IDE's own INI, relative and typed path resolution, the family directories, the config file's
 * read-only latch, and the log files. Where the expected bytes come from a Python helper run
 * through test::runPython, the C++ readers and writers are checked against a producer that shares
 * no code with them. Path cases go through fakeContext, which fixes the application directory,
 * host name and local address and answers environment lookups from a map, so no result depends on
 * the machine running the test. The tests that touch files each work inside their own
 * QTemporaryDir, adding a trailing separator where the code expects a directory.
 */
#include "TestSupport.h"
#include "settings/ConfigFile.h"
#include "settings/ConnectSettings.h"
#include "settings/FamilyPaths.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "settings/LogFile.h"
#include "settings/PathResolver.h"
#include "text/Cp1251.h"
#include "text/IniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <QThread>

#include <map>

using namespace kelvo;

namespace {

// Builds a PathContext whose every machine-dependent input is fixed. The "pcname", "pcip" and
// "static" rows of resolveLocation rely on the directory, host and address set here.
PathContext fakeContext(std::map<QString, QString> env)
{
    PathContext ctx;
    ctx.appDir = QStringLiteral("/opt/kelvo/");
    ctx.hostName = QStringLiteral("host1");
    ctx.localIp = QStringLiteral("10.0.0.5");
    // The lambda captures the map by value, so the returned context stays usable after the
    // caller's temporary map is gone. A name that is not in the map yields std::nullopt, which is
    // the unset case that "unknown variable kept" exercises.
    ctx.env = [env](const QString &name) -> std::optional<QString> {
        const auto it = env.find(name);
        if (it == env.end())
            return std::nullopt;
        return it->second;
    };
    return ctx;
}

// Runs bytes_tool.py with "form" followed by the eight field values and returns its standard
// output as the raw record. The exit code is not checked here; the 29-byte size check in the
// caller fails instead if the tool produced nothing.
QByteArray formBytes(const QStringList &values)
{
    return test::runPython(QStringLiteral("bytes_tool.py"), QStringList{QStringLiteral("form")} + values).out;
}

} // namespace

class TstSettings : public QObject
{
    Q_OBJECT

private slots:
    void formGeometryFromPython_data();
    void formGeometryFromPython();
    void formGeometryFitsScreen();

    void connectBounds_data();
    void connectBounds();
    void connectWritesNineKeys();

    void ideSettingsDefaultsAndRoundTrip();
    void ideSettingsMergedReads();
    void ideSettingsDropHandAddedKeys();

    void resolveRelative_data();
    void resolveRelative();
    void resolveLocation_data();
    void resolveLocation();
    void applicationDirectory();
    void familyInUserLocationIsSeeded();
    void familyDefaultsCreateNothing();

    void configFileLatchesReadOnly();
    void logFiles();
    void logFileUnderManyThreads();
};

void TstSettings::formGeometryFromPython_data()
{
    // The Python tool receives the values in the order of the "expected" column, and the test
    // compares the parsed fields in that same order.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QList<int>>("expected"); // h, l, t, w, side, tree, bottom, state
    QTest::newRow("normal") << QStringList{"700", "10", "20", "1000", "70", "220", "140", "0"} << true
                            << QList<int>{700, 10, 20, 1000, 70, 220, 140, 0};
    // Each of the first seven fields is raised to 5 when it is below 5. For example, height 0
    // reads as 5 and height -100 also reads as 5, while the state 2 is kept as it is.
    QTest::newRow("all zero raised to 5") << QStringList{"0", "0", "0", "0", "0", "0", "0", "2"} << true
                                          << QList<int>{5, 5, 5, 5, 5, 5, 5, 2};
    QTest::newRow("negative raised to 5") << QStringList{"-100", "-8", "-8", "800", "60", "100", "100", "1"} << true
                                          << QList<int>{5, 5, 5, 800, 60, 100, 100, 1};
    // State 3 makes fromBytes return nothing, so the row carries no field list. The other rows
    // show that states 0, 1 and 2 are accepted.
    QTest::newRow("bad state") << QStringList{"700", "10", "20", "1000", "70", "220", "140", "3"} << false << QList<int>{};
}

void TstSettings::formGeometryFromPython()
{
    QFETCH(QStringList, values);
    QFETCH(bool, taken);
    QFETCH(QList<int>, expected);
    const QByteArray bytes = formBytes(values);
    // A form record is exactly 29 bytes; the last two checks show that one byte more or one byte
    // less is rejected.
    QCOMPARE(bytes.size(), 29);
    const auto g = FormGeometry::fromBytes(bytes);
    QCOMPARE(g.has_value(), taken);
    if (!taken)
        return;
    QCOMPARE((QList<int>{g->height, g->left, g->top, g->width, g->sidePanelWidth, g->treePanelWidth,
                         g->bottomPanelHeight, g->state}),
             expected);
    // Writing then reading gives an equal geometry even for rows that were raised, because the
    // raised values are already at least 5.
    QCOMPARE(FormGeometry::fromBytes(g->toBytes()), g);
    // Raised rows cannot be written back byte for byte. In these rows a raised field always comes
    // with height or left below 5, so testing those two is enough to skip every raised row.
    if (values[0].toInt() >= 5 && values[1].toInt() >= 5)
        QCOMPARE(g->toBytes(), bytes); // nothing raised: written back byte for byte

    // A file of any other size is not ours.
    QVERIFY(!FormGeometry::fromBytes(bytes + '\0'));
    QVERIFY(!FormGeometry::fromBytes(bytes.left(28)));
}

void TstSettings::formGeometryFitsScreen()
{
    // A single 1920x1080 screen at the origin.
    const QRect screen(0, 0, 1920, 1080);
    // Twenty-nine zero bytes parse as state 0 with every other field raised to 5, giving a 5x5
    // form at 5,5.
    FormGeometry tiny = *FormGeometry::fromBytes(QByteArray(29, '\0'));
    QCOMPARE(tiny.fittedTo(screen), tiny); // 5x5 at 5,5 fits and stays

    FormGeometry big = tiny;
    big.width = 2500;
    big.height = 900;
    big.sidePanelWidth = 300;
    big.treePanelWidth = 400;
    // A form 2500 wide cannot fit on a 1920 screen. The expected result is the whole screen
    // rectangle, height included, with the side and tree panel widths 300 and 400 coming back as
    // 60 and 100.
    const FormGeometry fitted = big.fittedTo(screen);
    QCOMPARE(QRect(fitted.left, fitted.top, fitted.width, fitted.height), screen);
    QCOMPARE(fitted.sidePanelWidth, 60);
    QCOMPARE(fitted.treePanelWidth, 100);

    FormGeometry away = tiny;
    away.left = 5000; // a monitor that is no longer there
    // A left edge far to the right of every screen is brought back to 0.
    QCOMPARE(away.fittedTo(screen).left, 0);

    // A file's far edge beyond an int: off the screen, and no overflow.
    FormGeometry far = tiny;
    // Here left + width is INT_MAX - 100 + 1000, which does not fit in an int. fittedTo must still
    // see the form as off the screen and move both left and top to 0.
    far.left = far.top = std::numeric_limits<int>::max() - 100;
    far.width = far.height = 1000;
    QCOMPARE(far.fittedTo(screen).left, 0);
    QCOMPARE(far.fittedTo(screen).top, 0);
}

void TstSettings::connectBounds_data()
{
    // Each row puts one key into the [Low level] section and expects the value that is written
    // back after a load.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // as written back
    // PortNumber 0 and 100 fall back to 1, while 99 is kept as it is.
    QTest::newRow("port 0") << "PortNumber" << "0" << "1";
    QTest::newRow("port 100") << "PortNumber" << "100" << "1";
    QTest::newRow("port 99") << "PortNumber" << "99" << "99";
    // Text that is not a number falls back to 1 as well.
    QTest::newRow("driver port text") << "DriverPortNumber" << "COM3" << "1";
    // The fallbacks 30800 and 40800 are the same values that a default ConnectSettings writes in
    // connectWritesNineKeys.
    QTest::newRow("host port 70000") << "HostPort" << "70000" << "30800";
    QTest::newRow("self port 0") << "SelfPort" << "0" << "40800";
    // Each address part has its own fallback: IPHost0 0 becomes 1, IPHost3 224 becomes 127 while
    // 192 is kept, and IPHost2 256 becomes 0 while 255 is kept.
    QTest::newRow("ip0 zero") << "IPHost0" << "0" << "1";
    QTest::newRow("ip3 224") << "IPHost3" << "224" << "127";
    QTest::newRow("ip3 192") << "IPHost3" << "192" << "192";
    QTest::newRow("ip2 256") << "IPHost2" << "256" << "0";
    QTest::newRow("ip1 255") << "IPHost1" << "255" << "255";
    // Only the exact texts "DRIVER" and "CONFIG" are kept. The match is case-sensitive, so
    // "driver" and any unknown text become "COM".
    QTest::newRow("driver") << "Access Point" << "DRIVER" << "DRIVER";
    QTest::newRow("configurator") << "Access Point" << "CONFIG" << "CONFIG";
    QTest::newRow("lower case") << "Access Point" << "driver" << "COM";
    QTest::newRow("unknown access") << "Access Point" << "USB" << "COM";
}

void TstSettings::connectBounds()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The JSON names a section and one key. ini_writer.py writes it as a cp1251 INI file, which is
    // parsed, loaded, and then written into an empty IniFile whose value is compared.
    const QByteArray layout = QStringLiteral(R"({"Low level": {"%1": "%2"}})").arg(key, value).toUtf8();
    const test::ProcessResult py = test::runPython(QStringLiteral("ini_writer.py"), {QStringLiteral("cp1251")}, layout);
    QCOMPARE(py.exitCode, 0);
    const ConnectSettings s = ConnectSettings::fromIni(IniFile::fromBytes(py.out));
    IniFile back;
    s.toIni(back);
    QCOMPARE(back.value(ConnectSettings::section(), key), expected);
}

void TstSettings::connectWritesNineKeys()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    ConnectSettings s;
    s.accessPoint = QStringLiteral("DRIVER");
    s.ipHost3 = 192;
    s.ipHost2 = 168;
    s.ipHost1 = 1;
    s.ipHost0 = 20;
    QVERIFY(s.save(appDir));
    // The expected file shows the exact order of the nine keys, CRLF line endings, and the
    // defaults for fields the test left unset: PortNumber and DriverPortNumber 1, HostPort 30800
    // and SelfPort 40800.
    QCOMPARE(test::readAll(appDir + QStringLiteral("Connect.ini")),
             QByteArray("[Low level]\r\nAccess Point=DRIVER\r\nPortNumber=1\r\nDriverPortNumber=1\r\n"
                        "IPHost3=192\r\nIPHost2=168\r\nIPHost1=1\r\nIPHost0=20\r\nHostPort=30800\r\nSelfPort=40800\r\n"));
    QCOMPARE(ConnectSettings::load(appDir), s);
    // driverAddress joins the parts from IPHost3 down to IPHost0, so 192, 168, 1, 20 gives
    // 192.168.1.20.
    QCOMPARE(s.driverAddress(), QStringLiteral("192.168.1.20"));
    // Loading from a directory that does not exist gives a default-constructed ConnectSettings
    // rather than an error.
    QCOMPARE(ConnectSettings::load(appDir + QStringLiteral("nowhere/")), ConnectSettings());
}

void TstSettings::ideSettingsDefaultsAndRoundTrip()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    // With no VarIDE.ini present, every field takes its default. The default project is
    // Project1.prj inside the application directory.
    const IdeSettings d = IdeSettings::load(appDir);
    QVERIFY(d.showAbout);
    QCOMPARE(d.lastProject, appDir + QStringLiteral("Project1.prj"));
    QCOMPARE(d.imageVariable, 2);
    QCOMPARE(d.filterEvents, 207);
    QCOMPARE(d.dateTimeEventFrom, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    QCOMPARE(d.dateTimeEventTo, QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));

    IdeSettings s = d;
    s.showAbout = false;
    s.lastProject = QStringLiteral("/home/инженер/Объект/Объект.prj");
    s.regim = ViewMode::Visualisation;
    s.subRegimVis = 1;
    s.workFileTags = {1381, 1385};
    s.activeWorkFileTag = 1385;
    QVERIFY(s.save(appDir));
    // The file is cp1251 with CRLF line endings and a blank line between sections, written in a
    // fixed section order. Visualisation is stored as Regim=2 and dates as dd.MM.yyyy hh:mm:ss.
    // The work-file list is written as a count, then TagWorkFile0 onward, then the active tag.
    QCOMPARE(cp1251::decode(test::readAll(appDir + QStringLiteral("VarIDE.ini"))),
             QStringLiteral("[ABOUT]\r\nShowAbout=0\r\n\r\n[PATHS]\r\nLastProject=/home/инженер/Объект/Объект.prj\r\n\r\n"
                            "[REGIMS]\r\nRegim=2\r\nSubRegimVis=1\r\n\r\n[FILTER_EVENTS]\r\nFilterEvents=207\r\n"
                            "DateTimeEventFrom=01.01.2000 00:00:00\r\nDateTimeEventTo=31.12.2099 23:59:59\r\n\r\n"
                            "[PARAMS_VISUAL]\r\nImageVariable=2\r\n\r\n[WORKFILES]\r\nCountWorkFiles=2\r\n"
                            "TagWorkFile0=1381\r\nTagWorkFile1=1385\r\nTagActiveWorkFile=1385\r\n"));
    const IdeSettings back = IdeSettings::load(appDir);
    QCOMPARE(back.lastProject, s.lastProject);
    QCOMPARE(back.workFileTags, s.workFileTags);
    QCOMPARE(back.regim, ViewMode::Visualisation);
    QVERIFY(!back.showAbout);

    // Out-of-range modes and unreadable dates fall back to their defaults.
    test::writeAll(appDir + QStringLiteral("VarIDE.ini"),
                   "[REGIMS]\nRegim=9\nSubRegimVis=-1\n[PARAMS_VISUAL]\nImageVariable=3\n"
                   "[FILTER_EVENTS]\nDateTimeEventFrom=32.01.2000 00:00:00\n");
    // The file uses bare LF line endings. Regim 9 falls back to Configuration, SubRegimVis -1 to
    // 0, ImageVariable 3 to 2, and day 32 to the default start date.
    const IdeSettings bad = IdeSettings::load(appDir);
    QCOMPARE(bad.regim, ViewMode::Configuration);
    QCOMPARE(bad.subRegimVis, 0);
    QCOMPARE(bad.imageVariable, 2);
    QCOMPARE(bad.dateTimeEventFrom, d.dateTimeEventFrom);
}

void TstSettings::ideSettingsMergedReads()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    IdeSettings s = IdeSettings::load(appDir);
    // mergeReads and mergeGap default to off and 0.
    QVERIFY(!s.mergeReads);
    QCOMPARE(s.mergeGap, 0);
    s.mergeReads = true;
    s.mergeGap = 5;
    QVERIFY(s.save(appDir));
    // Both keys follow ImageVariable inside [PARAMS_VISUAL].
    QVERIFY(test::readAll(appDir + QStringLiteral("VarIDE.ini"))
                .contains("[PARAMS_VISUAL]\r\nImageVariable=2\r\nMergeReads=1\r\nMergeGap=5\r\n"));
    // The program's own rewrite at close keeps them.
    QVERIFY(IdeSettings::load(appDir).save(appDir));
    const IdeSettings back = IdeSettings::load(appDir);
    QVERIFY(back.mergeReads);
    QCOMPARE(back.mergeGap, 5);
    // Switched off again, gap beyond its bound: the defaults.
    test::writeAll(appDir + QStringLiteral("VarIDE.ini"), "[PARAMS_VISUAL]\nMergeReads=0\nMergeGap=99\n");
    // MergeGap 99 reads as 0, and MergeReads=0 reads as false.
    const IdeSettings bad = IdeSettings::load(appDir);
    QVERIFY(!bad.mergeReads);
    QCOMPARE(bad.mergeGap, 0);
}

void TstSettings::ideSettingsDropHandAddedKeys()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    // Besides a known key, the file holds a key the code does not know and a section it does not
    // know.
    test::writeAll(appDir + QStringLiteral("VarIDE.ini"), "[REGIMS]\r\nRegim=1\r\nMyKey=1\r\n[MINE]\r\nx=1\r\n");
    IdeSettings s = IdeSettings::load(appDir);
    // Regim=1 reads as ViewMode::Events.
    QCOMPARE(s.regim, ViewMode::Events);
    QVERIFY(s.save(appDir));
    const QByteArray after = test::readAll(appDir + QStringLiteral("VarIDE.ini"));
    // save writes only the keys it knows, so anything added by hand disappears at the first save.
    QVERIFY(!after.contains("MyKey"));
    QVERIFY(!after.contains("MINE"));
    QVERIFY(!after.contains("WORKFILES")); // no tab open: the section is gone
}

void TstSettings::resolveRelative_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Backslashes become '/', and a trailing separator on the path is kept in the result.
    QTest::newRow("relative, backslashes") << "/opt/kelvo/" << "logs\\today\\" << "/opt/kelvo/logs/today/";
    QTest::newRow("no trailing separator") << "/opt/kelvo/" << "logs" << "/opt/kelvo/logs";
    // "." and empty segments are dropped, so ".\a\\b/./c" resolves to a/b/c under the base.
    QTest::newRow("dot and empty segments") << "/opt/kelvo/" << ".\\a\\\\b/./c" << "/opt/kelvo/a/b/c";
    QTest::newRow("climb") << "/opt/kelvo/" << "..\\shared\\" << "/opt/shared/";
    // Climbing stops at the root, so extra ".." segments are ignored.
    QTest::newRow("climb past root") << "/opt/kelvo/" << "../../../../x" << "/x";
    QTest::newRow("absolute unix") << "/opt/kelvo/" << "/var/log/kelvo/" << "/var/log/kelvo/";
    // Paths with a drive letter and share paths come back exactly as given, backslashes and all.
    QTest::newRow("drive unchanged") << "/opt/kelvo/" << "D:\\Data\\" << "D:\\Data\\";
    QTest::newRow("share unchanged") << "/opt/kelvo/" << "\\\\srv\\share" << "\\\\srv\\share";
    QTest::newRow("drive base keeps drive") << "C:\\App\\" << "..\\..\\x" << "C:/x";
    // An empty path yields the base without its trailing separator.
    QTest::newRow("empty path") << "/opt/kelvo/" << "" << "/opt/kelvo";
}

void TstSettings::resolveRelative()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(kelvo::resolveRelative(base, path), expected);
}

void TstSettings::resolveLocation_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    const int config = int(DirKind::Config), data = int(DirKind::Data), lang = int(DirKind::Lang),
              temp = int(DirKind::Temp), log = int(DirKind::Log);
    // "default" is matched in any case, and "" or an unknown type such as "nonsense" behave as
    // default. Under default the path is ignored and the directory depends only on the DirKind:
    // the application directory, its Data/ or Lang/ subdirectory, or the BufDir argument for Temp.
    QTest::newRow("default config") << ".\\x\\" << "default" << config << "/opt/kelvo/";
    QTest::newRow("default data") << ".\\x\\" << "DEFAULT" << data << "/opt/kelvo/Data/";
    QTest::newRow("default lang") << "" << "" << lang << "/opt/kelvo/Lang/";
    QTest::newRow("default temp is BufDir") << "" << "nonsense" << temp << "/buf/";
    // "static" resolves the path against the application directory.
    QTest::newRow("static") << "logs\\" << "static" << log << "/opt/kelvo/logs/";
    // "pcname" and "pcip" add the host name or the local address as a last segment, adding a
    // separator first when the path lacks one.
    QTest::newRow("pcname") << "logs\\" << "pcname" << log << "/opt/kelvo/logs/host1/";
    QTest::newRow("pcname without separator") << "logs" << "pcname" << log << "/opt/kelvo/logs/host1/";
    QTest::newRow("pcip") << "..\\logs\\" << "pcip" << log << "/opt/logs/10.0.0.5/";
    // %FOO% is replaced by its value /data, and the resulting absolute path is used as it is.
    QTest::newRow("environment") << "%FOO%\\sub\\" << "environment" << log << "/data/sub/";
    // A variable that is not set is left in the text as written and resolved like a relative path.
    QTest::newRow("unknown variable kept") << "%NOPE%\\x" << "environment" << log << "/opt/kelvo/%NOPE%/x";
    // LONG expands to 600 characters, which the resolver refuses, keeping the variable unexpanded
    // instead.
    QTest::newRow("expansion too long") << "%LONG%" << "environment" << log << "/opt/kelvo/%LONG%";
    QTest::newRow("user climbs to X") << "..\\X\\" << "user" << config << "/home/u/.config/X/";
    QTest::newRow("user") << "logs\\" << "user" << log << "/home/u/.config/Kavro/logs/";
}

void TstSettings::resolveLocation()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const PathContext ctx = fakeContext({{QStringLiteral("FOO"), QStringLiteral("/data")},
                                         {QStringLiteral("LONG"), QString(600, QLatin1Char('x'))},
                                         {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/home/u/.config")}});
    // Every row uses the same environment map. The kind travels as an int in the data table and is
    // cast back to DirKind here.
    QCOMPARE(kelvo::resolveLocation(ctx, path, locationTypeCode(type), DirKind(kind), QStringLiteral("/buf/")), expected);
}

void TstSettings::applicationDirectory()
{
    QTemporaryDir dir;
    const QString exeDir = dir.path();
    // KELVO_HOME takes precedence even though the executable's directory exists, and the result
    // gains a trailing separator.
    QCOMPARE(resolveApplicationDirectory(fakeContext({{QStringLiteral("KELVO_HOME"), QStringLiteral("/srv/k")}}), exeDir),
             QStringLiteral("/srv/k/"));
    // With no environment variables set, the executable's directory is used as long as it exists.
    QCOMPARE(resolveApplicationDirectory(fakeContext({}), exeDir), exeDir + QLatin1Char('/'));
    // When the executable's directory is missing, the result falls back to a kelvo directory under
    // XDG_CONFIG_HOME.
    QCOMPARE(resolveApplicationDirectory(fakeContext({{QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg")}}),
                                         exeDir + QStringLiteral("/not-there")),
             QStringLiteral("/cfg/kelvo/"));
}

void TstSettings::familyInUserLocationIsSeeded()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QStringLiteral("/app/");
    QVERIFY(QDir().mkpath(appDir));
    // The application's own ardax.ini seeds the family file the first time.
    test::writeAll(appDir + QStringLiteral("ardax.ini"), "[Path]\r\nLogLocation=logs\\\r\nLogLocationType=static\r\n");
    PathContext ctx = fakeContext({{QStringLiteral("KELVO_FAMILY_LOCATION_TYPE"), QStringLiteral("user")},
                                   {QStringLiteral("KELVO_FAMILY_BASE_PATH"), QStringLiteral("..\\X\\")},
                                   {QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/cfg")}});
    ctx.appDir = appDir;
    const FamilyPaths f = FamilyPaths::resolve(ctx);
    QCOMPARE(f.configFile, dir.path() + QStringLiteral("/cfg/X/ardax.ini"));
    QVERIFY(f.configFileExists);
    QVERIFY(test::readAll(f.configFile).contains("LogLocationType=static"));
    QCOMPARE(f.logDir, appDir + QStringLiteral("logs/"));
    // The resolved log and data directories are created on disk.
    QVERIFY(QFileInfo(f.logDir).isDir());
    QVERIFY(QFileInfo(f.dataDir).isDir());
    // The temp directory is the application directory's temp/ subdirectory.
    QCOMPARE(f.tempDir, appDir + QStringLiteral("temp/"));
}

void TstSettings::familyDefaultsCreateNothing()
{
    QTemporaryDir dir;
    // With no variables set, everything resolves to the defaults under the application directory.
    PathContext ctx = fakeContext({});
    ctx.appDir = dir.path() + QLatin1Char('/');
    const FamilyPaths f = FamilyPaths::resolve(ctx);
    QCOMPARE(f.configFile, ctx.appDir + QStringLiteral("ardax.ini"));
    // Nothing is written: the config file is not created, and neither is the Data directory.
    QVERIFY(!f.configFileExists);
    QCOMPARE(f.logDir, ctx.appDir);
    QCOMPARE(f.dataDir, ctx.appDir + QStringLiteral("Data/"));
    QVERIFY(!QFileInfo::exists(f.dataDir));
}

void TstSettings::configFileLatchesReadOnly()
{
    QTemporaryDir dir;
    CArdaxConfig ok(dir.filePath(QStringLiteral("ardax.ini")));
    // The object does not create its file on construction. The file appears with the first
    // successful setter.
    QVERIFY(!ok.fileExists());
    QVERIFY(ok.SetLogLocation(QStringLiteral("logs\\")));
    QVERIFY(ok.SetIsFireMode(true));
    QVERIFY(ok.fileExists());
    const CArdaxConfig again(dir.filePath(QStringLiteral("ardax.ini")));
    QCOMPARE(again.GetLogLocation(), QStringLiteral("logs\\"));
    QVERIFY(again.GetIsFireMode());
    QCOMPARE(again.GetCSOIp(), QStringLiteral("127.0.0.1"));
    QCOMPARE(again.GetDataLocation(), QStringLiteral(".\\Data\\"));

    // A second argument of true opens the file read-only from the start, so the setter fails and
    // no file is created.
    CArdaxConfig asked(dir.filePath(QStringLiteral("other.ini")), true);
    QVERIFY(!asked.SetLogLocation(QStringLiteral("x")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("other.ini"))));

    // The parent directory does not exist, so the first write fails.
    CArdaxConfig broken(dir.filePath(QStringLiteral("missing/ardax.ini")));
    QVERIFY(!broken.isReadOnly());
    QVERIFY(!broken.SetLogLocation(QStringLiteral("x"))); // the write fails ...
    QVERIFY(broken.isReadOnly());                         // ... and latches
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("missing")));
    // Once the latch is set it stays for the life of the object, even though the directory now
    // exists. eraseSection fails and still writes no file.
    QVERIFY(!broken.eraseSection(QStringLiteral("Path")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing/ardax.ini"))));
}

void TstSettings::logFiles()
{
    QTemporaryDir dir;
    // The log directory is the base followed by the executable's file name and a separator:
    // /usr/bin/kelvo gives <base>/kelvo/.
    const QString logDir = TLogFile::applicationLogDir(dir.path(), QStringLiteral("/usr/bin/kelvo"));
    QCOMPARE(logDir, dir.path() + QStringLiteral("/kelvo/"));
    const TLogFile log(logDir);
    // SaveTextToFile does not create rpc.log, while it does create CashLogs.txt two lines below.
    log.SaveTextToFile(QStringLiteral("rpc.log"), QStringLiteral("x"));
    QVERIFY(!QFileInfo::exists(logDir + QStringLiteral("rpc.log")));
    log.SaveTextToFile(QStringLiteral("CashLogs.txt"), QStringLiteral("строка"));
    log.SaveTextToFile(QStringLiteral("CashLogs.txt"), QStringLiteral("b"));
    // Each call appends its text and CRLF, encoded as UTF-8.
    QCOMPARE(test::readAll(logDir + QStringLiteral("CashLogs.txt")), QStringLiteral("строка\r\nb\r\n").toUtf8());
    // With the flag false nothing is written. With it true, the text is followed by two CRLFs.
    log.SafeThreadSaveTextToFile(QStringLiteral("rpc.log"), QStringLiteral("off"), false);
    QVERIFY(!QFileInfo::exists(logDir + QStringLiteral("rpc.log")));
    log.SafeThreadSaveTextToFile(QStringLiteral("rpc.log"), QStringLiteral("on"), true);
    QCOMPARE(test::readAll(logDir + QStringLiteral("rpc.log")), QByteArray("on\r\n\r\n"));
    // A name that climbs out of the log directory does not write a file outside it.
    log.SafeThreadSaveTextToFile(QStringLiteral("../escape.log"), QStringLiteral("x"), true);
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/escape.log")));
}

void TstSettings::logFileUnderManyThreads()
{
    QTemporaryDir dir;
    // The lambdas capture log and record by reference. This holds only because every thread is
    // waited for before the function returns.
    const TLogFile log(dir.path());
    const QString record = QString(300, QLatin1Char('r'));
    QList<QThread *> threads;
    for (int t = 0; t < 8; ++t) {
        threads << QThread::create([&log, &record, t] {
            for (int i = 0; i < 200; ++i)
                log.SafeThreadSaveTextToFile(QStringLiteral("xmlrpcdata.txt"), QString::number(t) + record, true);
        });
        threads.last()->start();
    }
    for (QThread *th : threads) {
        QVERIFY(th->wait(30000));
        delete th;
    }
    // Splitting on '\n' and trimming removes the CR and the blank line after each record.
    const QList<QByteArray> parts = test::readAll(dir.filePath(QStringLiteral("xmlrpcdata.txt"))).split('\n');
    int records = 0;
    for (const QByteArray &p : parts) {
        const QByteArray line = p.trimmed();
        if (line.isEmpty())
            continue;
        // Each record is one digit followed by 300 'r' characters, 301 in all. A record cut short
        // or two records interleaved would give a line of another length.
        QCOMPARE(line.size(), 301); // never two records run into each other
        ++records;
    }
    // 8 threads writing 200 records each gives 1600 lines.
    QCOMPARE(records, 1600);
}

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
