// The search window in the main window, on the simulated devices: COM1 is a
// pseudo-terminal served in this process, so the window's own serial link,
// task timer and exchange cycle run the search.
#include "MainWindowBench.h"
#include "exchange/ExchangeCycle.h"
#include "link/FormCommunication.h"
#include "link/FormFindPribors.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "search/DeviceSearch.h"

#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kelvo;
using namespace Qt::StringLiterals;

namespace {

struct Bench : test::MainWindowBench
{
    TFormFindPribors &window() { return w->findPriborsWindow(); }
    QPushButton *button(const char *name) { return window().findChild<QPushButton *>(QLatin1String(name)); }
    QCheckBox *box(const QString &name) { return window().findChild<QCheckBox *>(name); }
    // Opened as the person opens it: "Поиск приборов" in the communication window.
    void open()
    {
        w->showCommunication(1);
        w->communicationWindow().findChild<QPushButton *>(u"Search"_s)->click();
        QVERIFY(window().isVisible());
    }
    // Only these formats and 9600 ticked, a fast search.
    void choose(const QStringList &keys)
    {
        SearchChoices c;
        c.formats.fill(false);
        c.rates.fill(false);
        c.rates[3] = true;
        for (int i = 0; i < SearchChoices::kFormats; ++i)
            c.formats[size_t(i)] = keys.contains(QLatin1String(SearchChoices::formatList()[size_t(i)].key));
        window().setChoices(c);
    }
    QStringList tree()
    {
        QStringList out;
        QTreeWidget *t = window().resultTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = t->topLevelItem(i);
            out << top->text(0);
            for (int j = 0; j < top->childCount(); ++j)
                out << u"  "_s + top->child(j)->text(0);
        }
        return out;
    }
    QTreeWidgetItem *itemWithText(const QString &text)
    {
        const auto found = window().resultTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    bool searching() { return w->deviceSearch().searching(); }
};

} // namespace

class TstFindPribors : public QObject
{
    Q_OBJECT

private slots:
    void fromTheCommunicationWindowToTheProject();
    void whileItSearches();
    void aMarkedDeviceAfterTheSearch();
    void closingTheWindowStopsTheSearch();
    void closingTheProgramStopsTheSearch();
    void itsQuestionsOpenOverIt();
};

void TstFindPribors::fromTheCommunicationWindowToTheProject()
{
    Bench b;
    b.open();
    QCOMPARE(b.window().windowTitle(), u"Поиск приборов в COM1"_s);
    // Every box ticked at first: 10 x (127 x 107 + 7 x 247 x 125) ms for a fast search.
    QCOMPARE(b.window().timeText(), u"0 ч 38 м 17 c "_s);
    b.choose({});
    QVERIFY(!b.button("BtnStart")->isEnabled()); // no format, no start
    b.choose({u"Ardax8N1"_s, u"MBR8N1"_s});
    QVERIFY(b.button("BtnStart")->isEnabled());
    QCOMPARE(b.window().timeText(), u"0 ч 0 м 44 c "_s); // 127 x 107 + 247 x 125 ms
    b.window().setAddressLists({127, 1}, {15, 16, 127});
    QCOMPARE(b.window().timeText(), u"0 ч 0 м 0 c "_s);

    // Under way: the choices, "Старт" and "Закрыть" locked, a probe line in red.
    bool sawProbe = false, locked = false;
    QObject::connect(&b.w->deviceSearch(), &DeviceSearch::changed, [&] {
        if (QTreeWidgetItem *probe = b.itemWithText(u"Поиск по адресу 1, ping 1"_s)) {
            sawProbe = probe->foreground(0).color() == QColor(Qt::red);
            locked = !b.button("BtnStart")->isEnabled() && !b.button("BtnClose")->isEnabled() && b.button("BtnStop")->isEnabled()
                     && !b.box(u"Ardax8N1"_s)->isEnabled() && !b.box(u"Rate9600"_s)->isEnabled();
        }
    });
    b.button("BtnStart")->click();
    QVERIFY(b.searching());
    QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), 20000);
    QVERIFY(sawProbe);
    QVERIFY(locked);
    QCOMPARE(b.tree(), (QStringList{u"Начало поиска"_s, u"ARDAX 8N1 9600"_s, u"  Zelvar: 127"_s, u"MODBUS RTU 8N1 9600"_s,
                                    u"  Dorvik 16"_s, u"  Ferrel 127"_s, u"Поиск завершен"_s}));
    QTreeWidgetItem *zelvar = b.itemWithText(u"Zelvar: 127"_s);
    QVERIFY(zelvar->font(0).bold());
    QCOMPARE(zelvar->childCount(), 3);
    QCOMPARE(zelvar->child(2)->text(0), u"EEPROM: 200"_s);
    QCOMPARE(b.window().countText(), u"Обнаружено приборов: 3"_s);
    QCOMPARE(b.window().resultTree()->currentItem()->text(0), u"Поиск завершен"_s);
    QVERIFY(b.button("BtnStart")->isEnabled() && b.button("BtnClose")->isEnabled() && !b.button("BtnStop")->isEnabled());
    QVERIFY(!b.button("BtnAddToProject")->isEnabled()); // nothing found is chosen yet

    // The list as CSV.
    const QString csv = b.dir.filePath(u"приборы.csv"_s);
    b.op.files = {csv};
    b.button("BtnSaveList")->click();
    const QByteArray list = test::readAll(csv);
    QCOMPARE(list.split('\n').size(), 5);
    QVERIFY(b.op.questions.isEmpty());
    // Over an existing file only after a Yes.
    QVERIFY(test::writeAll(csv, "old"));
    b.op.files = {csv};
    b.op.answers = {Answer::No};
    b.button("BtnSaveList")->click();
    QCOMPARE(b.op.questions, QStringList{projecttexts::kOverwrite});
    QCOMPARE(test::readAll(csv), QByteArray("old"));
    b.op.files = {csv};
    b.op.answers = {Answer::Yes};
    b.button("BtnSaveList")->click();
    QCOMPARE(test::readAll(csv), list);
    b.op.questions.clear();

    // "Добавить в проект" on the module's version line adds the module.
    const size_t before = b.w->project().params().FSingle.size();
    b.window().resultTree()->setCurrentItem(b.itemWithText(u"Dorvik 16"_s)->child(0));
    QVERIFY(b.button("BtnAddToProject")->isEnabled());
    b.op.answers = {Answer::Yes};
    b.button("BtnAddToProject")->click();
    QCOMPARE(b.w->project().params().FSingle.size(), before + 1);
    const TParamsPrib &added = *b.w->project().params().FSingle.back();
    QCOMPARE(added.TypePribStr, u"Dorvik_v1.00"_s);
    QCOMPARE(int(added.MBAddress), 16);
    QCOMPARE(added.BaudRate, u"9600"_s);
    QCOMPARE(added.ProtocolAndFormat, u"MODBUS RTU 8N1"_s);
    const int tag = tags::tagOf(tags::Kind::Single, int(b.w->project().params().FSingle.size()) - 1, tags::Node::Device);
    QVERIFY(b.w->projectTree().itemWithTag(tag));
    QVERIFY(b.w->projectTree().itemWithTag(tag)->text(0).contains(added.NamePrib));
}

void TstFindPribors::whileItSearches()
{
    Bench b;
    b.open();
    b.choose({u"MBR8N1"_s});
    QList<int> many;
    for (int a = 20; a <= 60; ++a)
        many << a;
    b.window().setAddressLists({}, many);
    // What the person tries while the search is on the line (the search runs
    // inside the task timer's tick, so this comes from a timer of its own).
    const QString project = b.w->project().params().ProjectName;
    int stoppedAt = 0;
    bool stopLocked = false, saved = true, opened = true;
    int markAfter = -1;
    QStringList said;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto probe = b.w->deviceSearch().results().probe;
        if (stoppedAt || !probe || probe->first < 25)
            return;
        b.op.files = {b.dir.filePath(u"x.prj"_s)};
        saved = b.w->workFiles().saveProject();
        opened = b.w->workFiles().openProject();
        b.op.answers = {Answer::Yes};
        b.w->projectTree().activate(1380);
        markAfter = b.w->project().params().LocationMark;
        said = b.op.messages;
        stoppedAt = probe->first;
        b.button("BtnStop")->click();
        stopLocked = !b.button("BtnStop")->isEnabled();
    });
    poll.start(5);
    b.button("BtnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(stoppedAt && !b.searching(), 20000);
    // The project was neither saved nor replaced, the mark did not move.
    QVERIFY(!saved && !opened);
    QCOMPARE(markAfter, 0);
    QCOMPARE(said, QStringList(3, u"Дождитесь окончания обмена с прибором."_s));
    QCOMPARE(b.w->project().params().ProjectName, project);
    // "Стоп" took effect at the next probe.
    QVERIFY(stopLocked);
    QVERIFY(!b.w->deviceSearch().completed());
    QCOMPARE(b.w->deviceSearch().plan().modbusAddresses.size(), many.size());
    QVERIFY(b.window().resultTree()->findItems(u"Поиск по адресу %1, ping 1"_s.arg(stoppedAt + 1), Qt::MatchRecursive).isEmpty());
    QCOMPARE(b.tree().last(), u"Поиск завершен"_s);
    QVERIFY(b.button("BtnStart")->isEnabled());
    // Saving works again.
    b.op.messages.clear();
    b.op.files = {b.dir.filePath(u"x.prj"_s)};
    QVERIFY(b.w->workFiles().saveProjectAs());
    QVERIFY(b.op.messages.isEmpty());
}

void TstFindPribors::aMarkedDeviceAfterTheSearch()
{
    // With the controller marked, the search runs in its cycle over Modbus and
    // the controller is identified over Ardax again afterwards.
    Bench b;
    b.op.answers = {Answer::Yes};
    b.w->projectTree().activate(1380);
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().LinkConnected, 10000);
    const QString format = b.w->project().params().ProtocolAndFormatCurrent;
    const int started = b.w->exchange().identificationsStarted;
    b.open();
    b.choose({u"MBR8N1"_s, u"MBA7E1"_s});
    b.window().setAddressLists({}, {16, 17});
    b.button("BtnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), 20000);
    QCOMPARE(b.w->deviceSearch().results().found, 2);
    QCOMPARE(b.w->project().params().LocationMark, 1380);
    QCOMPARE(b.w->project().params().ProtocolAndFormatCurrent, format);
    const int completed = b.w->exchange().identificationsCompleted;
    QTRY_VERIFY_WITH_TIMEOUT(b.w->exchange().identificationsCompleted > completed + 1, 10000);
    QVERIFY(b.w->exchange().identificationsStarted > started);
    QVERIFY(b.w->exchange().LinkConnected);
}

void TstFindPribors::closingTheWindowStopsTheSearch()
{
    Bench b;
    b.open();
    b.choose({u"Ardax8N1"_s});
    b.box(u"Rate19200"_s)->setChecked(true);
    QList<int> many;
    for (int a = 1; a <= 40; ++a)
        many << a;
    b.window().setAddressLists(many, {});
    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto probe = b.w->deviceSearch().results().probe;
        if (!closed && probe && probe->first >= 3)
            closed = b.window().close();
    });
    poll.start(5);
    b.button("BtnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(closed && !b.searching(), 20000);
    QVERIFY(!b.w->deviceSearch().completed());
    QVERIFY(b.w->deviceSearch().results().pairs.size() == 1); // never reached 19200
    // The choices went to the settings file as the window closed.
    const SearchChoices stored = SearchChoices::load(b.appDir);
    QCOMPARE(stored.plan().formats, QStringList{u"ARDAX 8N1"_s});
    QCOMPARE(stored.plan().rates, (QList<int>{9600, 19200}));
}

void TstFindPribors::closingTheProgramStopsTheSearch()
{
    Bench b;
    b.open();
    b.choose({u"MBR8N1"_s});
    QList<int> many;
    for (int a = 1; a <= 40; ++a)
        many << a;
    b.window().setAddressLists({}, many);
    bool tried = false, closedAtOnce = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto probe = b.w->deviceSearch().results().probe;
        if (!tried && probe && probe->first >= 3) {
            tried = true;
            b.op.answers = {Answer::No}; // the closing question, if any: do not save
            closedAtOnce = b.w->close(); // closes once the search has put the line back
        }
    });
    poll.start(5);
    b.button("BtnStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(tried && !b.w->isVisible(), 20000);
    QVERIFY(!closedAtOnce);
    QVERIFY(!b.searching());
    QVERIFY(!b.w->deviceSearch().completed());
    QVERIFY(b.w->deviceSearch().results().ended);
}

// The search window stays above the main one: the question its "Добавить в
// проект" asks is a box of its own, above it, not a box of the main window's
// hidden under it (with every window waiting for the answer).
void TstFindPribors::itsQuestionsOpenOverIt()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    IdeSettings settings = IdeSettings::defaults(appDir);
    settings.showAbout = false;
    QVERIFY(settings.save(appDir));
    TFormMainIDE w(appDir); // its own message boxes
    w.show();
    QTRY_VERIFY(!w.startupPending());
    w.showFindPribors();
    TFormFindPribors &search = w.findPriborsWindow();
    search.activateWindow();
    QTRY_VERIFY(QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == search.windowHandle());

    QString asked;
    const QWidget *over = nullptr;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            over = box->parentWidget();
            box->button(QMessageBox::No)->click();
        }
    });
    answer.start();
    FoundDevice found;
    found.format = u"ARDAX 8N1"_s;
    found.rate = 9600;
    found.address = 5;
    found.type = 32; // a Zelvar
    emit search.addRequested(found);
    answer.stop();
    QCOMPARE(asked, u"Добавить одиночный прибор?"_s);
    QCOMPARE(over, static_cast<QWidget *>(&search));
    QCOMPARE(w.project().params().deviceCount(), 3); // "Нет": nothing added
}

QTEST_MAIN(TstFindPribors)
#include "tst_findpribors.moc"
