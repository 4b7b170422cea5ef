#pragma once

#include <QStringList>

#include <functional>

namespace kelvo {
class Operator;
class TVarConf;
} // namespace kelvo

namespace kelvo::cfgpages {

// The configuration pages from a script: every field as its page shows it,
// and values applied through the pages' own checks and rules.

// One line per field the pages show: key, tab, value, tab, page caption,
// tab, label. `page` limits the lines to one page (its id or caption);
// false when no page has that name.
bool showLines(const TVarConf &record, const QString &page, QStringList &lines);

struct SetResult
{
    enum Status { Done, Refused, BadArgument } status = Done;
    QString error;       // for BadArgument and for a value the page cannot take
    QStringList changes; // "key<TAB>old<TAB>new" of every field that shows differently
};

// The record as its storage gives it back after a save (a file keeps only
// some fields), for telling which changes last.
using Storage = std::function<TVarConf(const TVarConf &)>;

// Applies "KEY=VALUE" assignments to the record as an engineer would on the
// pages: each page (the first that has the key, or `page`) is shown from the
// record, its values typed in the order of its fields, and each apply action
// that holds one of them pressed. A refused value shows its message through
// `op` and gives Refused; a field the page shows disabled is refused with its
// reason. With `stored`, the changes are those the storage keeps, and a
// change it would lose is refused. After a refusal the record may be
// part-changed, so the caller must not keep it.
SetResult setValues(TVarConf &record, const QStringList &assignments, const QString &page, Operator &op,
                    const Storage &stored = {});

} // namespace kelvo::cfgpages
