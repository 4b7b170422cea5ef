// Saves killed at random moments: a child process saves a file over and over,
// old and new contents in turn, through the program's own code, and is
// killed with SIGKILL at a random moment; the file must then hold the last
// save finished or the one under way, byte for byte, never a part of one.
// While the child saves, this process keeps reading the file: no reader may
// ever see anything but a whole file (the replacement is one rename).
#include "SimBus.h"
#include "SimPty.h"
#include "SimRig.h"
#include "TestSupport.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"
#include "config/pages/PageRegistry.h"
#include "devices/SpaceVar.h"
#include "events/EventRead.h"
#include "events/EventRecord.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "text/Cp1251.h"
#include "text/SafeSave.h"
#include "project/DeviceTables.h"
#include "project/TableFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvo;

namespace {

constexpr int kKillsPerKind = 50;

// One kind of file: where it lives, its two contents, and the save that
// writes content 0 or 1 through the program's code.
struct Kind
{
    QString path;
    QByteArray content[2];
    std::function<bool(int which, QString *why)> save;
    bool save0() { QString why; return save(0, &why); }
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What is in the directory besides the file: temporary files a killed save left.
QStringList leftovers(const QString &path)
{
    const QFileInfo info(path);
    QStringList names = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(info.fileName());
    return names;
}

struct Figures
{
    int kills = 0;
    int midFirstSave = 0; // killed before the child finished its first save
    int leftoverFiles = 0;
    qint64 readsWhileSaving = 0;
};

// Writes past `bytes` fail as on a full disk (EFBIG, SIGXFSZ ignored), for
// as long as it lives; no root needed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

// A small tmpfs (root only): the disk is really full. `fill` leaves `freeBytes`
// of it free, in whole pages.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(const QString &where) : m_where(where)
    {
        m_mounted = QDir().mkpath(where) && ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_where).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    bool fill(qint64 freeBytes)
    {
        const QByteArray path = QFile::encodeName(m_where + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray page(4096, 'f');
        qint64 size = 0;
        for (ssize_t n; (n = ::write(fd, page.constData(), size_t(page.size()))) > 0;)
            size += n;
        const bool full = errno == ENOSPC;
        const bool ok = full && ::ftruncate(fd, std::max<qint64>(0, size - (freeBytes + 4095) / 4096 * 4096)) == 0;
        ::close(fd);
        return ok;
    }

private:
    QString m_where;
    bool m_mounted = false;
};

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TstSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSaves_data();
    void killedSaves();
    void failedWrites_data();
    void failedWrites();
    void failedWritesOnTheCommandLine_data();
    void failedWritesOnTheCommandLine();
    void cleanupTestCase();

private:
    // Saves in a child, kills it, checks; false with `why` on the first fault.
    bool killOnce(Kind &kind, qint64 windowUs, Figures &figures, QString &why);

    QTemporaryDir m_dir;
    QElapsedTimer m_total;
};

void TstSaveKill::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_total.start();
}

void TstSaveKill::killedSaves_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"project", "configuration", "visualisation", "event read", "Form.ini", "VarIDE.ini"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

bool TstSaveKill::killOnce(Kind &kind, qint64 windowUs, Figures &figures, QString &why)
{
    // The file starts as content 0; the child's save n writes content n % 2.
    if (!kind.save0()) {
        why = QStringLiteral("the first save failed");
        return false;
    }
    for (const QString &name : leftovers(kind.path))
        QFile::remove(QFileInfo(kind.path).absolutePath() + QLatin1Char('/') + name);

    int pipeFd[2];
    if (pipe(pipeFd) != 0) {
        why = QStringLiteral("no pipe");
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        why = QStringLiteral("no fork");
        return false;
    }
    if (child == 0) {
        // The child: save, report each save finished with one byte, until killed.
        close(pipeFd[0]);
        const char start = 's';
        if (write(pipeFd[1], &start, 1) != 1)
            _exit(3);
        for (int n = 1;; ++n) {
            QString why;
            if (!kind.save(n % 2, &why))
                _exit(4);
            const char done = 'd';
            if (write(pipeFd[1], &done, 1) != 1)
                _exit(5);
        }
    }
    close(pipeFd[1]);
    char first = 0;
    if (read(pipeFd[0], &first, 1) != 1) {
        why = QStringLiteral("the child did not start");
        close(pipeFd[0]);
        return false;
    }
    // Meanwhile the file is read over and over: always one whole content.
    const qint64 killAt = QRandomGenerator::global()->bounded(windowUs + 1);
    QElapsedTimer t;
    t.start();
    bool torn = false;
    QByteArray seen;
    do {
        seen = fileBytes(kind.path);
        ++figures.readsWhileSaving;
        torn = seen != kind.content[0] && seen != kind.content[1];
    } while (!torn && t.nsecsElapsed() / 1000 < killAt);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    int saves = 0;
    char c;
    while (read(pipeFd[0], &c, 1) == 1)
        ++saves;
    close(pipeFd[0]);
    ++figures.kills;
    if (torn) {
        why = QStringLiteral("a reader saw %1 bytes that are neither content").arg(seen.size());
        return false;
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        why = QStringLiteral("the child ended by itself (status %1): a save failed").arg(status);
        return false;
    }
    if (saves == 0)
        ++figures.midFirstSave;
    // The save under way at the kill may have finished without telling.
    const QByteArray after = fileBytes(kind.path);
    if (after != kind.content[saves % 2] && after != kind.content[(saves + 1) % 2]) {
        why = QStringLiteral("after %1 saves the file has %2 bytes, neither the old nor the new content").arg(saves).arg(after.size());
        return false;
    }
    figures.leftoverFiles += int(leftovers(kind.path).size());
    return true;
}

// Everything a kind's saves need, made before a child is forked.
struct SaveFixture
{
    test::ScriptedOperator op;
    Project projectOld{op}, projectNew{op};
    Project *projects[2] = {&projectOld, &projectNew};
    TVarConf records[2] = {TVarConf(), cfgpages::demoRecord()};
    test::ArdaxSimRig rig;
    FormGeometry geometries[2];
    IdeSettings settings[2];
    const TSpaceVar *zelvar = devicetypes::all()[0];
    vars::DeviceTables tables[2] = {vars::DeviceTables(zelvar, &records[0]), vars::DeviceTables(zelvar, &records[0])};

    // The kind named, in `dir`; an empty path when it could not be made.
    Kind make(const QString &kind, const QString &dir);
};

Kind SaveFixture::make(const QString &kind, const QString &dir)
{
    Kind k;
    if (kind == u"project") {
        k.path = dir + QStringLiteral("Project1.prj");
        for (int i = 0; i < 2; ++i) {
            const QString appDir = dir + QStringLiteral("app%1/").arg(i);
            buildTestProject(*projects[i], appDir);
            if (i == 1) // the new one has two more devices
                for (const TSpaceVar *type : {devicetypes::all()[0], devicetypes::all()[1]})
                    projects[i]->addSingleDevice(type);
            k.content[i] = cp1251::encode(*projects[i]->SaveFileProjectMemory());
        }
        k.save = [this, path = k.path](int which, QString *why) {
            const bool ok = projects[which]->SaveFileProject(path);
            *why = projects[which]->lastSaveError();
            return ok;
        };
    } else if (kind == u"configuration") {
        k.path = dir + QStringLiteral("Конф_Zelvar.bin");
        for (int i = 0; i < 2; ++i)
            k.content[i] = configpacking::fileImage(records[i]);
        k.save = [this, path = k.path](int which, QString *why) { return configfile::WriteConfToFile(records[which], path, why); };
    } else if (kind == u"visualisation") {
        // As the work-file command saves it: the tables' text, cp1251, one safe save.
        k.path = dir + QStringLiteral("Визуализация.vsl");
        for (int i = 0; i < 2; ++i) {
            tables[i].buildVisualEmpty(k.path);
            if (i == 1) // the new one watches and tracks a variable
                for (vars::TTabless *t : {tables[i].visual().tableVar.get(), tables[i].visual().tableVis.get(), tables[i].visual().tableGraph.get()})
                    t->setCell(0, 1, 0, zelvar->FValue[0].Name);
            k.content[i] = cp1251::encode(vars::tablefiles::documentText(tables[i], vars::tablefiles::Kind::Visualisation));
        }
        k.save = [this, path = k.path](int which, QString *why) {
            return saveFileSafely(path, cp1251::encode(vars::tablefiles::documentText(tables[which], vars::tablefiles::Kind::Visualisation)), why);
        };
    } else if (kind == u"event read") {
        k.path = dir + QStringLiteral("События.blb");
        const QByteArray log = rig.zelvar->bank0.mid(events::kLogAddress, events::kLogRecords * events::kRecordSize);
        k.content[0] = log;
        k.content[1] = log;
        for (int i = 0; i < k.content[1].size(); i += events::kRecordSize)
            k.content[1][i + 2] = char(k.content[1][i + 2] ^ 0x5A); // every record's parameter differs
        events::EventReadOptions options;
        options.block = events::kMaxBlock;
        k.save = [this, options, path = k.path, contents = std::vector<QByteArray>{k.content[0], k.content[1]}](int which, QString *why) {
            rig.zelvar->bank0.replace(events::kLogAddress, contents[which].size(), contents[which]);
            const events::EventReadResult r = events::ReadEventLog(rig.cmd, rig.ctx, nullptr, path, options);
            *why = r.message;
            return r.complete;
        };
    } else if (kind == u"Form.ini") {
        k.path = dir + FormGeometry::fileName();
        geometries[1] = {777, 120, 80, 1024, 70, 260, 190, FormGeometry::Normal};
        for (int i = 0; i < 2; ++i)
            k.content[i] = geometries[i].toBytes();
        k.save = [this, path = k.path](int which, QString *) { return geometries[which].save(path); };
    } else {
        k.path = dir + IdeSettings::fileName();
        for (int i = 0; i < 2; ++i)
            settings[i] = IdeSettings::defaults(dir);
        settings[1].lastProject = dir + QStringLiteral("Другой проект/Проект.prj");
        settings[1].regim = ViewMode::Visualisation;
        settings[1].workFileTags = {1001, 2001, 3001};
        for (int i = 0; i < 2; ++i) {
            if (!settings[i].save(dir))
                return {};
            k.content[i] = fileBytes(k.path);
        }
        k.save = [this, dir](int which, QString *) { return settings[which].save(dir); };
    }
    return k;
}

void TstSaveKill::killedSaves()
{
    QFETCH(QString, kind);
    const QString dir = m_dir.filePath(kind) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(dir));

    SaveFixture fixture;
    Kind k = fixture.make(kind, dir);
    QVERIFY(!k.path.isEmpty());
    QVERIFY(k.content[0] != k.content[1] && !k.content[0].isEmpty() && !k.content[1].isEmpty());

    // Kills land anywhere in the first few saves: the window is three saves long.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 5; ++i) {
        QString why;
        QVERIFY2(k.save(i % 2, &why), qPrintable(why));
    }
    const qint64 windowUs = std::max<qint64>(200, 3 * t.nsecsElapsed() / 1000 / 5);

    Figures f;
    for (int i = 0; i < kKillsPerKind; ++i) {
        QString why;
        QVERIFY2(killOnce(k, windowUs, f, why), qPrintable(QStringLiteral("kill %1: %2").arg(i + 1).arg(why)));
    }
    QCOMPARE(f.kills, kKillsPerKind);
    qInfo("%s: %d kills survived (%d in the first save), window %lld us, %lld reads while saving, %d temporary files left",
          qPrintable(kind), f.kills, f.midFirstSave, windowUs, f.readsWhileSaving, f.leftoverFiles);
}

// A write that fails part way (a size limit, a full disk) leaves the old file
// byte for byte, no temporary file, reports the failure and says why.
void TstSaveKill::failedWrites_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("disk"); // "limit 0", "limit half", "limit all but one", "tmpfs"
    for (const char *k : {"project", "configuration", "visualisation", "event read", "Form.ini", "VarIDE.ini"})
        for (const char *d : {"limit 0", "limit half", "limit all but one", "tmpfs"})
            QTest::addRow("%s, %s", k, d) << QString::fromLatin1(k) << QString::fromLatin1(d);
}

void TstSaveKill::failedWrites()
{
    QFETCH(QString, kind);
    QFETCH(QString, disk);
    const bool tmpfs = disk == u"tmpfs";
    const QString root = m_dir.filePath(QStringLiteral("failed %1 %2").arg(kind, disk));
    std::optional<SmallTmpfs> small;
    if (tmpfs) {
        if (geteuid() != 0)
            QSKIP("a tmpfs needs root; the size limit rows cover the rest");
        small.emplace(root);
        if (!small->mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs could be mounted here: ") + systemText(errno)));
    }
    const QString dir = root + QStringLiteral("/files/");
    QVERIFY(QDir().mkpath(dir));
    SaveFixture fixture;
    Kind k = fixture.make(kind, dir);
    QVERIFY(!k.path.isEmpty());
    QString why;
    QVERIFY2(k.save(0, &why), qPrintable(why));
    QCOMPARE(fileBytes(k.path), k.content[0]);

    const qint64 size = k.content[1].size();
    bool failed = false;
    int expectedError = 0;
    if (tmpfs) {
        // The case: the log needs 6 138 bytes and finds one page.
        QVERIFY(small->fill(size > 4096 ? 4096 : 0));
        failed = !k.save(1, &why);
        expectedError = ENOSPC;
    } else {
        const rlim_t limit = disk == u"limit 0" ? 0 : disk == u"limit half" ? rlim_t(size / 2) : rlim_t(size - 1);
        FileSizeLimit fsize(limit);
        QVERIFY(fsize.ok());
        failed = !k.save(1, &why);
        expectedError = EFBIG;
    }
    QVERIFY2(failed, "the save reported success");
    QCOMPARE(fileBytes(k.path).toHex(), k.content[0].toHex());
    QCOMPARE(leftovers(k.path), QStringList());
    // Where the save gives a reason, it is the system's.
    if (kind != u"Form.ini" && kind != u"VarIDE.ini")
        QVERIFY2(why.contains(systemText(expectedError)), qPrintable(why));
    // Room again: the same save now goes through.
    if (small)
        QVERIFY(QFile::remove(root + QStringLiteral("/filler")));
    QVERIFY2(k.save(1, &why), qPrintable(why));
    QCOMPARE(fileBytes(k.path), k.content[1]);
}

// The same through kelvo-cli, which says which file and why, and fails.
void TstSaveKill::failedWritesOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("args"); // FILE: the file written, PORT: the simulated line
    QTest::addColumn<int>("kilobytes");     // what the command may write (ulimit -f)
    QTest::addColumn<bool>("configuration"); // the old file is a configuration the command reads

    QTest::newRow("config set") << QStringList{"config", "set", "FILE", "PresetTempAir=21,7"} << 1 << true;
    QTest::newRow("config set, nothing written") << QStringList{"config", "set", "FILE", "PresetTempAir=21,7"} << 0 << true;
    QTest::newRow("read-config --out") << QStringList{"read-config", "--port", "PORT", "--out", "FILE"} << 1 << false;
    QTest::newRow("project new --force") << QStringList{"project", "new", "FILE", "--device", "Zelvar", "--force"} << 1 << false;
    QTest::newRow("events read --out, 4 KiB") << QStringList{"events", "read", "--port", "PORT", "--out", "FILE", "--block", "27"} << 4
                                             << false;
}

void TstSaveKill::failedWritesOnTheCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, kilobytes);
    QFETCH(bool, configuration);
    sim::SimBus bus;
    sim::addDefaultDevices(bus);
    sim::SimPtyServer server(bus);
    QString error;
    QVERIFY2(server.open(&error), qPrintable(error));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old file"));
    const QByteArray old = configuration ? configpacking::fileImage(cfgpages::demoRecord()) : QByteArray("old contents, kept\r\n");
    QVERIFY(test::writeAll(file, old));
    for (QString &a : args)
        a = a == u"FILE" ? file : a == u"PORT" ? server.path() : a;

    // The limit and the ignored signal pass to kelvo-cli through the shell's exec.
    const QString script = QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$@\"").arg(kilobytes);
    const test::ProcessResult r = test::run(QStringLiteral("/bin/bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                                                     test::cliPath()} + args,
                                            {}, {}, true, 180000);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(err)));
    QCOMPARE(test::readAll(file).toHex(), old.toHex());
    QCOMPARE(leftovers(file), QStringList());
    QVERIFY2(err.contains(file) && err.contains(systemText(EFBIG)), qPrintable(err));
}

void TstSaveKill::cleanupTestCase()
{
    qInfo("all kinds in %lld ms", m_total.elapsed());
    QVERIFY2(m_total.elapsed() < 60000, "the kills took longer than a minute");
}

QTEST_GUILESS_MAIN(TstSaveKill)
#include "tst_savekill.moc"
