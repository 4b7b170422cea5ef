#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kelvo::cfgpages {
class TCfgPage;
}

namespace kelvo::gui {

// Binds controls to the fields of a page model by key: what the engineer
// types, ticks or chooses goes to the field; texts, choices, labels,
// visibility and read-only state come back from the page on refresh().
// The widget keeps no value of its own.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    explicit FieldBinder(cfgpages::TCfgPage &page, QObject *parent = nullptr);

    QLineEdit *edit(const QString &key);
    QCheckBox *check(const QString &key); // its text is the field's label
    QComboBox *combo(const QString &key);
    // The field's items as radio buttons in a group box titled `title`.
    QGroupBox *radios(const QString &key, const QString &title, bool vertical = true);
    QLabel *label(const QString &key); // the field's label, hidden with it

    // Binds a control made by this binder to another field of the same
    // shape (one editor for the sensor that is selected).
    void rebind(QWidget *control, const QString &key);
    // The control that edits `key` (not its label); nullptr when none.
    QWidget *controlOf(const QString &key) const;

    void refresh();

private:
    enum class Kind { Edit, Check, Combo, Radios, Label };
    struct Binding
    {
        QPointer<QWidget> widget;
        Kind kind;
        QButtonGroup *buttons = nullptr;
    };
    QWidget *add(QWidget *w, Kind kind, const QString &key, QButtonGroup *buttons = nullptr);
    static QString keyOf(const QWidget *w);

    cfgpages::TCfgPage &m_page;
    QList<Binding> m_bindings;
};

} // namespace kelvo::gui
