#pragma once

#include "CfgPage.h"

namespace kelvo::cfgpages {

// "Датчики": the controller's six sensor channels. Each sensor is its own
// apply action (group = sensor index 0..5), as the page applies the sensor
// selected in its grid. Fields per sensor s, keys ArrSensors[s].…:
// KindSensor (the kind radio group), Rbegin, Byte[0] (wiring), Rline,
// Byte[1] (material), FValue - shown as the chosen kind needs them.
//
// Normalisations of the first apply: TypeClb follows the kind (and the
// resistance at 0 °C); the sensor after a three-wire thermometer gets kind
// 255; a three-wire thermometer on sensor 6 becomes "no sensor".
class TSensorsPage : public TCfgPage
{
    Q_OBJECT

public:
    TSensorsPage();

    static QString key(int sensor, const char *field);

    void show() override;
    int groupCount() const override { return 6; }
    void apply(StrTo &check, int group) override;
    QList<Normalisation> normalisations() const override;

    // The grid "SGSens": 7 rows (a header and sensors 1..6) of 3 columns.
    QString gridText(int row, int column) const { return m_grid[row][column]; }
    // Shows sensor s (0..5) from the record again, as selecting its row does.
    void showSensor(int s);
    // Which property group the chosen kind of sensor s shows: 0 resistance
    // thermometer, 1 LM235, 2 voltage or current, -1 none; and its caption.
    int propertyGroup(int s) const;
    QString propertyCaption(int s) const;

    // The kind a sensor has once the page has shown it: 255 after a
    // three-wire thermometer.
    static std::array<quint8, 6> shownKinds(const TVarConf &c);
    // The page's rule after every apply: the sensor after a three-wire
    // thermometer takes no sensor of its own.
    static void takeThreeWireNeighbours(TVarConf &c);

protected:
    void choiceMade(const QString &key) override;

private:
    void fillSensor(int s);
    void layoutSensor(int s);
    void refreshGrid();

    QString m_grid[7][3];
};

} // namespace kelvo::cfgpages
