/*
 * Drives the configuration pages without a window, for scripts. showLines shows the named pages
 * (or all of them when the name is empty) from a copy of the record, and lists their visible
 * fields. setValues groups KEY=VALUE assignments by the first page that holds each key. It types
 * them into each page shown from the live record, presses the apply action of every group touched,
 * and then compares snapshots of every page's field texts, taken before and after, to report the
 * changes. Pages are handled in creation order, so a later page sees what an earlier one stored.
 */
#include "ConfigScript.h"

#include "PageRegistry.h"

#include <map>

namespace kelvo::cfgpages {
namespace {

// An empty name gives every page, in creation order. Otherwise it gives the single page findPage
// returns, or an empty list when it returns none, which callers turn into false or BadArgument.
std::vector<std::unique_ptr<TCfgPage>> pagesNamed(const QString &page)
{
    std::vector<std::unique_ptr<TCfgPage>> pages;
    if (page.isEmpty())
        return createPages();
    if (auto p = findPage(page))
        pages.push_back(std::move(p));
    return pages;
}

// key -> value of every field of every page, for telling what changed.
QList<std::pair<QString, QString>> allValues(const TVarConf &record)
{
    // The pages are shown from a copy, so setRecord never points a page at the caller's record.
    // Each call makes fresh pages, and setValues compares two such snapshots index by index.
    TVarConf copy = record;
    QList<std::pair<QString, QString>> out;
    for (auto &p : createPages()) {
        p->setRecord(&copy);
        p->show();
        for (const PageField &f : p->fields()) {
            // The clock prompts show the computer's time, not the record: two
            // snapshots a second apart would differ with nothing changed.
            if (p->id() == QLatin1String("system") && (f.key == QLatin1String("Date") || f.key == QLatin1String("Time")))
                continue;
            out.append({f.key, f.valueText()});
        }
    }
    return out;
}

} // namespace

bool showLines(const TVarConf &record, const QString &page, QStringList &lines)
{
    auto pages = pagesNamed(page);
    if (pages.empty())
        return false;
    // A copy again: setRecord takes a writable record, and the caller's record is const.
    TVarConf copy = record;
    for (auto &p : pages) {
        p->setRecord(&copy);
        p->show();
        for (const PageField &f : p->fields())
            if (f.visible)
                lines << f.key + u'\t' + f.valueText() + u'\t' + p->caption().trimmed() + u'\t' + f.fullLabel();
    }
    return true;
}

SetResult setValues(TVarConf &record, const QStringList &assignments, const QString &page, Operator &op, const Storage &stored)
{
    SetResult result;
    // Sets the status and message and returns the result, so each check can leave with a single
    // return.
    auto fail = [&](SetResult::Status status, const QString &why) {
        result.status = status;
        result.error = why;
        return result;
    };
    auto pages = pagesNamed(page);
    if (pages.empty())
        return fail(SetResult::BadArgument, QStringLiteral("no page named \"%1\"").arg(page));

    // page index -> (field index -> value), so each page takes its values in its own order.
    std::map<size_t, std::map<int, QString>> wanted;
    for (const QString &a : assignments) {
        // eq is -1 when there is no '=' and 0 when the key is empty, and both are malformed. The
        // value may be empty or hold further '=' signs.
        const qsizetype eq = a.indexOf(u'=');
        if (eq <= 0)
            return fail(SetResult::BadArgument, QStringLiteral("KEY=VALUE expected: ") + a);
        const QString key = a.left(eq);
        bool found = false;
        // The first page in creation order that holds the key takes it. A key repeated in the
        // assignments keeps its last value, since its map slot is overwritten.
        for (size_t p = 0; p < pages.size() && !found; ++p)
            if (const int i = pages[p]->indexOf(key); i >= 0) {
                wanted[p][i] = a.mid(eq + 1);
                found = true;
            }
        if (!found)
            return fail(SetResult::BadArgument, QStringLiteral("no page shows the field ") + key);
    }

    // Taken before any page is touched, from pages of its own, for the change list.
    const auto before = allValues(record);
    StrTo check(op);
    // std::map iterates pages by index and then fields by index, so values are typed in the page's
    // field order whatever order the script gave.
    for (auto &[p, values] : wanted) {
        TCfgPage &pg = *pages[p];
        pg.setRecord(&record);
        pg.show(); // what an earlier page stored shows here too
        QList<int> groups;
        for (auto &[i, value] : values) {
            // A group at or past groupCount belongs to no apply action of the page, so its value
            // could never reach the record. It is refused before anything on this page is typed.
            if (pg.fields()[i].group >= pg.groupCount())
                return fail(SetResult::Refused, pg.fields()[i].key
                                                    + QStringLiteral(": the page \"%1\" does not keep this in the configuration; "
                                                                     "the device settings have commands of their own "
                                                                     "(kelvo-cli clock, delay, address, mbparams, sound)")
                                                          .arg(pg.caption().trimmed()));
        }
        // A field shown disabled waits until a value set before it has made it
        // editable (a slave's type before its address); one that stays
        // disabled is refused with the page's reason.
        std::vector<std::pair<int, QString>> pending(values.begin(), values.end());
        // Each pass types what it can and retries only disabled fields that refused. A pass that
        // sets nothing fails with all reasons joined, so the loop always ends.
        while (!pending.empty()) {
            std::vector<std::pair<int, QString>> later;
            QStringList whys;
            for (const auto &[i, value] : pending) {
                const QString key = pg.fields()[i].key;
                QString why;
                if (pg.setValue(key, value, &why)) {
                    if (!groups.contains(pg.fields()[i].group))
                        groups << pg.fields()[i].group;
                    continue;
                }
                // An enabled field that refuses has a bad value rather than a wrong order, so it
                // fails at once.
                if (pg.fields()[i].enabled)
                    return fail(SetResult::Refused, why);
                later.emplace_back(i, value);
                whys << why;
            }
            if (later.size() == pending.size())
                return fail(SetResult::Refused, whys.join(QStringLiteral("; ")));
            pending = std::move(later);
        }
        // Each touched group is applied once, in ascending order, with the check cleared first so
        // that a failure belongs to that group.
        std::sort(groups.begin(), groups.end());
        for (int g : groups) {
            check.clear();
            pg.apply(check, g);
            if (check.failed())
                return fail(SetResult::Refused, QStringLiteral("%1: refused by the page \"%2\"").arg(check.refusedKey(), pg.caption().trimmed()));
        }
    }
    // What is reported is what the storage keeps; a change it would lose is
    // refused rather than reported as made.
    const auto after = allValues(stored ? stored(record) : record);
    // The applied and stored snapshots differ only where the storage drops a field. The first such
    // field refuses the whole call, though the record already holds the change.
    if (stored) {
        const auto applied = allValues(record);
        for (qsizetype i = 0; i < applied.size() && i < after.size(); ++i)
            if (applied[i].second != after[i].second)
                return fail(SetResult::Refused, applied[i].first + QStringLiteral(": the configuration file does not hold this field "
                                                                               "(it is kept in the device only)"));
    }
    // Each line is key, old, new. contains keeps an identical line from being listed twice.
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i].second != after[i].second && !result.changes.contains(after[i].first + u'\t' + before[i].second + u'\t' + after[i].second))
            result.changes << after[i].first + u'\t' + before[i].second + u'\t' + after[i].second;
    return result;
}

} // namespace kelvo::cfgpages
