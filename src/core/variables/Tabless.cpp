// A variable table's pages, cells and marks, its JSON, and the row and page
// commands of its menus.
#include "Tabless.h"

#include "GraphPages.h"
#include "VarLists.h"

#include <QDateTime>

namespace kelvo::vars {
namespace {

// A table file is read whole; these bound what one may ask for.
constexpr int kMaxPages = 256;
// These limits are checked by pagesFromJSON: more than 256 pages, or more than 4096 rows in a
// page, rejects the whole file.
constexpr int kMaxRows = 4096;

} // namespace

// The context is held by reference and shared with the other tables of the side, so it must
// outlive this table.
TTabless::TTabless(TableKind kind, TableContext &context, QObject *parent) : QObject(parent), m_kind(kind), m_ctx(context)
{
}

int TTabless::columnCount() const
{
    switch (m_kind) {
    case TableKind::Var:
    case TableKind::Graph:
        return 3;
    case TableKind::Vis:
        // A watch table has Variable, Format, Value, Set and a comment column; a configuration
        // table has Variable, Value, Control and a comment column.
        return m_ctx.side == Side::Visualisation ? 5 : 4;
    }
    return 0;
}

QStringList TTabless::headers() const
{
    // Each list has one entry more than columnCount, because the row-number column comes first and
    // is not stored.
    switch (m_kind) {
    case TableKind::Var:
        return {QStringLiteral("№"), QStringLiteral("Имя"), QStringLiteral("Идентификатор"), QStringLiteral("Комментарии")};
    case TableKind::Graph:
        return {QStringLiteral("№"), QStringLiteral("Цвет"), QStringLiteral("Имя"), QStringLiteral("Значение")};
    case TableKind::Vis:
        if (m_ctx.side == Side::Visualisation)
            return {QStringLiteral("№"), QStringLiteral("Переменная"), QStringLiteral("Формат"), QStringLiteral("Значение"),
                    QStringLiteral("Установить"), QStringLiteral("Комментарии")};
        return {QStringLiteral("№"), QStringLiteral("Переменная"), QStringLiteral("Значение"), QStringLiteral("Управление"),
                QStringLiteral("Комментарии")};
    }
    return {};
}

int TTabless::commentColumn() const
{
    switch (m_kind) {
    case TableKind::Var:
        return col::VarRem;
    case TableKind::Vis:
        // The comment column is the last column of each kind: 2 for Var, 4 for a watch table, 3
        // for a configuration table.
        return m_ctx.side == Side::Visualisation ? int(col::VisRem) : int(col::CfgRem);
    case TableKind::Graph:
        return -1;
    }
    return -1;
}

QString TTabless::pageBaseName() const
{
    switch (m_kind) {
    case TableKind::Var:
        return QStringLiteral("Переменные");
    case TableKind::Vis:
        return QStringLiteral("Визуализация");
    case TableKind::Graph:
        return QStringLiteral("График");
    }
    return {};
}

void TTabless::setActivePage(int i)
{
    // An out-of-range index or the page already active changes nothing and emits nothing.
    if (i < 0 || i >= m_pages.size() || i == m_active)
        return;
    m_active = i;
    emit activePageChanged(i);
}

int TTabless::rowCount(int page) const
{
    return page >= 0 && page < m_pages.size() ? int(m_pages[page].rows.size()) : 0;
}

QString TTabless::cell(int page, int row, int column) const
{
    // Out-of-range page or row gives an empty string, and value() does the same for a column past
    // the row.
    if (page < 0 || page >= m_pages.size() || row < 0 || row >= m_pages[page].rows.size())
        return {};
    return m_pages[page].rows[row].value(column);
}

void TTabless::setCell(int page, int row, int column, const QString &text)
{
    // Writing through the reference needs every row to hold columnCount entries, as newPage,
    // insertRow and pagesFromJSON build them.
    if (page < 0 || page >= m_pages.size() || row < 0 || row >= m_pages[page].rows.size() || column < 0
        || column >= columnCount())
        return;
    QString &c = m_pages[page].rows[row][column];
    // An unchanged text emits nothing, so views repaint only real changes.
    if (c == text)
        return;
    c = text;
    emit cellChanged(page, row, column);
}

bool TTabless::marked(int page, int row, int column) const
{
    return page >= 0 && page < m_pages.size() && m_pages[page].marked(row, column);
}

QString TTabless::markReason(int page, int row, int column) const
{
    // The reason for an unmarked cell is an empty string, the same as for a mark stored with no
    // reason.
    return page >= 0 && page < m_pages.size() ? m_pages[page].marks.value(TablePage::key(row, column)) : QString();
}

void TTabless::setMark(int page, int row, int column, bool on, const QString &reason)
{
    if (page < 0 || page >= m_pages.size())
        return;
    QHash<qint64, QString> &marks = m_pages[page].marks;
    const qint64 k = TablePage::key(row, column);
    // This returns early when the wanted state already holds. For example, on=true with the key
    // present and the same reason returns early, and on=false with the key absent does too, so
    // marksChanged fires only on a real change. Row and column are not range-checked.
    if (on == marks.contains(k) && (!on || marks.value(k) == reason))
        return;
    if (on)
        marks.insert(k, reason);
    else
        marks.remove(k);
    emit marksChanged(page);
}

void TTabless::announceMarks(int page, QHash<qint64, QString> marks)
{
    // This has no page range check, so callers must pass a valid page. A mark set equal to the
    // stored one emits nothing.
    if (m_pages[page].marks == marks)
        return;
    m_pages[page].marks = std::move(marks);
    emit marksChanged(page);
}

void TTabless::setPages(QList<TablePage> pages, int active)
{
    m_pages = std::move(pages);
    // active is clamped into the new page range, for example 5 with three pages becomes 2; with no
    // pages it is 0.
    m_active = m_pages.isEmpty() ? 0 : std::clamp(active, 0, int(m_pages.size()) - 1);
    // Structure is announced before the active page, so views have rebuilt for the new pages
    // before they switch to one.
    emit structureChanged();
    emit activePageChanged(m_active);
}

TablePage TTabless::newPage(const QString &caption) const
{
    TablePage p;
    p.caption = caption;
    const int columns = columnCount();
    // A new page has 4 rows for a graph table and 14 otherwise, with each row holding one empty
    // string per column.
    for (int r = 0; r < newGridRows(); ++r)
        p.rows << QStringList(columns, QString());
    // Only the variable and watch tables put a heading into the comment cell of row 0.
    // Configuration and graph pages start blank.
    if (m_kind == TableKind::Var)
        p.rows[0][col::VarRem] = QStringLiteral("ПЕРЕМЕННЫЕ ") + caption;
    else if (isWatchTable())
        p.rows[0][col::VisRem] = QStringLiteral("ВИЗУАЛИЗАЦИЯ ") + caption;
    return p;
}

void TTabless::CreateTSTableDemand()
{
    QList<TablePage> pages;
    // On the configuration side only the variable table starts with pages.
    if (m_ctx.side == Side::Visualisation || m_kind == TableKind::Var) {
        pages << newPage(pageBaseName() + QLatin1Char('0')) << newPage(pageBaseName() + QLatin1Char('1'));
    }
    // The graph list is rebuilt to match, one graph per page caption, with its archive beside the
    // work file.
    if (m_kind == TableKind::Graph && m_ctx.graphPages) {
        m_ctx.graphPages->clearPages();
        for (const TablePage &p : pages)
            m_ctx.graphPages->addPage(p.caption, m_ctx.workFile);
    }
    setPages(std::move(pages), 0);
}

// --- the table JSON ---

std::optional<JsonValue> TTabless::TableToJSON() const
{
    // A table with no pages produces no JSON at all, not an empty array.
    if (m_pages.isEmpty())
        return std::nullopt;
    JsonValue arr = JsonValue::array();
    for (const TablePage &p : m_pages) {
        JsonValue rows = JsonValue::array();
        for (int r = 0; r < p.rows.size(); ++r) {
            JsonValue cells = JsonValue::array();
            for (int c = 0; c < columnCount(); ++c) {
                QString text = p.rows[r].value(c);
                // Live values are not kept: they belong to the moment they were read.
                if (isWatchTable() && (c == col::Value || c == col::Set))
                    text.clear();
                // For a configuration row whose variable the device type names as read-only ("R"),
                // the type's default value is saved instead of the cell's text. A name the type
                // does not know leaves the text as it is.
                if (isConfigTable() && c == col::CfgValue && m_ctx.type) {
                    const int i = m_ctx.type->indexOfName(p.rows[r].value(col::CfgVariable));
                    if (i >= 0 && m_ctx.type->FValue[i].RW == QLatin1String("R"))
                        text = m_ctx.type->FValue[i].DefValue;
                }
                cells.append(text);
            }
            JsonValue row = JsonValue::object();
            // The result looks like [{caption: [{"Row0": [cells]}, {"Row1": [...]}]}, ...], and
            // each row carries exactly columnCount cells.
            row.insert(QStringLiteral("Row%1").arg(r), std::move(cells));
            rows.append(std::move(row));
        }
        JsonValue element = JsonValue::object();
        element.insert(p.caption, std::move(rows));
        arr.append(std::move(element));
    }
    return arr;
}

std::optional<QList<TablePage>> TTabless::pagesFromJSON(const JsonValue &array, int columns)
{
    // A missing, empty or oversized array rejects the file. Any later failure also returns
    // nullopt, so no partly read table ever comes out.
    if (!array.isArray() || array.items().isEmpty() || array.items().size() > kMaxPages)
        return std::nullopt;
    QList<TablePage> pages;
    for (const JsonValue &element : array.items()) {
        if (!element.isObject() || element.members().size() != 1)
            return std::nullopt;
        // The single member's key becomes the page caption, and its value must be the array of
        // rows.
        const auto &[caption, rows] = element.members().first();
        if (!rows.isArray() || rows.items().size() > kMaxRows)
            return std::nullopt;
        TablePage p;
        p.caption = caption;
        // Rows are taken in order, whatever their keys; the kind fixes the
        // columns: extra cells are ignored, missing ones are empty.
        for (const JsonValue &row : rows.items()) {
            if (!row.isObject() || row.members().size() != 1 || !row.members().first().second.isArray())
                return std::nullopt;
            QStringList cells(columns, QString());
            const QList<JsonValue> &items = row.members().first().second.items();
            // Each cell must be a scalar, whose text is taken. For example, with 4 columns, a row
            // of [a, b] gives [a, b, "", ""] and a row of six cells keeps the first four.
            for (int c = 0; c < columns && c < items.size(); ++c) {
                if (!items[c].isScalar())
                    return std::nullopt;
                cells[c] = items[c].text();
            }
            p.rows << cells;
        }
        if (p.rows.isEmpty())
            p.rows << QStringList(columns, QString()); // a grid keeps one data row
        pages << p;
    }
    return pages;
}

bool TTabless::JSONToTable(const JsonValue &array)
{
    // The whole file is parsed before anything changes, so a rejected file leaves the current
    // pages, the graph list and the marks untouched.
    std::optional<QList<TablePage>> pages = pagesFromJSON(array, columnCount());
    if (!pages)
        return false;
    if (m_kind == TableKind::Graph && m_ctx.graphPages) {
        // One graph per page, whatever the file's graph settings say later.
        m_ctx.graphPages->clearPages();
        for (const TablePage &p : *pages)
            m_ctx.graphPages->addPage(p.caption, m_ctx.workFile);
    }
    setPages(std::move(*pages), 0);
    // Only the configuration table gets its row buttons built, after the pages are in place, and
    // every kind is then checked.
    if (isConfigTable())
        AddControlFromSV();
    check();
    return true;
}

// --- rows and pages ---

void TTabless::afterRowCommand(int page)
{
    // The page is not used. A view of any page receives structureChanged and rebuilds, and the
    // whole table is rechecked.
    Q_UNUSED(page);
    emit structureChanged();
    check();
}

void TTabless::clearRow(int page, int row)
{
    if (page < 0 || page >= m_pages.size() || row < 0 || row >= m_pages[page].rows.size())
        return;
    // Clearing goes cell by cell through setCell, so only cells that held text are announced.
    for (int c = 0; c < columnCount(); ++c)
        setCell(page, row, c, QString());
    check();
}

void TTabless::insertRow(int page, int row, bool below)
{
    if (page < 0 || page >= m_pages.size())
        return;
    QList<QStringList> &rows = m_pages[page].rows;
    // The insertion point is clamped, so "below" on the last row appends, and a row before 0
    // inserts at the top.
    const int at = std::clamp(below ? row + 1 : row, 0, int(rows.size()));
    rows.insert(at, QStringList(columnCount(), QString()));
    // Mark keys encode row numbers, which shift after an insert or delete, so the page's marks are
    // dropped and left to the check that follows.
    m_pages[page].marks.clear();
    afterRowCommand(page);
}

bool TTabless::deleteRow(int page, int row)
{
    // The only row of a page cannot be deleted, because a grid keeps at least one data row.
    if (page < 0 || page >= m_pages.size() || row < 0 || row >= m_pages[page].rows.size() || m_pages[page].rows.size() <= 1)
        return false;
    m_pages[page].rows.removeAt(row);
    m_pages[page].marks.clear();
    afterRowCommand(page);
    return true;
}

void TTabless::addGroup()
{
    // The caption numbers by page count. For example, with pages "…0" and "…1" the new page is
    // "…2".
    const QString caption = pageBaseName() + QString::number(m_pages.size());
    m_pages << newPage(caption);
    if (m_kind == TableKind::Graph && m_ctx.graphPages)
        m_ctx.graphPages->addPage(caption, m_ctx.workFile);
    emit structureChanged();
    check();
}

bool TTabless::deleteGroup(int page, QString *message)
{
    // The only page is refused with a message for any index, before the index is even checked.
    if (m_pages.size() <= 1) {
        if (message)
            *message = tabletexts::kLastPage;
        return false;
    }
    if (page < 0 || page >= m_pages.size())
        return false;
    m_pages.removeAt(page);
    if (m_kind == TableKind::Graph && m_ctx.graphPages)
        m_ctx.graphPages->deletePage(page);
    // The active page follows its page when an earlier one is removed. For example, with four
    // pages active on 3, deleting page 1 makes it 2. Deleting the active last page clamps it to
    // the new last page.
    m_active = std::clamp(m_active > page ? m_active - 1 : m_active, 0, int(m_pages.size()) - 1);
    emit structureChanged();
    emit activePageChanged(m_active);
    check();
    return true;
}

void TTabless::renameGroup(int page, const QString &caption)
{
    // An empty caption or the current caption changes nothing and emits nothing.
    if (page < 0 || page >= m_pages.size() || caption.isEmpty() || m_pages[page].caption == caption)
        return;
    m_pages[page].caption = caption;
    emit structureChanged();
}

void TTabless::moveGroup(int from, int to)
{
    // Pages cannot be reordered while visualisation runs.
    if (from < 0 || from >= m_pages.size() || to < 0 || to >= m_pages.size() || from == to || m_ctx.visualisationRunning)
        return;
    m_pages.move(from, to);
    if (m_kind == TableKind::Graph && m_ctx.graphPages)
        m_ctx.graphPages->movePage(from, to);
    // The active index follows the moved pages. For example, with A B C D active on B (1), moving
    // 0 to 2 gives B C A D, so active becomes 0.
    if (m_active == from)
        m_active = to;
    else if (from < m_active && to >= m_active)
        --m_active;
    else if (from > m_active && to <= m_active)
        ++m_active;
    emit structureChanged();
    emit activePageChanged(m_active);
}

std::pair<int, int> TTabless::findRow(const QString &name) const
{
    // Pages and rows are searched in order, comparing column 0, and the first match wins.
    for (int p = 0; p < m_pages.size(); ++p)
        for (int r = 0; r < m_pages[p].rows.size(); ++r)
            if (m_pages[p].rows[r].value(0) == name)
                return {p, r};
    return {-1, -1};
}

} // namespace kelvo::vars
