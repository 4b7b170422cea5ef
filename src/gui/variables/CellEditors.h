#pragma once

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLineEdit;

namespace kelvo {

// The floating identifier panel: edits an identifier of the controller's
// variable table as type, device address and address. It closes, writing
// the identifier, when the pointer leaves it (the dropped-down type list
// counts as inside); that is the only way it closes. One at a time.
class TFloatPanelIdent : public QFrame
{
    Q_OBJECT

public:
    using Commit = std::function<void(const QString &types, const QString &adrPrib, const QString &address)>;
    // Opens over `cell` (in `host`'s coordinates); the identifier is split by the table's rules.
    static TFloatPanelIdent *open(QWidget *host, const QRect &cell, const QStringList &typeIDs, const QString &ident, Commit commit);
    static TFloatPanelIdent *current();
    // Where the pointer is; tests put it where they want.
    static std::function<QPoint()> cursorPos;

    QComboBox *typeBox() const { return m_type; }
    QLineEdit *deviceBox() const { return m_device; }
    QLineEdit *addressBox() const { return m_address; }
    // The 100 ms check: closes and commits when the pointer is outside.
    void tick();

private:
    TFloatPanelIdent(QWidget *host, const QStringList &typeIDs, Commit commit);
    bool pointerInside() const;

    QComboBox *m_type;
    QLineEdit *m_device;
    QLineEdit *m_address;
    QTimer m_timer;
    Commit m_commit;
    bool m_closed = false;
};

// The choice box: a drop-down list over a cell. Editable for the watch
// table's variable and format, a track's variable and the variable table's
// name; a plain list, that takes no typed text, for a configuration value
// with a list (rates, formats). Picking an entry, the next selection in the
// grid or opening another box writes its text into the cell (with the
// entry's position when it was picked from the list, -1 when typed). One at a time.
class TFloatPanelFormat : public QComboBox
{
    Q_OBJECT

public:
    using Commit = std::function<void(const QString &text, int chosen)>;
    // `gridParent` holds the grid; `cell` is in its coordinates. The box is as
    // wide as the widest entry plus `extra` pixels, kept inside the parent.
    static TFloatPanelFormat *open(QWidget *gridParent, const QRect &cell, const QStringList &items, const QString &text, int extra,
                                   Commit commit, bool editable = true);
    static TFloatPanelFormat *current();
    // ClosePanel: writes the text into the cell and removes the box.
    static void closeCurrent();

private:
    TFloatPanelFormat(QWidget *parent, bool editable, Commit commit);
    void close(bool write);

    Commit m_commit;
    int m_chosen = -1;
    bool m_closed = false;
};

} // namespace kelvo
