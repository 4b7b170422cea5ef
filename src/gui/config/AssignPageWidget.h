#pragma once

#include "CfgPageWidget.h"

class QTabWidget;
class QTableView;

namespace kelvo::cfgpages {
class TAssignGridModel;
class TAssignPage;
} // namespace kelvo::cfgpages

namespace kelvo::gui {

// "A In/Out" and "D In/Out": two tabs, each a grid with its "Применить" and
// "Сброс значений". `first` numbers the buttons: BtnApply1/BtnClear1 and 2
// for the analog page, 3 and 4 for the discrete one.
class TAssignPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    TAssignPageWidget(cfgpages::TAssignPage &page, int first, const QStringList &gridNames, QWidget *parent = nullptr);

    QTableView *grid(int group) const { return m_views[group]; }
    void focusField(const QString &key) override;
    void selectFirstCells() override;

private:
    QTabWidget *m_tabs;
    QTableView *m_views[2];
    cfgpages::TAssignGridModel *m_models[2];
};

} // namespace kelvo::gui
