#pragma once

#include "CfgPageWidget.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kelvo::cfgpages {
class TSensorsPage;
}

namespace kelvo::gui {

// "Датчики": the grid of the six sensors, and beside it the editor of the
// sensor whose row is selected: its kind and the properties that kind has.
class TSensorsPageWidget : public TCfgPageWidget
{
    Q_OBJECT

public:
    explicit TSensorsPageWidget(cfgpages::TSensorsPage &page, QWidget *parent = nullptr);

    // Selects sensor s (0..5), as a click on its row does.
    void selectSensor(int s);
    int selectedSensor() const { return m_sensor; }
    void selectFirstCells() override { selectSensor(0); }
    void recordShown() override;

private:
    void bindSensor(int s);
    void layoutProperties();

    cfgpages::TSensorsPage &m_sensors;
    QTableView *m_grid;
    QLineEdit *m_number;
    QGroupBox *m_kind;
    QGroupBox *m_properties;
    QGroupBox *m_wiring;
    QList<QWidget *> m_editors; // rebound to the selected sensor's keys
    QPushButton *m_apply;
    int m_sensor = -1;
};

} // namespace kelvo::gui
