#pragma once

#include "ParamsProject.h"
#include "ViewMode.h"
#include "events/EventRecord.h"

#include <QList>
#include <QString>

#include <functional>

namespace kelvo {

class Operator;
class Project;
class TPribor;
class WorkTabs;
class DeviceTasks;

// Where the work-file commands reach the windows; all optional.
struct WorkFileHooks
{
    std::function<void(const QString &line)> logLine;  // one line of the message list, as given
    std::function<void()> treeChanged;                 // redraw the tree (it keeps what was open)
    std::function<void()> collapseTree;                // redraw collapsed to the devices
    std::function<void()> expandTree;                  // redraw fully expanded
    std::function<void(int tag)> expandNode;           // bring a work-file node into view
    std::function<bool()> busy;                        // an exchange cycle is on the line
    std::function<bool()> searching;                   // a device search holds the line: no project save
    std::function<void()> projectReplaced;             // created or opened: tasks off, exchange off
    std::function<void()> projectCreated;              // the task timer runs at 500 ms from now on
    std::function<void()> devicesChanged;              // a device added or deleted
    std::function<void(TPribor &)> recordShown;        // the configuration pages show a new record
    std::function<bool()> checkPaths;                  // "Проверить пути" with the tree showing problems
    // The events view: records of a file just opened, or a file to show again.
    std::function<void(const QString &path, const QList<events::TEventRecord> &records)> eventsOpened;
    std::function<void(const QString &path)> eventsShown;
    std::function<void(const QString &path)> workFileRemoved; // its path, now "Нет файла"
    std::function<void(int tag)> readEvents;                  // "Считать из прибора" on an event node
};

// What the work-file commands share: the project, the person, the tabs, the
// task flags, the window's mode, the hooks, and what was last shown.
struct WorkFileContext
{
    WorkFileContext(Project &project, Operator &op, WorkTabs &tabs, DeviceTasks &tasks, ViewMode &mode);

    Project &project;
    Operator &op;
    WorkTabs &tabs;
    DeviceTasks &tasks;
    ViewMode &mode;
    // The visualisation sub-mode the table files switch to (0 variables); none: not switched.
    int *subRegimVis = nullptr;
    WorkFileHooks hooks;

    // What was last opened or shown; "Нет файла" when nothing.
    QString CurrentConfigFile = kNoFile;
    QString CurrentEventFile = kNoFile;
    QString CurrentVisualFile = kNoFile;
    int CurrentTab = 0;
    QString CurrentTabPath;

    void forgetCurrentFiles() { CurrentConfigFile = CurrentEventFile = CurrentVisualFile = kNoFile; }
    void log(const QString &action, const QString &path);
    void treeChanged();
    void collapseTree();
    void expandNode(int tag);
    bool busy() const { return hooks.busy && hooks.busy(); }
    // The file dialog; false when cancelled or nothing was chosen.
    bool askFile(bool save, const QString &title, const QString &filter, const QString &initial, QString &chosen);
    // Refuses a command while an exchange cycle waits on the line.
    bool refuseWhileExchanging();
    bool refuseWhileSearching();

    TPribor *deviceOfTag(int tag) const;
    bool isZelvarConfigTag(int tag) const;
    bool isConfigTableTag(int tag) const;
    bool isVisualTag(int tag) const;
    bool isEventTag(int tag) const; // of a device whose type keeps an event log
    // The record names the file and its tab, which opens.
    void attach(TParamsPrib &rec, int fileTag, const QString &path);
};

} // namespace kelvo
