#pragma once

#include "CfgPage.h"

namespace kelvo::cfgpages {

// " СПВ ": supply ventilation. Normalisations: warming by return water sets
// PresetTimeWarming to 60, warming by time sets PresetTempWarming to 50,0.
class TSpvPage : public TCfgPage
{
    Q_OBJECT
public:
    TSpvPage();
    QList<Normalisation> normalisations() const override;
    QStringList tabOrder() const override;
    // A click on the night table's panel: the sample into the edits.
    void fillNightTableSample() { fillPoints(QStringLiteral("TempStTempBW"), {-100, 55, -25, 45, -5, 35, 100, 25}); }

protected:
    void layout() override;
    void choiceMade(const QString &key) override;
};

// " СОт ": space heating. No normalisation.
class THeatPage : public TCfgPage
{
    Q_OBJECT
public:
    THeatPage();
    void fillCurveSample() { fillPoints(QStringLiteral("TempStTempH"), {-100, 95, -25, 95, 8, 42, 100, 42}); }
    void fillOverheatSample() { fillPoints(QStringLiteral("TempBWDeltaT"), {-100, 25, -25, 25, -14, 60, 8, 30}); }
};

// " СГВС " and " Технол. Процесс": a switch, a setpoint and a PID entry.
// No normalisation.
class TSetpointPidPage : public TCfgPage
{
    Q_OBJECT
public:
    static std::unique_ptr<TSetpointPidPage> hotWater();
    static std::unique_ptr<TSetpointPidPage> process();

private:
    TSetpointPidPage(QString id, QString caption);
};

// " Рекуперация ": the kind of heat recovery and what that kind needs.
// Normalisation: a kind in KindSystems bits 4-7 the page does not know is
// cleared.
class TRecupPage : public TCfgPage
{
    Q_OBJECT
public:
    TRecupPage();
    QList<Normalisation> normalisations() const override;
    // Which of the page's groups the chosen kind shows.
    bool showsParameters() const;
    bool showsPid() const;

protected:
    void layout() override;
    void choiceMade(const QString &key) override;

private:
    int kind() const; // the radio's index 0..4
};

} // namespace kelvo::cfgpages
