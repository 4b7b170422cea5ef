#pragma once

#include "CfgPageWidget.h"

class QDateEdit;
class QLabel;
class QTabWidget;
class QTimeEdit;

namespace kelvo::cfgpages {
class TSystemPage;
}

namespace kelvo::gui {

// "Системная конфигурация": the controller's own settings on two inner tabs,
// "ARDAX" and "ModBus"; each button raises its task for the next exchange
// cycle (the page must be the cycle's: ExchangeCycle::setSystemPage). The
// tab of the line's protocol is enabled and in front while the link is up.
class TSystemPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    explicit TSystemPageWidget(cfgpages::TSystemPage &page, QWidget *parent = nullptr);

    void linkStateChanged(bool connected, bool ardaxLine) override;
    QWidget *ardaxPanel() const { return m_ardax; }
    QWidget *modbusPanel() const { return m_modbus; }

private:
    void refresh();

    cfgpages::TSystemPage &m_system;
    QTabWidget *m_tabs;
    QWidget *m_ardax;
    QWidget *m_modbus;
    QDateEdit *m_date;
    QTimeEdit *m_time;
    QLabel *m_delay;
    QLabel *m_address;
};

} // namespace kelvo::gui
