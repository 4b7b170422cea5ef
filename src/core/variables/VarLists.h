#pragma once

#include "Conversions.h"
#include "devices/SpaceVar.h"
#include "devices/Variable.h"

#include <QList>
#include <QStringList>

namespace kelvo::vars {

class TTabless;

// One watched variable: its description, the raw value of the last read,
// its shown text and a pending value to set.
struct TVarVisual
{
    QString Variable; // Name + ":" + Ident; the list's key
    RawValue Value;   // empty after a failed read
    QString Types;
    int AdrPrib = 0;
    int AdrVarInPrib = 0;
    int AdrBit = 0;
    QString Name;
    QString Ident;
    QString Rem;
    bool Sets = false;
    RawValue SetValue;
    QString RW;
    QString Image;
    QString ActionByWrite;
    QString ActionByRead;
    QString DefaultFormat;
    QString ImageValue; // the image's or the read action's text; empty when none
    bool ProtoсolArdax = false;
    bool ProtoсolMBRTU = false;
    bool ProtoсolMBASCII = false;
    int AdrRegMB = 0;
    quint8 FuncReadMB = 0;
    quint8 FuncWriteMB = 0;

    static TVarVisual fromVariable(const TVariable &v);
};

// The variables declared in a variable table. Adding takes the type and the
// addresses from the identifier when it is valid; duplicates are kept.
class TVarList
{
public:
    explicit TVarList(const TSpaceVar *type = nullptr) : m_type(type) {}

    QList<TVariable> FValue;
    QStringList FVarIdent; // Name + ":" + Ident per item

    void Clear();
    void Add(TVariable value);
    void SortName();
    int Count() const { return int(FValue.size()); }
    TVariable Items(int index) const { return FValue.value(index); }
    void setItem(int index, const TVariable &v);
    // The last item of that name (the watch record is made from it); -1 when none.
    int lastIndexOfName(const QString &name) const;
    int indexOfVariable(const QString &nameAndIdent) const;
    const TSpaceVar *spaceVar() const { return m_type; }

private:
    const TSpaceVar *m_type;
};

// The variables one polling pass reads (the poll list), or the copy the tables
// and graphs read while the next pass runs (the distribution list). One class
// serves both sides; on the configuration side the table steps do nothing.
class TVisList
{
public:
    explicit TVisList(Side side = Side::Visualisation) : m_side(side) {}

    bool FSetValue = false; // the engineer asked to write the pending values
    QList<TVarVisual> FValue;
    // The distribution list: how many passes were distributed, and whether
    // the values are stale (emptied because the last cycle could not poll).
    // The graphs take a sample only of fresh values.
    int FPasses = 0;
    bool FStale = false;
    // The poll list: the requests the last pass finished, written or not.
    struct Finished
    {
        QString name;
        bool written = false;
    };
    QList<Finished> FFinished;

    Side side() const { return m_side; }
    void Clear(); // the items go; FSetValue stays
    void Add(const TVarVisual &value); // once per Name:Ident
    void SortName();
    int Count() const { return int(FValue.size()); }
    TVarVisual Items(int index) const { return FValue.value(index); }
    void setItem(int index, const TVarVisual &v);
    bool anyPending() const;

    // Fills Sets/SetValue from the watch table's "Установить" cells.
    void SetFieldList(TTabless &watch, const TSpaceVar *type);
    // The request-done step: no longer pending, the cells emptied.
    void finishRequest(int index, TTabless *watch);
    // The shown values into the active page of the watch table.
    void DistribDataToTablesVis(TTabless &watch) const;
    // The format the table gives an item, or its DefaultFormat.
    QString FindFormat(const TVarVisual &value, const TTabless *watch) const;
    // The shown text of an item in a format: its image text when there is one.
    QString shownText(const TVarVisual &value, const QString &format) const;
    // Copies the poll list into this distribution list.
    void DataToDistribList(const TVisList &poll);
    // The values emptied: a cycle could not poll while visualisation runs.
    void markStale();

private:
    Side m_side;
};

} // namespace kelvo::vars
