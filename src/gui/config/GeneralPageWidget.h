#pragma once

#include "CfgPageWidget.h"

class QPushButton;

namespace kelvo::cfgpages {
class TGeneralPage;
}

namespace kelvo::gui {

// " Общие ": the page built from its fields, and on its tab "Ведомые" the
// table of the eight slaves with the add buttons ("Фарен" ... "Dalvex",
// Button17 ... Button24) and "Удалить последний" (Button25).
class TGeneralPageWidget : public TFormPageWidget
{
    Q_OBJECT

public:
    explicit TGeneralPageWidget(cfgpages::TGeneralPage &page, QWidget *parent = nullptr);

    QPushButton *addButton(int type) const { return m_add[size_t(type)]; }

private:
    void refreshButtons();

    cfgpages::TGeneralPage &m_general;
    std::array<QPushButton *, 8> m_add{};
};

} // namespace kelvo::gui
