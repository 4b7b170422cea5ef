#pragma once

#include <functional>

#include "CfgPageWidget.h"

class QPushButton;

namespace kelvo {
class ArdaxCommands;
class Operator;
} // namespace kelvo

namespace kelvo::cfgpages {
class TSlavesPage;
}

namespace kelvo::gui {

// The window's tab "Ведомые": the standard operations on one slave through
// the marked controller (version, restart, new address), and the buttons of
// the slave line and loop-controller windows.
class TSlavesPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    explicit TSlavesPageWidget(cfgpages::TSlavesPage &page, QWidget *parent = nullptr);

signals:
    void slaveLineRequested();      // "Ведомый  Zelvar"
    void loopControllerRequested(); // "Ведомый  Рилко"

public:

    // Runs an operation on the marked controller's Ardax commands with the
    // line held - at once, or right after the exchange on the line - or says
    // why it cannot (a transfer on the line, no controller).
    using MasterAccess = std::function<void(Operator &op, const std::function<void(ArdaxCommands &)> &work)>;
    // How the page reaches the marked controller and where the results are said.
    void setMaster(MasterAccess access, Operator *op);
    void linkStateChanged(bool connected, bool ardaxLine) override;

private:
    void run(bool (cfgpages::TSlavesPage::*operation)(ArdaxCommands &, Operator &));
    void enableOperations();

    cfgpages::TSlavesPage &m_slaves;
    MasterAccess m_master;
    Operator *m_op = nullptr;
    bool m_ardaxConnected = false;
    QList<QPushButton *> m_operations;
};

} // namespace kelvo::gui
