/*
 * Implements "table show": reads a table file's bytes, decodes them from CP1251 and parses them as
 * JSON only to learn the file's "TypeFile" kind and "SpaceVarName" device type, then reads the
 * whole document into a DeviceTables for that type and prints its tables. A configuration-table
 * file yields only its TableVis; any other kind is read as a visualisation and yields TableVar,
 * TableVis and TableTrack. Output is JSON through jsonout or tab-separated text page by page; both
 * skip rows whose cells are all empty and number pages and rows from one. Messages from the reader
 * go to standard error and make the exit status 1 even when reading succeeded.
 */
#include "TableCli.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "devices/SpaceVar.h"
#include "text/Cp1251.h"
#include "text/Json.h"
#include "project/DeviceTables.h"
#include "project/TableFiles.h"

namespace kelvo::cli {
namespace {

using namespace kelvo::vars;

// A table's pages for --json: the rows that hold something, as text.
QJsonObject tableJson(const QString &key, const TTabless &t)
{
    // Row numbers come from the row's position, so skipped rows leave gaps: rows 0 and 2 holding
    // text give "row" 1 and 3.
    QJsonArray pages;
    for (int p = 0; p < t.pageCount(); ++p) {
        QJsonArray rows;
        for (int r = 0; r < t.rowCount(p); ++r) {
            const QStringList &cells = t.page(p).rows[r];
            // A row with no cells at all also counts as empty, since all_of over an empty range is
            // true.
            if (std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.isEmpty(); }))
                continue;
            rows.append(QJsonObject{{QStringLiteral("row"), r + 1}, {QStringLiteral("cells"), QJsonArray::fromStringList(cells)}});
        }
        // Only the page whose index equals activePage() gets "active": true.
        pages.append(QJsonObject{{QStringLiteral("page"), p + 1}, {QStringLiteral("caption"), t.page(p).caption},
                                 {QStringLiteral("active"), p == t.activePage()}, {QStringLiteral("rows"), rows}});
    }
    return {{QStringLiteral("name"), key}, {QStringLiteral("headers"), QJsonArray::fromStringList(t.headers())},
            {QStringLiteral("pages"), pages}};
}

// Each page prints a heading, the tab-joined headers, its non-empty rows numbered as in tableJson,
// then a blank line.
void show(const QString &key, const TTabless &t)
{
    for (int p = 0; p < t.pageCount(); ++p) {
        printOut(QStringLiteral("== %1, page %2 of %3: %4%5")
                     .arg(key)
                     .arg(p + 1)
                     .arg(t.pageCount())
                     .arg(t.page(p).caption, p == t.activePage() ? QStringLiteral(" (active)") : QString()));
        printOut(t.headers().join(QLatin1Char('\t')));
        for (int r = 0; r < t.rowCount(p); ++r) {
            const QStringList &cells = t.page(p).rows[r];
            if (std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.isEmpty(); }))
                continue;
            printOut(QString::number(r + 1) + QLatin1Char('\t') + cells.join(QLatin1Char('\t')));
        }
        printOut(QString());
    }
}

// Exit 2 for a wrong operand count; 1 for an unreadable file, an unknown type, a failed read or
// any reader message; otherwise 0.
int tableCommand(Args &parsed)
{
    const QStringList &args = parsed.operands;
    if (args.size() != 1) {
        printErr(usageOf(QStringLiteral("table")));
        return 2;
    }
    const QString &file = args[0];
    QString error;
    const auto bytes = tablefiles::readFileBytes(file, &error);
    if (!bytes) {
        printErr(error + QStringLiteral(" ") + file);
        return 1;
    }
    // The file names its device type and its kind.
    const auto root = json::parse(cp1251::decodeFileText(*bytes));
    // A parse failure or a root that is not an object leaves both pointers null, which ends in the
    // refusal below.
    const JsonValue *typeFile = root && root->isObject() ? root->find(QStringLiteral("TypeFile")) : nullptr;
    const JsonValue *sv = root && root->isObject() ? root->find(QStringLiteral("SpaceVarName")) : nullptr;
    // SpaceVarName must be a scalar that devicetypes::byName recognises; anything else leaves type
    // null.
    const TSpaceVar *type = sv && sv->isScalar() ? devicetypes::byName(sv->text()) : nullptr;
    if (!typeFile || !type) {
        printErr(file + QStringLiteral(": not a visualisation or configuration-table file of a known device type"));
        return 1;
    }
    // Any TypeFile text other than "Configuration" is read as a visualisation file.
    const bool config = typeFile->text() == QLatin1String("Configuration");
    DeviceTables tables(type, nullptr);
    tables.setImageVariable(2);
    // The raw bytes are read again here in full; the JSON parse above only chose the kind and the
    // device type.
    const auto out = tablefiles::readDocument(tables, config ? tablefiles::Kind::Configuration : tablefiles::Kind::Visualisation,
                                              *bytes, type->FSVName);
    for (const QString &m : out.messages)
        printErr(m);
    if (!out.ok)
        return 1;
    if (jsonout::on()) {
        QJsonArray list;
        if (config)
            list.append(tableJson(QStringLiteral("TableVis"), *tables.config().tableVis));
        else
            list = {tableJson(QStringLiteral("TableVar"), *tables.visual().tableVar), tableJson(QStringLiteral("TableVis"), *tables.visual().tableVis),
                    tableJson(QStringLiteral("TableTrack"), *tables.visual().tableGraph)};
        jsonout::write({{QStringLiteral("file"), file}, {QStringLiteral("kind"), typeFile->text()},
                        {QStringLiteral("deviceType"), type->FSVName}, {QStringLiteral("tables"), list}});
        // Messages that did not stop the read still give exit status 1, as in the text form.
        return out.messages.isEmpty() ? 0 : 1;
    }
    printOut(file + QStringLiteral(": ") + typeFile->text() + QStringLiteral(", ") + type->FSVName);
    printOut(QString());
    if (config) {
        show(QStringLiteral("TableVis"), *tables.config().tableVis);
    } else {
        show(QStringLiteral("TableVar"), *tables.visual().tableVar);
        show(QStringLiteral("TableVis"), *tables.visual().tableVis);
        show(QStringLiteral("TableTrack"), *tables.visual().tableGraph);
    }
    return out.messages.isEmpty() ? 0 : 1;
}

} // namespace

QList<Command> tableCommands()
{
    return {{QStringLiteral("table show"), QStringLiteral("print the tables of a visualisation or configuration-table file"),
             QStringLiteral("FILE"), {}, LineUse::None,
             QStringLiteral("prints the tables of a visualisation file (*.vsl) or of a Dorvik's or Ferrel's\n"
                            "configuration-table file, page by page: the rows that hold something, numbered"),
             &tableCommand}};
}

} // namespace kelvo::cli
