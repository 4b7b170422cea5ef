#pragma once

#include "Conversions.h"
#include "text/Json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

namespace kelvo {
class TVarConf;
}

namespace kelvo::vars {

class GraphPages;
class TGraphList;
class TTabless;
class TVarList;
class TVisList;
struct TVarVisual;

enum class TableKind { Var, Vis, Graph };

// Columns of the grids, counted from 0 (the grids' row-number column is not stored).
namespace col {
enum Var { Name = 0, Ident = 1, VarRem = 2 };
enum Vis { Variable = 0, Format = 1, Value = 2, Set = 3, VisRem = 4 };
enum Config { CfgVariable = 0, CfgValue = 1, Control = 2, CfgRem = 3 };
enum Track { Colour = 0, TrackName = 1, TrackValue = 2 };
} // namespace col

// The button a configuration-table row carries.
struct RowControl
{
    enum Kind { None, Write, Calibration, Capacity };
    Kind kind = None;
    int tag = -1; // the variable's index in the device type
    QString caption() const;
    QString hint() const;
};

// One page ("group") of a table: its caption and one grid.
struct TablePage
{
    QString caption;
    QList<QStringList> rows;            // grid rows 1.., each with the kind's column count
    QHash<qint64, QString> marks;        // marked cells (row << 8 | column) and why
    QHash<int, RowControl> controls;     // configuration table: row -> button

    static qint64 key(int row, int column) { return (qint64(row) << 8) | column; }
    bool marked(int row, int column) const { return marks.contains(key(row, column)); }
};

// What the tables of one side of a device share: the device type, the
// controller's configuration image (its I/O assignments name the I/O
// points), the lists, the three tables, the display mode and whether
// visualisation runs.
struct TableContext
{
    const TSpaceVar *type = nullptr;
    const TVarConf *image = nullptr;
    Side side = Side::Visualisation;
    bool visualisationRunning = false;
    int imageVariable = 2; // 1: name only, 2: Name:Ident
    TVarList *varList = nullptr;
    TVisList *poll = nullptr;
    TVisList *distrib = nullptr;
    TTabless *varTable = nullptr;
    TTabless *visTable = nullptr;
    TTabless *trackTable = nullptr;
    TGraphList *graphs = nullptr;
    GraphPages *graphPages = nullptr; // the same list, as the graph table edits it
    QString workFile; // the visualisation file: new graphs keep their archives beside it
};

// What a second click on a cell opens.
struct CellEditor
{
    enum Kind { None, InPlace, Message, NameBox, IdentPanel, VariableChoice, FormatChoice, TrackChoice, ValueList, Colour };
    Kind kind = None;
    QString message;    // for Message
    QStringList items;  // the choices offered
};

namespace tabletexts {
inline const QString kStopFirst = QStringLiteral("Для изменения полей отключите просмотр значений переменных!");
inline const QString kFillVariables = QStringLiteral("Заполните таблицу переменных!");
inline const QString kEnterVariable = QStringLiteral("Введите переменную!");
inline const QString kFillWatch = QStringLiteral("Заполните таблицу визуализации!");
inline const QString kReadOnly = QStringLiteral("Переменная только для чтения. Изменение невозможно!");
inline const QString kLastPage = QStringLiteral("Нельзя удалить последнюю закладку!");
} // namespace tabletexts

// A variable table: pages of string grids of one kind ("VAR", "VIS" or
// "GRAPH") on one side. It checks itself, marks wrong cells, keeps the lists
// filled and converts to and from the table JSON of the work files. The
// windows only show and edit it; every change is announced.
class TTabless : public QObject
{
    Q_OBJECT

public:
    TTabless(TableKind kind, TableContext &context, QObject *parent = nullptr);

    TableKind kind() const { return m_kind; }
    Side side() const { return m_ctx.side; }
    TableContext &context() const { return m_ctx; }
    bool isConfigTable() const { return m_kind == TableKind::Vis && m_ctx.side == Side::Configuration; }
    bool isWatchTable() const { return m_kind == TableKind::Vis && m_ctx.side == Side::Visualisation; }
    int columnCount() const;
    QStringList headers() const; // "№" then the columns
    int commentColumn() const;
    // The caption of new pages without their number: "Переменные", "Визуализация", "График".
    QString pageBaseName() const;
    int newGridRows() const { return m_kind == TableKind::Graph ? 4 : 14; }

    bool FFillError = false;
    bool FEnableSetValue = false;
    int FImageVariable_Old = 2;
    bool FControlView = false;    // configuration table: the row buttons are enabled
    bool FWriteFileConfig = false; // configuration table: a one-variable write was asked for
    int FCodeOp = -1;

    // --- pages and cells ---
    int pageCount() const { return int(m_pages.size()); }
    const TablePage &page(int i) const { return m_pages.at(i); }
    const QList<TablePage> &pages() const { return m_pages; }
    int activePage() const { return m_active; }
    void setActivePage(int i);
    int rowCount(int page) const;
    QString cell(int page, int row, int column) const;
    // Sets one cell; announced only when the text changes.
    void setCell(int page, int row, int column, const QString &text);
    bool marked(int page, int row, int column) const;
    QString markReason(int page, int row, int column) const;
    // Marks or clears one cell outside a check (a value to set that does not convert).
    void setMark(int page, int row, int column, bool on, const QString &reason = QString());
    // Replaces every page at once (a table read from a file, a table built).
    void setPages(QList<TablePage> pages, int active = 0);

    // --- building ---
    void CreateTSTableDemand();
    void CreateTableFromSV();
    void AddControlFromSV();
    TablePage newPage(const QString &caption) const;

    // --- checks (each announces its marks) ---
    void CheckTableVar();
    void CheckTableVis();
    void CheckTableTrack();
    void check(); // the check of this table's kind
    void ImageVarInTable();

    // --- lists ---
    std::optional<TVarVisual> FillVarVisual(const QString &name) const;
    void FillVisList(TVisList &poll) const; // this is the watch table
    // The "Имя:Идентификатор" texts of the variable list.
    QStringList varIdents() const;

    // --- the table JSON ---
    std::optional<JsonValue> TableToJSON() const;
    // All or nothing: on success the pages are replaced and checked.
    bool JSONToTable(const JsonValue &array);
    static std::optional<QList<TablePage>> pagesFromJSON(const JsonValue &array, int columns);

    // --- editing ---
    CellEditor secondClick(int page, int row, int column) const;
    void commitNameBox(int page, int row, const QString &text);
    void commitIdentifier(int page, int row, const QString &types, const QString &adrPrib, const QString &address);
    // The choice box closes: `chosen` is the index of the entry picked from the list, -1 when typed.
    void commitChoice(int page, int row, int column, const QString &text, int chosen);
    // The configuration table's value box: false, the cell unchanged, for a
    // text that is not one of the row's entries.
    bool commitValueList(int page, int row, const QString &text);
    // A value typed into an in-place editor.
    void commitInPlace(int page, int row, int column, const QString &text);
    // Configuration table: the "Запиcать" button of a row was pressed.
    void pressControl(int page, int row);

    // --- row and page commands (visualisation side) ---
    void clearRow(int page, int row);
    void insertRow(int page, int row, bool below);
    bool deleteRow(int page, int row);
    void addGroup();
    // False with the message when it is the only page.
    bool deleteGroup(int page, QString *message = nullptr);
    void renameGroup(int page, const QString &caption);
    void moveGroup(int from, int to);

    // The configuration table: the row of a variable by its name; (-1, -1) when none.
    std::pair<int, int> findRow(const QString &name) const;

signals:
    // Pages added, removed, moved or renamed, rows inserted or removed: views rebuild.
    void structureChanged();
    void cellChanged(int page, int row, int column);
    // The marks of a page changed.
    void marksChanged(int page);
    void activePageChanged(int page);
    // A configuration-table row button asked for a one-variable write.
    void writeRequested(int index);
    // A calibration or capacity button was pressed (the service tools handle it).
    void controlRequested(int index, RowControl::Kind kind);

private:
    void resolveRow(int page, int row);
    void fillVarList();
    void announceMarks(int page, QHash<qint64, QString> marks);
    void afterRowCommand(int page);

    TableKind m_kind;
    TableContext &m_ctx;
    QList<TablePage> m_pages;
    int m_active = 0;
};

} // namespace kelvo::vars
