#pragma once

#include "PageField.h"
#include "StrTo.h"
#include "config/VarConf.h"

#include <QList>
#include <QObject>

#include <functional>
#include <vector>

// A field of the configuration record for the page helpers.
#define KELVO_FIELD(member) [](TVarConf &c) -> auto & { return c.member; }

namespace kelvo::cfgpages {

// A byte range of the configuration memory that the first apply of a page
// may change in a record that was never applied, and why.
struct Normalisation
{
    int address;
    int length;
    QString what;
};

// The model of one page of the configuration window: what the page shows of
// the configuration record, and its apply actions that store the page back
// through the value check. The rules live here; the page's widget only binds
// its controls to the fields by key.
//
// Most pages are a list of fields, each with a function that shows it from
// the record and one that stores it, added in the order the page's apply
// checks them. Pages with more rules override show(), apply() or layout().
class TCfgPage : public QObject
{
    Q_OBJECT

public:
    TCfgPage(QString id, QString caption);

    const QString &id() const { return m_id; }           // a short name for scripts: "sensors"
    const QString &caption() const { return m_caption; } // the tab's text: "Датчики"

    virtual void setRecord(TVarConf *record) { m_record = record; }
    TVarConf *record() const { return m_record; }

    // The record onto the page; no record byte changes.
    virtual void show();
    // The record onto the fields of one apply action only.
    void showGroup(int group);
    // How many apply actions ("Применить" buttons) the page has.
    virtual int groupCount() const { return 1; }
    // Stores the fields of apply action `group`. The caller clears `check`
    // first; its flag tells afterwards whether a value was refused.
    virtual void apply(StrTo &check, int group = 0);
    // "Сброс значений" of pages that have it; false when this one has none.
    virtual bool clear(int group);
    // Whether the page rebuilds its texts from the record after an apply
    // (grids do; edit pages keep what was typed).
    virtual bool reshowsAfterApply() const { return false; }
    // What the first apply may change in a record never applied before.
    virtual QList<Normalisation> normalisations() const { return {}; }
    // The page's tabs in the order they are shown, when that is not the
    // order of their first fields.
    virtual QStringList tabOrder() const { return {}; }

    QList<PageField> &fields() { return m_fields; }
    const QList<PageField> &fields() const { return m_fields; }
    int indexOf(const QString &key) const;
    PageField *field(const QString &key);
    const PageField *field(const QString &key) const;

    // What the engineer does on the page: type, tick, choose. A choice may
    // lay the page out anew.
    void setText(const QString &key, const QString &text);
    void setChecked(const QString &key, bool checked);
    void setChoice(const QString &key, int choice);
    // The same from a script: `value` as valueText() prints it (a list takes
    // an item's text or its index). False, with the reason, for a field the
    // page does not show or does not store with the current choices.
    bool setValue(const QString &key, const QString &value, QString *error);
    // A field the page shows disabled takes a script's value only when the
    // page can first do what its own command would do to make it editable
    // (the slave table's add buttons); otherwise false with the reason.
    virtual bool enableForScript(const QString &key, const QString &value, QString *why);

    // Puts a sample table into the edits of four points (not into the record).
    void fillPoints(const QString &prefix, const std::array<int, 8> &values);

    // Every field as "key=value", hidden ones too: tells whether two records
    // show differently on this page.
    QStringList snapshot() const;

signals:
    // Texts, choices, labels or visibility changed: widgets read the fields again.
    void changed();

protected:
    using ShowFn = std::function<void(PageField &, const TVarConf &)>;
    using StoreFn = std::function<void(PageField &, TVarConf &, StrTo &)>;
    template <class T>
    using Ref = std::function<T &(TVarConf &)>;

    // A field shown and stored by the given functions, in apply order, in
    // the apply action set by setGroup(). Returns its index.
    int addField(PageField f, ShowFn show, StoreFn store);
    void setGroup(int group) { m_group = group; }
    // Where the fields added next sit on the page.
    void setPlace(const QString &tab, const QString &section = {})
    {
        m_tab = tab;
        m_section = section;
    }
    TVarConf &rec() { return *m_record; }
    const TVarConf &rec() const { return *m_record; }

    // The usual fields. `ref` gives the record's field: KELVO_FIELD(DelayOnVent1).
    template <class F>
    int addInteger(const QString &key, const QString &label, F ref, int min, int max);
    int addSingle(const QString &key, const QString &label, Ref<float> ref, double min, double max, int precision, int decimals);
    template <class F>
    int addBit(const QString &key, const QString &label, F ref, int bit);
    // A PID entry: "Коэф ПРОП", "Коэф ИНТ", "Коэф ДИФ", "Нач. интегр. ошибка" as
    // fixed 6,2 singles and the differentiation period 1..31.
    void addPid(const QString &prefix, Ref<PidEntry> ref);
    // Four points (x, y) of signed bytes, each -128..127, keys prefix[i].x and .y.
    void addPoints(const QString &prefix, const QString &xLabel, const QString &yLabel, Ref<std::array<qint8, 8>> ref);

    // Visibility and labels from the current choices; runs after show and
    // after every choice.
    virtual void layout() {}
    virtual void choiceMade(const QString &key);
    // A box ticked or cleared (before widgets hear of it).
    virtual void checkMade(const QString &key) { Q_UNUSED(key); }

    // One field from the record again.
    void showField(const QString &key);
    void setVisible(const QString &key, bool visible);
    void setLabel(const QString &key, const QString &label);

private:
    QString m_id;
    QString m_caption;
    TVarConf *m_record = nullptr;
    int m_group = 0;
    QString m_tab;
    QString m_section;
    QList<PageField> m_fields;
    std::vector<std::pair<ShowFn, StoreFn>> m_functions;
};

template <class F>
int TCfgPage::addInteger(const QString &key, const QString &label, F ref, int min, int max)
{
    using T = std::remove_reference_t<decltype(ref(std::declval<TVarConf &>()))>;
    PageField f;
    f.key = key;
    f.label = label;
    return addField(
        f, [ref](PageField &f, const TVarConf &c) { f.text = QString::number(int(ref(const_cast<TVarConf &>(c)))); },
        [ref, min, max](PageField &f, TVarConf &c, StrTo &check) { ref(c) = T(check.integer(f, min, max, int(ref(c)))); });
}

template <class F>
int TCfgPage::addBit(const QString &key, const QString &label, F ref, int bit)
{
    using T = std::remove_reference_t<decltype(ref(std::declval<TVarConf &>()))>;
    PageField f;
    f.key = key;
    f.label = label;
    f.kind = FieldKind::Check;
    const T mask = T(1u << bit);
    return addField(
        f, [ref, mask](PageField &f, const TVarConf &c) { f.checked = (ref(const_cast<TVarConf &>(c)) & mask) != 0; },
        [ref, mask](PageField &f, TVarConf &c, StrTo &) { ref(c) = f.checked ? T(ref(c) | mask) : T(ref(c) & ~mask); });
}

} // namespace kelvo::cfgpages
