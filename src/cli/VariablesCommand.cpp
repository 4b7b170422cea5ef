/*
 * Implements "variables": looks a device type up by its short name and lists every built-in
 * variable in its FValue, as JSON, as tab-separated lines with --tsv, or as a column-aligned
 * table. The JSON and text forms derive the register and Modbus function columns the same way: a
 * variable counts as Modbus when it has a read or a write function, and its register is shown only
 * when it is nonzero or no read action computes it. Empty text fields become "-" in the text forms
 * and null in JSON.
 */
#include "VariablesCommand.h"

#include "CliOperator.h"
#include "JsonOut.h"
#include "devices/SpaceVar.h"

namespace kelvo::cli {
namespace {

// Empty cells print as "-" so every column keeps a visible value and the tab-separated form keeps
// its cell count.
QString dash(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("-") : s;
}

int variablesCommand(Args &args)
{
    const bool tsv = args.takeFlag(QStringLiteral("--tsv"));
    // With no operand the name is empty; if no type matches it, the error below says that a type
    // is needed.
    const QString typeName = args.operands.value(0);
    // A second operand is refused with exit 2 before any lookup.
    if (args.operands.size() > 1) {
        printErr(QStringLiteral("unexpected argument: ") + args.operands[1]);
        printErr(usageOf(QStringLiteral("variables")));
        return 2;
    }
    const TSpaceVar *type = devicetypes::byShortName(typeName);
    if (!type) {
        printErr(typeName.isEmpty() ? QStringLiteral("variables needs a device type")
                                    : QStringLiteral("unknown device type: ") + typeName);
        printErr(usageOf(QStringLiteral("variables")));
        return 2;
    }

    if (jsonout::on()) {
        // The same columns, each a member; what the text shows as "-" is null.
        const QJsonValue null(QJsonValue::Null);
        auto text = [&](const QString &s) { return s.isEmpty() ? null : QJsonValue(s); };
        QJsonArray list;
        for (const TVariable &v : type->FValue) {
            const bool modbus = v.FuncReadMB || v.FuncWriteMB;
            // For example, AdrRegMB 0 with a read action gives a null register, while AdrRegMB 0
            // with no read action gives 0.
            const bool fixedRegister = modbus && (v.AdrRegMB != 0 || v.ActionByRead.isEmpty());
            list.append(QJsonObject{{QStringLiteral("name"), v.Name}, {QStringLiteral("identifier"), v.Ident},
                                    {QStringLiteral("type"), v.Types}, {QStringLiteral("access"), text(v.RW)},
                                    {QStringLiteral("default"), text(v.DefValue)}, {QStringLiteral("format"), v.DefaultFormat},
                                    {QStringLiteral("image"), text(v.Image)},
                                    {QStringLiteral("register"), fixedRegister ? QJsonValue(qint64(v.AdrRegMB)) : null},
                                    {QStringLiteral("readFunction"), modbus ? QJsonValue(v.FuncReadMB) : null},
                                    {QStringLiteral("writeFunction"), modbus ? QJsonValue(v.FuncWriteMB) : null},
                                    {QStringLiteral("group"), text(v.GroupConfig)}, {QStringLiteral("readAction"), text(v.ActionByRead)},
                                    {QStringLiteral("writeAction"), text(v.ActionByWrite)}, {QStringLiteral("description"), text(v.Rem)}});
        }
        jsonout::write({{QStringLiteral("deviceType"), type->FSVName}, {QStringLiteral("variables"), list}});
        return 0;
    }
    QList<QStringList> table;
    // The header row comes first; its twelve cells also fix the column count used for the widths
    // below.
    table << QStringList{QStringLiteral("Name"),     QStringLiteral("Identifier"), QStringLiteral("Type"),
                         QStringLiteral("Access"),   QStringLiteral("Default"),    QStringLiteral("Format"),
                         QStringLiteral("Image"),    QStringLiteral("Register"),   QStringLiteral("Fn R/W"),
                         QStringLiteral("Group"),    QStringLiteral("Actions"),    QStringLiteral("Description")};
    for (const TVariable &v : type->FValue) {
        const bool modbus = v.FuncReadMB || v.FuncWriteMB;
        // Register 0 is a real coil or input; rows whose register an action
        // computes at run time show none.
        const bool fixedRegister = modbus && (v.AdrRegMB != 0 || v.ActionByRead.isEmpty());
        // Both actions share one cell, e.g. "read: A, write: B"; with neither, dash turns the
        // empty join into "-".
        QStringList actions;
        if (!v.ActionByRead.isEmpty())
            actions << QStringLiteral("read: ") + v.ActionByRead;
        if (!v.ActionByWrite.isEmpty())
            actions << QStringLiteral("write: ") + v.ActionByWrite;
        // The Fn R/W cell shows both function codes, e.g. read 3 and write 6 give "3/6"; a
        // variable with only one of them shows 0 for the other.
        table << QStringList{v.Name,
                             v.Ident,
                             v.Types,
                             dash(v.RW),
                             dash(v.DefValue),
                             v.DefaultFormat,
                             dash(v.Image),
                             fixedRegister ? QString::number(v.AdrRegMB) : QStringLiteral("-"),
                             modbus ? QStringLiteral("%1/%2").arg(v.FuncReadMB).arg(v.FuncWriteMB) : QStringLiteral("-"),
                             dash(v.GroupConfig),
                             dash(actions.join(QStringLiteral(", "))),
                             dash(v.Rem)};
    }

    if (tsv) {
        for (const QStringList &row : table)
            printOut(row.join(QLatin1Char('\t')));
        return 0;
    }
    // Every row has the same twelve cells as the header, so indexing widths by column stays in
    // range.
    QList<qsizetype> widths(table.first().size(), 0);
    for (const QStringList &row : table)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const QStringList &row : table) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        printOut(line.trimmed());
    }
    return 0;
}

} // namespace

// The text after the options is empty, so the help shows only the summary, operand and --tsv line.
QList<Command> variablesCommands()
{
    return {{QStringLiteral("variables"), QStringLiteral("print a device type's built-in variables (its register map)"),
             QStringLiteral("Zelvar|Dorvik|Ferrel"), {{"--tsv", nullptr, "tab-separated, for a script"}}, LineUse::None, QString(),
             &variablesCommand}};
}

} // namespace kelvo::cli
