#pragma once

#include "project/ProjectTreeModel.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;


namespace kelvo {

class Operator;
class Project;

// The callbacks and flags the main window hands to the tree.
struct TServiceParams
{
    QString PathToImage = QStringLiteral("/PIC/");
    QString ProgrammName = QStringLiteral("Kelvo");
    bool Connect = false;
    bool VisualisationEnabled = false;
    std::function<void(int tag)> VarToCommunication;
    std::function<void(int tag)> OpenWorkFile;
    std::function<void(const PopupItem &item)> command; // every popup command
    std::function<void()> markChanged;
    std::function<void()> projectEdited;
    std::function<bool()> busy; // an exchange cycle waits on the line, or a search holds it
    // The exchange cycle alone: a double click made during it waits for its end.
    std::function<bool()> cycleRunning;
    QString currentTypeName;
    bool currentHasConfigTab = false;
};

// The project tree: devices and their work files, the device mark, name
// editing, popup commands and the action box.
class TPrjTree : public QWidget
{
    Q_OBJECT

public:
    TPrjTree(Project &project, Operator &op, TServiceParams &service, QWidget *parent = nullptr);

    void DrawTreeView();
    void ExpandAll();
    void ShowAllZelvar(); // collapsed to the devices
    bool ShowAlarmFiles(int bits);
    void ExpandNode(int fileTag);
    // "Проверить пути" with its questions; true when problems were found.
    bool CheckRathWorkFiles();
    void startEditing(int deviceTag);

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidgetItem *itemWithTag(int tag) const;
    // What a double click on the node of that tag does.
    void activate(int tag);
    QList<PopupItem> popupFor(int tag) const;

private:
    void addNode(QTreeWidgetItem *parent, const TreeNode &node);
    void onAction(int index);
    void showPopup(const QPoint &pos);
    void onItemChanged(QTreeWidgetItem *item, int column);
    // A double click: at once, or right after the running exchange cycle.
    void activateWhenIdle(int tag);

    Project &m_project;
    Operator &m_op;
    TServiceParams &m_service;
    QTreeWidget *m_tree;
    QComboBox *m_actions;
    QLabel *m_status;
    bool m_drawing = false;
    QTimer *m_idleWait = nullptr;
    int m_pendingTag = 0;
};

} // namespace kelvo
