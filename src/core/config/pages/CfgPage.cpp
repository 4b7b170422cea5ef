/*
 * Base of the configuration pages: a list of fields, each paired at the same index with an
 * optional show function and an optional store function. The show function copies the record into
 * the field, and the store function validates the field's text into the record. Subclasses
 * register fields with addField or the addSingle, addPid and addPoints helpers. show and showGroup
 * fill the fields from the attached record, and edits and script values change only field state.
 * apply writes one group back through a shared StrTo that collects refusals.
 */
#include "CfgPage.h"

#include "PageNumbers.h"
#include "text/Numbers.h"

namespace kelvo::cfgpages {

TCfgPage::TCfgPage(QString id, QString caption) : m_id(std::move(id)), m_caption(std::move(caption)) {}

int TCfgPage::addField(PageField f, ShowFn show, StoreFn store)
{
    // Each field takes the page's current group. It takes the current tab and section only when it
    // names none of its own.
    f.group = m_group;
    if (f.tab.isEmpty())
        f.tab = m_tab;
    if (f.section.isEmpty())
        f.section = m_section;
    m_fields.append(std::move(f));
    // m_functions grows with m_fields, so index i in one matches index i in the other. showGroup,
    // apply and showField depend on this.
    m_functions.emplace_back(std::move(show), std::move(store));
    return int(m_fields.size()) - 1;
}

void TCfgPage::show()
{
    showGroup(-1);
}

void TCfgPage::showGroup(int group)
{
    if (!m_record)
        return;
    for (size_t i = 0; i < m_functions.size(); ++i)
        if (m_functions[i].first && (group < 0 || m_fields[qsizetype(i)].group == group))
            m_functions[i].first(m_fields[qsizetype(i)], *m_record);
    layout();
    emit changed();
}

void TCfgPage::apply(StrTo &check, int group)
{
    if (!m_record)
        return;
    for (size_t i = 0; i < m_functions.size(); ++i) {
        PageField &f = m_fields[qsizetype(i)];
        // Hidden, read-only and function-less fields are skipped, so their record values stay
        // untouched.
        if (f.group == group && f.visible && !f.readOnly && m_functions[i].second)
            m_functions[i].second(f, *m_record, check);
    }
    emit changed(); // a refused field shows the kept value
}

bool TCfgPage::clear(int)
{
    // false tells the caller that the page has nothing to reset.
    return false;
}

int TCfgPage::indexOf(const QString &key) const
{
    // The search is linear, and the first field with the key wins.
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].key == key)
            return int(i);
    return -1;
}

PageField *TCfgPage::field(const QString &key)
{
    const int i = indexOf(key);
    // The pointer points into m_fields and holds only until the list changes, for instance through
    // addField.
    return i < 0 ? nullptr : &m_fields[i];
}

const PageField *TCfgPage::field(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : &m_fields[i];
}

void TCfgPage::setText(const QString &key, const QString &text)
{
    // changed is emitted only when the text really differs.
    if (PageField *f = field(key); f && f->text != text) {
        f->text = text;
        emit changed();
    }
}

void TCfgPage::setChecked(const QString &key, bool checked)
{
    if (PageField *f = field(key); f && f->checked != checked) {
        f->checked = checked;
        // checkMade lets a page react to the new check state before changed is signalled.
        checkMade(key);
        emit changed();
    }
}

void TCfgPage::setChoice(const QString &key, int choice)
{
    PageField *f = field(key);
    if (!f)
        return;
    // An index outside the items becomes -1, meaning no choice. choiceMade and changed follow even
    // when the choice is the same.
    f->choice = choice >= 0 && choice < f->items.size() ? choice : -1;
    choiceMade(key);
    emit changed();
}

void TCfgPage::choiceMade(const QString &)
{
    // By default a choice only triggers a new layout of the page.
    layout();
}

bool TCfgPage::setValue(const QString &key, const QString &value, QString *error)
{
    // fail puts the key in front of the reason and returns false for setValue to pass on.
    auto fail = [&](const QString &why) {
        if (error)
            *error = key + QStringLiteral(": ") + why;
        return false;
    };
    PageField *f = field(key);
    if (!f)
        return fail(QStringLiteral("no such field on the page \"%1\"").arg(m_caption.trimmed()));
    if (!f->visible)
        return fail(QStringLiteral("the page does not show this field with its current choices"));
    if (f->readOnly)
        return fail(QStringLiteral("the page shows this field but does not store it with its current choices"));
    // A disabled field is refused unless the page's enableForScript lets this value through.
    if (QString why; !f->enabled && !enableForScript(key, value, &why))
        return fail(why);
    switch (f->kind) {
    case FieldKind::Edit:
        // The text is stored as given and is validated only at apply.
        setText(key, value);
        return true;
    case FieldKind::Check:
        if (value != QLatin1String("1") && value != QLatin1String("0"))
            return fail(QStringLiteral("1 or 0 expected"));
        setChecked(key, value == QLatin1String("1"));
        return true;
    case FieldKind::Choice: {
        // Matching tries the exact item, then the trimmed item (the last match wins), then an
        // index. With items {" Нет", "Да"}, "Нет" gives 0 and "1" gives 1.
        int choice = int(f->items.indexOf(value));
        if (choice < 0)
            for (qsizetype i = 0; i < f->items.size(); ++i)
                if (f->items[i].trimmed() == value.trimmed())
                    choice = int(i);
        if (choice < 0)
            if (const auto n = parseInt(value); n && *n >= 0 && *n < f->items.size())
                choice = *n;
        if (choice < 0)
            return fail(QStringLiteral("one of \"%1\" (or its index from 0) expected").arg(f->items.join(QStringLiteral("\", \""))));
        setChoice(key, choice);
        return true;
    }
    }
    return false;
}

bool TCfgPage::enableForScript(const QString &, const QString &, QString *why)
{
    // The base page lets no disabled field be set from a script.
    if (why)
        *why = QStringLiteral("the page shows this field disabled with its current choices");
    return false;
}

void TCfgPage::fillPoints(const QString &prefix, const std::array<int, 8> &values)
{
    for (int i = 0; i < 8; ++i)
        if (PageField *f = field(QStringLiteral("%1[%2].%3").arg(prefix).arg(i / 2).arg(QChar(i % 2 ? u'y' : u'x'))))
            f->text = QString::number(values[size_t(i)]);
    emit changed();
}

QStringList TCfgPage::snapshot() const
{
    QStringList out;
    // Every field is listed, hidden and read-only ones included.
    for (const PageField &f : m_fields)
        out << f.key + QLatin1Char('=') + f.valueText();
    return out;
}

void TCfgPage::showField(const QString &key)
{
    const int i = indexOf(key);
    // Refreshes one field from the record, without a new layout or a changed signal.
    if (m_record && i >= 0 && m_functions[size_t(i)].first)
        m_functions[size_t(i)].first(m_fields[i], *m_record);
}

void TCfgPage::setVisible(const QString &key, bool visible)
{
    if (PageField *f = field(key))
        f->visible = visible;
}

void TCfgPage::setLabel(const QString &key, const QString &label)
{
    if (PageField *f = field(key))
        f->label = label;
}

int TCfgPage::addSingle(const QString &key, const QString &label, Ref<float> ref, double min, double max, int precision,
                        int decimals)
{
    PageField f;
    f.key = key;
    f.label = label;
    return addField(
        f,
        [ref, precision, decimals](PageField &f, const TVarConf &c) {
            // Ref takes a non-const record, hence the const_cast; this show function only reads
            // through it.
            f.text = fixedSingle(ref(const_cast<TVarConf &>(c)), precision, decimals);
        },
        [ref, min, max](PageField &f, TVarConf &c, StrTo &check) { ref(c) = check.single(f, min, max, ref(c)); });
}

void TCfgPage::addPid(const QString &prefix, Ref<PidEntry> ref)
{
    static const char *const names[] = {"PropK", "IntK", "DifK", "StartIntError"};
    static const char *const labels[] = {"Коэф ПРОП", "Коэф ИНТ", "Коэф ДИФ", "Нач. интегр. ошибка"};
    for (int k = 0; k < 4; ++k) {
        // k is captured by value, so each of the four fields binds its own member of the entry.
        Ref<float> value = [ref, k](TVarConf &c) -> float & {
            PidEntry &p = ref(c);
            return k == 0 ? p.PropK : k == 1 ? p.IntK : k == 2 ? p.DifK : p.StartIntError;
        };
        // The keys run "prefix.PropK" to "prefix.StartIntError", each accepting -10000..10000 and
        // shown with precision 6 and 2 decimals.
        addSingle(prefix + QLatin1Char('.') + QLatin1String(names[k]), QString::fromUtf8(labels[k]), value,
                  -10000.0, 10000.0, 6, 2);
    }
    // Only the low byte of the record's four is the period; the rest stays.
    PageField f;
    f.key = prefix + QStringLiteral(".PeriodDif");
    f.label = QStringLiteral("Период  диф. (от 1 до 31)");
    addField(
        f, [ref](PageField &f, const TVarConf &c) { f.text = QString::number(ref(const_cast<TVarConf &>(c)).PeriodDif()); },
        [ref](PageField &f, TVarConf &c, StrTo &check) {
            PidEntry &p = ref(c);
            // A Period of 0x00AB0105 with 7 entered becomes 0x00AB0107; the upper three bytes
            // stay.
            p.Period = (p.Period & ~quint32(0xFF)) | quint32(check.integer(f, 1, 31, p.PeriodDif()));
        });
}

void TCfgPage::addPoints(const QString &prefix, const QString &xLabel, const QString &yLabel, Ref<std::array<qint8, 8>> ref)
{
    for (int i = 0; i < 8; ++i) {
        const QString key = QStringLiteral("%1[%2].%3").arg(prefix).arg(i / 2).arg(QChar(i % 2 ? u'y' : u'x'));
        // i = 5 gives the key "prefix[2].y" and the label "3: " followed by the y label.
        const QString label = QStringLiteral("%1: %2").arg(i / 2 + 1).arg(i % 2 ? yLabel : xLabel);
        addInteger(key, label, [ref, i](TVarConf &c) -> qint8 & { return ref(c)[size_t(i)]; }, -128, 127);
    }
}

} // namespace kelvo::cfgpages
