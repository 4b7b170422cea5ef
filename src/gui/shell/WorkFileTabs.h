#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTabBar;

namespace kelvo {

// The strip of open work files: each tab carries its file's tree tag, shows
// the file name and has its own close button; beside it the save button and
// the path of the active work file.
class TWorkFileTabs : public QWidget
{
    Q_OBJECT

public:
    explicit TWorkFileTabs(QWidget *parent = nullptr);

    int count() const;
    int tagAt(int index) const;
    int indexOfTag(int tag) const;
    int activeTag() const;
    QList<int> tags() const;
    // Opens (or refreshes and activates) the tab of a work file.
    void openTab(int tag, const QString &path);
    void removeTab(int index);
    void retag(int oldTag, int newTag);
    void setActive(int index);
    int activeIndex() const;
    // Tabs of other devices than the marked one are grey and locked.
    void setTabAllowed(int index, bool allowed);
    bool tabAllowed(int index) const;
    void setLabel(const QString &text, bool saveVisible);
    QTabBar *bar() const { return m_bar; }

signals:
    void closeClicked(int index);
    void activated(int index);
    void saveClicked();

private:
    QTabBar *m_bar;
    QPushButton *m_save;
    QLabel *m_label;
    bool m_quiet = false;
};

} // namespace kelvo
