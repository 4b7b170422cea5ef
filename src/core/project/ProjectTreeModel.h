#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace kelvo {

class Operator;
class Project;
class TSpaceVar;
struct TParamsProject;

// The project tree as data: what DrawTreeView puts on screen. Building it
// also writes each device's node tags into its record.
struct TreeNode
{
    enum class Role { Root, SlaveGroup, Device, Link, Group, File };
    Role role = Role::Root;
    int tag = 0;
    QString text;
    bool bold = false;
    bool underline = false;
    bool red = false;
    bool marked = false; // carries the mark picture
    QList<TreeNode> children;
};

TreeNode DrawTreeView(TParamsProject &project);

// The tree's popup menu for the selected node.
struct PopupItem
{
    QString text;
    QString command; // AddMaster, AddSlave, AddSingle, Edit, Delete, OpenConfig, ReadConfig, WriteConfig,
                     // SaveConfigAs, DeleteFile, CreateConfig, OpenEvents, ReadEvents, SaveEventsAs, OpenVisual,
                     // SaveVisualAs, CreateVisual
    int tag = 0;     // the node's tag, or the device type's index for the add commands
    bool enabled = true;
};

struct PopupContext
{
    int selectedTag = 0;
    QString currentTypeName;
    bool connected = false;
    bool visualising = false;
    bool currentHasConfigTab = false;
};

QList<PopupItem> popupItems(const TParamsProject &project, const PopupContext &ctx, const QList<TSpaceVar *> &types);

// Work-file paths: bit 1 of a work file's alarm set marks a missing file.
bool markMissingWorkFiles(TParamsProject &project);
bool FindFiles(TParamsProject &project, const QString &projectDir); // true when every missing file was found
void DeleteFiles(TParamsProject &project);
// The path check with its questions; true when problems were found.
// `showProblems` runs once the missing files are marked, before the first
// question, so that the person sees what is asked about.
bool CheckRathWorkFiles(Project &project, Operator &op, const std::function<void()> &showProblems = {});

} // namespace kelvo
