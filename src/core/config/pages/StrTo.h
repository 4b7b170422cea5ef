#pragma once

#include "PageField.h"

namespace kelvo {
class Operator;
}

namespace kelvo::cfgpages {

// The value check of every edit field and grid cell of the configuration
// window. A page's apply clears it and checks its fields in order; the first
// refused value shows its message, puts the kept value back into the field
// and sets the check-failed flag, after which every later field of that
// apply keeps its value silently.
class StrTo
{
public:
    explicit StrTo(Operator &op) : m_op(op) {}

    void clear()
    {
        m_failed = false;
        m_refusedKey.clear();
    }
    bool failed() const { return m_failed; }
    // The field the engineer should look at (focus, selected cell).
    const QString &refusedKey() const { return m_refusedKey; }

    // The field's text as a single within [min, max], or `input`.
    float single(PageField &field, double min, double max, float input);
    // The field's text as an integer within [min, max], or `input`.
    int integer(PageField &field, int min, int max, int input);
    // A refusal of a value that is no number of either kind (a date, a time).
    void refuse(PageField &field, const QString &message, const QString &keptText);
    // Another message of an apply (a rule of the page), shown the same way.
    void inform(const QString &message);

private:
    Operator &m_op;
    bool m_failed = false;
    QString m_refusedKey;
};

} // namespace kelvo::cfgpages
