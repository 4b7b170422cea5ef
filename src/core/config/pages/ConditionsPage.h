#pragma once

#include "CfgPage.h"

namespace kelvo::cfgpages {

// "БУ и Ф": the 32 conditions and functions. Each entry is an apply action
// of its own (group = entry 0..31), as the page applies the entry loaded into
// its editor. Fields of entry r, keys Conditions[r].…: Kind (the kind list),
// AdrInput1, NumInput1, AdrInput2, NumInput2 (numbers, HH:MM:SS times or
// set-points as the kind reads them), Notch (the constant), Flags.bit5
// ("-  число"), Output ("A", "D", "НЕТ"), AdrOutput, NumOutput,
// IfValueOutput, ElseValueOutput, Priority.If, Priority.Else, Flags.bit7
// ("ДА") and Depend.
//
// Ranges: hours 0..23, minutes and seconds 0..59, priorities 0..15, output
// numbers 0..127, analog IF and ELSE values 0,0..25,5, set-points of kinds
// 15 and 16 0,0..6553,5, the constant -100000..100000, other numbers 0..255.
// A constant shown and applied unchanged keeps its bytes, whatever they are
// (the device's constant is read unchecked).
//
// Normalisations: a kind past the list becomes 17 with both operand
// addresses 0; kinds 2..5 clear Flags bit 5; kind 10 sets AdrInput1 0;
// kind 13 sets AdrInput1, NumInput2 and AdrOutput 0; kind 14 sets both
// addresses 0; kinds 15 and 16 set AdrInput2 and NumInput2 255; kinds 8..14
// drive a discrete output (NumOutput bit 7) and 13 and 14 always one
// (Flags bit 6).
class TConditionsPage : public TCfgPage
{
    Q_OBJECT

public:
    static constexpr int kRows = 32;
    static constexpr int kNone = 17; // "НЕТ условия"
    static constexpr int kColumns = 13;
    static constexpr int kFieldsPerRow = 16;

    TConditionsPage();

    static QString key(int row, const char *field);
    static const QStringList &kindItems();

    void show() override;
    int groupCount() const override { return kRows; }
    void apply(StrTo &check, int row) override;
    // "Очистить таблицу".
    bool clear(int group) override;
    QList<Normalisation> normalisations() const override;

    // Entry r (0..31) from the record into its fields, as selecting its row does.
    void showRow(int r);
    // "Номер строки": an apply stores the editor's entry into the row typed
    // here (1..32) instead of its own; empty: its own. Reset by showRow.
    void setRowNumberText(const QString &text);
    const QString &rowNumberText() const { return m_rowNumber.text; }
    // The entry the last apply stored (0..31), -1 when it stored none.
    int lastStoredRow() const { return m_lastStored; }

    // The grid "StGrCond": row 0 the header, rows 1..32 the entries, from the record.
    QString gridText(int row, int column) const;
    // The captions of the two operand groups and whether the "A" output is
    // offered, for entry r's chosen kind.
    QString operandTitle(int r, int which) const;
    bool analogOutputOffered(int r) const;
    bool outputTypeShown(int r) const;

    // A time of the editor as the entry packs it: hour bits 15-11, minute
    // bits 10-5, seconds / 2 in bits 4-0, high byte first.
    static QString timeText(quint8 high, quint8 low);

protected:
    void choiceMade(const QString &key) override;
    void checkMade(const QString &key) override;

private:
    int kindOf(int r) const;
    void layoutRow(int r);
    void defaultOperandTexts(int r);
    void showOutputValues(int r);
    // Entry r's fields lie together, in the order of their names.
    static int fieldIndex(const char *name);
    PageField &f(int r, const char *name) { return fields()[r * kFieldsPerRow + fieldIndex(name)]; }
    const PageField &f(int r, const char *name) const { return fields()[r * kFieldsPerRow + fieldIndex(name)]; }

    std::array<QString, kRows> m_shownNotch; // the constant's text as shown from the record
    PageField m_rowNumber;
    int m_lastStored = -1;
};

} // namespace kelvo::cfgpages
