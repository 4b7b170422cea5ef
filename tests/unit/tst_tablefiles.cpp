// The table work files: byte for byte against an independent writer, read
// back from files it made, the reader's messages, and the project's commands
// on them (attach, open, create, save as, unsaved data).
#include "TestSupport.h"
#include "devices/SpaceVar.h"
#include "tasks/DeviceTasks.h"
#include "project/Project.h"
#include "project/WorkFiles.h"
#include "text/Cp1251.h"
#include "project/DeviceTables.h"
#include "project/TableFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using namespace kelvo::vars;

namespace {

// Looks a device type up by its short name. The tests use Zelvar, Dorvik and Ferrel.
const TSpaceVar *type(const QString &name)
{
    return devicetypes::byShortName(name);
}

// Turns each page of a table into {caption, rows}, the page shape table_file_writer.py takes. With
// liveEmptied set, the copied cells of the Value and Set columns are blanked, since values on show
// are not stored in the file. The table itself is left unchanged.
QJsonArray pagesJson(const TTabless &t, bool liveEmptied = false)
{
    QJsonArray pages;
    for (const TablePage &p : t.pages()) {
        QJsonArray rows;
        for (const QStringList &r : p.rows) {
            QStringList cells = r;
            if (liveEmptied)
                cells[col::Value] = cells[col::Set] = QString();
            rows.append(QJsonArray::fromStringList(cells));
        }
        pages.append(QJsonObject{{QStringLiteral("caption"), p.caption}, {QStringLiteral("rows"), rows}});
    }
    return pages;
}

QJsonObject tableJson(const QString &key, const TTabless &t, bool liveEmptied = false)
{
    // The description of one table: its key in the file, the index of its active page, and its
    // pages.
    return {{QStringLiteral("key"), key}, {QStringLiteral("active"), t.activePage()}, {QStringLiteral("pages"), pagesJson(t, liveEmptied)}};
}

QByteArray pythonFile(const QJsonObject &description)
{
    // The JSON goes to the writer on standard input. When the script fails, its error output is
    // printed and whatever it wrote is still returned, so the caller's comparison fails visibly.
    const test::ProcessResult r = test::runPython(QStringLiteral("table_file_writer.py"), {}, QJsonDocument(description).toJson());
    if (r.exitCode != 0)
        qWarning("%s", r.err.constData());
    return r.out;
}

// Visualisation tables with something in every table, and values on show.
void fill(DeviceTables &t)
{
    // Variables go on two pages, including one name with a slash and quotes, to test escaping.
    // CheckTableVar is run after the variable rows are set.
    VariablesSide &v = t.visual();
    v.tableVar->setCell(0, 1, col::Name, QStringLiteral("Уставка_Тканальная"));
    v.tableVar->setCell(0, 1, col::Ident, QStringLiteral("VD0.346"));
    v.tableVar->setCell(1, 2, col::Name, QStringLiteral("Своя/\"с кавычками\""));
    v.tableVar->CheckTableVar();
    v.tableVis->setCell(0, 1, col::Variable, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"));
    v.tableVis->setCell(0, 1, col::Format, QStringLiteral("float"));
    // Value and Set are filled on purpose: the file must leave them out.
    v.tableVis->setCell(0, 1, col::Value, QStringLiteral("21,5"));
    v.tableVis->setCell(0, 1, col::Set, QStringLiteral("22"));
    v.tableVis->setActivePage(1);
    v.tableGraph->setCell(0, 0, col::Colour, QStringLiteral("255"));
    v.tableGraph->setCell(0, 0, col::TrackName, QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"));
    // addGroup gives the track table one more page. readsFilesTheOtherWriterMade expects 3 pages
    // after reading.
    v.tableGraph->addGroup();
    // Graph 1 gets a non-default mode and automatic scaling, and graph 0 gets an archive path
    // containing backslashes and Cyrillic.
    v.graphs.FValue[1].RegimGraph = 2;
    v.graphs.FValue[1].AutoScale = true;
    v.graphs.FValue[0].FileWithArch = QStringLiteral("C:\\Архив\\a.arc");
}

// Writes one object per graph item. The writer takes every parameter as text: the mode as a
// decimal number, the flags as "True" or "False", and the slice position through fileDateTime.
QJsonArray graphsJson(const TGraphList &g)
{
    QJsonArray out;
    for (const TImageAndParams &p : g.FValue)
        out.append(QJsonObject{{QStringLiteral("PosSlice"), fileDateTime(p.PosSlice)},
                               {QStringLiteral("TemplFileWithData"), p.TemplFileWithData},
                               {QStringLiteral("FileWithArch"), p.FileWithArch},
                               {QStringLiteral("RegimGraph"), QString::number(p.RegimGraph)},
                               {QStringLiteral("RegimSlice"), p.RegimSlice ? QStringLiteral("True") : QStringLiteral("False")},
                               {QStringLiteral("AutoScale"), p.AutoScale ? QStringLiteral("True") : QStringLiteral("False")}});
    return out;
}

// A saved project with one single device of each type, in a temporary directory.
struct Fixture
{
    // The members are built in the order declared: project needs op, and files needs project, op,
    // tabs, tasks and mode, all declared before it.
    QTemporaryDir dir;
    test::ScriptedOperator op;
    Project project{op};
    WorkTabs tabs;
    DeviceTasks tasks;
    ViewMode mode = ViewMode::Configuration;
    // files.subRegimVis is pointed here in the constructor, so createOpenSaveAs can see WorkFiles
    // set the visualisation sub-mode to 0.
    int sub = 2;
    WorkFiles files{project, op, tabs, tasks, mode};
    Fixture()
    {
        files.subRegimVis = &sub;
        project.params().ProjectName = dir.path() + QStringLiteral("/p.prj");
        // The project file is named inside the temporary directory. Three single devices are added
        // in the order Zelvar, Dorvik, Ferrel, and the project is saved so later tests can parse
        // it again.
        project.InitParPrj(devicetypes::first());
        for (const char *t : {"Zelvar", "Dorvik", "Ferrel"})
            project.addSingleDevice(type(QString::fromLatin1(t)));
        project.SaveFileProject(project.params().ProjectName);
    }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // rec gives the i-th single-device record from the project. device looks a device up by tree
    // tag 1380 + i.
    TParamsPrib &rec(int i) { return *project.params().FSingle[size_t(i)]; }
    TPribor &device(int i) { return *project.DefinePribBrench(1380 + i); }
};

} // namespace

class TstTableFiles : public QObject
{
    Q_OBJECT

private slots:
    void visualisationFileByteForByte();
    void configurationFileByteForByte();
    void readsFilesTheOtherWriterMade();
    void readerMessages_data();
    void readerMessages();
    void aFileWithoutTracks();
    void tablesThatDoNotReadAreRebuilt_data();
    void tablesThatDoNotReadAreRebuilt();
    void addingDevicesAttachesTheirTables();
    void unsavedDataAndTheChangeAlarm();
    void createOpenSaveAs();
    void startingVisualisation();
    void tabsReopenAtStart();
};

void TstTableFiles::visualisationFileByteForByte()
{
    // The path given to buildVisualEmpty locates the archive files of the graphs.
    DeviceTables t(type(QStringLiteral("Zelvar")), nullptr);
    t.buildVisualEmpty(QStringLiteral("/проект/Виз_1.vsl"));
    fill(t);
    const VariablesSide &v = t.visual();
    // The same content as fill produced, described for the writer. TableVis is passed with its
    // live columns blank, and the type text goes into the file header.
    QJsonObject d{{QStringLiteral("kind"), QStringLiteral("Visualisation")},
                  {QStringLiteral("type"), QStringLiteral("Zelvarv2.00")},
                  {QStringLiteral("tables"),
                   QJsonArray{tableJson(QStringLiteral("TableVar"), *v.tableVar), tableJson(QStringLiteral("TableVis"), *v.tableVis, true),
                              tableJson(QStringLiteral("TableTrack"), *v.tableGraph)}},
                  {QStringLiteral("graphs"), graphsJson(v.graphs)}};
    const QByteArray expected = pythonFile(d);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(cp1251::encode(tablefiles::documentText(t, tablefiles::Kind::Visualisation)), expected);
    // The template file of graph 0 is placed in Архив_График0 beside the given .vsl file.
    QVERIFY(v.graphs.FValue[0].TemplFileWithData.endsWith(QStringLiteral("/проект/Архив_График0/График0.arc")));
}

void TstTableFiles::configurationFileByteForByte()
{
    DeviceTables t(type(QStringLiteral("Ferrel")), nullptr);
    t.buildConfigEmpty();
    TTabless &c = *t.config().tableVis;
    // findRow returns the page and row index of the row with that name.
    const auto [p, r] = c.findRow(QStringLiteral("Напряжение_АБ"));
    c.setCell(p, r, col::CfgValue, QStringLiteral("13,2")); // read from the device: the file keeps the default
    const auto [yp, yr] = c.findRow(QStringLiteral("Год"));
    c.setCell(yp, yr, col::CfgValue, QStringLiteral("25"));
    c.setActivePage(2);
    // The expected pages are taken from the table itself, then the measured row's value is set
    // back to "-" before the file is written.
    QJsonArray pages = pagesJson(c);
    QJsonObject page = pages[p].toObject();
    QJsonArray rows = page[QStringLiteral("rows")].toArray();
    QJsonArray row = rows[r].toArray();
    row[col::CfgValue] = QStringLiteral("-");
    rows[r] = row;
    page[QStringLiteral("rows")] = rows;
    pages[p] = page;
    // A configuration file holds a single table, TableVis, whose active page is 2.
    const QJsonObject d{{QStringLiteral("kind"), QStringLiteral("Configuration")},
                        {QStringLiteral("type"), QStringLiteral("Ferrelv1.00")},
                        {QStringLiteral("tables"),
                         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("TableVis")}, {QStringLiteral("active"), 2},
                                                {QStringLiteral("pages"), pages}}}}};
    QCOMPARE(cp1251::encode(tablefiles::documentText(t, tablefiles::Kind::Configuration)), pythonFile(d));
}

void TstTableFiles::readsFilesTheOtherWriterMade()
{
    DeviceTables source(type(QStringLiteral("Zelvar")), nullptr);
    source.buildVisualEmpty({});
    fill(source);
    const VariablesSide &v = source.visual();
    // The file comes from the Python writer, so what is read here is independent of this program's
    // own writer.
    const QByteArray file = pythonFile({{QStringLiteral("kind"), QStringLiteral("Visualisation")},
                                        {QStringLiteral("type"), QStringLiteral("Zelvarv2.00")},
                                        {QStringLiteral("tables"),
                                         QJsonArray{tableJson(QStringLiteral("TableVar"), *v.tableVar),
                                                    tableJson(QStringLiteral("TableVis"), *v.tableVis, true),
                                                    tableJson(QStringLiteral("TableTrack"), *v.tableGraph)}},
                                        {QStringLiteral("graphs"), graphsJson(v.graphs)}});
    DeviceTables t(type(QStringLiteral("Zelvar")), nullptr);
    t.buildVisualEmpty({});
    const auto out = tablefiles::readDocument(t, tablefiles::Kind::Visualisation, file, QStringLiteral("Zelvarv2.00"));
    QVERIFY(out.ok);
    // A file that reads fully produces no messages at all.
    QCOMPARE(out.messages, QStringList());
    QCOMPARE(t.visual().tableVar->pages().size(), 2);
    QCOMPARE(t.visual().tableVar->cell(1, 2, col::Name), QStringLiteral("Своя/\"с кавычками\""));
    QCOMPARE(t.visual().tableVis->cell(0, 1, col::Variable), QStringLiteral("Уставка_Тканальная_Адр0:VD0.346"));
    QCOMPARE(t.visual().tableVis->activePage(), 1);
    // Set was filled in the source table but is absent from the file, so it reads back empty.
    QVERIFY(t.visual().tableVis->cell(0, 1, col::Set).isEmpty());
    QCOMPARE(t.visual().tableGraph->pageCount(), 3);
    QCOMPARE(t.visual().graphs.FValue[1].RegimGraph, 2);
    QVERIFY(t.visual().graphs.FValue[1].AutoScale);
    QCOMPARE(t.visual().graphs.FValue[0].FileWithArch, QStringLiteral("C:\\Архив\\a.arc"));
    // What was read is written again unchanged.
    QCOMPARE(cp1251::encode(tablefiles::documentText(t, tablefiles::Kind::Visualisation)), file);
}

void TstTableFiles::readerMessages_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // Header checks come first: bad JSON, JSON that is not an object, the wrong TypeFile, a
    // missing or unsupported Version, then a SpaceVarName that does not match the device type. The
    // type message names the device's type text, Ferrelv1.00.
    QTest::newRow("not JSON") << false << QByteArray("{") << tablefiles::texts::kBadJson;
    QTest::newRow("not an object") << false << QByteArray("[]") << tablefiles::texts::kReadError;
    QTest::newRow("a configuration as visualisation")
        << false << QByteArray(R"({"TypeFile": "Configuration", "Version": "1.00"})") << tablefiles::texts::kNotVisual;
    QTest::newRow("no version") << true << QByteArray(R"({"TypeFile": "Configuration"})") << tablefiles::texts::kNotConfig;
    QTest::newRow("version 2") << true << QByteArray(R"({"TypeFile": "Configuration", "Version": "2.00"})")
                               << tablefiles::texts::kConfigVersion;
    QTest::newRow("a Dorvik's table on a Ferrel")
        << true << QByteArray(R"({"TypeFile": "Configuration", "Version": "1.00", "SpaceVarName": "Dorvik_v1.00"})")
        << QStringLiteral("Файл конфигурации не соответствует типу прибора Ferrelv1.00 !\r\nСоздайте новый файл конфигурации!");
}

void TstTableFiles::readerMessages()
{
    QFETCH(bool, config);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    // Both the configuration and the visualisation tables are built, so either kind can be written
    // out before and after the read.
    DeviceTables t(type(QStringLiteral("Ferrel")), nullptr);
    t.buildConfigEmpty();
    t.buildVisualEmpty({});
    const QString before = tablefiles::documentText(t, config ? tablefiles::Kind::Configuration : tablefiles::Kind::Visualisation);
    const auto out = tablefiles::readDocument(t, config ? tablefiles::Kind::Configuration : tablefiles::Kind::Visualisation, file,
                                              QStringLiteral("Ferrelv1.00"));
    // Each rejection reports exactly one message and leaves the tables exactly as they were.
    QVERIFY(!out.ok);
    QCOMPARE(out.messages, QStringList{message});
    QCOMPARE(tablefiles::documentText(t, config ? tablefiles::Kind::Configuration : tablefiles::Kind::Visualisation), before);
}

void TstTableFiles::aFileWithoutTracks()
{
    DeviceTables source(type(QStringLiteral("Dorvik")), nullptr);
    source.buildVisualEmpty({});
    source.visual().tableVar->setCell(0, 1, col::Name, QStringLiteral("Год"));
    source.visual().tableVar->setCell(0, 1, col::Ident, QStringLiteral("VW0.6"));
    source.visual().tableVar->CheckTableVar();
    source.visual().tableGraph->setCell(0, 0, col::TrackName, QStringLiteral("Год:VW0.6"));
    // The writer's text is encoded to cp1251 and decoded again, then given to QJsonDocument as
    // UTF-8. TableTrack is then removed and TableVis replaced by a string.
    QJsonDocument doc = QJsonDocument::fromJson(cp1251::decode(cp1251::encode(tablefiles::documentText(source, tablefiles::Kind::Visualisation))).toUtf8());
    QJsonObject o = doc.object();
    o.remove(QStringLiteral("TableTrack"));
    o[QStringLiteral("TableVis")] = QStringLiteral("not a table");
    // The edited file is encoded in cp1251, like the files the writer makes.
    const QByteArray file = cp1251::encode(QString::fromUtf8(QJsonDocument(o).toJson()));

    // The tables hold another file's contents: what does not read must not keep them.
    DeviceTables t(type(QStringLiteral("Dorvik")), nullptr);
    t.buildVisualEmpty({});
    // The target tables are dirtied first: a remark, an extra group, and a colour.
    t.visual().tableVis->setCell(0, 2, col::VisRem, QStringLiteral("было"));
    t.visual().tableVis->addGroup();
    t.visual().tableGraph->setCell(0, 1, col::Colour, QStringLiteral("123"));
    const auto out = tablefiles::readDocument(t, tablefiles::Kind::Visualisation, file, QStringLiteral("Dorvik_v1.00"));
    // A file whose header is good reads as a success even when some of its tables fail. Each
    // failed table adds one message, in file order: visualisation before tracks.
    QVERIFY(out.ok);
    QCOMPARE(out.messages, (QStringList{QStringLiteral("Ошибка чтения таблицы визуализации!"), QStringLiteral("Ошибка чтения таблицы треков!")}));
    QCOMPARE(t.visual().tableVar->cell(0, 1, col::Name), QStringLiteral("Год")); // read
    DeviceTables fresh(type(QStringLiteral("Dorvik")), nullptr);
    fresh.buildVisualEmpty({});
    // The loop mixes a visualisation table and a track table, so kind() picks the matching freshly
    // built table to compare against.
    for (const TTabless *rebuilt : {t.visual().tableVis.get(), t.visual().tableGraph.get()}) {
        const TTabless &empty = rebuilt->kind() == TableKind::Graph ? *fresh.visual().tableGraph : *fresh.visual().tableVis;
        QCOMPARE(rebuilt->pageCount(), 2);
        for (int p = 0; p < 2; ++p) {
            QCOMPARE(rebuilt->page(p).caption, empty.page(p).caption);
            QCOMPARE(rebuilt->page(p).rows, empty.page(p).rows);
        }
    }
    // The graph parameters are rebuilt too, to 2 items.
    QCOMPARE(t.visual().graphs.FCount(), 2);
}

// A device's first file whose tables do not read: each table gets the pages
// a new file has (never none), and the configuration table is the one a new
// configuration-table file builds from the device type.
void TstTableFiles::tablesThatDoNotReadAreRebuilt_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("earlierFile"); // the tables held another file's contents before
    QTest::addColumn<QByteArray>("tables"); // what the file holds besides its header
    QTest::addColumn<QStringList>("messages");
    // A configuration file reports one failed table, and a visualisation file reports four, in the
    // order variables, visualisation, tracks, graph parameters.
    const QStringList noConfig{QStringLiteral("Ошибка чтения таблицы конфигурации!")};
    const QStringList noVisual{QStringLiteral("Ошибка чтения таблицы переменных!"), QStringLiteral("Ошибка чтения таблицы визуализации!"),
                               QStringLiteral("Ошибка чтения таблицы треков!"), QStringLiteral("Ошибка чтения параметров графиков!")};
    QTest::newRow("configuration: no table, first file") << true << false << QByteArray() << noConfig;
    QTest::newRow("configuration: no table, after another file") << true << true << QByteArray() << noConfig;
    // An empty table array is treated like a missing table, whatever its active-page key says.
    QTest::newRow("configuration: an empty table") << true << true << QByteArray(R"(, "TableVisAP": "3", "TableVis": [])") << noConfig;
    QTest::newRow("configuration: not a table") << true << false << QByteArray(R"(, "TableVis": "x")") << noConfig;
    QTest::newRow("visualisation: no tables, first file") << false << false << QByteArray() << noVisual;
    QTest::newRow("visualisation: no tables, after another file") << false << true << QByteArray() << noVisual;
    // A page object with no caption or rows does not count as a page.
    QTest::newRow("visualisation: empty tables")
        << false << true << QByteArray(R"(, "TableVarAP": "1", "TableVar": [], "TableVis": [{}], "TableTrack": [])") << noVisual;
}

void TstTableFiles::tablesThatDoNotReadAreRebuilt()
{
    QFETCH(bool, config);
    QFETCH(bool, earlierFile);
    QFETCH(QByteArray, tables);
    QFETCH(QStringList, messages);
    const tablefiles::Kind kind = config ? tablefiles::Kind::Configuration : tablefiles::Kind::Visualisation;
    // The header names the Dorvik type, so the header checks pass and only the tables can fail.
    // Each table text starts with a comma and is placed just before the closing brace.
    const QByteArray file = QByteArray(R"({"TypeFile": ")") + (config ? "Configuration" : "Visualisation")
                            + R"(", "Version": "1.00", "SpaceVarName": "Dorvik_v1.00")" + tables + "}";
    DeviceTables t(type(QStringLiteral("Dorvik")), nullptr);
    // The "earlier file" is imitated: filled visualisation tables, a changed configuration value,
    // and a configuration table cut down to one page. The rebuild must bring back the full page
    // count.
    if (earlierFile) {
        t.buildConfigEmpty();
        t.buildVisualEmpty({});
        fill(t);
        t.config().tableVis->setCell(0, 1, col::CfgValue, QStringLiteral("было"));
        t.config().tableVis->setPages({t.config().tableVis->page(1)});
    }
    const auto out = tablefiles::readDocument(t, kind, file, QStringLiteral("Dorvik_v1.00"));
    QVERIFY(out.ok);
    QCOMPARE(out.messages, messages);
    // As a new file of this kind would have them, on the first page.
    DeviceTables fresh(type(QStringLiteral("Dorvik")), nullptr);
    fresh.buildConfigEmpty();
    fresh.buildVisualEmpty({});
    // The tables to compare for this kind, each paired with the same table from a fresh build.
    const QList<std::pair<const TTabless *, const TTabless *>> pairs =
        config ? QList<std::pair<const TTabless *, const TTabless *>>{{t.config().tableVis.get(), fresh.config().tableVis.get()}}
               : QList<std::pair<const TTabless *, const TTabless *>>{{t.visual().tableVar.get(), fresh.visual().tableVar.get()},
                                                                      {t.visual().tableVis.get(), fresh.visual().tableVis.get()},
                                                                      {t.visual().tableGraph.get(), fresh.visual().tableGraph.get()}};
    for (const auto &[read, made] : pairs) {
        QVERIFY(read->pageCount() >= 1);
        QCOMPARE(read->pageCount(), made->pageCount());
        // The active page goes back to 0 even when the file asked for page 3.
        QCOMPARE(read->activePage(), 0);
        for (int p = 0; p < made->pageCount(); ++p) {
            QCOMPARE(read->page(p).caption, made->page(p).caption);
            QCOMPARE(read->page(p).rows, made->page(p).rows);
            // Only the keys of each page's controls map are compared.
            QCOMPARE(read->page(p).controls.keys(), made->page(p).controls.keys());
        }
    }
    if (!config)
        QCOMPARE(t.visual().graphs.FCount(), 2);
}

void TstTableFiles::addingDevicesAttachesTheirTables()
{
    Fixture f;
    // One question is expected while the device is added, and it is answered Yes.
    f.op.answers = {Answer::Yes};
    TParamsPrib *rec = f.files.addSingleDevice(1);
    QVERIFY(rec);
    // The visualisation file and the configuration table: attached, not written, the table in front.
    QCOMPARE(f.tabs.tags(), (QList<int>{2407, 1895}));
    QCOMPARE(f.tabs.activeTag(), 1895);
    // Both files are named in the record but are not on disk until saveAll.
    QVERIFY(!QFileInfo::exists(rec->NameConfig) && !QFileInfo::exists(rec->NameVisual));
    // The configuration table is filled from the device type, so it has more than 3 pages.
    QVERIFY(f.device(3).tables().config().tableVis->pageCount() > 3);
    QVERIFY(!f.files.kinds().workFilesChanged()); // nothing but what was built
    QCOMPARE(f.mode, ViewMode::Configuration);
    QVERIFY(f.files.saveAll());
    QVERIFY(QFileInfo::exists(rec->NameConfig) && QFileInfo::exists(rec->NameVisual));
}

void TstTableFiles::unsavedDataAndTheChangeAlarm()
{
    Fixture f;
    // Device 1's visualisation file is attached at tag 2405.
    f.files.kinds().visual().attach(2405, f.rec(1).NameVisual);
    TTabless &var = *f.device(1).tables().visual().tableVar;
    // Holds only if nothing is unsaved, or if the unsaved state comes from the project file
    // itself.
    QVERIFY(!f.files.unsaved() || f.project.FilePrjChange());
    // Values on show are not data of the file.
    f.device(1).tables().visual().tableVis->setCell(0, 1, col::Value, QStringLiteral("5"));
    QVERIFY(!f.files.kinds().workFilesChanged());
    // A variable name is data of the file, so the same kind of edit now counts as a change.
    var.setCell(0, 1, col::Name, QStringLiteral("Год"));
    QVERIFY(f.files.kinds().workFilesChanged()); // attached, not on disk, and holding data
    f.files.unsaved();
    // unsaved() sets bit 2 of the record's visualisation alarm after a save, and clears it again.
    QCOMPARE(f.rec(1).AlarmFilesVisual & 2, 2);
    QVERIFY(f.files.saveActiveWorkFile());
    QVERIFY(!f.files.kinds().workFilesChanged());
    f.files.unsaved();
    QCOMPARE(f.rec(1).AlarmFilesVisual & 2, 0);
    // The closing question counts it, and Yes saves it.
    var.setCell(0, 2, col::Name, QStringLiteral("Месяц"));
    f.op.answers = {Answer::Yes};
    // Yes at closing saves the changed file, and the saved file is then checked for the new name.
    QVERIFY(f.files.askToSaveAtClose());
    QVERIFY(QString::fromUtf8(cp1251::decode(test::readAll(f.rec(1).NameVisual)).toUtf8()).contains(QStringLiteral("Месяц")));
}

void TstTableFiles::createOpenSaveAs()
{
    Fixture f;
    // Create: asks before replacing (with the visualisation's own text), writes, reads it again.
    const QString file = f.path(QStringLiteral("Новый.vsl"));
    // A file is already present at the chosen path, so creating there must ask before replacing
    // it.
    QVERIFY(test::writeAll(file, "x"));
    // op.files supplies the paths the file dialogs return, and op.answers supplies the answers to
    // questions, in order.
    f.op.files = {file};
    f.op.answers = {Answer::Yes};
    QVERIFY(f.files.kinds().visual().create(2404));
    QCOMPARE(f.op.questions.last(), workfiletexts::kReplaceChosenVisual);
    QCOMPARE(f.rec(0).NameVisual, file);
    // Creating a visualisation switches the mode to Visualisation, sets the sub-mode to 0, and
    // puts tab 2404 in front.
    QCOMPARE(f.mode, ViewMode::Visualisation);
    QCOMPARE(f.sub, 0);
    QCOMPARE(f.tabs.activeTag(), 2404);
    QVERIFY(!f.files.kinds().workFilesChanged());

    // Save as: another file, the old one untouched.
    f.device(0).tables().visual().tableVar->setCell(0, 1, col::Name, QStringLiteral("Моя"));
    const QByteArray old = test::readAll(file);
    const QString other = f.path(QStringLiteral("Другой.vsl"));
    f.op.files = {other};
    QVERIFY(f.files.kinds().visual().saveAs(2404));
    QCOMPARE(f.rec(0).NameVisual, other);
    QCOMPARE(test::readAll(file), old);
    QVERIFY(!f.files.kinds().workFilesChanged());

    // Open: a Ferrel's node refuses a Dorvik's table with the type message.
    const QString dorvikTable = f.path(QStringLiteral("Д.bin"));
    f.op.files = {dorvikTable};
    // Tag 1893 belongs to the Dorvik, so this creates a Dorvik configuration table on disk.
    QVERIFY(f.files.kinds().configTables().create(1893));
    QVERIFY(QFileInfo::exists(dorvikTable));
    f.op.files = {dorvikTable};
    f.op.messages.clear();
    // Opening that table at tag 1894, the Ferrel, shows the type message followed by kConfigParse.
    QVERIFY(!f.files.kinds().configTables().chooseAndOpen(1894));
    QCOMPARE(f.op.messages, (QStringList{QStringLiteral("Файл конфигурации не соответствует типу прибора Ferrelv1.00 !\r\n"
                                                        "Создайте новый файл конфигурации!"),
                                         tablefiles::texts::kConfigParse}));
    // A missing file says so.
    f.op.messages.clear();
    QVERIFY(!f.files.kinds().configTables().open(1894, f.path(QStringLiteral("нет.bin"))));
    // Opening a path that does not exist reports it with the path in quotes.
    QCOMPARE(f.op.messages.value(0), QStringLiteral("Файла \"%1\" не существует или он несохранен на диске!").arg(f.path(QStringLiteral("нет.bin"))));
    // Opening over unsaved tables asks first; Cancel keeps them.
    f.device(1).tables().config().tableVis->setCell(0, 1, col::CfgValue, QStringLiteral("99"));
    f.op.answers = {Answer::Cancel};
    // Cancel returns false before anything is read, and the unsaved value stays in the table.
    QVERIFY(!f.files.kinds().configTables().open(1893, dorvikTable));
    QVERIFY(f.op.questions.last().startsWith(workfiletexts::kUnsavedBeforeReplace));
    QCOMPARE(f.device(1).tables().config().tableVis->cell(0, 1, col::CfgValue), QStringLiteral("99"));
}

void TstTableFiles::startingVisualisation()
{
    Fixture f;
    // Tree tag 1381 makes device 1 the current device.
    f.project.DefineCurrentPribTree(1381);
    // No tab and no file yet: the default file is attached, and empty tables may run.
    QVERIFY(f.files.startVisualisation());
    QCOMPARE(f.tabs.activeTag(), 2405);
    QCOMPARE(f.mode, ViewMode::Visualisation);
    // A start begins new recordings in the live graphs; an archive on show stays.
    vars::TGraphList &graphs = f.device(1).tables().visual().graphs;
    QVERIFY(graphs.FCount() >= 2);
    const float value = 1;
    // Both graphs get one track and one recorded point.
    for (int k = 0; k < 2; ++k) {
        graphs.Items(k).Tracks.addTrack(QStringLiteral("Т"), QStringLiteral("255"));
        graphs.Items(k).Tracks.append(1000, &value);
    }
    graphs.Items(0).RegimGraph = 2;
    graphs.Items(0).OldFileWithData = f.path(QStringLiteral("прошлый.arc"));
    graphs.Items(1).RegimGraph = 3;
    QVERIFY(f.files.startVisualisation());
    // Graph 0, in mode 2, is cleared completely: its points, its tracks, and its old data file.
    QCOMPARE(graphs.Items(0).Tracks.count(), qsizetype(0));
    QCOMPARE(graphs.Items(0).Tracks.trackCount(), 0);
    QVERIFY(graphs.Items(0).OldFileWithData.isEmpty());
    // Graph 1, in mode 3, keeps its recorded point.
    QCOMPARE(graphs.Items(1).Tracks.count(), qsizetype(1));
    // A wrong table refuses with the message.
    f.device(1).tables().visual().tableVis->setCell(0, 1, col::Variable, QStringLiteral("Нет_такой"));
    QVERIFY(!f.files.startVisualisation());
    QCOMPARE(f.op.messages.last(), workfiletexts::kTableErrors);
}

void TstTableFiles::tabsReopenAtStart()
{
    Fixture f;
    f.files.kinds().visual().attach(2404, f.rec(0).NameVisual);
    f.device(0).tables().visual().tableVar->setCell(0, 1, col::Name, QStringLiteral("Своя"));
    f.files.kinds().configTables().attach(1893, f.rec(1).NameConfig);
    const auto [p, r] = f.device(1).tables().config().tableVis->findRow(QStringLiteral("Год"));
    f.device(1).tables().config().tableVis->setCell(p, r, col::CfgValue, QStringLiteral("2040"));
    // Both attached files are written with their edits, and the open tags are remembered before
    // the tabs are closed.
    QVERIFY(f.files.saveAll());
    const QList<int> open = f.tabs.tags();
    f.files.tabs().closeAllTabs();
    // A later start: fresh tables, the tabs of the last session opened from their files.
    Fixture g;
    // g is built the same way in its own directory, then parses f's project file, so its records
    // name the files f saved.
    g.project.ParseFileProject(f.project.params().ProjectName);
    // The tabs are reopened from their saved tags, with 1893 as the active one.
    g.files.restoreTabs(open, 1893);
    QCOMPARE(g.tabs.tags(), open);
    QCOMPARE(g.tabs.activeTag(), 1893);
    QCOMPARE(g.device(0).tables().visual().tableVar->cell(0, 1, col::Name), QStringLiteral("Своя"));
    // p and r come from f's table, which is valid here because the same device type builds the
    // same page layout.
    QCOMPARE(g.device(1).tables().config().tableVis->cell(p, r, col::CfgValue), QStringLiteral("2040"));
    // Tables just read from their files count as unchanged, and reopening shows no messages.
    QVERIFY(!g.files.kinds().workFilesChanged());
    QCOMPARE(g.op.messages, QStringList());
}

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_GUILESS_MAIN(TstTableFiles)
#include "tst_tablefiles.moc"
