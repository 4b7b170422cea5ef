#pragma once

#include "CfgPageWidget.h"

class QGroupBox;
class QLineEdit;
class QTableView;

namespace kelvo::cfgpages {
class TConditionsPage;
}

namespace kelvo::gui {

// "БУ и Ф": the grid of the 32 entries ("StGrCond") and the editor of the
// entry whose row is selected; "Применить" stores the editor into the row
// named in "Номер строки" (its own unless another is typed).
class TConditionsPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    explicit TConditionsPageWidget(cfgpages::TConditionsPage &page, QWidget *parent = nullptr);

    // Selects entry r (0..31), as a click on its row does.
    void selectRow(int r);
    int selectedRow() const { return m_row; }
    QTableView *grid() const { return m_grid; }
    void selectFirstCells() override { selectRow(0); }
    void recordShown() override;
    void actionDone(int group) override;

private:
    void bindRow(int r);
    void layoutEditor();

    cfgpages::TConditionsPage &m_conditions;
    QTableView *m_grid;
    QLineEdit *m_number;
    QGroupBox *m_op1, *m_op2, *m_constant, *m_output, *m_outputType, *m_depend;
    QList<QWidget *> m_editors; // rebound to the selected entry's keys
    int m_row = 0;
    bool m_clearing = false;
};

} // namespace kelvo::gui
