/*
 * Qt Test cases for the black-box events window, run over a temporary copy of the simulated
 * controller's event log. Each case builds a ViewRig, drives the window through its buttons and
 * the filter dialog, and reads back the model, the summary text and the files written. Expected
 * rows and summaries come from FillSG applied to records parsed from the same file, so no case
 * hard-codes a record count for the full log. File dialogs and questions go to a scripted
 * operator, whose files and answers must be set before the click that uses them.
 */
#include "CycleRig.h"
#include "TestSupport.h"
#include "project/EventCommands.h"
#include "events/EventFile.h"
#include "events/EventTableModel.h"
#include "events/EventView.h"
#include "events/FormBlackBox.h"
#include "events/FormTuneEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace kelvo;
using namespace kelvo::events;
using namespace Qt::StringLiterals;

namespace {

// Searches all descendants of w for an exact caption match and returns the first one, or nullptr.
// Callers dereference the result directly.
QPushButton *button(const QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The view on a file of the simulated controller's log.
struct ViewRig
{
    // Declared before file: members are initialised in declaration order, so the directory exists
    // when file's path is built from it.
    QTemporaryDir dir;
    QString file = dir.filePath(u"log.blb"_s);
    // Must precede view, which is constructed with its address.
    test::ScriptedOperator op;
    TFormBlackBox view{&op};

    // The view is built before the log is written, so each case starts with an unloaded window.
    ViewRig() { test::writeAll(file, sim::SimZelvar::eventLog()); }
    // Parses the file with the same reader the view relies on, giving the records that expected
    // results are computed from.
    QList<TEventRecord> records() const { return *readEventFile(file); }
    // An index outside the model yields an invalid QVariant, which converts to an empty string.
    QString cell(int row, int column) const { return view.model().index(row, column).data().toString(); }
};

} // namespace

class TstEventsView : public QObject
{
    Q_OBJECT

private slots:
    void beforeAndAfterAFile();
    void unreadableFileSaysSo();
    void filterDialog();
    void cancelStillReloads();
    void tabStaysInTheTable();
    void csvExport();
    void readFromTheDevice();
};

void TstEventsView::beforeAndAfterAFile()
{
    ViewRig r;
    TFormBlackBox &v = r.view;
    QCOMPARE(v.windowTitle(), u" Zelvar   Черный ящик"_s);
    QCOMPARE(v.summaryText(), u"Загрузите события из прибора"_s);
    // Before any file is loaded the table already offers 50 rows.
    QCOMPARE(v.model().rowCount(), 50);
    QStringList headers;
    QList<int> widths;
    for (int c = 0; c < 5; ++c) {
        headers << v.model().headerData(c, Qt::Horizontal).toString();
        widths << v.table()->columnWidth(c);
    }
    QCOMPARE(headers, (QStringList{u"N п/п"_s, u"Источник"_s, u"Дата"_s, u"Время"_s, u"Событие"_s}));
    QCOMPARE(widths, (QList<int>{46, 128, 95, 91, 372}));
    QVERIFY(!button(v, u"Экспорт в CSV"_s)->isEnabled());
    QVERIFY(!button(v, u"Считать из прибора"_s)->isEnabled());

    QVERIFY(v.loadFile(r.file));
    const EventViewData expected = FillSG(r.records(), EventFilter{});
    QVERIFY(expected.summary.startsWith(u"Таблица содержит "_s));
    QCOMPARE(v.summaryText(), expected.summary);
    QCOMPARE(v.filterText(), u"Фильтрация сообщений включена"_s);
    QCOMPARE(v.model().rowCount(), int(expected.rows.size()));
    QCOMPARE(r.cell(0, 4), rowTexts(expected.rows[0]).event);
    // After a load, the current cell is row 0, column 1, not column 0.
    QCOMPARE(v.table()->currentIndex(), v.model().index(0, 1));
    QCOMPARE(v.fileName(), r.file);
    QVERIFY(button(v, u"Экспорт в CSV"_s)->isEnabled());

    // An empty file, then the view forgets the file.
    test::writeAll(r.file, "12345678");
    // A short file with no records still loads successfully. It reports an empty file, leaves the
    // first event cell blank and disables export.
    QVERIFY(v.loadFile(r.file));
    QCOMPARE(v.summaryText(), u"Файл событий пуст"_s);
    QCOMPARE(r.cell(0, 4), QString());
    QVERIFY(!button(v, u"Экспорт в CSV"_s)->isEnabled());
    v.clear();
    QCOMPARE(v.summaryText(), u"Загрузите события из прибора"_s);
    QCOMPARE(v.fileName(), QString());
}

void TstEventsView::unreadableFileSaysSo()
{
    ViewRig r;
    QVERIFY(r.view.loadFile(r.file));
    const QString folder = r.dir.filePath(u"folder.blb"_s);
    QDir(r.dir.path()).mkdir(u"folder.blb"_s);
    // The failed load clears the previous table: the event cell goes blank while the first row
    // keeps its number "1".
    QVERIFY(!r.view.loadFile(folder));
    QCOMPARE(r.view.summaryText(), u"Не удалось прочитать файл событий \""_s + folder + u"\": это каталог"_s);
    QCOMPARE(r.cell(0, 4), QString());
    QCOMPARE(r.cell(0, 0), u"1"_s);
}

void TstEventsView::filterDialog()
{
    ViewRig r;
    r.view.show();
    QVERIFY(r.view.loadFile(r.file));
    // Created before the click so the single emission on "Да" is recorded.
    QSignalSpy changed(&r.view, &TFormBlackBox::filterChanged);
    button(r.view, u"Настройка фильтра"_s)->click();
    TFormTuneEvents &d = *r.view.filterDialog();
    QVERIFY(d.isVisible());
    QCOMPARE(d.windowTitle(), u"Настройка фильтрации событий"_s);
    QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // Wide enough for its caption in a title bar, beside the window manager's buttons.
    QVERIFY(d.width() >= d.fontMetrics().horizontalAdvance(d.windowTitle()) + 100);
    QStringList ticked;
    for (FilterBit bit : {kShowConfig, kShowProcess, kShowService, kInInterval, kWholeFile, kShowOther})
        if (d.box(bit)->isChecked())
            ticked << d.box(bit)->text();
    QCOMPARE(ticked, (QStringList{u"события записи конфигурации"_s, u"события тех. процесса"_s, u"служебные события"_s,
                                  u"события в интервале времени"_s, u"полный  интервал файла"_s, u"прочие события"_s}));
    QCOMPARE(d.box(kWholeFile)->toolTip(),
             u"Используются минимальные и максимальные значения интервала времени, полученные из загруженного файла событий"_s);
    // The pickers only while the interval is on and not the whole file's.
    QCOMPARE(d.fromDate()->date(), QDate(2000, 1, 1));
    QCOMPARE(d.toTime()->time(), QTime(23, 59, 59));
    // The pickers start disabled because both the interval and whole-file boxes are ticked by
    // default.
    QVERIFY(!d.fromDate()->isEnabled());
    d.box(kWholeFile)->setChecked(false);
    QVERIFY(d.fromDate()->isEnabled() && d.toTime()->isEnabled());
    d.box(kInInterval)->setChecked(false);
    QVERIFY(!d.fromTime()->isEnabled());
    d.box(kInInterval)->setChecked(true);

    // An interval of its own, without the process group.
    const QList<TEventRecord> records = r.records();
    const QDateTime from(QDate::currentDate().addDays(-20), QTime(8, 0, 0));
    const QDateTime to(QDate::currentDate().addDays(-10), QTime(17, 30, 15));
    d.fromDate()->setDate(from.date());
    d.fromTime()->setTime(from.time());
    d.toDate()->setDate(to.date());
    d.toTime()->setTime(to.time());
    d.box(kShowProcess)->setChecked(false);
    button(d, u"Да"_s)->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(changed.size(), 1);
    const EventFilter f = r.view.filter();
    // Default flags are 207 = 1+2+4+8+64+128. Clearing process (2) and whole-file (64) leaves 141
    // = 1|4|8|128.
    QCOMPARE(int(f.EventFilterFlags), 1 | 4 | 8 | 128);
    QCOMPARE(f.from, from);
    QCOMPARE(f.to, to);
    QCOMPARE(changed[0][0].value<EventFilter>().EventFilterFlags, f.EventFilterFlags);
    const EventViewData expected = FillSG(records, f);
    // The narrowed filter must still show rows and stay below the 600-plus rows of the full device
    // log used in readFromTheDevice.
    QVERIFY(expected.state == EventViewData::State::Shown && expected.rows.size() < 600);
    QCOMPARE(r.view.summaryText(), expected.summary);
    QCOMPARE(r.view.model().rowCount(), int(expected.rows.size()));

    // The interval off: bit 3 cleared, the stored interval kept.
    r.view.showFilterDialog();
    QVERIFY(d.box(kInInterval)->isChecked() && !d.box(kWholeFile)->isChecked());
    QCOMPARE(d.fromDate()->date(), from.date());
    d.box(kInInterval)->setChecked(false);
    button(d, u"Да"_s)->click();
    // 141 minus the interval bit 8 gives 133, while from and to are kept.
    QCOMPARE(int(r.view.filter().EventFilterFlags), 1 | 4 | 128);
    QCOMPARE(r.view.filter().from, from);
}

void TstEventsView::cancelStillReloads()
{
    ViewRig r;
    QVERIFY(r.view.loadFile(r.file));
    QSignalSpy changed(&r.view, &TFormBlackBox::filterChanged);
    r.view.showFilterDialog();
    TFormTuneEvents &d = *r.view.filterDialog();
    d.box(kShowConfig)->setChecked(false);
    // The file changed meanwhile: closing reloads it, whatever the answer.
    test::writeAll(r.file, sim::SimZelvar::eventLog().left(90));
    button(d, u"Отмена"_s)->click();
    QCOMPARE(changed.size(), 0);
    // 207 is still the default filter: cancelling leaves it unchanged and emits nothing.
    QCOMPARE(int(r.view.filter().EventFilterFlags), 207);
    QCOMPARE(r.view.summaryText(), FillSG(r.records(), EventFilter{}).summary);
    QVERIFY(r.view.summaryText().contains(u" записей из 10 "_s));
    // Opened again, the dialog shows the filter, not the boxes it was left with.
    r.view.showFilterDialog();
    QVERIFY(d.box(kShowConfig)->isChecked());
    d.reject();
}

void TstEventsView::tabStaysInTheTable()
{
    ViewRig r;
    r.view.show();
    // Keyboard focus checks need the window actually mapped.
    QVERIFY(QTest::qWaitForWindowExposed(&r.view));
    for (const bool loaded : {false, true}) {
        if (loaded)
            QVERIFY(r.view.loadFile(r.file));
        r.view.table()->setFocus();
        // Starts on the last row and last column, where a default Tab would move focus out of the
        // table. Seven Tabs and one Backtab must all leave focus on it.
        r.view.table()->setCurrentIndex(r.view.model().index(r.view.model().rowCount() - 1, 4));
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), r.view.table());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), r.view.table());
    }
}

void TstEventsView::csvExport()
{
    ViewRig r;
    QVERIFY(r.view.loadFile(r.file));
    const QString out = r.dir.filePath(u"export"_s);
    // The name returned by the save dialog has no suffix, and the export appends ".csv" (read back
    // below).
    r.op.files = {out};
    button(r.view, u"Экспорт в CSV"_s)->click();
    // The proposed file name is the loaded file's name with ".csv" in place of ".blb".
    QCOMPARE(r.op.dialogs, QStringList{u"Экспорт в CSV|Файлы CSV (*.csv)|*.csv|"_s + r.dir.filePath(u"log.csv"_s)});
    // Rows end in CRLF, and SkipEmptyParts drops the empty piece after the final terminator.
    const QStringList lines = QString::fromUtf8(test::readAll(out + u".csv"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), u"N п/п,Источник,Дата,Время,Событие,Код,Параметр,Байт источника"_s);
    QCOMPARE(lines.size(), r.view.model().rowCount() + 1);
    const TEventRecord top = r.view.model().view().rows[0];
    const QStringList first = {u"1"_s, r.cell(0, 1), r.cell(0, 2), r.cell(0, 3), r.cell(0, 4)};
    // Export appends three columns to the five visible ones: code, parameter and source byte of
    // the record behind the row.
    QCOMPARE(lines[1], first.join(u',') + u",%1,%2,%3"_s.arg(top.code()).arg(top.param()).arg(top.source()));
    // A comma in a text is quoted.
    const qsizetype quoted = lines.indexOf(QRegularExpression(u"^\\d+,Собственное,[^,]*,[^,]*,\"\\(149\\)  Тревога взлома, адрес = 5\",149,5,0$"_s));
    QVERIFY(quoted > 0);
    // An existing file is replaced only when the person says so.
    r.op.files = {out + u".csv"_s};
    // Answering No to the overwrite question makes exportCsv return false.
    r.op.answers = {Answer::No};
    QVERIFY(!r.view.exportCsv());
    QCOMPARE(r.op.questions.last(), u"Указанный файл уже существует. Перезаписать?"_s);
}

// The flow the main window wires: the view's read button, the tree's
// command with the view's block size, the exchange cycle's task, and the
// view showing the file the task wrote.
void TstEventsView::readFromTheDevice()
{
    test::CycleRig rig;
    QTemporaryDir dir;
    rig.project.params().ProjectName = dir.filePath(u"site.prj"_s);
    TFormBlackBox view(&rig.op);
    view.setReadEnabled(true);
    // The block size is shown in the window's spin box and passed to the read task.
    view.setReadBlock(27);
    // The cycle calls this hook with the path it saved, closing the loop back into the view.
    rig.cycle.hooks.eventsRead = [&](const QString &path) { view.loadFile(path); };
    QObject::connect(&view, &TFormBlackBox::readRequested, [&] {
        bool visualising = false;
        eventcommands::StartEventRead(rig.project, rig.op, rig.tasks, test::CycleRig::eventTag(), visualising, view.readBlock());
    });
    const QString path = dir.filePath(u"log.blb"_s);
    // The save path the read command obtains from the operator's file dialog.
    rig.op.files = {path};
    QCOMPARE(view.findChild<QSpinBox *>()->value(), 27);
    button(view, u"Считать из прибора"_s)->click();
    QVERIFY(rig.tasks.has(TaskKind::ReadEvents));
    QCOMPARE(rig.tasks.find(TaskKind::ReadEvents)->get<ReadEventsParams>()->block, 27);
    // Executes the queued ReadEvents task, which writes the file, reports through the operator and
    // fires the hook.
    rig.cycle.run();
    QCOMPARE(rig.op.messages, QStringList{u"Файл событий прочитан и сохранен!"_s});
    QCOMPARE(test::readAll(path), rig.eventLog());
    QCOMPARE(view.fileName(), path);
    QCOMPARE(view.summaryText(), FillSG(*readEventFile(path), EventFilter{}).summary);
    QVERIFY(view.model().rowCount() > 600);
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstEventsView)
#include "tst_eventsview.moc"
