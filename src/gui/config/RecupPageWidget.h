#pragma once

#include "CfgPageWidget.h"

class QGroupBox;

namespace kelvo::cfgpages {
class TRecupPage;
}

namespace kelvo::gui {

// " Рекуперация ": the kind, and the groups that kind shows.
class TRecupPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    explicit TRecupPageWidget(cfgpages::TRecupPage &page, QWidget *parent = nullptr);

private:
    void layoutGroups();

    cfgpages::TRecupPage &m_recup;
    QGroupBox *m_parameters;
    QGroupBox *m_winter;
    QGroupBox *m_summer;
    QGroupBox *m_pid;
};

} // namespace kelvo::gui
