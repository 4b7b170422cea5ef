/*
 * Keeps the open tabs in order with the active index, and calls the changed hook after each real
 * change. Indexes out of range read as tag 0 or an empty path.
 */
#include "WorkTabs.h"

namespace kelvo {

int WorkTabs::tagAt(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index].tag : 0;
}

QString WorkTabs::pathAt(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index].path : QString();
}

int WorkTabs::indexOfTag(int tag) const
{
    for (int i = 0; i < count(); ++i)
        if (m_tabs[i].tag == tag)
            return i;
    return -1;
}

QList<int> WorkTabs::tags() const
{
    QList<int> out;
    for (const Tab &t : m_tabs)
        out << t.tag;
    return out;
}

void WorkTabs::open(int tag, const QString &path)
{
    int i = indexOfTag(tag);
    // A tag that already has a tab keeps its place and only takes the new path, so opening it
    // again adds no second tab.
    if (i < 0) {
        m_tabs.append({tag, path});
        i = count() - 1;
    } else {
        m_tabs[i].path = path;
    }
    m_active = i;
    notify();
}

void WorkTabs::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    m_tabs.removeAt(index);
    // Example with three tabs and active 2: removing 0 moves active to 1, so the same tab stays in
    // front. With active 1, removing 1 makes 0 active. With active 0, removing 0 keeps 0, which is
    // now the next tab.
    if (m_tabs.isEmpty())
        m_active = -1;
    else if (index < m_active || (index == m_active && index > 0))
        --m_active;
    else if (m_active >= count())
        m_active = count() - 1;
    notify();
}

void WorkTabs::retag(int oldTag, int newTag)
{
    if (const int i = indexOfTag(oldTag); i >= 0) {
        m_tabs[i].tag = newTag;
        notify();
    }
}

void WorkTabs::setActive(int index)
{
    // -1 is accepted and leaves no tab active. Setting the index that is already active sends no
    // notice.
    if (index < -1 || index >= count() || index == m_active)
        return;
    m_active = index;
    notify();
}

void WorkTabs::notify()
{
    if (changed)
        changed();
}

} // namespace kelvo
