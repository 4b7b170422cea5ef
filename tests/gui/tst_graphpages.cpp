// The graph pages of the visualisation window, offscreen: the toolbar and
// its buttons, the plot drawn at every tick, the mouse (a drag scrolls, near
// the slice it moves the slice, the wheel zooms; the window stops following
// new samples when scrolled back and follows again at the newest), the
// active track chosen in the grid, a failing archive write on the label.
#include "GraphRig.h"
#include "TestSupport.h"
#include "graphs/GraphTime.h"
#include "graphs/GraphWindow.h"
#include "project/Pribor.h"
#include "project/Project.h"
#include "variables/Tabless.h"
#include "variables/FormVisualisation.h"
#include "variables/GraphPage.h"
#include "variables/VariableTableView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QSet>
#include <QToolButton>

using namespace kelvo;
using namespace kelvo::graphs;

namespace {

constexpr QRgb kRed = 0xFFFF0000;

// The window showing a controller whose first graph page plots two tracks.
struct Page
{
    test::ScriptedOperator op;
    TPribor device{devicetypes::byShortName(QStringLiteral("Zelvar"))};
    test::GraphRig rig{2, &device.tables()};
    TFormVisualisation form{op};
    QWidget *graphs = form.page(TFormVisualisation::Graphs);

    Page()
    {
        form.setDevice(&device);
        graphs->resize(1100, 600);
        graphs->show();
        QVERIFY(QTest::qWaitForWindowExposed(graphs));
    }
    TGraphPage &page() { return *form.graphPage(0); }
    TGraphPlot &plot() { return *page().plot(); }
    vars::TImageAndParams &g() { return rig.g(); }

    void send(QEvent::Type type, int x, Qt::MouseButtons buttons, int y = -1)
    {
        const QPointF at(x, y < 0 ? (g().XminYmaxY + g().XmaxYminY) / 2 : y);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, plot().mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&plot(), &e);
    }
    void drag(int from, int to, int step)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int x = from + step; step > 0 ? x < to : x > to; x += step)
            send(QEvent::MouseMove, x, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void wheel(int delta)
    {
        const QPointF at(plot().width() / 2, plot().height() / 2);
        QWheelEvent e(at, plot().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot(), &e);
    }
    // Seconds of samples through the graph timer, as visualisation gives them.
    void run(int from, int to)
    {
        for (int s = from; s < to; ++s) {
            rig.values({float(s % 17), float(s % 5)});
            rig.tickAt(s * 1000);
        }
    }
    int redPixels()
    {
        const QImage &image = plot().image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == kRed;
        return n;
    }
};

} // namespace

class TstGraphPages : public QObject
{
    Q_OBJECT

private slots:
    void thePages();
    void toolbarButtons();
    void theTickDrawsThePageOnShow();
    void dragScrollsAndFollowing();
    void dragNearTheSliceMovesIt();
    void wheelZooms();
    void theActiveTrackFromTheGrid();
    void aFailingArchiveWriteOnTheLabel();
    void popupMenu();
    void exportsAskBeforeReplacing_data();
    void exportsAskBeforeReplacing();
    void newTracksGetColoursOfTheirOwn();
};

void TstGraphPages::thePages()
{
    Page p;
    TVariableTableView &tracks = p.form.view(TFormVisualisation::Graphs);
    QCOMPARE(tracks.count(), 2);
    for (int i = 0; i < 2; ++i) {
        TGraphPage *page = p.form.graphPage(i);
        QVERIFY(page);
        QCOMPARE(page->index(), i);
        QVERIFY(page->isAncestorOf(tracks.pageView(i))); // the grid is on the page
        QCOMPARE(page->findChildren<QToolButton *>().size(), 6);
    }
    const QStringList hints{"Визуализация графиков", "Запись графиков в архив", "Просмотр архива", "Срезы данных",
                            "Автоматический масштаб", "Очистить треки"};
    QToolButton *vis = p.page().button(GraphButton::Vis);
    QCOMPARE(vis->objectName(), QStringLiteral("BtNameVis"));
    QCOMPARE(vis->geometry(), QRect(2, 2, 36, 36));
    QCOMPARE(p.page().button(GraphButton::Clear)->geometry(), QRect(2 + 5 * 38, 2, 36, 36));
    for (GraphButton b : {GraphButton::Vis, GraphButton::Write, GraphButton::Read, GraphButton::Slice, GraphButton::Scale, GraphButton::Clear}) {
        QToolButton *button = p.page().button(b);
        QVERIFY(hints.contains(button->toolTip()));
        QVERIFY(!button->icon().isNull()); // no picture files: the glyphs drawn in
    }
    // A page added to the table is a graph page too, its graph added.
    p.rig.v.tableGraph->addGroup();
    QCOMPARE(tracks.count(), 3);
    QVERIFY(p.form.graphPage(2));
    QCOMPARE(p.rig.v.graphs.FCount(), 3);
    // Moved by its tab: the page shows the graph of its new place.
    p.g().RegimGraph = 1;
    p.run(0, 3);
    p.rig.tables.setVisualisationRunning(false); // pages move only while visualisation is off
    tracks.tabBar()->moveTab(0, 1);
    QCOMPARE(p.rig.v.graphs.Items(1).Tracks.count(), qsizetype(3));
    QCOMPARE(p.form.graphPage(1)->graph(), &p.rig.v.graphs.Items(1));
}

void TstGraphPages::toolbarButtons()
{
    Page p;
    TGraphPage &page = p.page();
    page.button(GraphButton::Vis)->click();
    QCOMPARE(p.g().RegimGraph, 1);
    QVERIFY(page.button(GraphButton::Vis)->isChecked());
    // Archive view asked and declined: the button comes back up, the mode stays.
    page.button(GraphButton::Read)->click();
    QCOMPARE(p.op.questions.size(), 1);
    QVERIFY(!page.button(GraphButton::Read)->isChecked());
    QVERIFY(page.button(GraphButton::Vis)->isChecked());
    QCOMPARE(p.g().RegimGraph, 1);
    // Archive writing: one mode button down, archive view not to be had, the template shown.
    page.button(GraphButton::Write)->click();
    QCOMPARE(p.g().RegimGraph, 2);
    QVERIFY(!page.button(GraphButton::Vis)->isChecked());
    QVERIFY(page.button(GraphButton::Write)->isChecked());
    QVERIFY(!page.button(GraphButton::Read)->isEnabled());
    QCOMPARE(page.archiveLabel()->toolTip(), QDir::toNativeSeparators(p.g().TemplFileWithData));
    QVERIFY(!page.archiveLabel()->text().isEmpty());
    QVERIFY(page.archiveLabel()->geometry().right() < page.archiveLabel()->parentWidget()->width());
    // Released: off.
    page.button(GraphButton::Write)->click();
    QCOMPARE(p.g().RegimGraph, 0);
    QVERIFY(page.archiveLabel()->text().isEmpty());
    page.button(GraphButton::Slice)->click();
    page.button(GraphButton::Scale)->click();
    QVERIFY(p.g().RegimSlice && p.g().AutoScale);
    // The clear button asks.
    page.button(GraphButton::Clear)->click();
    QCOMPARE(p.op.questions.last(), texts::kClearQuestion);
}

void TstGraphPages::theTickDrawsThePageOnShow()
{
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.run(0, 1);
    QCOMPARE(p.redPixels(), 0); // one sample: blank
    p.run(1, 30);
    QVERIFY(hasPlot(p.g()));
    QVERIFY(p.redPixels() > 20);
    // The values in the grid are the newest.
    QCOMPARE(p.rig.v.tableGraph->cell(0, 0, vars::col::TrackValue), QString::number(29 % 17));
}

void TstGraphPages::dragScrollsAndFollowing()
{
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.run(0, 2000); // more samples than pixel columns
    QCOMPARE(p.g().XmaxDT, p.rig.wall(1999000));
    // Zoomed in, then dragged left until the newest sample is in: it follows.
    p.wheel(-120);
    QVERIFY(p.g().RegimScalesX);
    p.drag(520, 300, -4);
    QVERIFY(!p.g().RegimScalesX);
    QCOMPARE(p.g().XmaxDT, p.rig.wall(1999000));
    p.run(2000, 2002);
    QCOMPARE(p.g().XmaxDT, p.rig.wall(2001000));
    // Dragged to the right: older samples; the window stays where it was put.
    p.drag(500, 520, 4);
    QVERIFY(p.g().RegimScalesX);
    const qint64 right = p.g().XmaxDT;
    QVERIFY(right < p.rig.wall(2001000));
    p.run(2002, 2005);
    QCOMPARE(p.g().XmaxDT, right);
    // Back to the newest: following again.
    p.drag(520, 300, -4);
    QVERIFY(!p.g().RegimScalesX);
    QCOMPARE(p.g().XmaxDT, p.rig.wall(2004000));
    p.run(2005, 2007);
    QCOMPARE(p.g().XmaxDT, p.rig.wall(2006000));
    // A press outside the plot does nothing.
    const qint64 left = p.g().XminDT;
    p.drag(p.g().XminYmaxX - 10, p.g().XminYmaxX + 30, 5);
    QCOMPARE(p.g().XminDT, left);
}

void TstGraphPages::dragNearTheSliceMovesIt()
{
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.run(0, 100);
    p.page().button(GraphButton::Slice)->click();
    // The slice stands at the right end; a press on it takes it along.
    const int at = int(timeToX(p.g(), p.g().PosSlice));
    QCOMPARE(at, p.g().XmaxYminX);
    const int middle = (p.g().XminYmaxX + p.g().XmaxYminX) / 2;
    p.drag(at - 3, middle, -10);
    QVERIFY(!p.g().RegimScalesX); // not scrolled
    const qint64 slice = p.g().PosSlice;
    QVERIFY(qAbs(slice - p.rig.wall(49500)) <= 1000);
    // It stays there as samples come, and the grid shows its values.
    p.run(100, 103);
    QCOMPARE(p.g().PosSlice, slice);
    const qsizetype i = sliceIndex(p.g(), slice);
    QCOMPARE(p.rig.v.tableGraph->cell(0, 0, vars::col::TrackValue), QString::number(int(i) % 17));
}

void TstGraphPages::wheelZooms()
{
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.run(0, 3);
    // Three samples: narrowing is refused.
    p.wheel(-120);
    QCOMPARE(p.g().XminDT, p.rig.wall(0));
    QVERIFY(!p.g().RegimScalesX);
    p.run(3, 400);
    p.wheel(-120);
    QVERIFY(p.g().RegimScalesX);
    const qint64 span = p.g().XmaxDT - p.g().XminDT;
    QVERIFY(span < p.rig.wall(399000) - p.rig.wall(0));
    p.wheel(120);
    QVERIFY(p.g().XmaxDT - p.g().XminDT > span);
    QVERIFY(p.g().RegimScalesX);
    p.wheel(120);
    QCOMPARE(p.g().XmaxDT, p.rig.wall(399000));
    QVERIFY(!p.g().RegimScalesX); // widened to the newest: following again
}

void TstGraphPages::theActiveTrackFromTheGrid()
{
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.page().button(GraphButton::Scale)->click();
    p.run(0, 50);
    QTableView *grid = p.form.view(TFormVisualisation::Graphs).pageView(0);
    grid->setCurrentIndex(grid->model()->index(1, vars::col::TrackName));
    QCOMPARE(p.g().ActiveNameTrack, QStringLiteral("Т_2"));
    QCOMPARE(p.g().Ymax, 4.0f); // the second track's range sets the axis
    grid->setCurrentIndex(grid->model()->index(0, vars::col::Colour));
    QCOMPARE(p.g().ActiveNameTrack, QStringLiteral("Т_1"));
    QCOMPARE(p.g().Ymax, 16.0f);
}

void TstGraphPages::aFailingArchiveWriteOnTheLabel()
{
    Page p;
    QStringList log;
    p.form.setLogLine([&log](const QString &line) { log << line; });
    p.page().button(GraphButton::Write)->click();
    // A directory that is there but takes no files.
    p.g().TemplFileWithData = QStringLiteral("/proc/a.arc");
    p.run(0, 3);
    QCOMPARE(log.size(), 1);
    QCOMPARE(p.page().archiveLabel()->styleSheet(), QStringLiteral("color: red;"));
    QCOMPARE(p.page().archiveLabel()->toolTip(), p.g().ArchiveError);
    QVERIFY(log[0].contains(QStringLiteral("/proc/a_с_")));
    // Written again: the mark goes.
    p.g().TemplFileWithData = p.rig.dir.filePath(QStringLiteral("a.arc"));
    p.run(3, 4);
    QCOMPARE(p.page().archiveLabel()->styleSheet(), QString());
    QCOMPARE(log.size(), 1);
}

void TstGraphPages::popupMenu()
{
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.run(0, 300);
    p.wheel(-120); // the window: the middle half
    auto menuOf = [&p](QMenu &menu) {
        p.plot().fillMenu(menu);
        QStringList items;
        for (QAction *a : menu.actions())
            if (!a->isSeparator())
                items << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return items;
    };
    QMenu menu;
    QCOMPARE(menuOf(menu), (QStringList{texts::kArchiveFile + " (off)", texts::kCsvAll, texts::kCsvWindow, texts::kPng}));
    // CSV of the window: its samples only.
    const QString csv = p.rig.dir.filePath(QStringLiteral("окно.csv"));
    p.op.files = {csv};
    menu.actions()[3]->trigger();
    const QStringList lines = QString::fromUtf8(test::readAll(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const ShownRange r = shownRange(p.g());
    QCOMPARE(lines.size(), int(r.c - r.l + 2));
    QCOMPARE(lines[0], QStringLiteral("Время;Т_1;Т_2"));
    QVERIFY(lines[1].startsWith(dateTimeText(p.g().Tracks.time(r.l)) + QLatin1Char(';')));
    // The picture as drawn.
    const QString png = p.rig.dir.filePath(QStringLiteral("график.png"));
    p.op.files = {png};
    menu.actions()[4]->trigger();
    QCOMPARE(QImage(png).size(), p.plot().size());
    // Where nothing can be written: told.
    p.op.files = {QStringLiteral("/proc/x.csv")};
    menu.actions()[2]->trigger();
    QCOMPARE(p.op.messages.size(), 1);
    QVERIFY(p.op.messages[0].startsWith(texts::kNotWritten));
    // "Файл архива" in archive writing, visualisation off.
    p.page().button(GraphButton::Write)->click();
    p.rig.tables.setVisualisationRunning(false);
    QMenu second;
    QCOMPARE(menuOf(second)[0], texts::kArchiveFile);
}

void TstGraphPages::exportsAskBeforeReplacing_data()
{
    QTest::addColumn<int>("action"); // in the popup menu
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV of all samples") << 1 << "все.csv";
    QTest::newRow("CSV of the window") << 2 << "окно.csv";
    QTest::newRow("picture") << 3 << "график.png";
}

void TstGraphPages::exportsAskBeforeReplacing()
{
    QFETCH(int, action);
    QFETCH(QString, name);
    Page p;
    p.page().button(GraphButton::Vis)->click();
    p.run(0, 60);
    QMenu menu;
    p.plot().fillMenu(menu);
    QList<QAction *> items;
    for (QAction *a : menu.actions())
        if (!a->isSeparator())
            items << a;
    const QString file = p.rig.dir.filePath(name);
    QVERIFY(test::writeAll(file, "old"));
    p.op.files = {file};
    p.op.answers = {Answer::No};
    items[action]->trigger();
    QCOMPARE(p.op.questions, QStringList{projecttexts::kOverwrite});
    QCOMPARE(test::readAll(file), QByteArray("old"));
    p.op.files = {file};
    p.op.answers = {Answer::Yes};
    items[action]->trigger();
    QVERIFY(test::readAll(file) != QByteArray("old"));
    QVERIFY(p.op.messages.isEmpty());
}

void TstGraphPages::newTracksGetColoursOfTheirOwn()
{
    Page p;
    vars::TTabless &tracks = *p.rig.v.tableGraph;
    // The rig's two tracks lose their colours; a third row is added.
    tracks.insertRow(0, 1, true);
    for (int r = 0; r < 3; ++r)
        tracks.setCell(0, r, vars::col::Colour, QString());
    tracks.setCell(0, 0, vars::col::Colour, QStringLiteral("255")); // red, chosen by hand
    p.rig.tables.setVisualisationRunning(false);
    const QString variable = tracks.cell(0, 0, vars::col::TrackName);
    for (int r = 1; r < 3; ++r)
        tracks.commitChoice(0, r, vars::col::TrackName, variable, 0);
    QCOMPARE(tracks.cell(0, 0, vars::col::Colour), QStringLiteral("255")); // kept
    QSet<quint32> seen{trackRgb(QStringLiteral("255"))};
    for (int r = 1; r < 3; ++r) {
        const QString colour = tracks.cell(0, r, vars::col::Colour);
        QVERIFY2(!colour.isEmpty(), qPrintable(QString::number(r)));
        const quint32 rgb = trackRgb(colour);
        QVERIFY(rgb != 0xFF000000u && rgb != 0xFFFFFFFFu);
        QVERIFY2(!seen.contains(rgb), qPrintable(colour));
        seen.insert(rgb);
    }
    // A colour chosen by hand is never replaced; a variable taken away leaves no colour behind.
    tracks.setCell(0, 1, vars::col::Colour, QStringLiteral("65280"));
    tracks.commitChoice(0, 1, vars::col::TrackName, variable, 0);
    QCOMPARE(tracks.cell(0, 1, vars::col::Colour), QStringLiteral("65280"));
    tracks.setCell(0, 2, vars::col::Colour, QString());
    tracks.commitChoice(0, 2, vars::col::TrackName, QString(), -1);
    QCOMPARE(tracks.cell(0, 2, vars::col::Colour), QString());
    // A colour read from a file that is no number still draws black.
    QCOMPARE(trackRgb(QStringLiteral("красный")), 0xFF000000u);
}

QTEST_MAIN(TstGraphPages)
#include "tst_graphpages.moc"
