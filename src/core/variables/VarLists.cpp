/*
 * Holds the two variable lists: TVarList keeps the variables declared in a table and fills each in
 * from its identifier, and TVisList keeps watch records made from them by
 * TVarVisual::fromVariable. On the visualisation side TVisList takes pending set values from the
 * watch table, empties those cells when a request is done, and writes shown values back. A poll
 * list is copied whole into a distribution list, which counts passes and can be marked stale.
 */
#include "VarLists.h"

#include "Identifiers.h"
#include "Tabless.h"

#include <algorithm>

namespace kelvo::vars {

// Value, Sets, SetValue and ImageValue keep their defaults, so a new record has no read value and
// nothing pending. The key is rebuilt from Name and Ident: Name "T1" and Ident "X" give "T1:X".
TVarVisual TVarVisual::fromVariable(const TVariable &v)
{
    TVarVisual w;
    w.Variable = v.Name + QLatin1Char(':') + v.Ident;
    w.Types = v.Types;
    w.AdrPrib = v.AdrPrib;
    w.AdrVarInPrib = v.AdrVarInPrib;
    w.AdrBit = v.AdrBit;
    w.Name = v.Name;
    w.Ident = v.Ident;
    w.Rem = v.Rem;
    w.RW = v.RW;
    w.Image = v.Image;
    w.ActionByWrite = v.ActionByWrite;
    w.ActionByRead = v.ActionByRead;
    w.DefaultFormat = v.DefaultFormat;
    w.ProtoсolArdax = v.ProtoсolArdax;
    w.ProtoсolMBRTU = v.ProtoсolMBRTU;
    w.ProtoсolMBASCII = v.ProtoсolMBASCII;
    w.AdrRegMB = v.AdrRegMB;
    w.FuncReadMB = v.FuncReadMB;
    w.FuncWriteMB = v.FuncWriteMB;
    return w;
}

// --- the variable list ---

void TVarList::Clear()
{
    FValue.clear();
    FVarIdent.clear();
}

// Types and both addresses come from the identifier only when a type is set and CheckVarIdent
// accepts it; otherwise the caller's values stay. Both lists are appended together, so item i of
// FValue matches item i of FVarIdent, and duplicates are kept.
void TVarList::Add(TVariable value)
{
    IdentParts parts;
    if (m_type && CheckVarIdent(value.Ident, m_type->FTypeID, parts)) {
        value.Types = parts.Types;
        value.AdrPrib = parts.adrPrib();
        value.AdrVarInPrib = parts.adrVarInPrib();
    }
    value.Variable = value.Name + QLatin1Char(':') + value.Ident;
    FValue << value;
    FVarIdent << value.Variable;
}

void TVarList::SortName()
{
    // The stable sort keeps items of equal Name in the order they were added, so lastIndexOfName
    // still finds the one added last.
    std::stable_sort(FValue.begin(), FValue.end(), [](const TVariable &a, const TVariable &b) { return a.Name < b.Name; });
    FVarIdent.sort(Qt::CaseInsensitive);
}

void TVarList::setItem(int index, const TVariable &v)
{
    if (index >= 0 && index < FValue.size())
        FValue[index] = v;
}

int TVarList::lastIndexOfName(const QString &name) const
{
    for (int i = int(FValue.size()) - 1; i >= 0; --i)
        if (FValue[i].Name == name)
            return i;
    return -1;
}

int TVarList::indexOfVariable(const QString &nameAndIdent) const
{
    // Each key is built here from Name and Ident, so the result does not depend on how FVarIdent
    // is ordered.
    for (int i = 0; i < FValue.size(); ++i)
        if (FValue[i].Name + QLatin1Char(':') + FValue[i].Ident == nameAndIdent)
            return i;
    return -1;
}

// --- the watch list ---

void TVisList::Clear()
{
    FValue.clear();
}

void TVisList::Add(const TVarVisual &value)
{
    // A record whose key is already present is ignored, so the first one added stays.
    for (const TVarVisual &v : FValue)
        if (v.Variable == value.Variable)
            return;
    FValue << value;
}

void TVisList::SortName()
{
    std::stable_sort(FValue.begin(), FValue.end(), [](const TVarVisual &a, const TVarVisual &b) { return a.Name < b.Name; });
}

void TVisList::setItem(int index, const TVarVisual &v)
{
    if (index >= 0 && index < FValue.size())
        FValue[index] = v;
}

bool TVisList::anyPending() const
{
    return std::any_of(FValue.begin(), FValue.end(), [](const TVarVisual &v) { return v.Sets; });
}

// Each item is first made not pending. Then the first row, on any page, with a matching name and a
// non-empty Set cell decides it, and later rows are skipped. A value that fails to convert marks
// the cell, and a good one clears the mark.
void TVisList::SetFieldList(TTabless &watch, const TSpaceVar *type)
{
    if (m_side == Side::Configuration)
        return;
    for (TVarVisual &item : FValue) {
        item.Sets = false;
        item.SetValue.clear();
        bool found = false;
        for (int p = 0; p < watch.pageCount() && !found; ++p) {
            for (int r = 0; r < watch.rowCount(p) && !found; ++r) {
                if (namePart(watch.cell(p, r, col::Variable)) != item.Name || watch.cell(p, r, col::Set).isEmpty())
                    continue;
                found = true;
                RawValue raw;
                item.Sets = StringToBytes(watch.cell(p, r, col::Set), watch.cell(p, r, col::Format), item.Types, item.Image, type, raw);
                if (item.Sets)
                    item.SetValue = raw;
                // A value that does not convert is never pending: its cell says so.
                watch.setMark(p, r, col::Set, !item.Sets, QStringLiteral("Значение не соответствует формату"));
            }
        }
    }
}

// Out-of-range indexes do nothing. Every row of that name on every page has its Set cell emptied,
// so the next SetFieldList does not pick the value up again.
void TVisList::finishRequest(int index, TTabless *watch)
{
    if (index < 0 || index >= FValue.size())
        return;
    TVarVisual &item = FValue[index];
    item.Sets = false;
    item.SetValue.clear();
    if (!watch)
        return;
    for (int p = 0; p < watch->pageCount(); ++p)
        for (int r = 0; r < watch->rowCount(p); ++r)
            if (namePart(watch->cell(p, r, col::Variable)) == item.Name)
                watch->setCell(p, r, col::Set, QString());
}

QString TVisList::shownText(const TVarVisual &value, const QString &format) const
{
    return !value.ImageValue.isEmpty() ? value.ImageValue : BytesToString(value.Value, format, m_side);
}

// Only the active page is written, and each row uses its own Format cell, so two rows of one
// variable may show it in two formats.
void TVisList::DistribDataToTablesVis(TTabless &watch) const
{
    if (m_side == Side::Configuration)
        return;
    const int p = watch.activePage();
    for (const TVarVisual &item : FValue)
        for (int r = 0; r < watch.rowCount(p); ++r)
            if (namePart(watch.cell(p, r, col::Variable)) == item.Name)
                watch.setCell(p, r, col::Value, shownText(item, watch.cell(p, r, col::Format)));
}

// The first matching row's Format cell is returned even when it is empty. DefaultFormat is used
// only without a table, on the configuration side, or when no row matches.
QString TVisList::FindFormat(const TVarVisual &value, const TTabless *watch) const
{
    if (m_side == Side::Configuration || !watch)
        return value.DefaultFormat;
    const QString name = namePart(value.Name);
    for (int p = 0; p < watch->pageCount(); ++p)
        for (int r = 0; r < watch->rowCount(p); ++r)
            if (namePart(watch->cell(p, r, col::Variable)) == name)
                return watch->cell(p, r, col::Format);
    return value.DefaultFormat;
}

void TVisList::DataToDistribList(const TVisList &poll)
{
    // The whole list is replaced. FSetValue and FFinished are not copied.
    FValue = poll.FValue;
    ++FPasses;
    FStale = false;
}

// After this, shownText gives the formatted empty bytes. FPasses is left unchanged.
void TVisList::markStale()
{
    for (TVarVisual &v : FValue) {
        v.Value.clear();
        v.ImageValue.clear();
    }
    FStale = true;
}

} // namespace kelvo::vars
