/*
 * Turns a device's tables into the JSON text of a configuration or visualisation work file and
 * back. documentText writes a header of file type, version and device type name, then each table
 * with its active page. readDocument decodes Windows-1251 text, checks that header in order and
 * fails before touching any table if it does not match; it then loads each table and rebuilds any
 * that does not read. readFileBytes reads at most kMaxFileSize bytes and reports a read error
 * otherwise.
 */
#include "TableFiles.h"

#include "project/DeviceTables.h"
#include "text/Cp1251.h"
#include "text/Json.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace kelvo::vars::tablefiles {
namespace {

// Upper bound for a work file read: 64 MiB.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
const QString kVersion = QStringLiteral("1.00");

QString typeFile(Kind kind)
{
    return kind == Kind::Configuration ? QStringLiteral("Configuration") : QStringLiteral("Visualisation");
}

void put(JsonValue &root, const QString &key, const TTabless &table, const QString &failure, QStringList *messages)
{
    // The active page is stored under the key with "AP" appended, as a number in text form. It is
    // written even when the table itself cannot be produced.
    root.insert(key + QStringLiteral("AP"), QString::number(table.activePage()));
    if (auto json = table.TableToJSON())
        root.insert(key, std::move(*json));
    else if (messages)
        *messages << failure;
}

void setActive(TTabless &table, const JsonValue &root, const QString &key)
{
    // The page is applied only when the key is present, scalar, parses as an integer and lies in
    // 0..pageCount-1; otherwise the table keeps its current page.
    if (const JsonValue *ap = root.find(key); ap && ap->isScalar())
        if (const auto i = parseInt(ap->text()); i && *i >= 0 && *i < table.pageCount())
            table.setActivePage(*i);
}

} // namespace

QString documentText(const DeviceTables &tables, Kind kind, QStringList *messages)
{
    JsonValue root = JsonValue::object();
    root.insert(QStringLiteral("TypeFile"), typeFile(kind));
    root.insert(QStringLiteral("Version"), kVersion);
    root.insert(QStringLiteral("SpaceVarName"), tables.type() ? tables.type()->FSVName : QString());
    // A configuration document holds only the configuration side's TableVis. A visualisation
    // document holds the variable, watch and track tables plus the graph settings.
    if (kind == Kind::Configuration) {
        put(root, QStringLiteral("TableVis"), *tables.config().tableVis, QStringLiteral("Ошибка записи таблицы конфигурации!"), messages);
    } else {
        const VariablesSide &v = tables.visual();
        put(root, QStringLiteral("TableVar"), *v.tableVar, QStringLiteral("Ошибка записи таблицы переменных!"), messages);
        put(root, QStringLiteral("TableVis"), *v.tableVis, QStringLiteral("Ошибка записи таблицы визуализации!"), messages);
        put(root, QStringLiteral("TableTrack"), *v.tableGraph, QStringLiteral("Ошибка записи таблицы треков!"), messages);
        if (auto graphs = v.graphs.ImageAndParamsToJSON())
            root.insert(QStringLiteral("ImageAndParams"), std::move(*graphs));
        else if (messages)
            *messages << QStringLiteral("Ошибка записи параметров графиков!");
    }
    return json::format(root);
}

std::optional<QByteArray> readFileBytes(const QString &path, QString *message)
{
    std::optional<QByteArray> bytes = readWholeFile(path, kMaxFileSize);
    if (!bytes)
        *message = texts::kReadError;
    return bytes;
}

ReadOutcome readDocument(DeviceTables &tables, Kind kind, const QByteArray &bytes, const QString &typeName)
{
    ReadOutcome out;
    const bool config = kind == Kind::Configuration;
    auto fail = [&](const QString &message) {
        out.messages << message;
        return out;
    };
    // Invalid JSON, a non-object root, a wrong TypeFile, a wrong Version and a device type
    // mismatch are checked in that order. Each returns with ok false before any table is changed.
    const std::optional<JsonValue> root = json::parse(cp1251::decodeFileText(bytes));
    if (!root)
        return fail(texts::kBadJson);
    if (!root->isObject())
        return fail(texts::kReadError);
    const JsonValue *type = root->find(QStringLiteral("TypeFile"));
    const JsonValue *version = root->find(QStringLiteral("Version"));
    if (!type || !version || !type->isScalar() || type->text() != typeFile(kind))
        return fail(config ? texts::kNotConfig : texts::kNotVisual);
    if (!version->isScalar() || version->text() != kVersion)
        return fail(config ? texts::kConfigVersion : texts::kVisualVersion);
    // A missing SpaceVarName is accepted; only a present name that differs from typeName refuses
    // the file.
    if (const JsonValue *sv = root->find(QStringLiteral("SpaceVarName")); sv && sv->isScalar() && sv->text() != typeName) {
        return fail((config ? QStringLiteral("Файл конфигурации не соответствует типу прибора ")
                            : QStringLiteral("Файл визуализации не соответствует типу прибора "))
                    + typeName + QStringLiteral(" !\r\n")
                    + (config ? QStringLiteral("Создайте новый файл конфигурации!") : QStringLiteral("Создайте новый файл визуализации!")));
    }

    // A table that does not read is rebuilt as a new file has it: what the
    // tables held before belongs to another file and must not be saved
    // under this one's name.
    auto load = [&](TTabless &table, const QString &key, const QString &failure, const std::function<void()> &rebuild) {
        const JsonValue *json = root->find(key);
        if (json && table.JSONToTable(*json)) {
            setActive(table, *root, key + QStringLiteral("AP"));
            return;
        }
        out.messages << failure;
        rebuild();
        table.check();
    };
    // The configuration variable list is emptied before its table loads. ok is true even when the
    // table had to be rebuilt; the message stays in out.messages.
    if (config) {
        VariablesSide &c = tables.config();
        c.varList.Clear();
        load(*c.tableVis, QStringLiteral("TableVis"), QStringLiteral("Ошибка чтения таблицы конфигурации!"),
             [&] { tables.buildConfigEmpty(); });
        out.ok = true;
        return out;
    }
    VariablesSide &v = tables.visual();
    load(*v.tableVar, QStringLiteral("TableVar"), QStringLiteral("Ошибка чтения таблицы переменных!"),
         [&] { v.tableVar->CreateTSTableDemand(); });
    load(*v.tableVis, QStringLiteral("TableVis"), QStringLiteral("Ошибка чтения таблицы визуализации!"),
         [&] { v.tableVis->CreateTSTableDemand(); });
    load(*v.tableGraph, QStringLiteral("TableTrack"), QStringLiteral("Ошибка чтения таблицы треков!"),
         [&] { v.tableGraph->CreateTSTableDemand(); });
    // One graph per graph page: the settings read fill them in page order.
    const JsonValue *params = root->find(QStringLiteral("ImageAndParams"));
    // Graph settings that are missing or fail to read are replaced by defaults stamped with the
    // current time.
    if (!params || !v.graphs.JSONToImageAndParams(*params, &out.messages)) {
        out.messages << QStringLiteral("Ошибка чтения параметров графиков!");
        v.graphs.CreateAllImageAndParamsDemand(QDateTime::currentDateTime());
    }
    // Runs after all three tables and the graphs are in place, whether each was read or rebuilt.
    v.tableVar->ImageVarInTable();
    out.ok = true;
    return out;
}

} // namespace kelvo::vars::tablefiles
