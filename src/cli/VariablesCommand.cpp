#include "VariablesCommand.h"

#include "CliOperator.h"
#include "devices/SpaceVar.h"

namespace kelvo::cli {
namespace {

QString dash(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("-") : s;
}

} // namespace

QString variablesUsage()
{
    return QStringLiteral("usage: kelvo-cli variables Zelvar|Dorvik|Ferrel [--tsv]");
}

int variablesCommand(const QStringList &args)
{
    QString typeName;
    bool tsv = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--tsv"))
            tsv = true;
        else if (typeName.isEmpty() && !a.startsWith(QLatin1String("--")))
            typeName = a;
        else {
            printErr(QStringLiteral("unexpected argument: ") + a);
            printErr(variablesUsage());
            return 2;
        }
    }
    const TSpaceVar *type = devicetypes::byShortName(typeName);
    if (!type) {
        printErr(typeName.isEmpty() ? QStringLiteral("variables needs a device type")
                                    : QStringLiteral("unknown device type: ") + typeName);
        printErr(variablesUsage());
        return 2;
    }

    QList<QStringList> table;
    table << QStringList{QStringLiteral("Name"),     QStringLiteral("Identifier"), QStringLiteral("Type"),
                         QStringLiteral("Access"),   QStringLiteral("Default"),    QStringLiteral("Format"),
                         QStringLiteral("Image"),    QStringLiteral("Register"),   QStringLiteral("Fn R/W"),
                         QStringLiteral("Group"),    QStringLiteral("Actions"),    QStringLiteral("Description")};
    for (const TVariable &v : type->FValue) {
        const bool modbus = v.FuncReadMB || v.FuncWriteMB;
        // Register 0 is a real coil or input; rows whose register an action
        // computes at run time show none.
        const bool fixedRegister = modbus && (v.AdrRegMB != 0 || v.ActionByRead.isEmpty());
        QStringList actions;
        if (!v.ActionByRead.isEmpty())
            actions << QStringLiteral("read: ") + v.ActionByRead;
        if (!v.ActionByWrite.isEmpty())
            actions << QStringLiteral("write: ") + v.ActionByWrite;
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

} // namespace kelvo::cli
