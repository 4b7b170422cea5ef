/*
 * Implements the two floating cell editors. The identifier panel checks the pointer every 100 ms
 * and, once it is outside, commits its three fields. The choice box commits when an entry is
 * picked or when closeCurrent closes it. Each kind keeps at most one open instance through a
 * guarded pointer: opening a new panel deletes the old one without committing, while opening a new
 * box closes the old one with writing. Both hide, run their commit callback at most once (guarded
 * by m_closed) and schedule their own deletion with deleteLater.
 */
#include "CellEditors.h"

#include "variables/Identifiers.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QLineEdit>

namespace kelvo {
namespace {

// QPointer turns null when its widget is destroyed, so current() never hands back a deleted
// editor.
QPointer<TFloatPanelIdent> g_ident;
QPointer<TFloatPanelFormat> g_choice;

} // namespace

// pointerInside reads the pointer only through this function.
std::function<QPoint()> TFloatPanelIdent::cursorPos = [] { return QCursor::pos(); };

TFloatPanelIdent::TFloatPanelIdent(QWidget *host, const QStringList &typeIDs, Commit commit)
    : QFrame(host), m_type(new QComboBox(this)), m_device(new QLineEdit(this)), m_address(new QLineEdit(this)),
      m_commit(std::move(commit))
{
    setObjectName(QStringLiteral("FloatPanelIdent"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    m_type->setObjectName(QStringLiteral("CBTypes"));
    m_type->setEditable(true);
    m_type->addItems(typeIDs);
    m_type->setToolTip(QStringLiteral("Тип переменной"));
    m_device->setObjectName(QStringLiteral("EditAdrPrib"));
    m_device->setToolTip(QStringLiteral("Адрес прибора"));
    m_address->setObjectName(QStringLiteral("EditAdr"));
    m_address->setToolTip(QStringLiteral("Адрес переменной в приборе"));
    // A 15-pixel margin and 15-pixel gaps surround fields of 70, 50 and 50 pixels, all as tall as
    // the combo box: 70+50+50 plus four gaps of 15 gives the 230-pixel width.
    const int h = m_type->sizeHint().height();
    m_type->setGeometry(15, 15, 70, h);
    m_device->setGeometry(15 + 70 + 15, 15, 50, h);
    m_address->setGeometry(15 + 70 + 15 + 50 + 15, 15, 50, h);
    resize(70 + 50 + 50 + 60, 15 + h + 15);
    // A type chosen from the list keeps the pointer over the panel.
    connect(m_type, &QComboBox::currentTextChanged, this, [this] { QCursor::setPos(m_type->mapToGlobal(m_type->rect().center())); });
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TFloatPanelIdent::tick);
}

TFloatPanelIdent *TFloatPanelIdent::open(QWidget *host, const QRect &cell, const QStringList &typeIDs, const QString &ident,
                                         Commit commit)
{
    // An open panel is removed without its commit being called.
    delete g_ident.data();
    auto *p = new TFloatPanelIdent(host, typeIDs, std::move(commit));
    vars::IdentParts parts;
    vars::CheckVarIdent(ident, typeIDs, parts);
    p->m_type->setCurrentText(parts.Types);
    p->m_device->setText(parts.AdrPrib);
    p->m_address->setText(parts.AdrVarInPrb);
    p->move(cell.topLeft());
    p->show();
    p->raise();
    p->setFocus();
    // The pointer is moved into the panel because tick closes it as soon as the pointer is
    // outside; a panel opened away from the pointer would otherwise close on its first tick.
    QCursor::setPos(p->mapToGlobal(p->rect().center()));
    g_ident = p;
    p->m_timer.start();
    return p;
}

TFloatPanelIdent *TFloatPanelIdent::current()
{
    return g_ident.data();
}

bool TFloatPanelIdent::pointerInside() const
{
    const QPoint pos = cursorPos();
    if (QRect(mapToGlobal(QPoint(0, 0)), size()).contains(pos))
        return true;
    // The dropped-down list is a separate popup outside the panel's rectangle, so it is tested on
    // its own, and only while visible.
    const QAbstractItemView *list = m_type->view();
    return list && list->isVisible() && QRect(list->mapToGlobal(QPoint(0, 0)), list->size()).contains(pos);
}

void TFloatPanelIdent::tick()
{
    // The timer is stopped on every tick and restarted only while the pointer stays inside, so a
    // closed panel polls no more.
    m_timer.stop();
    if (m_closed)
        return;
    if (pointerInside()) {
        m_timer.start();
        return;
    }
    // m_closed is set before hide and commit, so a later call to tick returns at once.
    m_closed = true;
    hide();
    if (m_commit)
        m_commit(m_type->currentText(), m_device->text(), m_address->text());
    deleteLater();
}

// --- the choice box ---

TFloatPanelFormat::TFloatPanelFormat(QWidget *parent, bool editable, Commit commit) : QComboBox(parent), m_commit(std::move(commit))
{
    setObjectName(editable ? QStringLiteral("CBTypes") : QStringLiteral("CBEnterValue"));
    setEditable(editable);
    // NoInsert keeps typed text out of the item list; close still reads it through currentText.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_chosen = index;
        close(true);
    });
    if (editable) {
        setCompleter(nullptr); // no automatic completion
        // Typing after a pick sets m_chosen back to -1, so the commit reports typed text, not the
        // earlier entry.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_chosen = -1; });
    }
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        // While open sets the starting text the box is not yet shown, so the pointer is left where
        // it is.
        if (isVisible())
            QCursor::setPos(mapToGlobal(rect().center()));
    });
}

TFloatPanelFormat *TFloatPanelFormat::open(QWidget *gridParent, const QRect &cell, const QStringList &items, const QString &text,
                                           int extra, Commit commit, bool editable)
{
    closeCurrent();
    auto *box = new TFloatPanelFormat(gridParent, editable, std::move(commit));
    box->addItems(items);
    // A list shows the cell's entry; a text the list does not hold shows no entry.
    box->setCurrentIndex(editable ? -1 : int(items.indexOf(text)));
    if (editable)
        box->setEditText(text);
    box->m_chosen = -1;
    int widest = 0;
    for (const QString &item : items)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(item));
    // Example: a cell 80 wide, widest entry 120 and extra 30 give a box 150 wide.
    const int width = std::max(cell.width(), widest + extra);
    int left = cell.left();
    // Example: parent 400 wide, left 300, width 150 moves left to 250; a box wider than the parent
    // starts at 0.
    if (left + width > gridParent->width())
        left = std::max(0, gridParent->width() - width);
    box->setGeometry(left, cell.top(), width, std::max(cell.height(), box->sizeHint().height()));
    box->show();
    box->raise();
    box->setFocus();
    g_choice = box;
    return box;
}

TFloatPanelFormat *TFloatPanelFormat::current()
{
    return g_choice.data();
}

void TFloatPanelFormat::closeCurrent()
{
    if (TFloatPanelFormat *box = g_choice.data())
        box->close(true);
}

void TFloatPanelFormat::close(bool write)
{
    if (m_closed)
        return;
    m_closed = true;
    // Only a box that is still the current one clears g_choice, so closing an older box keeps a
    // newer one reachable.
    if (g_choice == this)
        g_choice = nullptr;
    hide();
    const QString text = currentText();
    // An editable box reports its last pick, or -1 after typing; a plain list reports its current
    // index.
    const int chosen = isEditable() ? m_chosen : currentIndex();
    // The callback is moved out before deleteLater, which empties m_commit so it can never run
    // twice.
    Commit commit = std::move(m_commit);
    deleteLater();
    // A list closed with no entry chosen leaves the cell as it was.
    if (write && commit && (isEditable() || chosen >= 0))
        commit(text, chosen);
}

} // namespace kelvo
