// Saves killed at random moments: a child process saves a file over and over,
// old and new contents in turn, through the program's own code, and is
// killed with SIGKILL at a random moment; the file must then hold the last
// save finished or the one under way, byte for byte, never a part of one.
// While the child saves, this process keeps reading the file: no reader may
// ever see anything but a whole file (the replacement is one rename).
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

#include <csignal>
#include <fcntl.h>
#include <functional>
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
    std::function<bool(int which)> save;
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

} // namespace

class TstSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSaves_data();
    void killedSaves();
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
    if (!kind.save(0)) {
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
            if (!kind.save(n % 2))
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

void TstSaveKill::killedSaves()
{
    QFETCH(QString, kind);
    const QString dir = m_dir.filePath(kind) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(dir));

    // Everything the child needs is made here, before it is forked.
    test::ScriptedOperator op;
    Project projectOld(op), projectNew(op);
    Project *projects[2] = {&projectOld, &projectNew};
    TVarConf records[2] = {TVarConf(), cfgpages::demoRecord()};
    test::ArdaxSimRig rig;
    FormGeometry geometries[2];
    IdeSettings settings[2] = {IdeSettings::defaults(dir), IdeSettings::defaults(dir)};
    const TSpaceVar *zelvar = devicetypes::all()[0];
    vars::DeviceTables tables[2] = {vars::DeviceTables(zelvar, &records[0]), vars::DeviceTables(zelvar, &records[0])};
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
        k.save = [&](int which) { return projects[which]->SaveFileProject(k.path); };
    } else if (kind == u"configuration") {
        k.path = dir + QStringLiteral("Конф_Zelvar.bin");
        for (int i = 0; i < 2; ++i)
            k.content[i] = configpacking::fileImage(records[i]);
        k.save = [&](int which) { return configfile::WriteConfToFile(records[which], k.path); };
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
        k.save = [&](int which) {
            return saveFileSafely(k.path, cp1251::encode(vars::tablefiles::documentText(tables[which], vars::tablefiles::Kind::Visualisation)));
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
        k.save = [&, options](int which) {
            rig.zelvar->bank0.replace(events::kLogAddress, k.content[which].size(), k.content[which]);
            return events::ReadEventLog(rig.cmd, rig.ctx, nullptr, k.path, options).complete;
        };
    } else if (kind == u"Form.ini") {
        k.path = dir + FormGeometry::fileName();
        geometries[1] = {777, 120, 80, 1024, 70, 260, 190, FormGeometry::Normal};
        for (int i = 0; i < 2; ++i)
            k.content[i] = geometries[i].toBytes();
        k.save = [&](int which) { return geometries[which].save(k.path); };
    } else {
        k.path = dir + IdeSettings::fileName();
        settings[1].lastProject = dir + QStringLiteral("Другой проект/Проект.prj");
        settings[1].regim = ViewMode::Visualisation;
        settings[1].workFileTags = {1001, 2001, 3001};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(settings[i].save(dir));
            k.content[i] = fileBytes(k.path);
        }
        k.save = [&](int which) { return settings[which].save(dir); };
    }
    QVERIFY(k.content[0] != k.content[1] && !k.content[0].isEmpty() && !k.content[1].isEmpty());

    // Kills land anywhere in the first few saves: the window is three saves long.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 5; ++i)
        QVERIFY(k.save(i % 2));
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

void TstSaveKill::cleanupTestCase()
{
    qInfo("all kinds in %lld ms", m_total.elapsed());
    QVERIFY2(m_total.elapsed() < 60000, "the kills took longer than a minute");
}

QTEST_GUILESS_MAIN(TstSaveKill)
#include "tst_savekill.moc"
