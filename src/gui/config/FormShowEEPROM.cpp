/*
 * A top-level window that shows a configuration record as a text dump built by memorydump::lines,
 * with buttons to rebuild the dump, copy it to the clipboard or save it to a file. The record
 * comes from the callback set by setRecordSource, asked anew on each "Считать". The memo's text is
 * the only state, and copy and save work on whatever it holds at that moment.
 */
#include "FormShowEEPROM.h"

#include "Operator.h"
#include "shell/GuiOperator.h"
#include "shell/SmallWindows.h"
#include "config/MemoryDump.h"
#include "config/VarConf.h"
#include "text/SafeSave.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::gui {

// Qt::Window makes this a separate window even though it has a parent.
TFShowEEPROM::TFShowEEPROM(Operator &op, QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_op(op)
{
    setObjectName(QStringLiteral("FShowEEPROM"));
    setWindowTitle(QStringLiteral("FShowEEPROM"));
    resize(434, 822);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap); // both scroll bars, one field a line
    m_memo->setMinimumSize(388, 300);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *read = new QPushButton(QStringLiteral("Считать"), this);
    read->setObjectName(QStringLiteral("Button1"));
    connect(read, &QPushButton::clicked, this, &TFShowEEPROM::Button1Click);
    auto *copy = new QPushButton(QStringLiteral("Копировать"), this);
    copy->setObjectName(QStringLiteral("ButtonCopy"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text()); });
    auto *save = new QPushButton(QStringLiteral("Сохранить..."), this);
    save->setObjectName(QStringLiteral("ButtonSave"));
    connect(save, &QPushButton::clicked, this, [this] { saveText(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);
}

void TFShowEEPROM::showOnTop()
{
    showOverOwner(*this);
    // raise and activateWindow after showing bring it to the front and give it focus.
    raise();
    activateWindow();
}

void TFShowEEPROM::Button1Click()
{
    // The text is made anew each time: pressing twice gives it once.
    const TVarConf *record = m_source ? m_source() : nullptr;
    // With no source, or a source that returns nullptr, the memo is emptied so that copy and save
    // find no stale dump.
    if (!record) {
        m_memo->clear();
        m_op.inform(QStringLiteral("Нет конфигурации: откройте файл конфигурации контроллера или считайте её из прибора."));
        return;
    }
    // The lines are joined with LF; saveText turns these into CRLF when writing.
    m_memo->setPlainText(memorydump::lines(*record).join(QLatin1Char('\n')));
}

QString TFShowEEPROM::text() const
{
    return m_memo->toPlainText();
}

bool TFShowEEPROM::saveText(const QString &path, QString *error) const
{
    QString body = text();
    // Each LF becomes CRLF and one CRLF is added at the end, so "a\nb" is written as "a\r\nb\r\n"
    // in UTF-8.
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return saveFileSafely(path, body.toUtf8() + "\r\n", error);
}

bool TFShowEEPROM::saveText()
{
    // An empty memo means nothing was read yet or the last read found no record, so no dialog is
    // opened.
    if (text().isEmpty()) {
        m_op.inform(QStringLiteral("Нечего сохранять: нажмите \"Считать\"."));
        return false;
    }
    const auto path = chooseSaveTarget(m_op, QStringLiteral("Сохранить дамп памяти"),
                                       QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы|*.*"), QStringLiteral("Дамп.txt"));
    // An empty result means no path was chosen, and nothing is written.
    if (!path)
        return false;
    QString error;
    // The reason given by saveFileSafely is shown after the path.
    if (!saveText(*path, &error)) {
        m_op.inform(QStringLiteral("Не удалось сохранить файл ") + *path + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

} // namespace kelvo::gui
