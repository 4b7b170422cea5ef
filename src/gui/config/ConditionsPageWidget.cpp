/*
 * Ties a grid of condition entries and one set of editor controls to a TConditionsPage. The editor
 * controls are made once, bound to entry 0, and collected in m_editors. Selecting a row rebinds
 * each of them to the same field of the chosen entry and has the page show that entry. "Применить"
 * hands the page a typed row number only when it differs from the selected row, then asks for
 * apply with the selected row as the group. Afterwards actionDone moves the selection to the
 * cleared, stored or refused row. Every change signal of the page reruns layoutEditor, which
 * retitles, shows or hides the boxes for the current entry.
 */
#include "ConditionsPageWidget.h"

#include "config/pages/ConditionsPage.h"
#include "config/pages/GridModels.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace kelvo::gui {

using cfgpages::TConditionsPage;

namespace {

QString fieldOf(const QString &key)
{
    // This is everything after the first "." of the key; with no "." indexOf gives -1 and the
    // whole key is returned.
    return key.mid(key.indexOf(u'.') + 1);
}

} // namespace

TConditionsPageWidget::TConditionsPageWidget(TConditionsPage &page, QWidget *parent) : TCfgPageWidget(page, parent), m_conditions(page)
{
    auto *layout = new QGridLayout(this);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("StGrCond"));
    m_grid->setModel(new cfgpages::TConditionGridModel(page, m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    // Every column as wide as its header and its texts; the kind's column
    // takes what is left, so the whole row stays in sight.
    QHeaderView *header = m_grid->horizontalHeader();
    header->setMinimumSectionSize(8);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_grid, 0, 0, 1, 4);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Only a move to another row rebinds; selectRow sets m_row before it moves the grid, so
        // its own setCurrentIndex does not call it again.
        if (current.isValid() && current.row() != m_row)
            selectRow(current.row());
    });

    // The editor, bound to entry 1 until a row is chosen.
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Номер строки")));
    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("LabeledEdit1"));
    m_number->setMaximumWidth(50);
    head->addWidget(m_number);
    head->addSpacing(20);
    head->addWidget(new QLabel(QStringLiteral("Вид  условия или функции")));
    // The combo is bound to entry 0 for now; bindRow later moves its key with the other editors.
    QComboBox *kind = binder().combo(TConditionsPage::key(0, "Kind"));
    kind->setObjectName(QStringLiteral("CBoxKindCond"));
    m_editors << kind;
    head->addWidget(kind);
    head->addStretch();
    layout->addLayout(head, 1, 0, 1, 4);

    // Each call adds both the label and the edit to m_editors, so both follow the selected row.
    auto edit = [this](QGridLayout *g, int row, const char *field, const char *name) {
        const QString key = TConditionsPage::key(0, field);
        QLabel *label = binder().label(key);
        QLineEdit *e = binder().edit(key);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(110);
        m_editors << label << e;
        g->addWidget(label, row, 0);
        g->addWidget(e, row, 1);
    };
    m_op1 = new QGroupBox;
    m_op1->setObjectName(QStringLiteral("GrBoxOp1"));
    auto *g1 = new QGridLayout(m_op1);
    edit(g1, 0, "AdrInput1", "LEdAddress1");
    edit(g1, 1, "NumInput1", "LEdNumInput1");
    g1->setRowStretch(2, 1);
    m_op2 = new QGroupBox;
    m_op2->setObjectName(QStringLiteral("GrBoxOp2"));
    auto *g2 = new QGridLayout(m_op2);
    edit(g2, 0, "AdrInput2", "LEdAddress2");
    edit(g2, 1, "NumInput2", "LEdNumInput2");
    m_constant = new QGroupBox(QStringLiteral("Число"));
    auto *gc = new QGridLayout(m_constant);
    edit(gc, 0, "Notch", "EdConst");
    g2->addWidget(m_constant, 2, 0, 1, 2);
    QCheckBox *notch = binder().check(TConditionsPage::key(0, "Flags.bit5"));
    notch->setObjectName(QStringLiteral("ChBOp2Notch"));
    m_editors << notch;
    g2->addWidget(notch, 3, 0, 1, 2);
    g2->setRowStretch(4, 1);

    m_output = new QGroupBox(QStringLiteral(" Выбор выхода  "));
    m_output->setObjectName(QStringLiteral("GrBOutput"));
    auto *go = new QGridLayout(m_output);
    m_outputType = binder().radios(TConditionsPage::key(0, "Output"), QStringLiteral("Тип  выхода"), false);
    m_outputType->setObjectName(QStringLiteral("RGrOutput"));
    const char *const radioNames[] = {"RBAnOut", "RBDigOut", "RBNoOutput"};
    // Fixed names go to at most three radio buttons, in the order findChildren returns them.
    const auto radios = m_outputType->findChildren<QAbstractButton *>();
    for (int i = 0; i < radios.size() && i < 3; ++i)
        radios[i]->setObjectName(QLatin1String(radioNames[i]));
    m_editors << m_outputType;
    go->addWidget(m_outputType, 0, 0, 1, 2);
    edit(go, 1, "AdrOutput", "LEdAdrOut");
    edit(go, 2, "NumOutput", "LEdNumOut");
    edit(go, 3, "IfValueOutput", "LEdIfValue");
    edit(go, 4, "ElseValueOutput", "LEdElseValue");
    edit(go, 5, "Priority.If", "EdPriorIf");
    edit(go, 6, "Priority.Else", "EdPriorElse");

    m_depend = new QGroupBox(QStringLiteral("Зависимость"));
    auto *gd = new QGridLayout(m_depend);
    QCheckBox *yes = binder().check(TConditionsPage::key(0, "Flags.bit7"));
    yes->setObjectName(QStringLiteral("CheckBox1"));
    m_editors << yes;
    gd->addWidget(yes, 0, 0, 1, 2);
    edit(gd, 1, "Depend", "EdDepend");
    gd->setRowStretch(2, 1);

    auto *editor = new QHBoxLayout;
    for (QGroupBox *group : {m_op1, m_op2, m_output, m_depend})
        editor->addWidget(group, 0, Qt::AlignTop);
    editor->addStretch();
    layout->addLayout(editor, 2, 0, 1, 4);

    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(QStringLiteral("Очистить таблицу"));
    clear->setObjectName(QStringLiteral("BtnClear"));
    connect(clear, &QPushButton::clicked, this, [this] {
        // The flag tells actionDone that its next call follows a clear rather than an apply.
        m_clearing = true;
        emit clearRequested(0);
    });
    buttons->addWidget(clear);
    buttons->addStretch();
    auto *apply = new QPushButton(QStringLiteral("Применить"));
    apply->setObjectName(QStringLiteral("BtnAddCondition"));
    connect(apply, &QPushButton::clicked, this, [this] {
        const QString typed = m_number->text().trimmed();
        // A typed number equal to the selected row's own (row 0 shows "1") goes to the page as
        // empty text, so only a different number reaches it.
        m_conditions.setRowNumberText(typed == QString::number(m_row + 1) ? QString() : typed);
        emit applyRequested(m_row);
    });
    buttons->addWidget(apply);
    layout->addLayout(buttons, 3, 0, 1, 4);
    layout->setRowStretch(0, 1);

    // Every change of the page model re-lays the editor, so a new kind shows its own operands and
    // output.
    connect(&page, &cfgpages::TCfgPage::changed, this, &TConditionsPageWidget::layoutEditor);
    // The editors are bound to entry 0 before the refresh, so the first values shown are entry
    // 0's; the layout then matches that entry.
    bindRow(0);
    m_number->setText(QStringLiteral("1"));
    binder().refresh();
    layoutEditor();
}

void TConditionsPageWidget::bindRow(int r)
{
    for (QWidget *w : std::as_const(m_editors))
        binder().rebind(w, TConditionsPage::key(r, fieldOf(w->property("fieldKey").toString()).toLatin1().constData()));
}

void TConditionsPageWidget::selectRow(int r)
{
    // A row outside 0..kRows-1 is ignored and the current binding stays.
    if (r < 0 || r >= TConditionsPage::kRows)
        return;
    m_row = r;
    bindRow(r);
    m_number->setText(QString::number(r + 1));
    m_conditions.showRow(r); // the record's entry; refreshes the binder
    // The grid moves only when it shows another row, which keeps currentRowChanged from selecting
    // the same row a second time.
    if (m_grid->currentIndex().row() != r)
        m_grid->setCurrentIndex(m_grid->model()->index(r, 1));
}

void TConditionsPageWidget::recordShown()
{
    // A new record shows again at the row that was selected, not at entry 0.
    m_conditions.showRow(m_row);
}

void TConditionsPageWidget::actionDone(int)
{
    // The clear comes first; then a row that was stored elsewhere; and only when neither applies
    // is the refused typed number put back.
    if (m_clearing) {
        m_clearing = false;
        selectRow(0); // a cleared table shows its first entry
    } else if (const int stored = m_conditions.lastStoredRow(); stored >= 0 && stored != m_row) {
        selectRow(stored); // the entry written shows in the editor
    } else if (!m_conditions.rowNumberText().isEmpty()) {
        m_number->setText(m_conditions.rowNumberText()); // a refused row number is put back
    }
}

void TConditionsPageWidget::layoutEditor()
{
    m_op1->setTitle(m_conditions.operandTitle(m_row, 1));
    m_op2->setTitle(m_conditions.operandTitle(m_row, 2));
    auto visible = [&](const char *field) {
        const auto *f = m_conditions.field(TConditionsPage::key(m_row, field));
        return f && f->visible;
    };
    // A box shows when any of its fields is visible for the current entry; a field the page does
    // not have counts as hidden.
    m_op1->setVisible(visible("AdrInput1") || visible("NumInput1"));
    m_op2->setVisible(visible("AdrInput2") || visible("NumInput2") || visible("Notch") || visible("Flags.bit5"));
    m_constant->setVisible(visible("Notch"));
    m_output->setVisible(visible("NumOutput"));
    // Kinds with a discrete output only offer no "A".
    if (const auto radios = m_outputType->findChildren<QAbstractButton *>(); !radios.isEmpty())
        radios[0]->setVisible(m_conditions.analogOutputOffered(m_row));
}

} // namespace kelvo::gui
