#pragma once

#include <QLabel>

class QPushButton;
class QTabBar;

namespace kelvo {

class WorkTabs;

// A path that does not fit shows its start and its file name with "…"
// between them; text() and the hint keep it whole.
class TPathLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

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
    TPathLabel *label() const { return m_label; }

signals:
    void closeClicked(int index);
    void activated(int index);
    void saveClicked();

private:
    WorkTabs &m_tabs;
    QTabBar *m_bar;
    QPushButton *m_save;
    TPathLabel *m_label;
    bool m_quiet = false;
};

} // namespace kelvo
