#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTabBar;

namespace kelvo {

class WorkTabs;

// The strip of open work files: it shows the program's list of open work
// files, each tab with its file name, its path as a hint and its own close
// button; beside it the save button and the path of the active work file.
// Clicks are passed on; the list itself changes only through the commands.
class TWorkFileTabs : public QWidget
{
    Q_OBJECT

public:
    explicit TWorkFileTabs(WorkTabs &tabs, QWidget *parent = nullptr);

    // Brings the strip in line with the list.
    void sync();
    // Tabs of other devices than the marked one are grey and locked.
    void setTabAllowed(int index, bool allowed);
    void setLabel(const QString &text, bool saveVisible);
    QTabBar *bar() const { return m_bar; }

signals:
    void closeClicked(int index);
    void activated(int index);
    void saveClicked();

private:
    WorkTabs &m_tabs;
    QTabBar *m_bar;
    QPushButton *m_save;
    QLabel *m_label;
    bool m_quiet = false;
};

} // namespace kelvo
