/*
 * Holds a page model and the FieldBinder made on it, turns "Применить" clicks into applyRequested
 * with a group number, and gives a field's bound control the focus. TFormPageWidget builds a whole
 * page from the model's fields. Each tab path gets a Container, made on demand with its parents
 * first, and each section gets a group box with its own grid. A field lands in the loose grid of
 * its tab or in its section's grid. The group boxes are spread over columns by shortest-column
 * placement, and on every resize fitSections picks the largest count, up to four, whose widths
 * fit. An event filter on each box runs registered section actions, and focusField and recordShown
 * switch the nested tabs.
 */
#include "CfgPageWidget.h"

#include "config/pages/CfgPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace kelvo::gui {

using cfgpages::FieldKind;
using cfgpages::PageField;

TCfgPageWidget::TCfgPageWidget(cfgpages::TCfgPage &page, QWidget *parent) : QWidget(parent), m_page(page), m_binder(page, this)
{
    // The object name is "Page_" followed by the page's id, which gives each page widget a name it
    // can be found by.
    setObjectName(QStringLiteral("Page_") + page.id());
}

void TCfgPageWidget::focusField(const QString &key)
{
    if (QWidget *w = m_binder.controlOf(key))
        w->setFocus();
}

void TCfgPageWidget::linkStateChanged(bool, bool) {}

QPushButton *TCfgPageWidget::applyButton(const QString &objectName, int group)
{
    auto *b = new QPushButton(QStringLiteral("Применить"));
    b->setObjectName(objectName);
    // The group is captured by value, so each button keeps the group it was made with; the widget
    // only emits, and the apply itself runs elsewhere.
    connect(b, &QPushButton::clicked, this, [this, group] { emit applyRequested(group); });
    return b;
}

// --- a page made from its fields ---

TFormPageWidget::TFormPageWidget(cfgpages::TCfgPage &page, const QString &applyName, const QStringList &combos,
                                 const QStringList &elsewhere, QWidget *parent)
    : TCfgPageWidget(page, parent)
{
    // Narrow margins: the longest pages fit a maximised window without scrolling.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *content = new QWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton(applyName));
    outer->addLayout(buttons);

    auto *top = new QVBoxLayout(content);
    top->setContentsMargins(4, 4, 4, 4);
    // The container under the empty path is the page's top level; container() never places the
    // root's tab widget, so the constructor adds it to `top` further down.
    Container &root = m_containers[QString()];
    root.widget = content;
    root.loose = new QGridLayout;
    root.sections = new QGridLayout;
    top->addLayout(root.loose);
    top->addLayout(root.sections);
    // Every tab is created in the page's tab order before any field is placed, so the order of the
    // tabs does not depend on which field names a tab first.
    for (const QString &tab : page.tabOrder())
        container(tab);
    // A field is skipped when its key starts with any prefix in `elsewhere`; the test is
    // startsWith, so a prefix also catches longer keys that begin with it.
    for (const PageField &f : page.fields())
        if (std::none_of(elsewhere.begin(), elsewhere.end(), [&f](const QString &p) { return f.key.startsWith(p); }))
            addField(f, combos.contains(f.key));
    if (root.tabs)
        top->addWidget(root.tabs, 1);
    else
        top->addStretch();
    // Each tab page other than the root that has no nested tabs gets a closing stretch, so its
    // fields stay at the top; addBlock inserts above the last item, which here is this stretch.
    for (Container &c : m_containers)
        if (c.widget != content && !c.tabs)
            static_cast<QVBoxLayout *>(c.widget->layout())->addStretch();
    // Every container starts with two columns; fitSections later chooses the count that suits the
    // width.
    for (Container &c : m_containers)
        arrangeSections(c, 2);
    binder().refresh();
}

QList<int> TFormPageWidget::columnsOf(const QList<QGroupBox *> &boxes, int columns)
{
    // Each box goes to the column with the smallest summed height so far, and ties go left because
    // min_element returns the first minimum. For heights 100, 60 and 50 in two columns, box 0 goes
    // to column 0, box 1 to column 1, and box 2 to column 1 (60 < 100).
    QList<int> heights(columns, 0);
    QList<int> place;
    for (QGroupBox *box : boxes) {
        const int shortest = int(std::min_element(heights.begin(), heights.end()) - heights.begin());
        place << shortest;
        heights[shortest] += box->sizeHint().height();
    }
    return place;
}

int TFormPageWidget::widthOf(const QList<QGroupBox *> &boxes, int columns)
{
    const QList<int> place = columnsOf(boxes, columns);
    QList<int> widths(columns, 0);
    for (int i = 0; i < boxes.size(); ++i)
        widths[place[i]] = std::max(widths[place[i]], boxes[i]->minimumSizeHint().width());
    // Each column is as wide as its widest box's minimum width, and a 12-pixel gap sits between
    // neighbours; widths 200 and 150 in two columns give 362.
    return std::accumulate(widths.begin(), widths.end(), 0) + kColumnGap * (columns - 1);
}

void TFormPageWidget::arrangeSections(Container &c, int columns)
{
    // Nothing is rebuilt when the count is unchanged; grid() sets columns to 0 for each new box,
    // so a new box always forces a rebuild.
    if (c.boxes.isEmpty() || c.columns == columns)
        return;
    c.columns = columns;
    // Only the column layouts are removed here; the boxes stay children of the container's widget
    // and are added again below.
    while (QLayoutItem *item = c.sections->takeAt(0))
        delete item; // a column's layout; its boxes stay with the container
    // Stretches left by an earlier, wider arrangement are reset so they do not keep empty columns.
    for (int i = 0; i < c.sections->columnCount(); ++i)
        c.sections->setColumnStretch(i, 0);
    QList<QVBoxLayout *> cells;
    for (int i = 0; i < columns; ++i) {
        auto *v = new QVBoxLayout;
        v->setContentsMargins(0, 0, 0, 0);
        c.sections->addLayout(v, 0, i);
        c.sections->setColumnStretch(i, 1);
        cells << v;
    }
    const QList<int> place = columnsOf(c.boxes, columns);
    for (int i = 0; i < c.boxes.size(); ++i)
        cells[place[i]]->addWidget(c.boxes[i]);
    // A stretch closes each column, so its boxes stay packed at the top.
    for (QVBoxLayout *v : std::as_const(cells))
        v->addStretch();
}

void TFormPageWidget::fitSections()
{
    // The count starts at min(4, number of boxes) and drops by one until the summed widths fit in
    // the width less 40. It stops at one column even when one still does not fit.
    const int room = width() - 40;
    for (Container &c : m_containers) {
        if (c.boxes.isEmpty())
            continue;
        int columns = std::min(4, int(c.boxes.size()));
        while (columns > 1 && widthOf(c.boxes, columns) > room)
            --columns;
        arrangeSections(c, columns);
    }
}

void TFormPageWidget::resizeEvent(QResizeEvent *event)
{
    TCfgPageWidget::resizeEvent(event);
    fitSections();
}

TFormPageWidget::Container &TFormPageWidget::container(const QString &tabPath)
{
    // An unknown path has its parent, the text before the last "|", made first by recursion, so
    // "A|B|C" creates "A" and "A|B" before "A|B|C".
    if (auto it = m_containers.find(tabPath); it != m_containers.end())
        return *it;
    const qsizetype bar = tabPath.lastIndexOf(u'|');
    Container &parent = container(bar < 0 ? QString() : tabPath.left(bar));
    // A parent gets its tab widget with its first child tab; outside the root, that tab widget
    // fills the parent's own layout.
    if (!parent.tabs) {
        parent.tabs = new QTabWidget;
        if (parent.widget != m_containers[QString()].widget)
            static_cast<QVBoxLayout *>(parent.widget->layout())->addWidget(parent.tabs, 1);
    }
    Container c;
    c.widget = new QWidget;
    auto *v = new QVBoxLayout(c.widget);
    v->setContentsMargins(6, 6, 6, 6);
    c.loose = new QGridLayout;
    c.sections = new QGridLayout;
    v->addLayout(c.loose);
    v->addLayout(c.sections);
    // The tab's caption is the last part of the path, "C" for "A|B|C"; with no "|", bar is -1 and
    // mid(0) keeps the whole path.
    parent.tabs->addTab(c.widget, tabPath.mid(bar + 1));
    return m_containers[tabPath] = c;
}

QGridLayout *TFormPageWidget::grid(const QString &tabPath, const QString &section)
{
    Container &c = container(tabPath);
    if (section.isEmpty())
        return c.loose;
    if (auto it = c.groups.find(section); it != c.groups.end())
        return *it;
    // Boxes are kept per container, but m_sectionBoxes is keyed by section name alone, so with a
    // repeated name it holds the box made last.
    auto *box = new QGroupBox(section, c.widget);
    // The page watches the box's events so that eventFilter sees presses on it.
    box->installEventFilter(this);
    m_sectionBoxes[section] = box;
    auto *g = new QGridLayout(box);
    c.boxes << box;
    c.columns = 0; // placed by the next arrangement
    ++c.groupCount;
    c.groups[section] = g;
    return g;
}

void TFormPageWidget::addField(const PageField &f, bool asCombo)
{
    QGridLayout *g = grid(f.tab, f.section);
    // Every field starts at the next free row of its grid.
    const int row = g->rowCount();
    // Points of a table, keys T[i].x and T[i].y: one row " 1 " .. " 4 " of two
    // edits under a header of the two labels.
    const bool x = f.key.endsWith(QLatin1String("].x")), y = f.key.endsWith(QLatin1String("].y"));
    if (f.kind == FieldKind::Edit && (x || y)) {
        QLineEdit *e = binder().edit(f.key);
        e->setObjectName(f.key);
        e->setMaximumWidth(90);
        // The column header is the label's text after its first ":", trimmed; without ":" indexOf
        // gives -1 and the whole label stays.
        const QString label = f.label.mid(f.label.indexOf(u':') + 1).trimmed();
        // The point index is the number between the last "[" and the following "]": 2 for
        // "T[2].x", shown as row " 3 ".
        const int point = f.key.section(u'[', -1).section(u']', 0, 0).toInt();
        // x opens the point's row (after the header for the first point); y joins it.
        if (point == 0)
            g->addWidget(new QLabel(label), x ? row : row - 2, x ? 1 : 2);
        // For point 0 from an empty row r, x puts its header at r and its edit at r+1; y then sees
        // rowCount r+2 and uses r and r+1. Each later x takes a fresh row, and its y takes the row
        // just above, so each point's x must come before its y.
        const int at = x ? (point == 0 ? row + 1 : row) : row - 1;
        if (x)
            g->addWidget(new QLabel(QStringLiteral(" %1 ").arg(point + 1)), at, 0);
        g->addWidget(e, at, x ? 1 : 2);
        g->setColumnStretch(3, 1);
        return;
    }
    switch (f.kind) {
    case FieldKind::Edit: {
        QLineEdit *e = binder().edit(f.key);
        e->setObjectName(f.key);
        e->setMaximumWidth(160);
        g->addWidget(binder().label(f.key), row, 0);
        g->addWidget(e, row, 1);
        g->setColumnStretch(2, 1);
        break;
    }
    case FieldKind::Check:
        // A check box carries its own text, so it spans both columns without a label.
        g->addWidget(binder().check(f.key), row, 0, 1, 2);
        binder().controlOf(f.key)->setObjectName(f.key);
        break;
    case FieldKind::Choice:
        if (asCombo) {
            g->addWidget(binder().label(f.key), row, 0);
            g->addWidget(binder().combo(f.key), row, 1);
        } else {
            // Lists not named in `combos` become radio groups titled with the field's label and
            // spanning both columns.
            g->addWidget(binder().radios(f.key, f.label, false), row, 0, 1, 2);
        }
        binder().controlOf(f.key)->setObjectName(f.key);
        break;
    }
}

void TFormPageWidget::addBlock(const QString &tabPath, QWidget *block)
{
    auto *v = static_cast<QVBoxLayout *>(container(tabPath).widget->layout());
    v->insertWidget(v->count() - 1, block); // above the closing stretch
}

void TFormPageWidget::onSectionClicked(const QString &section, std::function<void()> action)
{
    // A section with no box yet keeps no action.
    if (QGroupBox *box = m_sectionBoxes.value(section))
        m_sectionActions[box] = std::move(action);
}

bool TFormPageWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *box = qobject_cast<QGroupBox *>(watched); box && m_sectionActions.contains(box)) {
            // The action runs only when no child widget is under the press, so the box's edits and
            // checks still take their own clicks.
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (!box->childAt(at))
                m_sectionActions[box]();
        }
    // The filter never eats the press itself; the base filter decides.
    return TCfgPageWidget::eventFilter(watched, event);
}

// The field's tab comes to the front first.
void TFormPageWidget::focusField(const QString &key)
{
    const PageField *f = page().field(key);
    if (!f)
        return;
    // For tab "A|B", the root's tabs switch to "A" and then the tabs of "A" switch to "A|B",
    // outermost first, before the base class sets the focus.
    const QStringList parts = f->tab.split(u'|', Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        Container &parent = m_containers[path];
        path = path.isEmpty() ? part : path + u'|' + part;
        if (parent.tabs)
            parent.tabs->setCurrentWidget(m_containers[path].widget);
    }
    TCfgPageWidget::focusField(key);
}

// Tabs return to their first page whenever the whole record is shown.
void TFormPageWidget::recordShown()
{
    // The root is skipped, so the top-level tabs keep their current page.
    for (Container &c : m_containers)
        if (c.tabs && c.widget != m_containers[QString()].widget)
            c.tabs->setCurrentIndex(0);
}

} // namespace kelvo::gui
