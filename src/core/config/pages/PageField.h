#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::cfgpages {

enum class FieldKind {
    Edit,   // typed text, checked on apply
    Check,  // a check box: one bit
    Choice, // a list or a radio group: an index, -1 when nothing is chosen
};

// One control of a configuration page as the page shows it. `key` is the
// record field it edits, named as the memory dump names it (indexes from 0).
struct PageField
{
    QString key;
    QString label;   // the control's own label or caption
    QString tab;     // the inner tab it sits on ("|" between nested tabs), or empty
    QString section; // the group box around it, or empty
    FieldKind kind = FieldKind::Edit;
    QString text;
    bool checked = false;
    int choice = -1;
    QStringList items;
    bool visible = true;
    bool readOnly = false; // shown, but its apply does not store it
    bool enabled = true;   // stored as shown, but not to be edited by hand now (a row not in use)
    int group = 0;         // the apply action ("Применить" button) that stores it

    // Where the field is and what it is called, for a reader: the tab, the
    // group and the label, trimmed, joined by " / ".
    QString fullLabel() const
    {
        QStringList parts;
        for (const QString &t : tab.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            parts << t.trimmed();
        for (const QString &t : {section.trimmed(), label.trimmed()})
            if (!t.isEmpty() && (parts.isEmpty() || parts.last() != t))
                parts << t;
        return parts.join(QStringLiteral(" / "));
    }

    // The value as a script sees it: the text, "1"/"0" for a check box,
    // the chosen item (empty for none) for a list.
    QString valueText() const
    {
        switch (kind) {
        case FieldKind::Edit:
            return text;
        case FieldKind::Check:
            return checked ? QStringLiteral("1") : QStringLiteral("0");
        case FieldKind::Choice:
            return choice >= 0 && choice < items.size() ? items[choice] : QString();
        }
        return {};
    }
};

} // namespace kelvo::cfgpages
