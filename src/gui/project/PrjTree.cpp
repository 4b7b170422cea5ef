/*
 * Shows the project as a tree of devices and work files, built by kelvo::DrawTreeView from the
 * project parameters. It turns double clicks, popup commands, in-place renames and the action box
 * into project changes or into TServiceParams callbacks. Each item keeps an integer tag in
 * kTagRole, and the tags helpers decode it; this tag is the only link from an item back to project
 * data. DrawTreeView rebuilds the whole tree and restores expansion and selection, while m_drawing
 * makes onItemChanged ignore texts set by code. A double click that arrives while the exchange
 * cycle runs waits on a timer until the cycle has returned.
 */
#include "PrjTree.h"

#include "Operator.h"
#include "devices/SpaceVar.h"
#include "project/Project.h"
#include "project/TreeTags.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace kelvo {
namespace {

// A tag of 0 means no selection for DrawTreeView and no pending activation for activateWhenIdle.
constexpr int kTagRole = Qt::UserRole;

// The mark: an arrow pointing at the device the link talks to.
QIcon markIcon()
{
    // The icon is a 16×16 green arrow on a transparent background: a shaft from x 1 to x 8, and a
    // head whose tip reaches x 15.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 128, 0));
    p.setPen(Qt::NoPen);
    const QPointF arrow[] = {{1, 5}, {8, 5}, {8, 1}, {15, 8}, {8, 15}, {8, 11}, {1, 11}};
    p.drawPolygon(arrow, 7);
    return QIcon(pm);
}

} // namespace

TPrjTree::TPrjTree(Project &project, Operator &op, TServiceParams &service, QWidget *parent)
    : QWidget(parent), m_project(project), m_op(op), m_service(service)
{
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Edit triggers are off, so a name is edited only through startEditing. The built-in
    // double-click expansion is off too, so the handler toggles expansion itself and then
    // activates the node.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setExpandsOnDoubleClick(false);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        item->setExpanded(!item->isExpanded());
        activateWhenIdle(item->data(0, kTagRole).toInt());
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &TPrjTree::showPopup);
    connect(m_tree, &QTreeWidget::itemChanged, this, &TPrjTree::onItemChanged);

    m_actions = new QComboBox;
    m_actions->setObjectName(QStringLiteral("CBActionOnTree"));
    m_actions->addItems({QStringLiteral("Показать всё"), QStringLiteral("Показать приборы"), QStringLiteral("Показать проблемы"),
                         QStringLiteral("Проверить пути")});
    // activated fires only on the person's choice, even of the same entry. The setCurrentIndex
    // calls made elsewhere therefore do not run onAction again.
    connect(m_actions, &QComboBox::activated, this, &TPrjTree::onAction);
    m_status = new QLabel;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_actions);
    layout->addWidget(m_status);
    setMinimumWidth(100);
}

// This recurses through the TreeNode children, and only device nodes are made editable.
void TPrjTree::addNode(QTreeWidgetItem *parent, const TreeNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, node.text);
    item->setData(0, kTagRole, node.tag);
    QFont f = item->font(0);
    f.setBold(node.bold);
    f.setUnderline(node.underline);
    item->setFont(0, f);
    if (node.red)
        item->setForeground(0, Qt::red);
    if (node.marked)
        item->setIcon(0, markIcon());
    if (node.role == TreeNode::Role::Device)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    for (const TreeNode &c : node.children)
        addNode(item, c);
}

void TPrjTree::DrawTreeView()
{
    m_drawing = true;
    // The selection is remembered by tag, and a tag of 0 is never restored.
    const int selected = m_tree->currentItem() ? m_tree->currentItem()->data(0, kTagRole).toInt() : 0;
    // A redraw keeps what the person had opened: nodes are known by their path of tags and texts.
    auto keyOf = [](QTreeWidgetItem *item) {
        QString key;
        for (; item; item = item->parent())
            key.prepend(QString::number(item->data(0, kTagRole).toInt()) + QLatin1Char(':') + item->text(0) + QLatin1Char('/'));
        return key;
    };
    QSet<QString> expanded;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(keyOf(*it));
    // On the first draw nothing is restored and the tree stays as built. Later draws re-expand the
    // nodes whose keys match and always open the root.
    const bool first = m_tree->topLevelItemCount() == 0;
    m_tree->clear();
    addNode(nullptr, kelvo::DrawTreeView(m_project.params()));
    if (!first) {
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if (expanded.contains(keyOf(*it)))
                (*it)->setExpanded(true);
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0))
            root->setExpanded(true);
    }
    if (QTreeWidgetItem *again = itemWithTag(selected); again && selected)
        m_tree->setCurrentItem(again);
    m_drawing = false;
}

// Items are searched in display order, and the first one with the tag is returned; the result is
// null when none has it.
QTreeWidgetItem *TPrjTree::itemWithTag(int tag) const
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it)
        if ((*it)->data(0, kTagRole).toInt() == tag)
            return *it;
    return nullptr;
}

void TPrjTree::ExpandAll()
{
    m_tree->expandAll();
    m_actions->setCurrentIndex(0);
}

// Everything is collapsed, then the root and the slave group are opened so that the device nodes
// show. Index 1 of the box is "Показать приборы".
void TPrjTree::ShowAllZelvar()
{
    m_tree->collapseAll();
    if (QTreeWidgetItem *root = m_tree->topLevelItem(0)) {
        root->setExpanded(true);
        if (QTreeWidgetItem *group = itemWithTag(tags::kSlaveGroup))
            group->setExpanded(true);
    }
    m_actions->setCurrentIndex(1);
}

void TPrjTree::ExpandNode(int fileTag)
{
    if (QTreeWidgetItem *file = itemWithTag(fileTag)) {
        for (QTreeWidgetItem *p = file->parent(); p; p = p->parent())
            p->setExpanded(true);
        m_tree->scrollToItem(file);
    }
}

// The tree is collapsed to the devices, then the path is opened to each work-file node whose alarm
// word shares a bit with bits. With bits 1, an alarm of 6 (binary 110) opens nothing, while ~0
// matches any nonzero alarm. The result tells whether anything matched.
bool TPrjTree::ShowAlarmFiles(int bits)
{
    ShowAllZelvar();
    bool any = false;
    for (PribRecords *list : {&m_project.params().FMaster, &m_project.params().FSlave, &m_project.params().FSingle}) {
        for (const auto &r : *list) {
            const std::pair<qint32, int> files[] = {{r->AlarmFilesConf, r->BrenchConfig}, {r->AlarmFilesEvent, r->BrenchEvent},
                                                    {r->AlarmFilesVisual, r->BrenchVisual}};
            for (const auto &[alarm, tag] : files) {
                if (alarm & bits) {
                    ExpandNode(tag);
                    any = true;
                }
            }
        }
    }
    m_actions->setCurrentIndex(2);
    return any;
}

bool TPrjTree::CheckRathWorkFiles()
{
    // The callback given to the check redraws the tree and shows the bit-1 alarms. After the
    // check, the tree is redrawn once more and shows either the problems or the device view.
    const bool problems = kelvo::CheckRathWorkFiles(m_project, m_op, [this] {
        DrawTreeView();
        ShowAlarmFiles(1);
    });
    DrawTreeView();
    if (problems)
        ShowAlarmFiles(1);
    else
        ShowAllZelvar();
    m_actions->setCurrentIndex(3);
    if (m_service.projectEdited)
        m_service.projectEdited();
    return problems;
}

void TPrjTree::onAction(int index)
{
    switch (index) {
    case 0:
        ExpandAll();
        break;
    case 1:
        ShowAllZelvar();
        break;
    case 2:
        // ~0 shows every kind of alarm. When nothing matched, the person is told that no problems
        // were found.
        if (!ShowAlarmFiles(~0))
            m_op.inform(QStringLiteral("Проблемы не обнаружены!"));
        break;
    default:
        if (!CheckRathWorkFiles())
            m_op.inform(QStringLiteral("Несуществующие пути не обнаружены!"));
        break;
    }
}

void TPrjTree::activateWhenIdle(int tag)
{
    // The cycle waits for its answers in an event loop of its own, so a double
    // click made meanwhile arrives inside that wait: it runs when the cycle has
    // returned (the busy cursor until then) instead of being refused.
    if (!m_service.cycleRunning || !m_service.cycleRunning()) {
        activate(tag);
        return;
    }
    m_pendingTag = tag; // the last double click counts
    // The timer is created once and reused. It polls every 20 ms until cycleRunning reports false.
    if (!m_idleWait) {
        m_idleWait = new QTimer(this);
        m_idleWait->setInterval(20);
        connect(m_idleWait, &QTimer::timeout, this, [this] {
            if (m_service.cycleRunning && m_service.cycleRunning())
                return;
            m_idleWait->stop();
            QApplication::restoreOverrideCursor();
            // exchange resets the pending tag to 0 before activate runs.
            activate(std::exchange(m_pendingTag, 0));
        });
    }
    // The wait cursor is set only when a wait begins. Repeated clicks during one wait therefore
    // push it once, and the single restore in the timeout balances it.
    if (!m_idleWait->isActive()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_idleWait->start();
    }
}

// A device node toggles the mark, a link node selects the link and a work-file node opens its
// file; any other node does nothing.
void TPrjTree::activate(int tag)
{
    TParamsProject &p = m_project.params();
    const tags::Ref ref = tags::decode(tag);
    if (ref.node == tags::Node::Device && tags::recordOf(p, tag)) {
        QTreeWidgetItem *item = itemWithTag(tag);
        const QString text = item ? item->text(0) : QString();
        // Setting the mark is checked in this order: the line must not be busy, the person must
        // confirm, and visualisation must be off. The question is therefore asked before the
        // visualisation refusal.
        if (p.LocationMark != tag) {
            // The cycle on the line works with the device it identified.
            if (m_service.busy && m_service.busy()) {
                m_op.inform(QStringLiteral("Дождитесь окончания обмена с прибором."));
                return;
            }
            if (m_op.ask(QStringLiteral("Установить метку на прибор  \"") + text + QStringLiteral("\" ?    ")) != Answer::Yes)
                return;
            if (m_service.VisualisationEnabled) {
                m_op.inform(QStringLiteral("Для установки метки на прибор ") + text
                            + QStringLiteral(" необходимо выключить процесс визуализации!"));
                return;
            }
            p.LocationMark = tag;
            m_project.DefineCurrentPribTree(tag);
        } else {
            if (m_op.ask(QStringLiteral("Снять метку с прибора  \"") + text + QStringLiteral("\" ?    ")) != Answer::Yes)
                return;
            // Removing the mark needs only the confirmation.
            p.LocationMark = 0;
        }
        DrawTreeView();
        if (m_service.markChanged)
            m_service.markChanged();
        return;
    }
    // A link cannot be chosen while a device carries the mark.
    if (ref.node == tags::Node::Link || tag == tags::kSlaveGroupLink) {
        if (p.LocationMark != 0) {
            m_op.inform(QStringLiteral("Cнимите метку с прибора!"));
            return;
        }
        m_project.DefineCurrentPribTree(tag);
        if (m_service.VarToCommunication)
            m_service.VarToCommunication(tag);
        return;
    }
    if (!tags::BrenchIsWorkFile(tag).isEmpty()) {
        const int mark = p.LocationMark;
        // A work file opens only when visualisation is off and either no mark is set or the marked
        // device owns the file.
        if ((mark != 0 && !tags::BrenchInPribor(tag, mark)) || m_service.VisualisationEnabled) {
            m_op.inform(QStringLiteral("Нельзя произвести открытие рабочего файла.\r\nОтключите визуализацию, снимите метку с прибора\r\n"
                                       "или установите метку на прибор с нужным рабочим файлом."));
            return;
        }
        if (m_service.OpenWorkFile)
            m_service.OpenWorkFile(tag);
    }
}

// The context is gathered from the current service flags at each call, so the menu reflects the
// state at the moment of the right click.
QList<PopupItem> TPrjTree::popupFor(int tag) const
{
    PopupContext c;
    c.selectedTag = tag;
    c.currentTypeName = m_service.currentTypeName;
    c.connected = m_service.Connect;
    c.visualising = m_service.VisualisationEnabled;
    c.currentHasConfigTab = m_service.currentHasConfigTab;
    return popupItems(m_project.params(), c, devicetypes::all());
}

void TPrjTree::showPopup(const QPoint &pos)
{
    QTreeWidgetItem *item = m_tree->itemAt(pos);
    if (!item)
        return;
    // A right click first makes the item current, so the commands apply to the node under the
    // pointer.
    m_tree->setCurrentItem(item);
    const QList<PopupItem> items = popupFor(item->data(0, kTagRole).toInt());
    if (items.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PUMTreeView"));
    for (const PopupItem &i : items) {
        QAction *a = menu.addAction(i.text);
        a->setEnabled(i.enabled);
        // Each action keeps a copy of its PopupItem, and every one of them goes through the single
        // command callback.
        connect(a, &QAction::triggered, this, [this, i] {
            if (m_service.command)
                m_service.command(i);
        });
    }
    // exec blocks until the menu closes, so a menu that lives on the stack is enough.
    menu.exec(m_tree->viewport()->mapToGlobal(pos));
}

void TPrjTree::startEditing(int deviceTag)
{
    QTreeWidgetItem *item = itemWithTag(deviceTag);
    if (!item)
        return;
    // The text is changed with m_drawing set, so onItemChanged does not treat the bare name as a
    // rename.
    m_drawing = true;
    // Only the name is edited; the type in parentheses comes back afterwards.
    if (const TParamsPrib *rec = tags::recordOf(m_project.params(), deviceTag))
        item->setText(0, rec->NamePrib);
    m_drawing = false;
    m_tree->editItem(item, 0);
}

void TPrjTree::onItemChanged(QTreeWidgetItem *item, int)
{
    // Texts set during a redraw or by startEditing are ignored here.
    if (m_drawing)
        return;
    const int tag = item->data(0, kTagRole).toInt();
    const QString name = item->text(0).trimmed();
    // Empty names and non-device items are not renamed. A true result from renameDevice is
    // reported to the person as a name that already exists.
    if (!name.isEmpty() && tags::decode(tag).node == tags::Node::Device && m_project.renameDevice(tag, name))
        m_op.inform(QStringLiteral("Заданное имя прибора уже существует!"));
    // The item that signalled is still in use by its editor: the tree is
    // redrawn once the signal has returned.
    QTimer::singleShot(0, this, [this] {
        // The redraw brings back the name with its type. The project is reported as edited even
        // when the rename was refused or empty.
        DrawTreeView();
        if (m_service.projectEdited)
            m_service.projectEdited();
    });
}

} // namespace kelvo
