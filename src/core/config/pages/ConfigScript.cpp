#include "ConfigScript.h"

#include "PageRegistry.h"

#include <map>

namespace kelvo::cfgpages {
namespace {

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
    TVarConf copy = record;
    QList<std::pair<QString, QString>> out;
    for (auto &p : createPages()) {
        p->setRecord(&copy);
        p->show();
        for (const PageField &f : p->fields())
            out.append({f.key, f.valueText()});
    }
    return out;
}

} // namespace

bool showLines(const TVarConf &record, const QString &page, QStringList &lines)
{
    auto pages = pagesNamed(page);
    if (pages.empty())
        return false;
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

SetResult setValues(TVarConf &record, const QStringList &assignments, const QString &page, Operator &op)
{
    SetResult result;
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
        const qsizetype eq = a.indexOf(u'=');
        if (eq <= 0)
            return fail(SetResult::BadArgument, QStringLiteral("KEY=VALUE expected: ") + a);
        const QString key = a.left(eq);
        bool found = false;
        for (size_t p = 0; p < pages.size() && !found; ++p)
            if (const int i = pages[p]->indexOf(key); i >= 0) {
                wanted[p][i] = a.mid(eq + 1);
                found = true;
            }
        if (!found)
            return fail(SetResult::BadArgument, QStringLiteral("no page shows the field ") + key);
    }

    const auto before = allValues(record);
    StrTo check(op);
    for (auto &[p, values] : wanted) {
        TCfgPage &pg = *pages[p];
        pg.setRecord(&record);
        pg.show(); // what an earlier page stored shows here too
        QList<int> groups;
        for (auto &[i, value] : values) {
            const QString key = pg.fields()[i].key;
            if (pg.fields()[i].group >= pg.groupCount())
                return fail(SetResult::Refused, key + QStringLiteral(": the page \"%1\" does not keep this in the configuration; "
                                                                     "the device settings have commands of their own "
                                                                     "(kelvo-cli clock, delay, address, mbparams, sound)")
                                                        .arg(pg.caption().trimmed()));
            if (QString why; !pg.setValue(key, value, &why))
                return fail(SetResult::Refused, why);
            if (!groups.contains(pg.fields()[i].group))
                groups << pg.fields()[i].group;
        }
        std::sort(groups.begin(), groups.end());
        for (int g : groups) {
            check.clear();
            pg.apply(check, g);
            if (check.failed())
                return fail(SetResult::Refused, QStringLiteral("%1: refused by the page \"%2\"").arg(check.refusedKey(), pg.caption().trimmed()));
        }
    }
    const auto after = allValues(record);
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i].second != after[i].second && !result.changes.contains(after[i].first + u'\t' + before[i].second + u'\t' + after[i].second))
            result.changes << after[i].first + u'\t' + before[i].second + u'\t' + after[i].second;
    return result;
}

} // namespace kelvo::cfgpages
