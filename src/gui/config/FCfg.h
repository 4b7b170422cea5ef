#pragma once

#include "config/pages/StrTo.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTabWidget;

namespace kelvo {
class ArdaxCommands;
class Operator;
class TVarConf;
} // namespace kelvo

namespace kelvo::cfgpages {
class TCfgPage;
class TSystemPage;
}

namespace kelvo::gui {

class TCfgPageWidget;

// The configuration window of a Zelvar: the pages over the configuration
// record of one device. It edits the record it is given (the device object
// owns it); reading, writing and the files stay with the main window, which
// calls VarConfigToIDE() after it changed the record and answers the two
// file menu signals.
class TFCfg : public QWidget
{
    Q_OBJECT

public:
    explicit TFCfg(Operator &op, QWidget *parent = nullptr);
    ~TFCfg() override;

    // The record to edit (not owned; nullptr: the pages are disabled). Shows it.
    void setRecord(TVarConf *record);
    // The project was replaced or its devices changed: nothing read from or
    // typed for a device before stays on the pages, and the first page shows.
    void forgetDevice();
    TVarConf *record() const { return m_record; }

    // Shows the whole record on every page: after a read from the device, a
    // file read, a new configuration. Grids select their first cells, inner
    // tabs return to their first page.
    void VarConfigToIDE();
    // The outer tab "Конфигурация процесса пользователя" to the front (a file was read).
    void showFirstTab();
    // The last show met season dates or day/night times that are none.
    bool errorsFound() const { return m_errorsFound; }

    // Whether the line is connected and speaks "ARDAX 8N1", and whether a
    // device is marked; the main window's refresh tells it (the pages that
    // talk to the device use it).
    void setLinkState(bool connected, bool ardaxLine, bool marked = true);

    // The page "Системная конфигурация": the exchange cycle runs its tasks
    // on it (ExchangeCycle::setSystemPage).
    cfgpages::TSystemPage *systemPage() const;
    // The marked controller's Ardax commands, for the slave operations of the
    // tab "Ведомые" (the exchange cycle's: ExchangeCycle::ardax()).
    // How the slave operations reach the marked controller (see TSlavesPageWidget::setMaster).
    void setSlaveMaster(std::function<void(Operator &, const std::function<void(ArdaxCommands &)> &)> access);

    // Pages by id ("sensors", "ainout", "dinout", "spv", "heat", "hwp", "tp",
    // "recup", "drives", "general", "conditions", "calendar", then the outer
    // tabs "slaves" and "system"), in the window's order.
    QStringList pageIds() const;
    bool showPage(const QString &id); // brings the page to the front
    cfgpages::TCfgPage *page(const QString &id) const;
    TCfgPageWidget *pageWidget(const QString &id) const;

signals:
    void writeToFileRequested();  // " Записать в файл "
    void readFromFileRequested(); // " Прочитать из файла "
    // An apply or a "Сброс значений" changed the record.
    void recordEdited();
    // The slave page's windows: "Ведомый  Zelvar" and "Ведомый  Рилко".
    void slaveLineRequested();
    void loopControllerRequested();

private:
    void applyPage(TCfgPageWidget *w, int group);
    void clearPage(TCfgPageWidget *w, int group);
    void afterChange(TCfgPageWidget *changed, const TVarConf &before);

    TVarConf *m_record = nullptr;
    TVarConf *m_shownDevice = nullptr; // the record the pages last showed
    Operator &m_op;
    cfgpages::StrTo m_check;
    bool m_marked = true;
    std::vector<std::unique_ptr<cfgpages::TCfgPage>> m_pages;
    std::vector<TCfgPageWidget *> m_widgets;
    QTabWidget *m_outer;
    QTabWidget *m_inner;
    bool m_errorsFound = false;
};

} // namespace kelvo::gui
