/*
 * Builds the project tree as plain TreeNode data, picks the popup menu for a selected node, and
 * checks the project's work-file paths. DrawTreeView walks the master, slave and single records
 * and stores each drawn device's node tags in its record; popupItems later decodes a selected tag
 * back to a record and a node kind. The path functions share bit 1 of each work file's alarm
 * field: markMissingWorkFiles sets it, FindFiles and DeleteFiles act only where it is set and
 * clear it, and CheckRathWorkFiles runs them in that order between the operator's answers.
 */
#include "ProjectTreeModel.h"

#include "Operator.h"
#include "Project.h"
#include "TreeTags.h"
#include "WorkFiles.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

// Visits every device record, master list first, then slaves, then singles, passing each by
// reference so the callback may change it.
template <typename F>
void forEachRecord(TParamsProject &p, F f)
{
    for (PribRecords *list : {&p.FMaster, &p.FSlave, &p.FSingle})
        for (auto &r : *list)
            f(*r);
}

// A leaf for one work file. kNoFile is shown as it is and any other path by its file-name part
// only. An alarm value of exactly 1 paints it red. It carries the mark only when a mark is set and
// equals this file's tag.
TreeNode fileNode(const QString &path, int tag, qint32 alarm, int mark)
{
    TreeNode n;
    n.role = TreeNode::Role::File;
    n.tag = tag;
    n.text = path == kNoFile ? kNoFile : fileNamePart(path);
    n.underline = true;
    n.red = alarm == 1;
    n.marked = mark != 0 && tag == mark;
    return n;
}

TreeNode group(const char16_t *caption, TreeNode file)
{
    TreeNode g;
    g.role = TreeNode::Role::Group;
    g.text = QString::fromUtf16(caption);
    g.children << file;
    return g;
}

// Builds one device subtree and also writes the device, config, event and visual tags derived from
// kind and index into the record, so the record and the drawn tree agree on the tags. The link and
// the configuration and visualisation groups are always present; the event group appears only when
// the device's event mode is on.
TreeNode deviceNode(TParamsPrib &p, tags::Kind kind, int i, int mark)
{
    using tags::Node;
    const int device = tags::tagOf(kind, i, Node::Device);
    p.TreeData = p.BrenchPribor = device;
    p.BrenchConfig = tags::tagOf(kind, i, Node::Config);
    p.BrenchEvent = tags::tagOf(kind, i, Node::Event);
    p.BrenchVisual = tags::tagOf(kind, i, Node::Visual);
    TreeNode d;
    d.role = TreeNode::Role::Device;
    d.tag = device;
    d.text = p.NamePrib + QStringLiteral(" (") + p.TypePribStr + QLatin1Char(')');
    d.bold = true;
    d.marked = mark != 0 && device == mark;
    TreeNode link;
    link.role = TreeNode::Role::Link;
    link.tag = tags::tagOf(kind, i, Node::Link);
    link.text = QStringLiteral("Связь");
    d.children << link;
    d.children << group(u"Конфигурация", fileNode(p.NameConfig, p.BrenchConfig, p.AlarmFilesConf, mark));
    if (p.Regims.Event)
        d.children << group(u"События", fileNode(p.NameEvent, p.BrenchEvent, p.AlarmFilesEvent, mark));
    d.children << group(u"Визуализация", fileNode(p.NameVisual, p.BrenchVisual, p.AlarmFilesVisual, mark));
    return d;
}

} // namespace

// The root's children come out as the master device, the slave group, then the single devices. For
// example, one master, two slaves and one single give: master, slave group (its link and two
// devices), single.
TreeNode DrawTreeView(TParamsProject &p)
{
    TreeNode root;
    root.role = TreeNode::Role::Root;
    root.tag = tags::kRoot;
    root.text = fileNamePart(p.ProjectName);
    root.bold = root.underline = true;
    root.red = p.Alarm_NameProject != 0;
    const int mark = p.LocationMark;
    // A device with no name gets its default name followed by its index within its own list, so
    // the third single with default "X" becomes "X2".
    auto defaultName = [](TParamsPrib &r, size_t i) {
        if (r.NamePrib.isEmpty())
            r.NamePrib = r.NamePribDef + QString::number(i);
    };
    // Only the first master record is drawn and tagged; further master records are left out of the
    // tree.
    for (size_t i = 0; i < p.FMaster.size() && i < 1; ++i) {
        defaultName(*p.FMaster[i], i);
        root.children << deviceNode(*p.FMaster[i], tags::Kind::Master, int(i), mark);
    }
    if (!p.FSlave.empty()) {
        TreeNode g;
        g.role = TreeNode::Role::SlaveGroup;
        g.tag = tags::kSlaveGroup;
        g.text = QStringLiteral("Линия ведомых");
        TreeNode link;
        link.role = TreeNode::Role::Link;
        link.tag = tags::kSlaveGroupLink;
        link.text = QStringLiteral("Связь");
        g.children << link;
        // At most tags::kMaxPerKind slaves are drawn; records beyond that keep whatever tags they
        // had before.
        for (size_t i = 0; i < p.FSlave.size() && i < size_t(tags::kMaxPerKind); ++i) {
            defaultName(*p.FSlave[i], i);
            g.children << deviceNode(*p.FSlave[i], tags::Kind::Slave, int(i), mark);
        }
        // The group stands first when it is the only node, else beside the first device.
        root.children.insert(root.children.isEmpty() ? 0 : 1, g);
    }
    // Singles follow the slave group and have the same per-kind limit as the slaves.
    for (size_t i = 0; i < p.FSingle.size() && i < size_t(tags::kMaxPerKind); ++i) {
        defaultName(*p.FSingle[i], i);
        root.children << deviceNode(*p.FSingle[i], tags::Kind::Single, int(i), mark);
    }
    return root;
}

// Works in two steps: first the commands that fit the selected node's kind and the device's state,
// then one enabled flag for all of them. The root offers one add command per device type and per
// role the type allows, and those items carry the type's index in `types`, not a node tag.
QList<PopupItem> popupItems(const TParamsProject &project, const PopupContext &c, const QList<TSpaceVar *> &types)
{
    QList<PopupItem> items;
    const int tag = c.selectedTag;
    const tags::Ref ref = tags::decode(tag);
    TParamsProject &p = const_cast<TParamsProject &>(project);
    // Null when the tag names no device record; in that case only the root branch can add items.
    const TParamsPrib *rec = tags::recordOf(p, tag);
    // Commands that read or write a file are offered only for the kinds of
    // work file this program keeps for the node's device type.
    const bool built = rec && workFileBuilt(ref.node, devicetypes::byName(rec->TypePribStr));
    if (tag == tags::kRoot) {
        for (int t = 0; t < types.size(); ++t) {
            const TSpaceVar *type = types[t];
            if (type->FViewPrib.Master)
                items.append({QStringLiteral("Добавить %1 мастер").arg(type->FSVName), QStringLiteral("AddMaster"), t});
            if (type->FViewPrib.Slave)
                items.append({QStringLiteral("Добавить %1 ведомый").arg(type->FSVName), QStringLiteral("AddSlave"), t});
            if (type->FViewPrib.Single)
                items.append({QStringLiteral("Добавить %1 одиночный").arg(type->FSVName), QStringLiteral("AddSingle"), t});
        }
    } else if (rec && ref.node == tags::Node::Device) {
        items.append({QStringLiteral("Редактировать"), QStringLiteral("Edit"), tag});
        items.append({QStringLiteral("Удалить"), QStringLiteral("Delete"), tag});
    } else if (rec && ref.node == tags::Node::Config) {
        // With no file attached, the config node offers creation in place of write, save-as and
        // delete.
        const bool file = rec->NameConfig != kNoFile;
        if (built)
            items.append({QStringLiteral("Открыть файл"), QStringLiteral("OpenConfig"), tag});
        if (c.connected)
            items.append({QStringLiteral("Считать из прибора"), QStringLiteral("ReadConfig"), tag});
        if (file) {
            if (c.connected && c.currentHasConfigTab)
                items.append({QStringLiteral("Записать в прибор"), QStringLiteral("WriteConfig"), tag});
            if (built)
                items.append({QStringLiteral("Сохранить файл как..."), QStringLiteral("SaveConfigAs"), tag});
            items.append({QStringLiteral("Удалить файл"), QStringLiteral("DeleteFile"), tag});
        } else if (built) {
            items.append({QStringLiteral("Создать файл"), QStringLiteral("CreateConfig"), tag});
        }
    } else if (rec && ref.node == tags::Node::Event) {
        if (built) {
            items.append({QStringLiteral("Открыть файл"), QStringLiteral("OpenEvents"), tag});
            // Offered on the marked device's own event node.
            if (c.connected && tags::ssPriborFromBranch(tag) == project.LocationMark)
                items.append({QStringLiteral("Считать из прибора"), QStringLiteral("ReadEvents"), tag});
        }
        if (rec->NameEvent != kNoFile) {
            if (built)
                items.append({QStringLiteral("Сохранить файл как..."), QStringLiteral("SaveEventsAs"), tag});
            items.append({QStringLiteral("Удалить файл"), QStringLiteral("DeleteFile"), tag});
        }
    } else if (rec && ref.node == tags::Node::Visual) {
        if (built)
            items.append({QStringLiteral("Открыть файл"), QStringLiteral("OpenVisual"), tag});
        if (rec->NameVisual != kNoFile) {
            if (built)
                items.append({QStringLiteral("Сохранить файл как..."), QStringLiteral("SaveVisualAs"), tag});
            items.append({QStringLiteral("Удалить файл"), QStringLiteral("DeleteFile"), tag});
        } else if (built) {
            items.append({QStringLiteral("Создать файл"), QStringLiteral("CreateVisual"), tag});
        }
    }
    // Every item gets the same state. All are disabled while visualising. When a device is marked,
    // only nodes inside the marked device's branch stay enabled, and the marked tag itself does
    // not. With no mark, everything is enabled.
    const int mark = project.LocationMark;
    const bool allowed = !c.visualising && (mark == 0 || (tags::BrenchInPribor(tag, mark) && tag != mark));
    for (PopupItem &i : items)
        i.enabled = allowed;
    return items;
}

// For each attached path, sets bit 1 of the alarm when the path is not an existing regular file
// and clears it when it is. kNoFile paths are skipped and keep their alarm. Returns true if at
// least one path is missing.
bool markMissingWorkFiles(TParamsProject &project)
{
    bool missing = false;
    forEachRecord(project, [&](TParamsPrib &r) {
        for (const WorkFileKind &w : workFileKinds()) {
            if (r.*w.path == kNoFile)
                continue;
            if (QFileInfo(r.*w.path).isFile()) {
                r.*w.alarm &= ~1;
            } else {
                r.*w.alarm |= 1;
                missing = true;
            }
        }
    });
    return missing;
}

// Looks for each marked file in the project directory under its old file-name part, so a path
// ending in "name.vsl" is tried as projectDir/name.vsl. A hit replaces the stored path and clears
// the bit. Returns false if any marked file is still missing; its bit stays set.
bool FindFiles(TParamsProject &project, const QString &projectDir)
{
    bool all = true;
    forEachRecord(project, [&](TParamsPrib &r) {
        for (const WorkFileKind &w : workFileKinds()) {
            if (!(r.*w.alarm & 1))
                continue;
            const QString candidate = QDir(projectDir).filePath(fileNamePart(r.*w.path));
            if (QFileInfo(candidate).isFile()) {
                r.*w.path = candidate;
                r.*w.alarm &= ~1;
            } else {
                all = false;
            }
        }
    });
    return all;
}

// Detaches every still-marked file by setting its path to kNoFile and clearing the bit; unmarked
// paths are untouched.
void DeleteFiles(TParamsProject &project)
{
    forEachRecord(project, [](TParamsPrib &r) {
        for (const WorkFileKind &w : workFileKinds()) {
            if (r.*w.alarm & 1) {
                r.*w.path = kNoFile;
                r.*w.alarm &= ~1;
            }
        }
    });
}

// Returns false without asking when nothing is missing. Otherwise the first question allows a
// third answer; any answer other than Yes or No leaves marks and paths as they are, and the
// function still returns true. Yes searches the project directory and then offers to drop the
// paths still missing. No offers to drop all missing paths at once.
bool CheckRathWorkFiles(Project &project, Operator &op, const std::function<void()> &showProblems)
{
    TParamsProject &p = project.params();
    if (!markMissingWorkFiles(p))
        return false;
    if (showProblems)
        showProblems();
    const Answer a = op.ask(QStringLiteral("Один или несколько рабочих файлов проекта не найдены!\rПроизвести поиск файлов в директории проекта?"),
                            true);
    if (a == Answer::Yes) {
        if (FindFiles(p, project.projectDir())) {
            op.inform(QStringLiteral("Все рабочие файлы найдены!"));
        } else if (op.ask(QStringLiteral("Не все файлы удалось найти! Удалить несуществующие пути из файла проекта?")) == Answer::Yes) {
            DeleteFiles(p);
        }
    } else if (a == Answer::No) {
        if (op.ask(QStringLiteral("Удалить несуществующие пути из файла проекта?")) == Answer::Yes)
            DeleteFiles(p);
    }
    return true;
}

} // namespace kelvo
