/*
 * Binds Qt controls to named fields of a page model. Each factory method creates a control, stores
 * the field key on it as a dynamic property, records a Binding, and wires the control's user-only
 * signal to the matching page setter. The page's changed signal drives refresh(), which walks the
 * bindings and copies text, check state, items, choice, label, enabled and visible state from each
 * field back into its control. Because the key lives on the widget and is read when a signal
 * arrives, rebind moves a control to another field without reconnecting anything.
 */
#include "FieldBinder.h"

#include "config/pages/CfgPage.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace kelvo::gui {

using cfgpages::PageField;

namespace {
// The dynamic property that carries each bound widget's field key; the setter lambdas read it at
// signal time, so a rebind redirects later edits.
const char *const kKey = "fieldKey";
}

FieldBinder::FieldBinder(cfgpages::TCfgPage &page, QObject *parent) : QObject(parent), m_page(page)
{
    // Every change of the page re-reads all bound controls from their fields.
    connect(&page, &cfgpages::TCfgPage::changed, this, &FieldBinder::refresh);
}

QString FieldBinder::keyOf(const QWidget *w)
{
    // A widget without the property yields an empty key, and the page then finds no field for it.
    return w->property(kKey).toString();
}

QWidget *FieldBinder::add(QWidget *w, Kind kind, const QString &key, QButtonGroup *buttons)
{
    w->setProperty(kKey, key);
    // Bindings are only appended; a destroyed widget leaves a null QPointer here, which refresh
    // and controlOf skip.
    m_bindings.append({w, kind, buttons});
    return w;
}

QLineEdit *FieldBinder::edit(const QString &key)
{
    auto *e = new QLineEdit;
    // textEdited fires for typing but not for setText, so refresh's own writes do not flow back
    // into the page.
    connect(e, &QLineEdit::textEdited, this, [this, e](const QString &text) { m_page.setText(keyOf(e), text); });
    add(e, Kind::Edit, key);
    return e;
}

QCheckBox *FieldBinder::check(const QString &key)
{
    auto *c = new QCheckBox;
    // clicked, unlike toggled, is not emitted by setChecked, so a refresh does not call the
    // setter.
    connect(c, &QCheckBox::clicked, this, [this, c](bool on) { m_page.setChecked(keyOf(c), on); });
    add(c, Kind::Check, key);
    return c;
}

QComboBox *FieldBinder::combo(const QString &key)
{
    auto *c = new QComboBox;
    // The items are copied at creation; a key with no field leaves the combo empty until refresh
    // fills it.
    if (const PageField *f = m_page.field(key))
        c->addItems(f->items);
    connect(c, &QComboBox::activated, this, [this, c](int i) { m_page.setChoice(keyOf(c), i); });
    add(c, Kind::Combo, key);
    return c;
}

QGroupBox *FieldBinder::radios(const QString &key, const QString &title, bool vertical)
{
    auto *box = new QGroupBox(title);
    // The cast gives both branches of the conditional the common type QBoxLayout.
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    if (const PageField *f = m_page.field(key))
        for (qsizetype i = 0; i < f->items.size(); ++i) {
            auto *b = new QRadioButton(f->items[i]);
            // The button id is the item index, so idClicked yields the choice directly; the third
            // item gets id 2.
            group->addButton(b, int(i));
            layout->addWidget(b);
        }
    if (!vertical)
        layout->addStretch();
    // The key is read from the box, because only the box carries the property.
    connect(group, &QButtonGroup::idClicked, this, [this, box](int i) { m_page.setChoice(keyOf(box), i); });
    add(box, Kind::Radios, key, group);
    return box;
}

QLabel *FieldBinder::label(const QString &key)
{
    auto *l = new QLabel;
    add(l, Kind::Label, key);
    return l;
}

void FieldBinder::rebind(QWidget *control, const QString &key)
{
    control->setProperty(kKey, key);
}

QWidget *FieldBinder::controlOf(const QString &key) const
{
    // Labels share their control's key, so they are skipped and the first matching control is
    // returned.
    for (const Binding &b : m_bindings)
        if (b.widget && b.kind != Kind::Label && keyOf(b.widget) == key)
            return b.widget;
    return nullptr;
}

void FieldBinder::refresh()
{
    for (const Binding &b : m_bindings) {
        QWidget *w = b.widget;
        if (!w)
            continue;
        const PageField *f = m_page.field(keyOf(w));
        // A key the page does not know hides the control instead of showing stale values.
        if (!f) {
            w->setVisible(false);
            continue;
        }
        const QSignalBlocker block(w);
        switch (b.kind) {
        case Kind::Edit:
            // The text is compared first because setText would also reset the cursor while the
            // engineer is typing.
            if (auto *e = static_cast<QLineEdit *>(w); e->text() != f->text)
                e->setText(f->text);
            break;
        case Kind::Check: {
            auto *c = static_cast<QCheckBox *>(w);
            c->setChecked(f->checked);
            c->setText(f->label);
            break;
        }
        case Kind::Combo: {
            auto *c = static_cast<QComboBox *>(w);
            QStringList shown;
            for (int i = 0; i < c->count(); ++i)
                shown << c->itemText(i);
            // The item lists are compared whole, and the combo is only refilled when they differ.
            if (shown != f->items) { // lists filled by a read
                c->clear();
                c->addItems(f->items);
            }
            c->setCurrentIndex(f->choice);
            break;
        }
        case Kind::Radios: {
            // No choice: no button checked, which an exclusive group does not allow.
            b.buttons->setExclusive(false);
            for (QAbstractButton *button : b.buttons->buttons())
                button->setChecked(b.buttons->id(button) == f->choice);
            b.buttons->setExclusive(true);
            break;
        }
        case Kind::Label:
            static_cast<QLabel *>(w)->setText(f->label);
            break;
        }
        // The control is enabled only when the field is both writable and enabled.
        w->setEnabled(!f->readOnly && f->enabled);
        w->setVisible(f->visible);
    }
}

} // namespace kelvo::gui
