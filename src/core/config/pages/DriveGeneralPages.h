#pragma once

#include "CfgPage.h"

#include <array>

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
// "Ведомые", the link parameters and the table of the eight slaves.
// Dates and times are texts "dd.mm.yyyy" and "hh:mm:ss"; a record date or
// time that is none shows empty and is kept until one is typed.
//
// Slave row n (0..7) has the fields Slaves[n].Address, Slaves[n].Kind (the
// type list), Slaves[n].BaudOpt.Frame and Slaves[n].BaudOpt.Baud. The add
// buttons and "Удалить последний" work on the page's rows, not on the
// record: "Применить" stores them.
//
// Normalisations: the seconds of the four times become 0; a slave row of no
// known type becomes (0, 255, frame and baud as shown), an Ardax slave's
// line becomes 9600 8N1 (1), and BaudOpt keeps only its baud and frame bits.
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

    // The slave types: list index -> kind code (255 past the list) and back
    // (any code the list does not have -> 8, "Нет").
    static constexpr int kSlaveTypes = 8;
    static constexpr int kNoSlave = 8;
    static int slaveKindCode(int index);
    static int DefineItemBySlaveKind(int kind);
    static QString slaveKey(int row, const char *field);
    // The add button of type t (0..7): its caption and whether it is enabled.
    static QString addButtonCaption(int t);
    bool addEnabled(int t) const { return m_addEnabled[size_t(t)]; }
    // "Фарен" ... "Dalvex": a slave of type t into the first free row.
    void AddSlavePribor(int t);
    // "Удалить последний".
    void deleteLastSlave();
    // A script's type for a row not in use adds the slave as its button
    // would, when that button is enabled and the row is the one it fills.
    bool enableForScript(const QString &key, const QString &value, QString *why) override;

protected:
    void layout() override;
    void choiceMade(const QString &key) override;

private:
    void addDate(const QString &key, const QString &section, Ref<MyDateTime> ref);
    template <class T>
    void addTime(const QString &key, const QString &section, const QString &label, Ref<T> ref);
    void addSlaveRow(int n);
    int slaveType(int n) const;
    void setRowEnabled(int n, bool on, bool line);
    // The row the add button of type t fills, -1 when none is free.
    int firstFreeRow(int t) const;
    void AnalizeSlaveTable();

    bool m_datesInvalid = false;
    std::array<bool, kSlaveTypes> m_addEnabled{};
};

} // namespace kelvo::cfgpages
