/*
 * Checks the event side of the program: the code table's texts and groups, and how FillSG filters,
 * orders and sums up records. It also covers each row's column texts, the table model, the filter
 * settings, reading event files, and reading the controller's log through ReadEventLog on a
 * simulated line. Further tests cover the read task inside the device cycle and the project
 * commands that start a read, open a file, save it as, remove it, and show it in the tree and its
 * menu. Most tests share the nine-record fixture, whose positions are what the expected lists are
 * written in. logReads turns the frames written to the line into record numbers. The local
 * CycleRig adds a list of what the cycle's hooks said, in order.
 */
#include "CycleRig.h"
#include "TestSupport.h"
#include "config/ConfigTransfer.h"
#include "events/EventCodes.h"
#include "project/EventCommands.h"
#include "events/EventFile.h"
#include "events/EventRead.h"
#include "events/EventTableModel.h"
#include "events/EventView.h"
#include "project/Project.h"
#include "project/ProjectTreeModel.h"
#include "project/TreeTags.h"
#include "settings/IdeSettings.h"
#include "text/IniFile.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace kelvo;
using namespace kelvo::events;
using namespace Qt::StringLiterals;

namespace {

// A record from its parts; `when` is "dd.mm.yy hh:mm:ss" with the year as the
// record's byte (it may exceed 99).
TEventRecord rec(int source, int code, int param, const char *when, int secondsFlag = 0)
{
    // Every part starts at 0, so a part that `when` does not supply stays 0. sscanf's count is not
    // checked.
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
    std::sscanf(when, "%d.%d.%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s);
    TEventRecord r;
    // Byte order is source, code, param, hour, minute, second, day, month, year. The flag is ORed
    // into the seconds byte, as the device keeps it.
    r.b = {quint8(source), quint8(code), quint8(param), quint8(h), quint8(mi), quint8(s | secondsFlag),
           quint8(d), quint8(mo), quint8(y)};
    return r;
}

// One record of each group and the cases the view treats apart, in file order.
const QList<TEventRecord> &fixture()
{
    // Built once. Tests name records by their position in this list, and indicesOf maps results
    // back to these positions.
    static const QList<TEventRecord> f = {
        rec(0, 11, 2, "05.03.24 10:00:00"),          // 0 configuration
        rec(2, 100, 0, "05.03.24 11:00:00"),         // 1 process, from slave 2
        rec(0, 203, 2, "06.03.24 09:30:15"),         // 2 service
        rec(0, 7, 0, "04.03.24 23:59:59"),           // 3 other
        rec(0, 200, 9, "06.03.24 09:30:15"),         // 4 service, the same time as 2
        rec(0, 37, 1, "31.02.24 10:00:00"),          // 5 no such date: never shown
        rec(0x85, 45, 3, "01.01.24 00:00:00"),       // 6 other, an invalid source
        rec(5, 13, 0, "01.01.150 00:00:00"),         // 7 configuration, a year above 99
        rec(0, 98, 0, "05.03.24 11:00:00", 0x80),    // 8 process, the time of 1 with the seconds' flag
    };
    return f;
}

QList<int> indicesOf(const QList<TEventRecord> &rows)
{
    QList<int> out;
    // Matches on all nine bytes. A row found nowhere would give the fixture's size, 9. Records 1
    // and 8 share a time but differ in code, so each position is unique.
    for (const TEventRecord &r : rows)
        out << int(std::find_if(fixture().begin(), fixture().end(), [&](const TEventRecord &f) { return f.b == r.b; })
                   - fixture().begin());
    return out;
}

QDateTime at(const char *text)
{
    // Takes a four-digit year. Text that does not parse gives an invalid QDateTime.
    return QDateTime::fromString(QString::fromLatin1(text), u"dd.MM.yyyy HH:mm:ss"_s);
}

// What a transfer showed of its progress.
struct Progress : TransferProgress
{
    QString caption, title;
    // total stays -1 until start is called. finished counts finish calls, so a test can check it
    // came exactly once.
    int total = -1, steps = 0, finished = 0;
    QStringList details;
    void start(const QString &c, const QString &t, int n) override
    {
        caption = c;
        title = t;
        total = n;
    }
    void step() override { ++steps; }
    void detail(const QString &text) override { details << text; }
    void finish() override { ++finished; }
};

// Memory reads of the log the line carried, by their first record.
QList<int> logReads(const QList<QByteArray> &frames)
{
    QList<int> out;
    for (const QByteArray &f : frames)
        if (f.size() >= 8 && quint8(f[3]) == 0x43) {
            // The address is three little-endian bytes, 4 to 6.
            const int address = quint8(f[4]) | quint8(f[5]) << 8 | quint8(f[6]) << 16;
            // Addresses below kLogAddress are other memory and are skipped. kLogAddress +
            // 2*kRecordSize gives record 2.
            if (address >= int(kLogAddress))
                out << (address - int(kLogAddress)) / kRecordSize;
        }
    return out;
}

// The cycle on the simulated controller, with its hooks and messages in the order they came.
struct CycleRig : test::CycleRig
{
    QStringList said;
    CycleRig()
    {
        cycle.hooks.eventsRead = [this](const QString &f) { said << u"shown "_s + f; };
        cycle.hooks.logLine = [this](const QString &l) { said << u"log "_s + l; };
    }
    };

} // namespace

// These declarations let addColumn and QFETCH carry these types.
Q_DECLARE_METATYPE(kelvo::events::TEventRecord)
Q_DECLARE_METATYPE(kelvo::events::EventGroup)
Q_DECLARE_METATYPE(kelvo::events::EventReadOptions)

class TstEvents : public QObject
{
    Q_OBJECT

private slots:
    void codeTable_data();
    void codeTable();
    void filterAndOrder_data();
    void filterAndOrder();
    void summaryAndFilterLines_data();
    void summaryAndFilterLines();
    void rowTexts_data();
    void rowTexts();
    void atMostThousandRows();
    void tableModel();
    void filterSettings();
    void recordCount_data();
    void recordCount();
    void fileFromIndependentWriter();
    void unreadableFiles_data();
    void unreadableFiles();
    void readWholeLog_data();
    void readWholeLog();
    void readFailures_data();
    void readFailures();
    void readTaskInTheCycle();
    void startRead();
    void openSaveAsRemove();
    void eventNodeInTheTree();
};

void TstEvents::codeTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("text");
    QTest::addColumn<EventGroup>("group");
    // Each row is named "code/param", for example "203/2".
    auto row = [](int code, int param, const QString &text, EventGroup g) {
        QTest::addRow("%d/%d", code, param) << code << param << text << g;
    };
    row(1, 7, u"(1)  Феррел - 220B"_s, EventGroup::Other);
    row(2, 7, u"(2)  Феррел - аккум-р"_s, EventGroup::Other);
    row(7, 7, u"(7)  Изменение адреса"_s, EventGroup::Other);
    row(8, 7, u"(8)  Bad address 7"_s, EventGroup::Other);
    row(9, 7, u"(9)  Новый ключ"_s, EventGroup::Other);
    row(11, 7, u"(11)  Запись КФГ с адреса 7"_s, EventGroup::Config);
    row(13, 7, u"(13)  Запись КФГ с платы дисплея"_s, EventGroup::Config);
    row(45, 7, u"(45)  Обрыв ШС7"_s, EventGroup::Other);
    row(82, 7, u"(82)  DA7 - ошибка"_s, EventGroup::Service);
    row(83, 7, u"(83)  DA7 - Ok!"_s, EventGroup::Service);
    row(84, 7, u"(84)  Новая конфигурация - 7"_s, EventGroup::Other);
    row(94, 7, u"(94)  Нагрев калорифера"_s, EventGroup::Process);
    row(95, 7, u"(95)  Угроза охлаждения"_s, EventGroup::Process);
    row(96, 7, u"(96)  Угроза замерзания"_s, EventGroup::Process);
    row(97, 7, u"(97)  Перегрев ОВ"_s, EventGroup::Process);
    row(98, 7, u"(98)  Фильтр грязный!"_s, EventGroup::Process);
    row(99, 7, u"(99)  Отказ вентилятора!"_s, EventGroup::Process);
    row(100, 7, u"(100)  Лето - День"_s, EventGroup::Process);
    row(101, 7, u"(101)  Лето - Ночь"_s, EventGroup::Process);
    row(102, 7, u"(102)  Зима - День"_s, EventGroup::Process);
    row(103, 7, u"(103)  Зима - Ночь (ДР)"_s, EventGroup::Process);
    row(109, 7, u"(109)  ШС7 снят"_s, EventGroup::Other);
    row(122, 7, u"(122)  ЦАП7 - ошибка"_s, EventGroup::Service);
    row(123, 7, u"(123)  ЦАП7 - Ok!"_s, EventGroup::Service);
    row(127, 7, u"(127)  Подключение выхода7"_s, EventGroup::Other);
    row(149, 7, u"(149)  Тревога взлома, адрес = 7"_s, EventGroup::Other);
    row(198, 7, u"(198)  Uпит. ниже нормы"_s, EventGroup::Service);
    row(199, 7, u"(199)  Uпит. Ok!"_s, EventGroup::Service);
    row(224, 7, u"(224)  Некорректный ответ в ДПЛС устройства 7"_s, EventGroup::Other);
    row(250, 7, u"(250)  Потеряна связь с прибором адрес = 7"_s, EventGroup::Service);
    row(251, 7, u"(251)  Восстановлена связь с прибором адрес = 7"_s, EventGroup::Service);
    // The parameter chooses the text.
    row(135, 1, u"(135)  Error CRC"_s, EventGroup::Service);
    row(135, 0, u"(135)  135 - ??"_s, EventGroup::Service);
    row(135, 2, u"(135)  135 - ??"_s, EventGroup::Service);
    row(203, 0, u"(203)  Start by PWR"_s, EventGroup::Service);
    row(203, 1, u"(203)  Start by WDT"_s, EventGroup::Service);
    row(203, 2, u"(203)  Start by command"_s, EventGroup::Service);
    row(203, 3, u"(203)  Start by over..."_s, EventGroup::Service);
    // Parameter 3 and parameter 255 both give the "over..." text.
    row(203, 255, u"(203)  Start by over..."_s, EventGroup::Service);
    row(8, 0, u"(8)  Bad address 0"_s, EventGroup::Other);
    row(8, 255, u"(8)  Bad address 255"_s, EventGroup::Other);
    // Codes without a text of their own: their group comes from the filter's lists.
    row(200, 5, u"(200)  Код=200 Опция 5"_s, EventGroup::Service);
    row(202, 0, u"(202)  Код=202 Опция 0"_s, EventGroup::Service);
    row(37, 4, u"(37)  Код=37 Опция 4"_s, EventGroup::Process);
    row(78, 4, u"(78)  Код=78 Опция 4"_s, EventGroup::Process);
    row(92, 1, u"(92)  Код=92 Опция 1"_s, EventGroup::Process);
    row(93, 1, u"(93)  Код=93 Опция 1"_s, EventGroup::Process);
    row(104, 1, u"(104)  Код=104 Опция 1"_s, EventGroup::Process);
    row(206, 1, u"(206)  Код=206 Опция 1"_s, EventGroup::Process);
    row(0, 0, u"(0)  Код=0 Опция 0"_s, EventGroup::Other);
    row(12, 3, u"(12)  Код=12 Опция 3"_s, EventGroup::Other);
    row(91, 3, u"(91)  Код=91 Опция 3"_s, EventGroup::Other);
    row(105, 3, u"(105)  Код=105 Опция 3"_s, EventGroup::Other);
    row(255, 255, u"(255)  Код=255 Опция 255"_s, EventGroup::Other);
}

void TstEvents::codeTable()
{
    QFETCH(int, code);
    QFETCH(int, param);
    QFETCH(QString, text);
    QFETCH(EventGroup, group);
    // The text depends on both code and parameter. The group depends on the code alone.
    QCOMPARE(eventText(quint8(code), quint8(param)), text);
    QCOMPARE(groupOf(quint8(code)), group);
}

void TstEvents::filterAndOrder_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QList<int>>("shown"); // fixture indices, top row first
    const QDateTime from = EventFilter::defaultFrom(), to = EventFilter::defaultTo();
    // Newest first, and record 5 (31 February) is missing. Record 7's year byte 150 puts it on
    // top. Records 2 and 4 share a time and keep their file order, and so do 1 and 8, since 8's
    // seconds flag does not change its time.
    const QList<int> everyValid = {7, 2, 4, 1, 8, 0, 3, 6};
    QTest::newRow("flags 0: every valid record") << 0 << from << to << everyValid;
    // 207 = 1 + 2 + 4 + 8 + 64 + 128: every group bit, the interval bit and the whole-file bit.
    QTest::newRow("defaults") << 207 << from << to << everyValid;
    // With some bits set, a record needs its group's bit. Bit 8 alone names no group.
    QTest::newRow("interval alone: nothing") << 8 << from << to << QList<int>{};
    QTest::newRow("whole file alone: nothing") << 64 << from << to << QList<int>{};
    QTest::newRow("configuration") << 1 << from << to << QList<int>{7, 0};
    QTest::newRow("process") << 2 << from << to << QList<int>{1, 8};
    QTest::newRow("service") << 4 << from << to << QList<int>{2, 4};
    QTest::newRow("other") << 128 << from << to << QList<int>{3, 6};
    // 135 = 128 + 4 + 2 + 1: all groups but no bit 8, so the one-second interval is not applied.
    QTest::newRow("groups without interval ignore it")
        << 135 << at("05.03.2024 10:00:00") << at("05.03.2024 10:00:00") << QList<int>{7, 2, 4, 1, 8, 0, 3, 6};
    // 143 = 135 + 8. Record 0 at the start and records 2 and 4 at the end are kept. 7, 3 and 6
    // fall outside.
    QTest::newRow("interval ends inclusive")
        << 143 << at("05.03.2024 10:00:00") << at("06.03.2024 09:30:15") << QList<int>{2, 4, 1, 8, 0};
    QTest::newRow("a second inside each end")
        << 143 << at("05.03.2024 10:00:01") << at("06.03.2024 09:30:14") << QList<int>{1, 8};
    // 10 = 8 + 2: the process group from 11:00:00 on.
    QTest::newRow("interval and one group") << 10 << at("05.03.2024 11:00:00") << to << QList<int>{1, 8};
    // Bit 64 in 207 lets the whole file through whatever from and to say.
    QTest::newRow("whole file span overrides the stored interval")
        << 207 << at("05.03.2024 10:00:01") << at("05.03.2024 10:00:02") << everyValid;
    // With the default start, records 3 and 6 come back. Record 7 stays out of the default end.
    QTest::newRow("an unreadable interval is the default one")
        << 143 << QDateTime() << to << QList<int>{2, 4, 1, 8, 0, 3, 6};
}

void TstEvents::filterAndOrder()
{
    QFETCH(int, flags);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QList<int>, shown);
    const EventViewData v = FillSG(fixture(), EventFilter{quint8(flags), from, to});
    QCOMPARE(indicesOf(v.rows), shown);
    // fileRecords counts every record in the file, including the undated record 5.
    QCOMPARE(v.fileRecords, 9);
    QCOMPARE(v.state, shown.isEmpty() ? EventViewData::State::NoneKept : EventViewData::State::Shown);
}

void TstEvents::summaryAndFilterLines_data()
{
    QTest::addColumn<QList<TEventRecord>>("records");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("filterLine");
    const QString on = u"Фильтрация сообщений включена"_s;
    // The 31 February record is never a row but is counted in "из 4".
    const QList<TEventRecord> plain = {rec(0, 11, 2, "05.03.24 10:00:00"), rec(2, 100, 0, "05.03.24 11:00:00", 0x80),
                                       rec(0, 203, 2, "06.03.24 09:30:15"), rec(0, 37, 1, "31.02.24 10:00:00")};
    // The summary's interval runs from the oldest shown row to the newest, written DD.MM.YY -
    // hh:mm:ss. The flagged seconds byte still reads 11:00:00.
    QTest::newRow("shown") << plain << 207
                           << u"Таблица содержит 3 записей из 4 в интервале времени от ( 05.03.24 - 10:00:00 ) до ( 06.03.24 - 09:30:15 )"_s
                           << on;
    QTest::newRow("one group") << plain << 2
                               << u"Таблица содержит 1 записей из 4 в интервале времени от ( 05.03.24 - 11:00:00 ) до ( 05.03.24 - 11:00:00 )"_s
                               << on;
    QTest::newRow("none pass") << plain << 8 << u"Сообщений, удовлетворяющих условиям фильтра, нет"_s << on;
    // Day 00 and hour 24 make both records undated. With flags 0 there is no filter line, yet the
    // summary says none passed rather than that the file is empty.
    QTest::newRow("only invalid dates") << QList<TEventRecord>{rec(0, 1, 0, "00.01.24 10:00:00"), rec(0, 1, 0, "01.01.24 24:00:00")}
                                        << 0 << u"Сообщений, удовлетворяющих условиям фильтра, нет"_s << QString();
    // A year byte above 99 is a valid date (the row says "Ошибка метки даты"); the summary keeps DD.MM.YY.
    QTest::newRow("year byte above 99") << QList<TEventRecord>{rec(0, 11, 2, "01.03.150 10:00:00"), rec(0, 11, 2, "05.03.24 10:00:00")}
                                        << 207
                                        << u"Таблица содержит 2 записей из 2 в интервале времени от ( 05.03.24 - 10:00:00 ) до ( 01.03.50 - 10:00:00 )"_s
                                        << on;
    QTest::newRow("empty file") << QList<TEventRecord>{} << 207 << u"Файл событий пуст"_s << on;
    // Flags 64 alone, like 0, give no filter line.
    QTest::newRow("whole file bit alone: no filter line") << QList<TEventRecord>{} << 64 << u"Файл событий пуст"_s << QString();
}

void TstEvents::summaryAndFilterLines()
{
    QFETCH(QList<TEventRecord>, records);
    QFETCH(int, flags);
    QFETCH(QString, summary);
    QFETCH(QString, filterLine);
    // These rows use the default interval, so only the flags differ between them.
    const EventViewData v = FillSG(records, EventFilter{quint8(flags), EventFilter::defaultFrom(), EventFilter::defaultTo()});
    QCOMPARE(v.summary, summary);
    QCOMPARE(v.filterLine, filterLine);
}

void TstEvents::rowTexts_data()
{
    QTest::addColumn<TEventRecord>("record");
    QTest::addColumn<QStringList>("columns"); // source, date, time, event
    QTest::newRow("own") << rec(0, 203, 2, "06.03.24 09:30:15")
                         << QStringList{u"Собственное"_s, u"06/03/24"_s, u"09:30:15"_s, u"(203)  Start by command"_s};
    // The 0x80 flag is masked out of the time column, and the date is written with slashes.
    QTest::newRow("slave, seconds' flag masked") << rec(17, 98, 0, "01.12.09 07:05:03", 0x80)
                                                 << QStringList{u"Ведомого адр=17"_s, u"01/12/09"_s, u"07:05:03"_s, u"(98)  Фильтр грязный!"_s};
    QTest::newRow("slave 127") << rec(127, 7, 0, "31.12.99 23:59:59")
                               << QStringList{u"Ведомого адр=127"_s, u"31/12/99"_s, u"23:59:59"_s, u"(7)  Изменение адреса"_s};
    // A date error blanks the first three columns.
    QTest::newRow("year above 99") << rec(0, 11, 1, "01.01.100 00:00:00")
                                   << QStringList{QString(), QString(), QString(), u"Ошибка метки даты"_s};
    QTest::newRow("invalid source") << rec(0x85, 11, 1, "01.01.24 00:00:00")
                                    << QStringList{QString(), QString(), QString(), u"Ошибка адреса"_s};
    // When both the year and the source are wrong, the date error is the one shown.
    QTest::newRow("both: the date first") << rec(0x85, 11, 1, "01.01.200 00:00:00")
                                          << QStringList{QString(), QString(), QString(), u"Ошибка метки даты"_s};
}

void TstEvents::rowTexts()
{
    QFETCH(TEventRecord, record);
    QFETCH(QStringList, columns);
    const RowTexts t = events::rowTexts(record);
    QCOMPARE((QStringList{t.source, t.date, t.time, t.event}), columns);
}

void TstEvents::atMostThousandRows()
{
    // 1500 passing records a minute apart: the first 1000 of the file are kept.
    QList<TEventRecord> records;
    // Minute steps: record 999 is 999 min = 16:39 on 01.01.24. Record 1499 is already 02.01.24
    // 00:59, but it is past the first thousand and dropped.
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < 1500; ++i) {
        const QDateTime t = start.addSecs(60 * i);
        TEventRecord r;
        // The parameter byte wraps after 255. Rows are compared byte for byte and the seconds are
        // 0, so this does not matter.
        r.b = {0, 100, quint8(i), quint8(t.time().hour()), quint8(t.time().minute()), 0, quint8(t.date().day()),
               quint8(t.date().month()), quint8(t.date().year() - 2000)};
        records << r;
    }
    const EventViewData v = FillSG(records, EventFilter{});
    QCOMPARE(v.rows.size(), 1000);
    // Shown newest first, so the top row is record 999 and the bottom row is record 0.
    QCOMPARE(v.rows.first().b, records[999].b);
    QCOMPARE(v.rows.last().b, records[0].b);
    QCOMPARE(v.summary, u"Таблица содержит 1000 записей из 1500 в интервале времени от ( 01.01.24 - 00:00:00 ) до ( 01.01.24 - 16:39:00 )"_s);
}

void TstEvents::tableModel()
{
    EventTableModel m;
    // The tester checks the model's consistency as it changes and fails the test through QtTest.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << m.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"N п/п"_s, u"Источник"_s, u"Дата"_s, u"Время"_s, u"Событие"_s}));
    // Before the first file: 50 numbered empty rows.
    QCOMPARE(m.rowCount(), 50);
    QCOMPARE(m.index(49, 0).data().toString(), u"50"_s);
    QCOMPARE(m.index(0, 4).data().toString(), QString());

    // Eight rows in filterAndOrder's order. Row 0 is record 7 (year error), row 1 is record 2, row
    // 3 is record 1 from slave 2, and row 7 is record 6 (invalid source).
    m.setView(FillSG(fixture(), EventFilter{}));
    QCOMPARE(m.rowCount(), 8);
    QCOMPARE(m.index(0, 4).data().toString(), u"Ошибка метки даты"_s);
    QCOMPARE(m.index(1, 1).data().toString(), u"Собственное"_s);
    QCOMPARE(m.index(1, 4).data().toString(), u"(203)  Start by command"_s);
    QCOMPARE(m.index(3, 1).data().toString(), u"Ведомого адр=2"_s);
    QCOMPARE(m.index(7, 4).data().toString(), u"Ошибка адреса"_s);
    // RawRole gives the nine bytes in hex: 0x85, 45 = 2d, 3, a zero time, then day 1, month 1,
    // year 24 = 18.
    QCOMPARE(m.index(7, 0).data(EventTableModel::RawRole).toString(), u"85 2d 03 00 00 00 01 01 18"_s);

    // Nothing passes: the rows stay, numbered and empty.
    m.setView(FillSG(fixture(), EventFilter{8, EventFilter::defaultFrom(), EventFilter::defaultTo()}));
    QCOMPARE(m.rowCount(), 8);
    QCOMPARE(m.index(7, 0).data().toString(), u"8"_s);
    QCOMPARE(m.index(7, 4).data().toString(), QString());
}

void TstEvents::filterSettings()
{
    IdeSettings s = IdeSettings::defaults(u"/app/"_s);
    EventFilter f = EventFilter::fromSettings(s);
    // The defaults are 207 and the span 01.01.2000 to 31.12.2099.
    QCOMPARE(int(f.EventFilterFlags), 207);
    QCOMPARE(f.from, at("01.01.2000 00:00:00"));
    QCOMPARE(f.to, at("31.12.2099 23:59:59"));
    // A number beyond a byte keeps its low bits; an unreadable end makes both the defaults.
    s.filterEvents = 0x102;
    s.dateTimeEventFrom = at("05.03.2024 10:00:00");
    s.dateTimeEventTo = QDateTime();
    f = EventFilter::fromSettings(s);
    QCOMPARE(int(f.EventFilterFlags), 2);
    QCOMPARE(f.from, EventFilter::defaultFrom());
    // toSettings writes the flags and the ends back to the settings.
    f.EventFilterFlags = 9;
    f.to = at("06.03.2024 00:00:00");
    f.toSettings(s);
    QCOMPARE(s.filterEvents, 9);
    QCOMPARE(s.dateTimeEventTo, at("06.03.2024 00:00:00"));

    // From the settings file: one end that does not read puts both back to their defaults.
    for (const char *key : {"DateTimeEventFrom", "DateTimeEventTo"}) {
        IniFile ini;
        ini.setValue(u"FILTER_EVENTS"_s, u"DateTimeEventFrom"_s, u"05.03.2024 10:00:00"_s);
        ini.setValue(u"FILTER_EVENTS"_s, u"DateTimeEventTo"_s, u"06.03.2024 10:00:00"_s);
        // The 31 February date overwrites one end with a date that cannot be read.
        ini.setValue(u"FILTER_EVENTS"_s, QString::fromLatin1(key), u"31.02.2024 10:00:00"_s);
        f = EventFilter::fromSettings(IdeSettings::fromIni(ini, u"/app/"_s));
        QCOMPARE(f.from, EventFilter::defaultFrom());
        QCOMPARE(f.to, EventFilter::defaultTo());
    }
    // A key that is not there is its default; the other end stays.
    IniFile ini;
    ini.setValue(u"FILTER_EVENTS"_s, u"DateTimeEventTo"_s, u"06.03.2024 10:00:00"_s);
    f = EventFilter::fromSettings(IdeSettings::fromIni(ini, u"/app/"_s));
    QCOMPARE(f.from, EventFilter::defaultFrom());
    QCOMPARE(f.to, at("06.03.2024 10:00:00"));
}

void TstEvents::recordCount_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("records");
    // 682 records of 9 bytes are 6138 bytes.
    QTest::newRow("whole log") << 6138 << 682;
    // The padding below supplies the two extra bytes. They are dropped as a partial record.
    QTest::newRow("two bytes more") << 6140 << 682;
    // 681 * 9 = 6129, so the 8 left-over bytes are dropped.
    QTest::newRow("one byte short of a record") << 6137 << 681;
    QTest::newRow("read stopped at record 100") << 900 << 100;
    QTest::newRow("less than a record") << 8 << 0;
    QTest::newRow("empty") << 0 << 0;
}

void TstEvents::recordCount()
{
    QFETCH(int, size);
    QFETCH(int, records);
    const QByteArray log = sim::SimZelvar::eventLog();
    // Nine padding bytes let sizes run past the log's end.
    const QByteArray bytes = (log + QByteArray(9, '\x5A')).left(size);
    const QList<TEventRecord> r = recordsFromBytes(bytes);
    QCOMPARE(r.size(), records);
    // bytesOf gives back only the whole records: records * 9 bytes.
    QCOMPARE(bytesOf(r), bytes.left(records * 9));
}

void TstEvents::fileFromIndependentWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"written.blb"_s);
    // Records as the device keeps them, and 5 bytes of a record cut off.
    const QByteArray json = R"([[0, 203, 1, 8, 5, 9, 7, 3, 25], [3, 251, 3, 23, 59, 187, 31, 12, 24],
                               [133, 11, 2, 0, 0, 0, 1, 1, 24], [0, 99, 0, 12, 0, 0, 30, 2, 25]])";
    // The script gets the path and 5, and the size check below shows that 5 bytes of a record
    // follow the four whole records.
    const auto w = test::runPython(u"event_file_writer.py"_s, {path, u"5"_s}, json);
    QCOMPARE(w.exitCode, 0);
    QCOMPARE(QFileInfo(path).size(), 4 * 9 + 5);
    QString error;
    const auto records = readEventFile(path, &error);
    QVERIFY2(records, qPrintable(error));
    // The five trailing bytes are not a record.
    QCOMPARE(records->size(), 4);
    const TEventRecord &second = (*records)[1];
    QCOMPARE(int(second.source()), 3);
    QCOMPARE(int(second.code()), 251);
    QCOMPARE(int(second.second()), 59);
    // The raw byte keeps the flag, while second() gives 59.
    QCOMPARE(int(second.b[5]), 187);
    const EventViewData v = FillSG(*records, EventFilter{});
    QStringList rows;
    for (const TEventRecord &r : v.rows) {
        const RowTexts t = events::rowTexts(r);
        rows << QStringList{t.source, t.date, t.time, t.event}.join(u'|');
    }
    // Newest first: 07.03.25, then 31.12.24, then the 01.01.24 record with source 133, which shows
    // only the address error.
    QCOMPARE(rows, (QStringList{u"Собственное|07/03/25|08:05:09|(203)  Start by WDT"_s,
                                u"Ведомого адр=3|31/12/24|23:59:59|(251)  Восстановлена связь с прибором адрес = 3"_s,
                                u"|||Ошибка адреса"_s}));
    QCOMPARE(v.fileRecords, 4); // 30 February is no date
}

void TstEvents::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("directory") << u"folder.blb"_s << u"это каталог"_s;
    QTest::newRow("missing") << u"absent.blb"_s << QString();
}

void TstEvents::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // folder.blb exists as a directory, so the "directory" row opens a directory.
    QDir(dir.path()).mkdir(u"folder.blb"_s);
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY(!readEventFile(path, &error));
    QVERIFY2(error.startsWith(u"Не удалось прочитать файл событий \""_s + path + u"\": "_s), qPrintable(error));
    // The "missing" row's reason is empty, so only the prefix is really checked for it.
    QVERIFY(error.endsWith(reason));
}

void TstEvents::readWholeLog_data()
{
    QTest::addColumn<EventReadOptions>("options");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("pausesPerRequest");
    QTest::addColumn<qint64>("waitedMs"); // on the clock besides the pauses
    EventReadOptions one;
    // One record per request gives 682 requests.
    QTest::newRow("record by record") << one << 682 << 2 << qint64(0);
    EventReadOptions fast;
    fast.block = 27;
    // ceil(682 / 27) = 26 requests.
    QTest::newRow("27 at a time") << fast << 26 << 2 << qint64(0);
    EventReadOptions seven;
    seven.block = 7;
    // ceil(682 / 7) = 98 requests.
    QTest::newRow("7 at a time") << seven << 98 << 2 << qint64(0);
    // One pause per request, plus 10 ms waited per request, gives 6820 ms.
    QTest::newRow("service window") << EventReadOptions::serviceWindow() << 682 << 1 << qint64(682 * 10);
}

void TstEvents::readWholeLog()
{
    QFETCH(EventReadOptions, options);
    QFETCH(int, requests);
    QFETCH(int, pausesPerRequest);
    QFETCH(qint64, waitedMs);
    test::ArdaxSimRig rig;
    int pauses = 0;
    // Counts echoed lines that begin with "Задержка: ".
    rig.monitor.setEcho([&](const QString &l) { pauses += l.startsWith(u"Задержка: "_s); });
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log.blb"_s);
    Progress progress;
    const qint64 start = rig.clock.now;
    const EventReadResult r = ReadEventLog(rig.cmd, rig.ctx, &progress, path, options);
    QVERIFY(r.complete && r.replaced && !r.cancelled);
    QCOMPARE(r.records, 682);
    QCOMPARE(r.message, options.successText);
    // The file holds bank 0's 6138 bytes from offset 2048: the whole log.
    QCOMPARE(test::readAll(path), rig.zelvar->bank0.mid(2048, 6138));
    QCOMPARE(rig.counters(), u"f0 a0 c0"_s);
    QCOMPARE(logReads(rig.line.written).size(), requests);
    QCOMPARE(pauses, requests * pausesPerRequest);
    // Each pause costs 21 ms on the rig's clock. Record by record, that is 1364 pauses, 28644 ms,
    // and no extra waiting.
    QCOMPARE(rig.clock.now - start, qint64(pauses) * 21 + waitedMs);
    QCOMPARE(progress.caption, u"Kelvo"_s);
    QCOMPARE(progress.title, options.title);
    QCOMPARE(progress.total, 682);
    QCOMPARE(progress.steps, 682);
    QCOMPARE(progress.finished, 1);
    // One detail line per request, each reporting no re-requests.
    QCOMPARE(progress.details, QStringList(requests, u"Количество перезапросов  0"_s));
    // No file with ".blb." in its name is left behind.
    QVERIFY(!QDir(dir.path()).entryList(QDir::Files).filter(u".blb."_s).size()); // no temporary left
}

void TstEvents::readFailures_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("failAt");     // the record whose read fails
    QTest::addColumn<int>("cancelAfter"); // requests before the exchange is switched off; -1 never
    QTest::addColumn<int>("records"); // read before it stopped
    QTest::addColumn<QString>("message");
    const QString failed = u"Ошибка чтения файла событий!\r\n"_s;
    // Records 0 to 99 were read before record 100 failed.
    QTest::newRow("record 100") << 1 << 100 << -1 << 100
                                << failed + u"Прочитано записей: 100 из 682; они сохранены в файле %1."_s;
    // 81 = 3 * 27: the fourth block starts at the failing record, so the first three blocks are
    // kept.
    QTest::newRow("block from record 81") << 27 << 81 << -1 << 81
                                          << failed + u"Прочитано записей: 81 из 682; они сохранены в файле %1."_s;
    QTest::newRow("the last record") << 1 << 681 << -1 << 681
                                     << failed + u"Прочитано записей: 681 из 682; они сохранены в файле %1."_s;
    // Nothing read means the old file stays as it was.
    QTest::newRow("record 0") << 1 << 0 << -1 << 0 << failed + u"Ни одна запись не прочитана; файл событий %1 не изменен."_s;
    // Fifty records came in, but a cancelled read keeps the old file.
    QTest::newRow("cancelled") << 1 << -1 << 50 << 50 << failed + u"Чтение прервано; файл событий %1 не изменен."_s;
}

void TstEvents::readFailures()
{
    QFETCH(int, block);
    QFETCH(int, failAt);
    QFETCH(int, cancelAfter);
    QFETCH(int, records);
    QFETCH(QString, message);
    test::ArdaxSimRig rig;
    if (failAt >= 0) {
        sim::Fault f;
        f.kind = sim::Fault::FailRange;
        // The fault covers only the first address of record failAt.
        f.from = f.to = kLogAddress + quint32(9 * failAt);
        rig.bus.addFault(f);
    }
    if (cancelAfter >= 0)
        rig.ctx.setExchangeOn([&] { return logReads(rig.line.written).size() < cancelAfter; });
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log.blb"_s);
    // The old contents end in "older", so they cannot match any log prefix.
    const QByteArray old = sim::SimZelvar::eventLog().left(300) + "older";
    QVERIFY(test::writeAll(path, old));
    EventReadOptions options;
    options.block = block;
    // Passing no progress object is allowed.
    const EventReadResult r = ReadEventLog(rig.cmd, rig.ctx, nullptr, path, options);
    QCOMPARE(r.records, records);
    QVERIFY(!r.complete);
    QCOMPARE(r.cancelled, cancelAfter >= 0);
    QCOMPARE(r.message, message.arg(path));
    // A cancelled read, or one that got nothing, leaves the old file.
    const bool replaced = records > 0 && cancelAfter < 0;
    QCOMPARE(r.replaced, replaced);
    QCOMPARE(test::readAll(path), replaced ? rig.zelvar->bank0.mid(2048, 9 * records) : old);
    if (failAt >= 0)
        QCOMPARE(logReads(rig.line.written).count(failAt), 6);
    // Only log.blb is in the folder: no temporary file is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"log.blb"_s});
    if (replaced)
        QCOMPARE(readEventFile(path)->size(), records); // the partial file opens with its records
}

void TstEvents::readTaskInTheCycle()
{
    QTemporaryDir dir;
    CycleRig r;
    // The project's folder is where the dialog's proposed file name goes.
    r.project.params().ProjectName = dir.filePath(u"site.prj"_s);
    // Cleared so that only this read's frames are counted.
    r.sim.line.written.clear();
    r.op.files = {dir.filePath(u"журнал"_s)}; // the default extension is added
    bool visualising = false;
    // A block of 27 here gives the 26 log reads checked below.
    QVERIFY(eventcommands::StartEventRead(r.project, r.op, r.tasks, CycleRig::eventTag(), visualising, 27));
    const QString path = dir.filePath(u"журнал.blb"_s);
    // The dialog text is the caption, the filter pairs, the extension and the proposed path,
    // separated by '|'.
    QCOMPARE(r.op.dialogs, QStringList{u"Сохранить события в файл|Файлы событий (*.blb)|*.blb|Все файлы|*.*|"_s
                                       + dir.filePath(u"События_Имя прибора 0.blb"_s)});
    QCOMPARE(r.device().NameEvent, kNoFile); // the device names the file once it is written
    QVERIFY(r.tasks.has(TaskKind::ReadEvents));
    QVERIFY(!QFileInfo::exists(path)); // nothing is written before the read

    // The cycle runs with no progress hook.
    r.cycle.hooks.progress = nullptr;
    r.op.messages.clear();
    r.cycle.run();
    QVERIFY(!r.tasks.has(TaskKind::ReadEvents));
    QCOMPARE(r.op.messages, QStringList{u"Файл событий прочитан и сохранен!"_s});
    QCOMPARE(test::readAll(path), r.eventLog());
    QCOMPARE(logReads(r.sim.line.written).size(), 26);
    // The view is told first, then a log line naming the saved file.
    QCOMPARE(r.said.size(), 2);
    QCOMPARE(r.said[0], u"shown "_s + path);
    QVERIFY(r.said[1].startsWith(u"log "_s));
    QVERIFY(r.said[1].endsWith(u" сохранение файла - "_s + path));
    QCOMPARE(r.device().NameEvent, path);

    // Reads into another file that bring nothing: the file read before stays,
    // and stays the device's; no log line, the view is not told.
    const QString other = dir.filePath(u"другой.blb"_s);
    // spoil sets up the failure. The checks after it show the earlier file and the device's name
    // are untouched and no new file appears.
    const auto readNothing = [&](const std::function<void()> &spoil) {
        r.said.clear();
        r.op.messages.clear();
        r.op.files = {other};
        QVERIFY(eventcommands::StartEventRead(r.project, r.op, r.tasks, CycleRig::eventTag(), visualising));
        spoil();
        r.cycle.run();
        QCOMPARE(r.said, QStringList{});
        QCOMPARE(r.device().NameEvent, path);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(test::readAll(path), r.eventLog());
    };
    // Record 0 does not answer.
    sim::Fault f;
    f.kind = sim::Fault::FailRange;
    f.from = kLogAddress;
    f.to = kLogAddress;
    readNothing([&] { r.sim.bus.addFault(f); });
    QCOMPARE(r.op.messages, QStringList{u"Ошибка чтения файла событий!\r\nНи одна запись не прочитана; файл событий "_s + other
                                        + u" не изменен."_s});
    // The exchange is switched off during the read.
    r.sim.bus.faults.clear();
    readNothing([&] {
        // Off once record 3 went unanswered.
        r.sim.line.written.clear();
        r.sim.ctx.setExchangeOn([&] { return logReads(r.sim.line.written).size() < 4; });
        r.sim.bus.addFault({.kind = sim::Fault::FailRange, .from = kLogAddress + 9 * 3, .to = kLogAddress + 9 * 3});
    });
    // The cancelled read's message says the read was stopped.
    QVERIFY(r.op.messages.value(0).contains(u"Чтение прервано"_s));
    // The switch and the faults are reset so the later steps read normally.
    r.sim.ctx.setExchangeOn({});
    r.sim.bus.faults.clear();
    // The read cancelled before its cycle: the mark taken off.
    r.op.messages.clear();
    r.op.files = {other};
    QVERIFY(eventcommands::StartEventRead(r.project, r.op, r.tasks, CycleRig::eventTag(), visualising));
    // Stopping the exchange takes the queued read away before any cycle runs.
    r.cycle.stopExchange();
    QVERIFY(!r.tasks.has(TaskKind::ReadEvents));
    QCOMPARE(r.device().NameEvent, path);
    r.project.params().LocationMark = tags::tagOf(tags::Kind::Single, 0, tags::Node::Device);

    // Raised with no file chosen: nothing is read.
    r.op.messages.clear();
    r.sim.line.written.clear();
    // Asked directly with an empty file name, skipping StartEventRead.
    r.tasks.ask(DeviceTask::readEvents(QString(), 1));
    r.cycle.run();
    QCOMPARE(r.op.messages, QStringList{u"Ошибка чтения файла событий!\r\nНе выбран файл событий."_s});
    // Not one log frame goes out.
    QCOMPARE(logReads(r.sim.line.written), QList<int>{});
}

void TstEvents::startRead()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"old.blb"_s);
    QVERIFY(test::writeAll(existing, "old"));
    // answers feed the questions asked, and file is the dialog's choice, with nullopt for
    // cancelled. raised and questions are what the case expects.
    struct Case
    {
        const char *name;
        bool visualising;
        std::deque<Answer> answers;
        std::optional<QString> file;
        int tag;
        bool raised;
        QStringList questions;
    };
    const QString stop = eventcommands::kStopVisualisation;
    const QString overwrite = projecttexts::kOverwrite;
    const int own = CycleRig::eventTag();
    const QList<Case> cases = {
        {"visualising, stop it", true, {Answer::Yes}, dir.filePath(u"a.blb"_s), own, true, {stop}},
        {"visualising, keep it", true, {Answer::No}, dir.filePath(u"a.blb"_s), own, false, {stop}},
        {"dialog cancelled", false, {}, std::nullopt, own, false, {}},
        {"existing file kept", false, {Answer::No}, existing, own, false, {overwrite}},
        {"existing file replaced", false, {Answer::Yes}, existing, own, true, {overwrite}},
        {"not the marked device", false, {}, dir.filePath(u"a.blb"_s), tags::tagOf(tags::Kind::Single, 1, tags::Node::Event), false, {}},
        {"folder missing", false, {}, dir.filePath(u"no/such/a.blb"_s), own, false, {}},
    };
    for (const Case &c : cases) {
        CycleRig r;
        r.project.params().ProjectName = dir.filePath(u"site.prj"_s);
        r.op.answers = c.answers;
        r.op.files = {c.file};
        bool visualising = c.visualising;
        // The 99 passed here ends up as 27 in the task's data, as the check below shows.
        const bool raised = eventcommands::StartEventRead(r.project, r.op, r.tasks, c.tag, visualising, 99);
        QVERIFY2(raised == c.raised, c.name);
        QVERIFY2(r.tasks.has(TaskKind::ReadEvents) == c.raised, c.name);
        QVERIFY2(r.op.questions == c.questions, c.name);
        // The flag is cleared only when a read was raised.
        QVERIFY2(visualising == (c.visualising && !c.raised), c.name);
        QVERIFY2(r.device().NameEvent == kNoFile, c.name); // named only once the read wrote it
        if (c.raised)
            QVERIFY2(r.tasks.find(TaskKind::ReadEvents)->get<ReadEventsParams>()->file == *c.file
                         && r.tasks.find(TaskKind::ReadEvents)->get<ReadEventsParams>()->block == 27,
                     c.name);
        QCOMPARE(test::readAll(existing), QByteArray("old")); // nothing written before the read
    }
    CycleRig r;
    // The folder does not exist, so the command refuses and says why.
    r.op.files = {dir.filePath(u"no/such/a.blb"_s)};
    bool visualising = false;
    QVERIFY(!eventcommands::StartEventRead(r.project, r.op, r.tasks, own, visualising));
    QCOMPARE(r.op.messages, QStringList{u"Нельзя создать файл "_s + dir.filePath(u"no/such/a.blb"_s)
                                        + u": папка недоступна для записи."_s});
}

void TstEvents::openSaveAsRemove()
{
    QTemporaryDir dir;
    CycleRig r;
    const int tag = CycleRig::eventTag();
    const QString file = dir.filePath(u"log.blb"_s);
    // 905 = 100 * 9 + 5: a hundred records and five stray bytes.
    const QByteArray bytes = sim::SimZelvar::eventLog().left(905); // 100 records and a cut-off one
    QVERIFY(test::writeAll(file, bytes));
    QDir(dir.path()).mkdir(u"folder.blb"_s);

    // "Нет файла" does nothing; a missing or unreadable file says so and changes nothing.
    QVERIFY(!eventcommands::OpenEventFile(r.project, r.op, tag, kNoFile));
    QCOMPARE(r.op.messages, QStringList{});
    const QString missing = dir.filePath(u"gone.blb"_s);
    QVERIFY(!eventcommands::OpenEventFile(r.project, r.op, tag, missing));
    QVERIFY(!eventcommands::OpenEventFile(r.project, r.op, tag, dir.filePath(u"folder.blb"_s)));
    QCOMPARE(r.op.messages.size(), 2);
    QCOMPARE(r.op.messages[0], u"Файла \""_s + missing + u"\" не существует или он несохранен на диске!"_s);
    QVERIFY(r.op.messages[1].endsWith(u"это каталог"_s));
    QCOMPARE(r.device().NameEvent, kNoFile);

    // Opening a readable file names it in the device.
    const auto records = eventcommands::OpenEventFile(r.project, r.op, tag, file);
    QVERIFY(records);
    QCOMPARE(records->size(), 100);
    QCOMPARE(r.device().NameEvent, file);

    // Save as: the file as it is, remainder and all, under the new name.
    const QString copy = dir.filePath(u"copy"_s);
    r.op.files = {copy};
    // The .blb extension is added, the new path comes back, and the five stray bytes are copied
    // too.
    QCOMPARE(eventcommands::saveEventFileAs(r.project, r.op, tag), std::optional<QString>(copy + u".blb"_s));
    QCOMPARE(test::readAll(copy + u".blb"_s), bytes);
    QCOMPARE(r.device().NameEvent, copy + u".blb"_s);
    // The dialog proposes the current file.
    QCOMPARE(r.op.dialogs.last(), u"Сохранить файл событий как|"_s + eventcommands::kFileFilter + u"|"_s + file);
    // Onto an existing file only when the person says so.
    r.op.files = {file};
    // Saving onto an existing file asks first. With No, nothing changes and nullopt comes back.
    r.op.answers = {Answer::No};
    QVERIFY(!eventcommands::saveEventFileAs(r.project, r.op, tag));
    QCOMPARE(r.device().NameEvent, copy + u".blb"_s);

    // Remove gives back the name it took off the device.
    QCOMPARE(eventcommands::removeEventFile(r.project, tag), copy + u".blb"_s);
    QCOMPARE(r.device().NameEvent, kNoFile);
    QVERIFY(QFileInfo::exists(copy + u".blb"_s)); // the file on disk stays
    // With no file named, save as has nothing to save.
    QVERIFY(!eventcommands::saveEventFileAs(r.project, r.op, tag));
}

void TstEvents::eventNodeInTheTree()
{
    CycleRig r;
    // Only the file's name, not its folder, shows in the tree.
    r.device().NameEvent = u"/site/журнал.blb"_s;
    // The controller's branch has its event group with the file's name.
    const TreeNode root = DrawTreeView(r.project.params());
    // The first child of the root is the marked controller.
    const TreeNode &device = root.children.first();
    const auto group = std::find_if(device.children.begin(), device.children.end(),
                                    [](const TreeNode &n) { return n.text == u"События"_s; });
    QVERIFY(group != device.children.end());
    QCOMPARE(group->children.first().tag, CycleRig::eventTag());
    QCOMPARE(group->children.first().text, u"журнал.blb"_s);

    PopupContext c;
    c.selectedTag = CycleRig::eventTag();
    // The event node is selected on a connected Zelvar, so all four items are offered.
    c.currentTypeName = TSpaceVar::kZelvar;
    c.connected = true;
    QStringList items;
    for (const PopupItem &i : popupItems(r.project.params(), c, devicetypes::all()))
        items << i.text + u'=' + i.command;
    QCOMPARE(items, (QStringList{u"Открыть файл=OpenEvents"_s, u"Считать из прибора=ReadEvents"_s,
                                 u"Сохранить файл как...=SaveEventsAs"_s, u"Удалить файл=DeleteFile"_s}));
}

QTEST_GUILESS_MAIN(TstEvents)
#include "tst_events.moc"
