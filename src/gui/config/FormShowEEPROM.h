#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace kelvo {
class Operator;
class TVarConf;
} // namespace kelvo

namespace kelvo::gui {

// The memory dump window "FShowEEPROM": the configuration record the
// current device's configuration window holds, as text, one line per field
// with its memory address and name. It talks to no device. "Считать" fills
// the text anew; the text can be copied and saved.
class TFShowEEPROM : public QWidget
{
    Q_OBJECT

public:
    explicit TFShowEEPROM(Operator &op, QWidget *parent = nullptr);

    // Where the record comes from when "Считать" is pressed: the current
    // device's configuration record, nullptr when there is none.
    void setRecordSource(std::function<const TVarConf *()> source) { m_source = std::move(source); }
    // Shows the window on top of the others, centred on its parent.
    void showOnTop();

    void Button1Click(); // "Считать"
    bool saveText();     // "Сохранить..." through the file dialog
    bool saveText(const QString &path, QString *error = nullptr) const;
    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }

private:
    Operator &m_op;
    std::function<const TVarConf *()> m_source;
    QPlainTextEdit *m_memo;
};

} // namespace kelvo::gui
