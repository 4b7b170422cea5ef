// The tables' checks: the variable table with its resolvers against the
// device type, the watch and track tables against the variable list, the
// display mode, filling the lists, and what a second click on a cell opens.
#include "Identifiers.h"
#include "Tabless.h"
#include "VarLists.h"
#include "config/VarConf.h"
#include "text/TrackColour.h"

namespace kelvo::vars {
namespace {

// The suffix joining a base name to a device address; builtinRowOf matches it and resolveRow
// builds names with it.
const QString kAdr = QStringLiteral("_Адр");

const Assignment *assignmentOf(const TVarConf *image, const TVariable &v)
{
    // Null when there is no image, for a negative number or one past the table's end, and for any
    // type other than the four point types.
    if (!image || v.Number < 0)
        return nullptr;
    auto pick = [&](const auto &table) -> const Assignment * {
        return size_t(v.Number) < table.size() ? &table[size_t(v.Number)] : nullptr;
    };
    if (v.Types == QLatin1String("AIn"))
        return pick(image->TargetAInputs);
    if (v.Types == QLatin1String("AOut"))
        return v.Number < 6 ? pick(image->TargetAOutputs) : nullptr;
    if (v.Types == QLatin1String("DIn"))
        return pick(image->TargetDInputs);
    if (v.Types == QLatin1String("DOut"))
        return pick(image->TargetDOutputs);
    return nullptr;
}

// The built-in row a declared variable stands for: the same name, or the
// name followed by "_Адр" and a device address.
const TVariable *builtinRowOf(const TSpaceVar *type, const QString &name)
{
    if (!type)
        return nullptr;
    // An exact name wins over the suffixed form; otherwise the first row in type order whose name
    // plus "_Адр" prefixes the name.
    for (const TVariable &v : type->FValue)
        if (v.Name == name)
            return &v;
    for (const TVariable &v : type->FValue) {
        const QString head = v.Name + kAdr;
        if (name.size() > head.size() && name.startsWith(head)) {
            const QString rest = name.mid(head.size());
            // At least one character must follow the suffix and all must be digits: "Temp_Адр12"
            // matches row "Temp", while "Temp_Адр" and "Temp_Адр1x" do not.
            if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
                return &v;
        }
    }
    return nullptr;
}

// Completes a declared variable from the device type's row for it.
void complete(TVariable &v, const TSpaceVar *type)
{
    const TVariable *row = builtinRowOf(type, v.Name);
    // A variable the type does not know loses its access, image and default format, so the tables
    // treat it as plain memory with no format of its own.
    if (!row) {
        v.RW.clear();
        v.Image.clear();
        v.DefaultFormat.clear();
        return;
    }
    v.RW = row->RW;
    v.Image = row->Image;
    v.ActionByWrite = row->ActionByWrite;
    v.ActionByRead = row->ActionByRead;
    v.DefaultFormat = row->DefaultFormat;
    v.AdrRegMB = row->AdrRegMB;
    v.FuncReadMB = row->FuncReadMB;
    v.FuncWriteMB = row->FuncWriteMB;
    v.ProtoсolArdax = row->ProtoсolArdax;
    v.ProtoсolMBRTU = row->ProtoсolMBRTU;
    v.ProtoсolMBASCII = row->ProtoсolMBASCII;
    // The bit address is copied only from rows of the HardNameIdent group.
    if (row->Group == QLatin1String("HardNameIdent"))
        v.AdrBit = row->AdrBit;
}

} // namespace

// --- the variable table ---

void TTabless::resolveRow(int page, int row)
{
    // Rewrites one row from the type's built-in rows; nothing happens without a type, without a
    // name or with an identifier that fails CheckVarIdent.
    const TSpaceVar *type = m_ctx.type;
    const QString name = cell(page, row, col::Name);
    IdentParts parts;
    if (!type || name.isEmpty() || !CheckVarIdent(cell(page, row, col::Ident), type->FTypeID, parts))
        return;
    if (type->isZelvar()) {
        for (const TVariable &v : type->FValue) {
            // A NameOnly variable takes its identifier from the image's assignment for it: the
            // assigned device address and number.
            if (v.Group == QLatin1String("NameOnly") && v.Name == name) {
                if (const Assignment *a = assignmentOf(m_ctx.image, v)) {
                    setCell(page, row, col::Ident, identText(v.Types, a->Address, a->Number));
                    setCell(page, row, col::VarRem, v.Rem);
                }
            } else if (v.Group == QLatin1String("NameIdent") && name.startsWith(v.Name)) {
                setCell(page, row, col::Name, v.Name + kAdr + parts.AdrPrib);
                setCell(page, row, col::Ident, identText(v.Types, parts.adrPrib(), v.AdrVarInPrib));
                setCell(page, row, col::VarRem, v.Rem);
                break;
            }
        }
        // A variable of the engineer's own keeps the identifier typed.
    } else if (type->isDorvik()) {
        // For this device type only the remark is refreshed; name and identifier stay as typed.
        for (const TVariable &v : type->FValue) {
            if (v.Group == QLatin1String("HardNameIdent") && v.Name == name) {
                setCell(page, row, col::VarRem, v.Rem);
                break;
            }
        }
    }
}

void TTabless::CheckTableVar()
{
    // Marks are collected per page, keyed by row and column, then announced together.
    if (m_kind != TableKind::Var)
        return;
    // A table without pages counts as a fill error.
    if (m_pages.isEmpty()) {
        FFillError = true;
        return;
    }
    const QStringList typeIDs = m_ctx.type ? m_ctx.type->FTypeID : QStringList();
    QList<QHash<qint64, QString>> marks(m_pages.size());
    for (int p = 0; p < m_pages.size(); ++p) {
        for (int r = 0; r < m_pages[p].rows.size(); ++r) {
            // Rows are resolved before their cells are read, so the checks below see the rewritten
            // name and identifier.
            if (m_ctx.side == Side::Visualisation)
                resolveRow(p, r);
            const QString name = cell(p, r, col::Name);
            const QString ident = cell(p, r, col::Ident);
            IdentParts parts;
            // A row with both cells empty gets no mark; the empty name passes CheckVarName, so the
            // second branch fires only for a name that is present.
            if (name.isEmpty() && !ident.isEmpty())
                marks[p].insert(TablePage::key(r, col::Name), QStringLiteral("Нет имени"));
            else if (!CheckVarName(name))
                marks[p].insert(TablePage::key(r, col::Name), QStringLiteral("Недопустимые символы в имени"));
            if (ident.isEmpty() && !name.isEmpty())
                marks[p].insert(TablePage::key(r, col::Ident), QStringLiteral("Нет идентификатора"));
            else if (!ident.isEmpty() && !CheckVarIdent(ident, typeIDs, parts))
                marks[p].insert(TablePage::key(r, col::Ident), QStringLiteral("Неверный идентификатор"));
        }
    }
    // Duplicates over every page, in page and row order.
    struct Entry
    {
        int page, row;
        QString name, ident;
    };
    QList<Entry> entries;
    // Only rows with both name and identifier take part, so a row already marked for a missing
    // part is not also reported as a repeat.
    for (int p = 0; p < m_pages.size(); ++p)
        for (int r = 0; r < m_pages[p].rows.size(); ++r)
            if (!cell(p, r, col::Name).isEmpty() && !cell(p, r, col::Ident).isEmpty())
                entries.append({p, r, cell(p, r, col::Name), cell(p, r, col::Ident)});
    QHash<QString, int> firstName, firstIdent;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        for (const auto &[map, text, column, why] :
             {std::tuple{&firstName, e.name, int(col::Name), QStringLiteral("Повтор имени")},
              std::tuple{&firstIdent, e.ident, int(col::Ident), QStringLiteral("Повтор идентификатора")}}) {
            // The first occurrence is remembered; each later one marks both itself and the first,
            // so a name on page 0 row 2 and page 1 row 5 is marked in both places.
            const auto it = map->constFind(text);
            if (it == map->constEnd()) {
                map->insert(text, i);
                continue;
            }
            const Entry &f = entries[*it];
            // insert replaces an earlier message on the same cell, so a repeat can overwrite
            // "Неверный идентификатор" on that identifier.
            marks[f.page].insert(TablePage::key(f.row, column), why);
            marks[e.page].insert(TablePage::key(e.row, column), why);
        }
    }
    bool any = false;
    for (int p = 0; p < m_pages.size(); ++p) {
        any = any || !marks[p].isEmpty();
        // Called for every page, also one without marks.
        announceMarks(p, marks[p]);
    }
    FFillError = any;
    if (m_ctx.side == Side::Visualisation && !m_ctx.visualisationRunning)
        fillVarList();
    if (!any && m_ctx.side == Side::Visualisation)
        ImageVarInTable();
}

void TTabless::fillVarList()
{
    TVarList *list = m_ctx.varList;
    if (!list)
        return;
    // Cleared before the error test, so a table with errors leaves an empty list and every watch
    // and track lookup then finds nothing.
    list->Clear();
    if (FFillError)
        return;
    for (const TablePage &p : m_pages) {
        for (const QStringList &r : p.rows) {
            if (r.value(col::Name).isEmpty() || r.value(col::Ident).isEmpty())
                continue;
            TVariable v;
            v.Name = r.value(col::Name);
            v.Ident = r.value(col::Ident);
            v.Rem = r.value(col::VarRem);
            // Each row with both name and identifier is completed from the device type before it
            // is added; the list is sorted by name at the end.
            complete(v, m_ctx.type);
            list->Add(v);
        }
    }
    list->SortName();
}

// --- the watch and track tables ---

namespace {

// The variable-list item a watch or track cell names in the display mode; -1 when none.
int lookUp(const TVarList *list, const QString &cellText, int mode)
{
    if (!list)
        return -1;
    // Searched from the end, so of two items with the same name the last wins, as with
    // lastIndexOfName elsewhere in these tables.
    for (int i = int(list->FValue.size()) - 1; i >= 0; --i) {
        const TVariable &v = list->FValue[i];
        // Mode 1 shows the name alone; any other mode shows name and identifier, as in "T1:VD0.4".
        if (mode == 1 ? v.Name == cellText : v.Name + QLatin1Char(':') + v.Ident == cellText)
            return i;
    }
    return -1;
}

} // namespace

void TTabless::CheckTableVis()
{
    if (!isWatchTable())
        return;
    // While visualisation runs the cells are not checked and the error flag is cleared.
    if (m_ctx.visualisationRunning) {
        FFillError = false;
        return;
    }
    if (m_pages.isEmpty()) {
        FFillError = true;
        return;
    }
    bool any = false;
    for (int p = 0; p < m_pages.size(); ++p) {
        QHash<qint64, QString> marks;
        for (int r = 0; r < m_pages[p].rows.size(); ++r) {
            const QString var = cell(p, r, col::Variable);
            const QString format = cell(p, r, col::Format);
            if (var.isEmpty() && !format.isEmpty())
                marks.insert(TablePage::key(r, col::Variable), QStringLiteral("Нет переменной"));
            if (format.isEmpty() && !var.isEmpty())
                marks.insert(TablePage::key(r, col::Format), QStringLiteral("Нет формата"));
            if (!var.isEmpty()) {
                const int i = lookUp(m_ctx.varList, var, m_ctx.imageVariable);
                if (i < 0) {
                    marks.insert(TablePage::key(r, col::Variable), QStringLiteral("Нет в таблице переменных"));
                } else if (const QString &def = m_ctx.varList->FValue[i].DefaultFormat; !def.isEmpty()) {
                    setCell(p, r, col::Format, def);
                    marks.remove(TablePage::key(r, col::Format));
                }
            }
            // Every row's value cell is blanked on each check.
            setCell(p, r, col::Value, QString());
        }
        any = any || !marks.isEmpty();
        announceMarks(p, marks);
    }
    FFillError = any;
}

void TTabless::CheckTableTrack()
{
    // Unlike the watch table, a running visualisation leaves FFillError as it was.
    if (m_kind != TableKind::Graph || m_ctx.visualisationRunning)
        return;
    bool any = false;
    for (int p = 0; p < m_pages.size(); ++p) {
        QHash<qint64, QString> marks;
        for (int r = 0; r < m_pages[p].rows.size(); ++r) {
            const QString name = cell(p, r, col::TrackName);
            // Only named tracks that the variable list does not hold are marked; an empty name or
            // colour passes.
            if (!name.isEmpty() && lookUp(m_ctx.varList, name, m_ctx.imageVariable) < 0)
                marks.insert(TablePage::key(r, col::TrackName), QStringLiteral("Нет в таблице переменных"));
            setCell(p, r, col::TrackValue, QString());
        }
        any = any || !marks.isEmpty();
        announceMarks(p, marks);
    }
    FFillError = any;
}

void TTabless::check()
{
    switch (m_kind) {
    case TableKind::Var:
        CheckTableVar();
        break;
    case TableKind::Vis:
        CheckTableVis();
        break;
    case TableKind::Graph:
        CheckTableTrack();
        break;
    }
}

void TTabless::ImageVarInTable()
{
    // Re-shows watch and track cells in the current display mode; namePart strips any
    // ":identifier", so cells written in either mode are found by name.
    const int mode = m_ctx.imageVariable;
    const TVarList *list = m_ctx.varList;
    auto rewrite = [&](TTabless *t, int nameColumn, int remColumn) {
        if (!t || !list)
            return;
        for (int p = 0; p < t->pageCount(); ++p) {
            for (int r = 0; r < t->rowCount(p); ++r) {
                const int i = list->lastIndexOfName(namePart(t->cell(p, r, nameColumn)));
                if (i < 0)
                    continue;
                const TVariable &v = list->FValue[i];
                // Mode 1 turns "T1:VD0.4" into "T1"; other modes turn "T1" into "T1:VD0.4".
                t->setCell(p, r, nameColumn, mode == 1 ? v.Name : v.Name + QLatin1Char(':') + v.Ident);
                // Remarks are refreshed only for the watch table; tracks pass -1.
                if (remColumn >= 0)
                    t->setCell(p, r, remColumn, v.Rem);
            }
        }
    };
    rewrite(m_ctx.visTable, col::Variable, col::VisRem);
    if (m_ctx.visTable)
        m_ctx.visTable->CheckTableVis();
    rewrite(m_ctx.trackTable, col::TrackName, -1);
    if (m_ctx.trackTable)
        m_ctx.trackTable->CheckTableTrack();
    // The mode just shown is recorded on the watch table.
    if (m_ctx.visTable)
        m_ctx.visTable->FImageVariable_Old = mode;
}

// --- lists ---

std::optional<TVarVisual> TTabless::FillVarVisual(const QString &name) const
{
    const TVarList *list = m_ctx.varList;
    // Takes the last item of that name, matching lookUp's choice.
    const int i = list ? list->lastIndexOfName(name) : -1;
    if (i < 0)
        return std::nullopt;
    return TVarVisual::fromVariable(list->FValue[i]);
}

void TTabless::FillVisList(TVisList &poll) const
{
    poll.Clear();
    // Only the active watch page is polled, but every track page; a table with errors contributes
    // nothing.
    if (!FFillError && m_active >= 0 && m_active < m_pages.size()) {
        for (const QStringList &r : m_pages[m_active].rows)
            if (!r.value(col::Variable).isEmpty())
                if (const auto v = FillVarVisual(namePart(r.value(col::Variable))))
                    poll.Add(*v);
    }
    const TTabless *tracks = m_ctx.trackTable;
    if (tracks && !tracks->FFillError) {
        for (const TablePage &p : tracks->pages())
            for (const QStringList &r : p.rows)
                if (!r.value(col::TrackName).isEmpty())
                    if (const auto v = FillVarVisual(namePart(r.value(col::TrackName))))
                        poll.Add(*v);
    }
    // The poll list is sorted by name once both tables have added their variables.
    poll.SortName();
}

QStringList TTabless::varIdents() const
{
    return m_ctx.varList ? m_ctx.varList->FVarIdent : QStringList();
}

// --- editing ---

CellEditor TTabless::secondClick(int page, int row, int column) const
{
    CellEditor e;
    // For a cell outside the pages the editor is returned as default-constructed.
    if (page < 0 || page >= m_pages.size() || row < 0 || row >= m_pages[page].rows.size())
        return e;
    const bool running = m_ctx.visualisationRunning;
    // Sets the message kind and text and returns a copy of the editor.
    auto message = [&](const QString &text) {
        e.kind = CellEditor::Message;
        e.message = text;
        return e;
    };
    if (m_kind == TableKind::Var) {
        if (running)
            return message(tabletexts::kStopFirst);
        if (column == col::Name) {
            e.kind = CellEditor::NameBox;
            // The name box offers the type's names marked InVisible.
            if (m_ctx.type)
                for (const TVariable &v : m_ctx.type->FValue)
                    if (v.InVisible)
                        e.items << v.Name;
        } else if (column == col::Ident) {
            // Zelvar types edit the identifier in a panel; others edit the text in place.
            e.kind = m_ctx.type && m_ctx.type->isZelvar() ? CellEditor::IdentPanel : CellEditor::InPlace;
            if (m_ctx.type)
                e.items = m_ctx.type->FTypeID;
        } else {
            e.kind = CellEditor::InPlace;
        }
        return e;
    }
    if (isWatchTable()) {
        // While running, only the variable and format columns are blocked here, so the set value
        // can still be typed.
        if (running && (column == col::Variable || column == col::Format))
            return message(tabletexts::kStopFirst);
        if (column == col::Variable) {
            if (varIdents().isEmpty())
                return message(tabletexts::kFillVariables);
            e.kind = CellEditor::VariableChoice;
            e.items = varIdents();
        } else if (column == col::Format) {
            if (cell(page, row, col::Variable).isEmpty())
                return message(tabletexts::kEnterVariable);
            e.kind = CellEditor::FormatChoice;
            if (m_ctx.type)
                e.items = m_ctx.type->FTypeFormat;
        } else if (column == col::Set || (column == col::VisRem && cell(page, row, col::Variable).isEmpty())) {
            e.kind = CellEditor::InPlace;
        }
        return e;
    }
    if (m_kind == TableKind::Graph) {
        if (running)
            return message(tabletexts::kStopFirst);
        if (column == col::TrackName) {
            if (varIdents().isEmpty())
                return message(tabletexts::kFillWatch);
            e.kind = CellEditor::TrackChoice;
            e.items = varIdents();
        } else if (column == col::Colour) {
            e.kind = CellEditor::Colour;
        }
        return e;
    }
    // The configuration table: only the value column, and only of what may be written.
    if (column != col::CfgValue || !m_ctx.type)
        return e;
    const int i = m_ctx.type->indexOfName(cell(page, row, col::CfgVariable));
    if (i < 0)
        return e;
    const TVariable &v = m_ctx.type->FValue[i];
    // Only variables marked RW or W may be edited; others answer with a message.
    if (v.RW != QLatin1String("RW") && v.RW != QLatin1String("W"))
        return message(tabletexts::kReadOnly);
    // These two images choose from the type's lists; every other writable value is typed in place.
    if (v.Image == QLatin1String("BaudRate") || v.Image == QLatin1String("ProtocolAndFormat")) {
        e.kind = CellEditor::ValueList;
        e.items = v.Image == QLatin1String("BaudRate") ? m_ctx.type->FBaudRate : m_ctx.type->FProtocolAndFormat;
        return e;
    }
    e.kind = CellEditor::InPlace;
    return e;
}

void TTabless::commitNameBox(int page, int row, const QString &text)
{
    // A name from the type's list brings its identifier and remark; a name the type lacks clears
    // both.
    const int i = m_ctx.type ? m_ctx.type->indexOfName(text) : -1;
    setCell(page, row, col::Name, text);
    setCell(page, row, col::Ident, i >= 0 ? m_ctx.type->FValue[i].Ident : QString());
    setCell(page, row, col::VarRem, i >= 0 ? m_ctx.type->FValue[i].Rem : QString());
    CheckTableVar();
}

void TTabless::commitIdentifier(int page, int row, const QString &types, const QString &adrPrib, const QString &address)
{
    // The parts are joined unchecked; CheckTableVar below marks a bad identifier.
    setCell(page, row, col::Ident, types + adrPrib + QLatin1Char('.') + address);
    CheckTableVar();
}

void TTabless::commitChoice(int page, int row, int column, const QString &text, int chosen)
{
    setCell(page, row, column, text);
    // A track given its variable and no colour yet draws in a colour of its
    // own rather than black like every other track without one.
    if (m_kind == TableKind::Graph && column == col::TrackName && !text.trimmed().isEmpty()
        && cell(page, row, col::Colour).trimmed().isEmpty()) {
        // Every row's colour on the page is passed, the edited row's still blank, so the new
        // colour differs only from this page's tracks.
        QStringList used;
        for (int r = 0; r < rowCount(page); ++r)
            used << cell(page, r, col::Colour);
        setCell(page, row, col::Colour, graphs::paletteColour(used));
    }
    // A variable picked from the list brings its format and comment; the
    // entry is found by its text, the list being sorted apart from the items.
    if (isWatchTable() && column == col::Variable && chosen >= 0 && m_ctx.varList) {
        if (const int i = m_ctx.varList->indexOfVariable(text); i >= 0) {
            const TVariable &v = m_ctx.varList->FValue[i];
            setCell(page, row, col::Format, v.DefaultFormat);
            setCell(page, row, col::VisRem, v.Rem);
        }
    }
    // Cells are re-shown in the current mode before the check, so the check sees the rewritten
    // text.
    ImageVarInTable();
    check();
}

bool TTabless::commitValueList(int page, int row, const QString &text)
{
    // The box is a list: only one of its entries goes into the cell.
    const CellEditor e = secondClick(page, row, col::CfgValue);
    if (e.kind != CellEditor::ValueList || !e.items.contains(text))
        return false;
    setCell(page, row, col::CfgValue, text);
    return true;
}

void TTabless::commitInPlace(int page, int row, int column, const QString &text)
{
    setCell(page, row, column, text);
    // Typing a set value into the watch table does not recheck; any other in-place edit does.
    if (!isWatchTable() || column != col::Set)
        check();
}

} // namespace kelvo::vars
