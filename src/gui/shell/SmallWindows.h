#pragma once

#include "config/ConfigTransfer.h"
#include "text/Version.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QSpinBox;

namespace kelvo {

// "О программе": version, name and whether to show it at start.
class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    TFormAbout(bool &showAbout, QWidget *parent = nullptr);
    static QString versionText() { return QStringLiteral("Версия:   ") + QLatin1String(kVersion); }

private:
    bool &m_showAbout;
    QCheckBox *m_show;
};

// Moves a window of the main window's to the middle of it (before it shows;
// a window manager would otherwise put it at the screen's edge).
void centreOnOwner(QWidget &window);
// Shows a hidden window of the main window's over the middle of it, the
// second time as the first; a window already shown stays where it is.
void showOverOwner(QWidget &window);

// The progress window of long transfers: a title, a bar, a detail line.
// While it shows, the other windows take no input, so nothing can pull the
// project from under a transfer; the window itself keeps repainting.
class TFormInfo : public QWidget, public TransferProgress
{
    Q_OBJECT
public:
    explicit TFormInfo(QWidget *parent = nullptr);
    void start(const QString &caption, const QString &title, int total) override;
    void setDetail(const QString &detail);
    // Moves the bar to (max - min) x counter / total (a total of 0 gives 0),
    // lets the window repaint, then counts one more step.
    void step() override;
    void detail(const QString &text) override;
    void finish() override;
    QString caption() const;
    QString title() const;
    QString detailText() const;
    int position() const;
    // While this answers true a transfer fills a record, and the window
    // refuses to close (a closed window would let a file load into it).
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    static int positionFor(int counter, int total) { return total > 0 ? 100 * counter / total : 0; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<bool()> m_busy;
    QLabel *m_caption;
    QLabel *m_title;
    QLabel *m_detail;
    QProgressBar *m_bar;
    int m_counter = 0;
    int m_total = 0;
};

// "Параметры визуализации": how the variable tables show a variable, and
// whether the watch pass reads variables side by side with one request.
class TFormParamVisual : public QDialog
{
    Q_OBJECT
public:
    TFormParamVisual(int &imageVariable, bool &mergeReads, int &mergeGap, QWidget *parent = nullptr);

signals:
    void mergeChanged();

protected:
    void showEvent(QShowEvent *e) override;

private:
    int &m_imageVariable;
    bool &m_mergeReads;
    int &m_mergeGap;
    QRadioButton *m_nameOnly;
    QRadioButton *m_nameAndIdent;
    QCheckBox *m_merge;
    QSpinBox *m_gap;
};

} // namespace kelvo
