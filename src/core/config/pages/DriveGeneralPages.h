#pragma once

#include "CfgPage.h"

namespace kelvo::cfgpages {

// "ДУ приводов ": the two valve drives run by pairs of the controller's own
// outputs. Normalisation: DCFlags is rebuilt from its five boxes, so bits
// 5-7 are cleared.
class TDrivePage : public TCfgPage
{
    Q_OBJECT
public:
    TDrivePage();
    void apply(StrTo &check, int group) override;
    QList<Normalisation> normalisations() const override;
};

// " Общие ": seasons, day and night, the flow-sensor delay, the analog
// outputs and their overload control, the pulse counters and, on its tab
// "Ведомые", the link parameters (the slave rows join them there).
// Dates and times are texts "dd.mm.yyyy" and "hh:mm:ss"; a record date or
// time that is none shows empty and is kept until one is typed.
// Normalisation: the seconds of the four times become 0.
class TGeneralPage : public TCfgPage
{
    Q_OBJECT
public:
    TGeneralPage();
    void show() override;
    QList<Normalisation> normalisations() const override;
    QStringList tabOrder() const override { return {QStringLiteral("Ведомые"), QStringLiteral("Прочее...")}; }
    // The last show met a date or time that is none (the window's errors-found flag).
    bool datesInvalid() const { return m_datesInvalid; }

private:
    void addDate(const QString &key, const QString &section, Ref<MyDateTime> ref);
    template <class T>
    void addTime(const QString &key, const QString &section, const QString &label, Ref<T> ref);

    bool m_datesInvalid = false;
};

} // namespace kelvo::cfgpages
