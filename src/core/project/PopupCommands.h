#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace kelvo {

class DeviceList;
class DeviceTaskCommands;
class WorkFileSet;
struct PopupItem;
struct WorkFileContext;

// The tree's popup commands by their command word: each row says when the
// command acts on the node it was chosen on, and what it does. A word the
// node's device does not keep the kind for (a Dorvik's event log) does nothing.
class PopupCommands
{
public:
    struct Row
    {
        QString command;
        std::function<bool(int tag)> offered; // empty: on every node it is shown for
        std::function<void(const PopupItem &item)> run;
    };

    PopupCommands(WorkFileContext &ctx, DeviceList &devices, WorkFileSet &files, DeviceTaskCommands &transfers);

    // The row that acts on the item; nullptr when none does.
    const Row *rowFor(const PopupItem &item) const;
    // Runs the item's command; false when none acts on it.
    bool run(const PopupItem &item) const;

private:
    QList<Row> m_rows;
};

} // namespace kelvo
