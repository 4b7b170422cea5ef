#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace kelvo {

// The open work files in tab order, each known by its file's tree tag, and
// the active one. The main window's tab strip only shows this list.
class WorkTabs
{
public:
    struct Tab
    {
        int tag = 0;
        QString path;
        bool operator==(const Tab &) const = default;
    };

    int count() const { return int(m_tabs.size()); }
    int tagAt(int index) const;
    QString pathAt(int index) const;
    int indexOfTag(int tag) const;
    int activeIndex() const { return m_active; }
    int activeTag() const { return tagAt(m_active); }
    QList<int> tags() const;
    const QList<Tab> &tabs() const { return m_tabs; }

    // Adds the tab of a work file, or refreshes its path; either way it becomes active.
    void open(int tag, const QString &path);
    // Removes a tab; when it was active, the one before it becomes active (the
    // new first when it was the first).
    void remove(int index);
    void retag(int oldTag, int newTag);
    void setActive(int index);

    // Called after every change, for the view.
    std::function<void()> changed;

private:
    void notify();

    QList<Tab> m_tabs;
    int m_active = -1;
};

} // namespace kelvo
