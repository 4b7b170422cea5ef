/*
 * Expands the compact channel-row tables into variable records. Each ChannelRow may stand for a
 * range of channel numbers. For each number, the row's name, image and action texts have '#'
 * replaced by that number. The row's default is chosen from a '|' list, its group name is looked
 * up by letter, and its Modbus register is moved 128 per channel. Rows joined by withPrevious are
 * emitted interleaved by channel.
 */
#include "TableRows.h"

#include <QStringList>

#include <algorithm>

namespace kelvo::builtin {
namespace {

QString text(const char16_t *s, int n = 0)
{
    // A null text becomes an empty string. When n is 0, any '#' stays as written.
    if (!s)
        return {};
    QString t = QString::fromUtf16(s);
    if (n > 0)
        t.replace(QLatin1Char('#'), QString::number(n));
    return t;
}

TVariable expand(const ChannelRow &r, int n, std::span<const GroupName> groups)
{
    TVariable v;
    v.Name = text(r.name, n);
    v.Types = QString::fromLatin1(r.type);
    v.RW = QString::fromLatin1(r.rw);
    const QStringList defaults = text(r.def).split(QLatin1Char('|'));
    // With "1|2|3" and n0 = 1, channel 2 gets "2". A single default applies to every channel. A
    // position outside the list gives an empty default.
    v.DefValue = defaults.size() > 1 ? defaults.value(n - r.n0) : defaults.first();
    v.Image = text(r.image, n);
    v.AdrBit = r.bit;
    v.ActionByWrite = text(r.writeAction, n);
    v.ActionByRead = text(r.readAction, n);
    v.Control = text(r.control);
    v.DefaultFormat = QString::fromLatin1(r.format);
    for (const GroupName &g : groups)
        if (qstrcmp(g.letter, r.group) == 0)
            v.GroupConfig = QString::fromUtf16(g.name);
    v.Group = QStringLiteral("HardNameIdent");
    v.InConfig = r.cfg;
    v.InVisible = r.vis;
    // With reg 100 and regN0 1, channel 3 gets register 356. When regN0 is 0, every channel keeps
    // reg.
    v.AdrRegMB = r.reg + (r.regN0 > 0 ? 128 * (n - r.regN0) : 0);
    v.FuncReadMB = r.fr;
    v.FuncWriteMB = r.fw;
    return v;
}

} // namespace

QList<TVariable> expandChannelRows(std::span<const ChannelRow> rows, std::span<const GroupName> groups)
{
    QList<TVariable> out;
    size_t i = 0;
    while (i < rows.size()) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end].withPrevious)
            ++end;
        int n0 = rows[i].n0;
        int n1 = rows[i].n1;
        for (size_t k = i; k < end; ++k) {
            n0 = std::min(n0, rows[k].n0);
            n1 = std::max(n1, rows[k].n1);
        }
        // Rows A(1..2) and B(1..2, withPrevious) give A1, B1, A2, B2. A row is skipped for
        // channels outside its own range.
        for (int n = n0; n <= n1; ++n)
            for (size_t k = i; k < end; ++k)
                if (n >= rows[k].n0 && n <= rows[k].n1)
                    out << expand(rows[k], n, groups);
        i = end;
    }
    return out;
}

} // namespace kelvo::builtin
