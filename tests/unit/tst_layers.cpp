// The engine's folders stand in layers, each including only folders below it:
// a folder can then be read, tested and changed knowing only what lies under
// it, and no change low down is held up by code high up that it cannot see.
// Lowest first: the texts, the task queue and the settings; the RPC client
// and the line; the device types and the protocols spoken over the line; the
// controller's configuration, the variable tables, the graphs over them and
// the event records; the project with its devices and work files; the
// exchange cycle that works on the project; above it the search, the
// service commands, the slave tools and the window's view state; and on top
// the engine that puts the line, the cycle and the search together. The
// top-level headers (Operator.h) hold the interfaces every layer talks
// through and include none of the folders.
//
// The test reads every quoted #include of src/core (an include is looked for
// beside the including file first, then from src/core, as the compiler does)
// and fails on an edge between folders that the table below does not allow,
// and when the table or the include graph found holds a cycle.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const QString kTop = QStringLiteral("(top)"); // the headers directly in src/core

struct Layer
{
    QString folder;
    QStringList mayInclude;
};

// Each folder with the folders its sources may include, lowest layer first.
// Every folder may include the top-level headers as well.
const QList<Layer> kLayers = {
    {kTop, {}},
    {"text", {}},
    {"tasks", {}},
    {"settings", {"text"}},
    {"xmlrpc", {"settings", "text"}},
    {"link", {"settings", "text", "xmlrpc"}},
    {"devices", {"text"}},
    {"protocols", {"devices", "link", "text"}},
    {"config", {"devices", "link", "protocols", "tasks", "text"}},
    {"variables", {"config", "devices", "text"}},
    {"graphs", {"text", "variables"}},
    {"events", {"config", "link", "protocols", "settings", "tasks", "text"}},
    {"project", {"config", "devices", "events", "graphs", "link", "tasks", "text", "variables"}},
    {"exchange",
     {"config", "devices", "events", "link", "project", "protocols", "settings", "tasks", "text", "variables", "xmlrpc"}},
    {"search", {"config", "devices", "exchange", "link", "project", "text"}},
    {"service", {"devices", "events", "exchange", "link", "project", "protocols", "settings", "text"}},
    {"slavetools", {"config", "link", "protocols", "service", "text"}},
    {"shell", {"devices", "link", "text"}},
    {"engine", {"exchange", "link", "project", "search", "service", "settings", "tasks", "text"}},
};

using Graph = QMap<QString, QSet<QString>>;

struct Include
{
    QString from; // the including file, relative to the root
    QString to;   // the included file, relative to the root
};

struct Scan
{
    QList<Include> includes;
    QStringList unresolved; // "file: name" of includes found nowhere
    QSet<QString> folders;
};

QString folderOf(const QString &relativePath)
{
    const qsizetype slash = relativePath.indexOf(QLatin1Char('/'));
    return slash < 0 ? kTop : relativePath.left(slash);
}

// Every quoted include of the sources under `root`, resolved to a file.
Scan scanIncludes(const QString &root)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    const QDir rootDir(root);
    Scan scan;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = rootDir.relativeFilePath(path);
        scan.folders.insert(folderOf(rel));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            scan.unresolved << rel + QStringLiteral(": not readable");
            continue;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(1);
            const QFileInfo beside(QFileInfo(path).dir(), name);
            const QFileInfo fromRoot(rootDir, name);
            if (beside.isFile())
                scan.includes.append(Include{rel, QDir::cleanPath(rootDir.relativeFilePath(beside.absoluteFilePath()))});
            else if (fromRoot.isFile())
                scan.includes.append(Include{rel, QDir::cleanPath(name)});
            else
                scan.unresolved << rel + QStringLiteral(": ") + name;
        }
    }
    return scan;
}

Graph folderGraph(const QList<Include> &includes)
{
    Graph g;
    for (const Include &i : includes) {
        const QString from = folderOf(i.from), to = folderOf(i.to);
        g[from];
        if (from != to)
            g[from].insert(to);
    }
    return g;
}

// One cycle of `g` as its folders in order (the first repeated at the end),
// or nothing.
QStringList findCycle(const Graph &g)
{
    enum class Mark { None, OnPath, Done };
    QMap<QString, Mark> mark;
    QStringList path;
    QStringList cycle;
    std::function<bool(const QString &)> visit = [&](const QString &v) {
        mark[v] = Mark::OnPath;
        path << v;
        QStringList next(g.value(v).begin(), g.value(v).end());
        next.sort(); // the same cycle reported every run
        for (const QString &w : next) {
            if (mark.value(w) == Mark::OnPath) {
                cycle = path.mid(path.indexOf(w)) << w;
                return true;
            }
            if (mark.value(w) == Mark::None && visit(w))
                return true;
        }
        path.removeLast();
        mark[v] = Mark::Done;
        return false;
    };
    for (auto it = g.begin(); it != g.end(); ++it)
        if (mark.value(it.key()) == Mark::None && visit(it.key()))
            return cycle;
    return {};
}

Graph tableGraph()
{
    Graph g;
    for (const Layer &l : kLayers)
        g[l.folder] = QSet<QString>(l.mayInclude.begin(), l.mayInclude.end());
    return g;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TstLayers : public QObject
{
    Q_OBJECT

private slots:
    // The cycle search itself, on small graphs.
    void cycleSearch_data()
    {
        QTest::addColumn<QStringList>("edges"); // "a>b"
        QTest::addColumn<bool>("cyclic");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("chain") << QStringList{"a>b", "b>c", "a>c"} << false;
        QTest::newRow("diamond") << QStringList{"a>b", "a>c", "b>d", "c>d"} << false;
        QTest::newRow("two folders") << QStringList{"a>b", "b>a"} << true;
        QTest::newRow("long way round") << QStringList{"a>b", "b>c", "c>d", "d>b", "a>e"} << true;
        QTest::newRow("behind an acyclic part") << QStringList{"a>b", "c>d", "d>e", "e>c"} << true;
    }
    void cycleSearch()
    {
        QFETCH(QStringList, edges);
        QFETCH(bool, cyclic);
        Graph g;
        for (const QString &e : edges)
            g[e.section(QLatin1Char('>'), 0, 0)].insert(e.section(QLatin1Char('>'), 1, 1));
        const QStringList cycle = findCycle(g);
        QCOMPARE(!cycle.isEmpty(), cyclic);
        for (qsizetype i = 0; i + 1 < cycle.size(); ++i)
            QVERIFY2(g.value(cycle[i]).contains(cycle[i + 1]), qPrintable(cycle.join(QStringLiteral(" > "))));
        if (cyclic)
            QCOMPARE(cycle.first(), cycle.last());
    }

    // Includes are placed as the compiler finds them: beside the including
    // file first, then from the root; a folder's subfolders belong to it.
    void includesResolved()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        writeFile(root + "/Top.h", "#pragma once\n");
        writeFile(root + "/low/Low.h", "#pragma once\n");
        writeFile(root + "/low/Same.h", "#pragma once\n");
        writeFile(root + "/high/Same.h", "#pragma once\n");
        writeFile(root + "/high/sub/Deep.cpp", "#include \"high/Same.h\"\n#include \"low/Low.h\"\n");
        writeFile(root + "/high/High.cpp", "#include \"High.h\"\n"
                                           "  #  include \"Same.h\"\n"
                                           "#include \"Top.h\"\n"
                                           "#include \"low/Low.h\"\n"
                                           "#include <QString>\n"
                                           "// #include \"low/Same.h\"\n"
                                           "#include \"Missing.h\"\n");
        writeFile(root + "/high/High.h", "#pragma once\n#include \"low/Same.h\"\n");

        const Scan scan = scanIncludes(root);
        QStringList found;
        for (const Include &i : scan.includes)
            found << i.from + QStringLiteral(" > ") + i.to;
        found.sort();
        QCOMPARE(found, (QStringList{"high/High.cpp > Top.h", "high/High.cpp > high/High.h", "high/High.cpp > high/Same.h",
                                     "high/High.cpp > low/Low.h", "high/High.h > low/Same.h", "high/sub/Deep.cpp > high/Same.h",
                                     "high/sub/Deep.cpp > low/Low.h"}));
        QCOMPARE(scan.unresolved, QStringList{"high/High.cpp: Missing.h"});

        const Graph g = folderGraph(scan.includes);
        QCOMPARE(g.value("high"), (QSet<QString>{kTop, "low"}));
        QVERIFY(g.value("low").isEmpty());
    }

    void tableHasNoCycle()
    {
        QSet<QString> named;
        for (const Layer &l : kLayers) {
            QVERIFY2(!named.contains(l.folder), qPrintable(l.folder + QStringLiteral(" has two rows")));
            named.insert(l.folder);
        }
        for (const Layer &l : kLayers)
            for (const QString &f : l.mayInclude)
                QVERIFY2(named.contains(f), qPrintable(l.folder + QStringLiteral(" names ") + f + QStringLiteral(", which has no row")));
        const QStringList cycle = findCycle(tableGraph());
        QVERIFY2(cycle.isEmpty(), qPrintable(QStringLiteral("the table holds the cycle ") + cycle.join(QStringLiteral(" > "))));
    }

    void coreFollowsTheTable()
    {
        const Scan scan = scanIncludes(QStringLiteral(KELVO_CORE_SOURCE_DIR));
        QVERIFY2(!scan.includes.isEmpty(), "no include found under " KELVO_CORE_SOURCE_DIR);
        QVERIFY2(scan.unresolved.isEmpty(), qPrintable(QStringLiteral("includes found nowhere:\n  ") + scan.unresolved.join("\n  ")));

        const Graph table = tableGraph();
        QStringList faults; // all of them at once, the cycle first
        const QStringList cycle = findCycle(folderGraph(scan.includes));
        if (!cycle.isEmpty())
            faults << QStringLiteral("the folders include each other: ") + cycle.join(QStringLiteral(" > "));
        QStringList missingRows;
        for (const QString &f : scan.folders)
            if (!table.contains(f))
                missingRows << f;
        missingRows.sort();
        if (!missingRows.isEmpty())
            faults << QStringLiteral("folders without a row in the table: ") + missingRows.join(", ");
        QStringList staleRows;
        for (const Layer &l : kLayers)
            if (!scan.folders.contains(l.folder))
                staleRows << l.folder;
        if (!staleRows.isEmpty())
            faults << QStringLiteral("rows for folders that are gone: ") + staleRows.join(", ");

        QStringList outside;
        for (const Include &i : scan.includes) {
            const QString from = folderOf(i.from), to = folderOf(i.to);
            if (from != to && to != kTop && !table.value(from).contains(to))
                outside << QStringLiteral("%1 > %2 (%3 includes %4)").arg(from, to, i.from, i.to);
        }
        outside.sort();
        if (!outside.isEmpty())
            faults << QStringLiteral("includes outside the table:\n  ") + outside.join("\n  ");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

QTEST_GUILESS_MAIN(TstLayers)
#include "tst_layers.moc"
