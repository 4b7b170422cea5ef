// The configuration table of a Dorvik or Ferrel: built from the device type,
// with the buttons of its rows.
#include "Tabless.h"

#include <QSet>

namespace kelvo::vars {

QString RowControl::caption() const
{
    switch (kind) {
    case Write:
        return QStringLiteral("Запиcать"); // the fourth letter is a Latin c
    case Calibration:
        return QStringLiteral("Калибровка");
    case Capacity:
        return QStringLiteral("Емкость");
    case None:
        break;
    }
    return {};
}

QString RowControl::hint() const
{
    switch (kind) {
    case Write:
        return QStringLiteral("Записать значение в прибор");
    case Calibration:
        return QStringLiteral("Калибровка аналогового входа или входа питания  прибора");
    case Capacity:
        return QStringLiteral("Запуск/останов измерения емкости батареи ");
    case None:
        break;
    }
    return {};
}

void TTabless::CreateTableFromSV()
{
    const TSpaceVar *type = m_ctx.type;
    // With no type the group list stays empty, so the page loop below never reaches type->FValue.
    if (!isConfigTable())
        return;
    QStringList groups;
    if (type)
        for (const TVariable &v : type->FValue)
            if (!v.GroupConfig.isEmpty() && !groups.contains(v.GroupConfig))
                groups << v.GroupConfig;
    groups.sort(Qt::CaseInsensitive);
    QList<TablePage> pages;
    for (const QString &g : groups) {
        TablePage p = newPage(g);
        // Row 0 carries the group's caption in the remark column, and the group's variables start
        // at row 1, in the device type's order.
        p.rows[0][col::CfgRem] = g;
        int row = 1;
        for (const TVariable &v : type->FValue) {
            if (v.GroupConfig != g || !v.InConfig)
                continue;
            // The grid grows by one row whenever fewer than three spare rows remain.
            if (row >= p.rows.size())
                p.rows << QStringList(columnCount(), QString());
            p.rows[row][col::CfgVariable] = v.Name;
            p.rows[row][col::CfgValue] = v.DefValue;
            p.rows[row][col::CfgRem] = v.Rem;
            if (int(p.rows.size()) - 1 - row < 3)
                p.rows << QStringList(columnCount(), QString());
            ++row;
        }
        pages << p;
    }
    // A table always has a page, also for a type without configuration
    // groups: the views and the page commands rely on one.
    if (pages.isEmpty())
        pages << newPage(pageBaseName() + QLatin1Char('0'));
    // The page named like the type's active group is moved to the front, so index 0 opens it; with
    // no match, the first group in sorted order opens.
    int active = 0;
    for (int i = 0; i < pages.size(); ++i) {
        if (type && pages[i].caption == type->FGroupConfigActive) {
            pages.move(i, 0);
            break;
        }
    }
    setPages(std::move(pages), active);
    // Buttons are attached by the variable names in the rows, so they can only be added once the
    // pages are set.
    AddControlFromSV();
}

void TTabless::AddControlFromSV()
{
    const TSpaceVar *type = m_ctx.type;
    if (!isConfigTable() || !type)
        return;
    for (int p = 0; p < m_pages.size(); ++p) {
        // Cleared first, so running this again after the rows change leaves no button on a row
        // that no longer asks for one.
        m_pages[p].controls.clear();
        for (int r = 0; r < m_pages[p].rows.size(); ++r) {
            // Rows whose variable is not in the device type, or whose Control text is none of the
            // three below, get no button.
            const int i = type->indexOfName(m_pages[p].rows[r].value(col::CfgVariable));
            if (i < 0)
                continue;
            const QString &control = type->FValue[i].Control;
            RowControl c;
            // The tag is the variable's index in the device type; pressControl passes it on with
            // the request.
            c.tag = i;
            if (control == QLatin1String("ControlSetButton"))
                c.kind = RowControl::Write;
            else if (control == QLatin1String("ControlCalibrAIn"))
                c.kind = RowControl::Calibration;
            else if (control == QLatin1String("ControlStartCap"))
                c.kind = RowControl::Capacity;
            else
                continue;
            m_pages[p].controls.insert(r, c);
            setCell(p, r, col::Control, c.caption() + QString(8, QLatin1Char(' ')));
        }
    }
    emit structureChanged();
}

// Acts only with FControlView set and a button on that row; a row without one is not in the map
// and is ignored.
void TTabless::pressControl(int page, int row)
{
    if (page < 0 || page >= m_pages.size() || !FControlView)
        return;
    const auto it = m_pages[page].controls.constFind(row);
    if (it == m_pages[page].controls.constEnd())
        return;
    if (it->kind == RowControl::Write) {
        // For a write, FWriteFileConfig and FCodeOp are set before the signal, so a handler that
        // reads them sees this request.
        FWriteFileConfig = true;
        FCodeOp = it->tag;
        emit writeRequested(it->tag);
    } else {
        emit controlRequested(it->tag, it->kind);
    }
}

} // namespace kelvo::vars
