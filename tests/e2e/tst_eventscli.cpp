/*
 * Runs the command-line program's events commands end to end and checks their output, exit code
 * and the files they leave. The read tests build a simulated controller on a pseudo-terminal
 * served by this process, optionally put a failing record into it with failAt, and run "events
 * read" against it. The show tests write a log file first, either through the Python writer or
 * from the simulator's own log, then run "events show" on it with no line involved. Exit code 0
 * means success, 1 a failed read or an unreadable file, and 2 a refused argument.
 */
#include "Scenario.h"
#include "SimBus.h"
#include "SimPty.h"
#include "SimZelvar.h"
#include "TestSupport.h"
#include "events/EventFile.h"
#include "events/EventView.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using namespace kelvo::sim;
using namespace Qt::StringLiterals;

namespace {

// The simulated controller on a pseudo-terminal served by this process.
struct SimulatedLine
{
    // Declared before server, which is built from it; members initialise in declaration order, so
    // this order is needed.
    SimBus bus;
    SimPtyServer server{bus};
    // Set in the constructor from the bus device named Zelvar; the static_cast relies on that
    // device being a SimZelvar.
    SimZelvar *zelvar = nullptr;
    // Holds the event files each read test writes; it and they go when the line is destroyed.
    QTemporaryDir dir;

    SimulatedLine()
    {
        addDefaultDevices(bus);
        zelvar = static_cast<SimZelvar *>(bus.find(u"Zelvar"_s));
        QString error;
        // Without a pseudo-terminal no read test can run, so the whole process stops instead of
        // failing one test.
        if (!server.open(&error))
            qFatal("no pseudo-terminal: %s", qPrintable(error));
        // Records of its own at both ends, so that an off-by-one shows.
        zelvar->bank0.replace(2048, 9, QByteArray::fromHex("00cb0208050907031a"));
        // The last of 682 nine-byte records starts at 2048 + 681 * 9 = 8177, so the log ends at
        // byte 8186.
        zelvar->bank0.replace(2048 + 681 * 9, 9, QByteArray::fromHex("03fb0317283b1f0c1a"));
    }
    // Everything a full read should save: 682 * 9 = 6138 bytes from address 2048.
    QByteArray log() const { return zelvar->bank0.mid(2048, 682 * 9); }
    // Adds a FailRange fault whose from and to are both the first byte of the given record, e.g.
    // record 100 gives 2048 + 900 = 2948.
    void failAt(int record)
    {
        Fault f;
        f.kind = Fault::FailRange;
        f.from = f.to = quint32(2048 + 9 * record);
        bus.addFault(f);
    }
    // kelvo-cli while this process keeps serving the line.
    test::ProcessResult cli(const QStringList &args)
    {
        return test::runServing(args, 180000);
    }
    // Runs "events read" on this line's pseudo-terminal, saving to file; any extra arguments
    // follow the fixed ones.
    test::ProcessResult read(const QString &file, const QStringList &more = {})
    {
        return cli(QStringList{u"events"_s, u"read"_s, u"--port"_s, server.path(), u"--out"_s, file} + more);
    }
};

} // namespace

class TstEventsCli : public QObject
{
    Q_OBJECT

private slots:
    void readWholeLog();
    void readStopsAtAFaultyRecord();
    void readOfNothingKeepsTheFile();
    void show_data();
    void show();
    void showCsv();
};

void TstEventsCli::readWholeLog()
{
    SimulatedLine line;
    const QString file = line.dir.filePath(u"log.blb"_s);
    const auto r = line.read(file);
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    QVERIFY(out.contains(u"Zelvar вер.2,01"_s));
    // Progress is printed as a running count out of 682; the first report is at 50 and a later one
    // at 650.
    QVERIFY(out.contains(u"Чтение событий из прибора\n  записей: 50 из 682\n"_s));
    QVERIFY(out.contains(u"  записей: 650 из 682\n"_s));
    QVERIFY(QString::fromUtf8(r.err).contains(u"Файл событий прочитан и сохранен!"_s));
    // Compared as hex so a mismatch prints readably; the two planted end records must both be
    // there.
    QCOMPARE(test::readAll(file).toHex(), line.log().toHex());
}

void TstEventsCli::readStopsAtAFaultyRecord()
{
    SimulatedLine line;
    // Record index 100 is the 101st record, which is why the output below names "запись 101".
    line.failAt(100);
    const QString file = line.dir.filePath(u"log.blb"_s);
    // An old file exactly the size of a full log, so a shorter file afterwards proves it was
    // replaced by what was read.
    QVERIFY(test::writeAll(file, QByteArray(6138, '\x11')));
    const auto r = line.read(file);
    QCOMPARE(r.exitCode, 1);
    // Six attempts at the record, then the records read replace the old file.
    const QString out = QString::fromUtf8(r.out);
    // Retry counts 1 to 5 appear and 6 does not; with the first try that makes the six attempts.
    for (int k = 1; k <= 5; ++k)
        QVERIFY(out.contains(u"  запись 101: Количество перезапросов  %1\n"_s.arg(k)));
    QVERIFY(!out.contains(u"Количество перезапросов  6"_s));
    QVERIFY(QString::fromUtf8(r.err).contains(u"Ошибка чтения файла событий!\r\nПрочитано записей: 100 из 682; они сохранены в файле "_s + file));
    // 100 records of 9 bytes: the file must be the log's first 900 bytes, not the old 6138.
    QCOMPARE(test::readAll(file).toHex(), line.log().left(900).toHex());
}

void TstEventsCli::readOfNothingKeepsTheFile()
{
    SimulatedLine line;
    // The very first record fails, so not one record can be read.
    line.failAt(0);
    const QString file = line.dir.filePath(u"log.blb"_s);
    QVERIFY(test::writeAll(file, "the old log"));
    // A block of 27 is accepted: the exit code 1 comes from the fault, not 2 from the argument.
    const auto r = line.read(file, {u"--block"_s, u"27"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QString::fromUtf8(r.err).contains(u"Ни одна запись не прочитана; файл событий "_s + file + u" не изменен."_s));
    QCOMPARE(test::readAll(file), QByteArray("the old log"));
    // Only the old file remains, so no partial or side file is left behind.
    QCOMPARE(QDir(line.dir.path()).entryList(QDir::Files), QStringList{u"log.blb"_s});
    // Bad block sizes are refused before the line is touched.
    for (const QString &bad : {u"0"_s, u"28"_s, u"x"_s})
        QCOMPARE(line.read(file, {u"--block"_s, bad}).exitCode, 2);
}

void TstEventsCli::show_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // standard output, or the start of standard error
    // Shared by several rows: 3 of the 4 written records are shown, with the interval they span.
    const QString header = u"Таблица содержит 3 записей из 4 в интервале времени от ( 31.12.24 - 23:59:59 ) до ( 07.03.25 - 08:05:09 )"_s;
    const QString a = u"Собственное\t07/03/25\t08:05:09\t(203)  Start by WDT"_s;
    const QString b = u"Ведомого адр=3\t31/12/24\t23:59:59\t(251)  Восстановлена связь с прибором адрес = 3"_s;
    // A row whose source, date and time columns are all empty.
    const QString c = u"\t\t\tОшибка адреса"_s;
    // With no options three rows come out, in the order a, c, b.
    QTest::newRow("defaults") << QStringList{} << 0 << QStringList{header, u"1\t"_s + a, u"2\t"_s + c, u"3\t"_s + b};
    QTest::newRow("service only") << QStringList{u"--flags"_s, u"4"_s} << 0
                                  << QStringList{u"Таблица содержит 2 записей из 4 в интервале времени от ( 31.12.24 - 23:59:59 ) до ( 07.03.25 - 08:05:09 )"_s,
                                                 u"1\t"_s + a, u"2\t"_s + b};
    // --from equals b's own time and b is kept, so a bound is inclusive.
    QTest::newRow("interval: its ends inclusive")
        << QStringList{u"--from"_s, u"31.12.2024 23:59:59"_s, u"--to"_s, u"01.01.2025 00:00:00"_s} << 0
        << QStringList{u"Таблица содержит 2 записей из 4 в интервале времени от ( 31.12.24 - 23:59:59 ) до ( 01.01.25 - 00:00:00 )"_s,
                       u"1\t"_s + c, u"2\t"_s + b};
    // Only --from is given; the header then names the one shown record's time at both ends.
    QTest::newRow("interval opened at one end") << QStringList{u"--from"_s, u"01.03.2025 00:00:00"_s} << 0
                                                << QStringList{u"Таблица содержит 1 записей из 4 в интервале времени от ( 07.03.25 - 08:05:09 ) до ( 07.03.25 - 08:05:09 )"_s,
                                                               u"1\t"_s + a};
    // Flags 8 leave no record, which is still success with a single notice line.
    QTest::newRow("nothing passes") << QStringList{u"--flags"_s, u"8"_s} << 0
                                    << QStringList{u"Сообщений, удовлетворяющих условиям фильтра, нет"_s};
    // Error rows exit with 2; only the start of standard error is compared.
    QTest::newRow("flags out of range") << QStringList{u"--flags"_s, u"256"_s} << 2 << QStringList{u"--flags takes 0..255"_s};
    // 31 February is not a date, so the whole time is refused.
    QTest::newRow("a time that is none") << QStringList{u"--to"_s, u"31.02.2025 00:00:00"_s} << 2
                                         << QStringList{u"--to takes \"dd.mm.yyyy hh:mm:ss\""_s};
    // A second file argument is refused.
    QTest::newRow("two files") << QStringList{u"other.blb"_s} << 2 << QStringList{u"unexpected argument: other.blb"_s};
}

void TstEventsCli::show()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"written.blb"_s);
    // Four records of nine numbers each, handed to the Python writer as its standard input.
    const QByteArray json = R"([[0, 203, 1, 8, 5, 9, 7, 3, 25], [3, 251, 3, 23, 59, 187, 31, 12, 24],
                               [133, 11, 2, 0, 0, 0, 1, 1, 25], [0, 99, 0, 12, 0, 0, 30, 2, 25]])";
    QCOMPARE(test::runPython(u"event_file_writer.py"_s, {file, u"3"_s}, json).exitCode, 0);
    const auto r = test::run(test::cliPath(), QStringList{u"events"_s, u"show"_s, file} + args);
    QCOMPARE(r.exitCode, exitCode);
    // On success every non-empty output line must match, in order.
    if (exitCode == 0)
        QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), lines);
    else
        QVERIFY2(QString::fromUtf8(r.err).startsWith(lines.first()), r.err.constData());
}

void TstEventsCli::showCsv()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"log.blb"_s);
    // The simulator's own event log serves as the file.
    QVERIFY(test::writeAll(file, SimZelvar::eventLog()));
    const QString csv = dir.filePath(u"log.csv"_s);
    const auto r = test::run(test::cliPath(), {u"events"_s, u"show"_s, file, u"--flags"_s, u"0"_s, u"--csv"_s, csv});
    QCOMPARE(r.exitCode, 0);
    const QStringList rows = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    const QStringList lines = QString::fromUtf8(test::readAll(csv)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), rows.size()); // a header row for the summary line
    QCOMPARE(lines.first(), u"N п/п,Источник,Дата,Время,Событие,Код,Параметр,Байт источника"_s);
    // The library's filter over the same bytes gives the row count the program must print;
    // standard output has one line more, the summary.
    const auto shown = events::FillSG(events::recordsFromBytes(SimZelvar::eventLog()), events::EventFilter{0, {}, {}});
    QCOMPARE(rows.size(), shown.rows.size() + 1);
    // The first CSV data row starts with its number 1, then the same source field as the first
    // table row.
    QVERIFY(lines[1].startsWith(u"1,"_s + rows[1].section(u'\t', 1, 1) + u','));

    // An unreadable file says why and fails.
    QDir(dir.path()).mkdir(u"folder.blb"_s);
    // A directory given where a file is expected.
    const auto bad = test::run(test::cliPath(), {u"events"_s, u"show"_s, dir.filePath(u"folder.blb"_s)});
    QCOMPARE(bad.exitCode, 1);
    QVERIFY(QString::fromUtf8(bad.err).contains(u"это каталог"_s));
}

QTEST_GUILESS_MAIN(TstEventsCli)
#include "tst_eventscli.moc"
