#pragma once

#include "FieldBinder.h"

#include <QMap>
#include <QWidget>

#include <functional>

class QGridLayout;
class QGroupBox;
class QPushButton;
class QTabWidget;

namespace kelvo::cfgpages {
class TCfgPage;
struct PageField;
} // namespace kelvo::cfgpages

namespace kelvo::gui {

// A page of the configuration window: a thin widget over its page model.
// Its buttons only ask; the window runs the apply through the value check
// and shows the other pages again where the record changed.
class TCfgPageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TCfgPageWidget(cfgpages::TCfgPage &page, QWidget *parent = nullptr);

    cfgpages::TCfgPage &page() { return m_page; }
    FieldBinder &binder() { return m_binder; }

    // After a refused value: the control of `key` takes the focus (a grid
    // selects the cell).
    virtual void focusField(const QString &key);
    // The whole record was shown (a read, a file, a new configuration).
    virtual void recordShown() {}
    // Grids select their first editable cell.
    virtual void selectFirstCells() {}
    // Whether the line is connected and speaks "ARDAX 8N1" (pages that talk
    // to the device enable their controls by it).
    virtual void linkStateChanged(bool connected, bool ardaxLine);
    // After the window ran apply action `group` or "Сброс"/"Очистить" of the page.
    virtual void actionDone(int group) { Q_UNUSED(group); }

signals:
    void applyRequested(int group);
    void clearRequested(int group);

protected:
    // A "Применить" that asks for apply action `group`.
    QPushButton *applyButton(const QString &objectName, int group = 0);

private:
    cfgpages::TCfgPage &m_page;
    FieldBinder m_binder;
};

// A page built from its fields alone: fields without a tab at the top, the
// tabs ("|" between nested ones) below, each field in the group box of its
// section; one "Применить" at the bottom. Edits are line edits, boxes are
// check boxes, lists are radio buttons unless named in `combos`. Fields
// whose keys start with one of `elsewhere` are left to a part of the page's
// own (addBlock).
class TFormPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    TFormPageWidget(cfgpages::TCfgPage &page, const QString &applyName, const QStringList &combos = {},
                    const QStringList &elsewhere = {}, QWidget *parent = nullptr);

    // A part of the page's own, below the fields of tab `tabPath`.
    void addBlock(const QString &tabPath, QWidget *block);

    // A click on the empty part of a section's group box runs `action`
    // (the sample tables of the heating curves).
    void onSectionClicked(const QString &section, std::function<void()> action);
    void focusField(const QString &key) override;
    void recordShown() override;

    // How many columns the group boxes of a tab stand in (as many as the
    // page's width holds, 1..4); for the tests.
    int sectionColumns(const QString &tabPath) const { return m_containers.value(tabPath).columns; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Container
    {
        QWidget *widget = nullptr;
        QGridLayout *loose = nullptr;    // fields without a section
        QGridLayout *sections = nullptr; // one cell per column of group boxes
        QTabWidget *tabs = nullptr;      // nested tabs, made when needed
        QMap<QString, QGridLayout *> groups;
        QList<QGroupBox *> boxes;        // in the page's order
        int groupCount = 0;
        int columns = 0;
    };
    // The group boxes in `columns` columns, each box to the shortest column so
    // far: a page is no taller than its boxes need.
    static void arrangeSections(Container &c, int columns);
    // Which column each box goes to, and the width the columns then need.
    static QList<int> columnsOf(const QList<QGroupBox *> &boxes, int columns);
    static int widthOf(const QList<QGroupBox *> &boxes, int columns);
    static constexpr int kColumnGap = 12;
    void fitSections();
    Container &container(const QString &tabPath);
    QGridLayout *grid(const QString &tabPath, const QString &section);
    void addField(const cfgpages::PageField &f, bool asCombo);

    QMap<QString, Container> m_containers;
    QMap<QString, QGroupBox *> m_sectionBoxes;
    QMap<QGroupBox *, std::function<void()>> m_sectionActions;
};

} // namespace kelvo::gui
