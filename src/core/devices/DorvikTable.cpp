// The Dorvik module's variables: Modbus registers, coils and inputs of its
// four discrete inputs, four outputs and four analog inputs.
#include "BuiltinTables.h"

#include "TableRows.h"

namespace kelvo::builtin {
namespace {

// In table order. Families are written once with '#' for the channel n; a row
// marked "with previous" runs channel by channel together with the rows above
// it (AIn1_Value10, AIn1_Value0, AIn1_DP, AIn2_Value10, ...). The loader
// numbers the rows in this order, so the order matters.
const ChannelRow kRows[] = {
    // name, type, access, default ('|' per channel), image, bit, write action, read action, control,
    // format, group, cfg, vis, register of channel regN0 (+128 a channel), regN0, fn read, fn write,
    // channels from, to, with previous
    {u"Тип_прибора", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "S", 1, 0, 60001, 0, 3, 6, 0, 0, false},
    {u"Версия_прибора", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "S", 1, 0, 60003, 0, 3, 6, 0, 0, false},
    {u"Версия_ПО", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "S", 1, 0, 60002, 0, 3, 6, 0, 0, false},
    {u"Год", "VW", "RW", u"2017", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 60010, 0, 3, 6, 0, 0, false},
    {u"Месяц", "VW", "RW", u"1", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 60011, 0, 3, 6, 0, 0, false},
    {u"День", "VW", "RW", u"1", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 60012, 0, 3, 6, 0, 0, false},
    {u"Час", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 60013, 0, 3, 6, 0, 0, false},
    {u"Минута", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 60014, 0, 3, 6, 0, 0, false},
    {u"Секунда", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 60015, 0, 3, 6, 0, 0, false},
    {u"Датчик_вскрытия", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "S", 0, 1, 36880, 0, 2, 0, 0, 0, false},
    {u"MAC_адрес_FF_EE", "VW", "R", u"-", u"MAC", 0, nullptr, nullptr, nullptr, "unsigned", "S", 1, 1, 36866, 0, 4, 0, 0, 0, false},
    {u"MAC_адрес_DD_CC", "VW", "R", u"-", u"MAC", 0, nullptr, nullptr, nullptr, "unsigned", "S", 1, 1, 36867, 0, 4, 0, 0, 0, false},
    {u"MAC_адрес_BB_AA", "VW", "R", u"-", u"MAC", 0, nullptr, nullptr, nullptr, "unsigned", "S", 1, 1, 36868, 0, 4, 0, 0, 0, false},
    {u"Счетчик_датчика_вскрытия", "VW", "R", u"0", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "S", 0, 1, 36880, 0, 4, 0, 0, 0, false},
    {u"Адрес_Прибора", "VW", "RW", u"16", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 28676, 0, 3, 6, 0, 0, false},
    {u"BaudRate", "VW", "RW", u"9600", u"BaudRate", 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 28672, 0, 3, 6, 0, 0, false},
    {u"Format", "VW", "RW", u"MODBUS RTU 8N1", u"ProtocolAndFormat", 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 28673, 0, 3, 6, 0, 0, false},
    {u"TimeOut", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 28680, 0, 3, 6, 0, 0, false},
    {u"DIn#_Счетчик", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "DI", 0, 1, 1, 1, 4, 0, 1, 4, false},
    {u"DIn#_Фильтр", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "DI", 1, 0, 2, 1, 1, 5, 1, 4, false},
    {u"DIn#", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "DI", 0, 1, 0, 1, 2, 0, 1, 4, false},
    {u"DIn#_Счетчик_Сброс", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "DI", 0, 1, 1, 1, 1, 5, 1, 4, false},
    {u"DOut#_T_PWM", "VW", "RW", u"10", u"T_PWM_DOut", 0, nullptr, nullptr, u"ControlSetButton", "float", "DO", 1, 1, 4104, 1, 3, 6, 1, 4, false},
    {u"DOut#_Alarm_K_PWM", "VW", "RW", u"0", u"K_PWM_DOut", 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "DO", 1, 1, 4105, 1, 3, 6, 1, 4, false},
    {u"DOut#_K_PWM", "VW", "RW", u"0", u"K_PWM_DOut", 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "DO", 1, 1, 4101, 1, 3, 6, 1, 4, false},
    {u"DOut#_Active", "VW", "R", u"-", u"Bit", 4, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4096, 1, 4, 0, 1, 2, false},
    {u"DOut#_LogicControl", "VW", "R", u"-", u"Bit", 5, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4096, 1, 4, 0, 1, 2, true},
    {u"DOut#_OverCurrent_Bufer", "VW", "R", u"-", u"Bit", 0, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4352, 3, 4, 0, 3, 4, false},
    {u"DOut#_ShortCircuit_Bufer", "VW", "R", u"-", u"Bit", 1, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4352, 3, 4, 0, 3, 4, true},
    {u"DOut#_OpenCircuit", "VW", "R", u"-", u"Bit", 2, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4352, 3, 4, 0, 3, 4, true},
    {u"DOut#_Active", "VW", "R", u"-", u"Bit", 4, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4096, 1, 4, 0, 3, 4, true},
    {u"DOut#_LogicControl", "VW", "R", u"-", u"Bit", 5, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4096, 1, 4, 0, 3, 4, true},
    {u"DOut#_OverCurrent", "VW", "R", u"-", u"Bit", 14, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4352, 3, 4, 0, 3, 4, true},
    {u"DOut#_ShortCircuit", "VW", "R", u"-", u"Bit", 15, nullptr, nullptr, nullptr, "bool", "DO", 1, 1, 4352, 3, 4, 0, 3, 4, true},
    {u"DOut#", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "DI", 0, 1, 4096, 1, 1, 5, 1, 4, false},
    {u"AIn#_Sample", "VD", "RW", u"0", u"AInSample", 0, nullptr, nullptr, u"ControlSetButton", "float", "AI", 1, 0, 8206, 1, 3, 6, 1, 4, false},
    {u"AIn#_PointFilter", "VW", "RW", u"16", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "AI", 1, 0, 8216, 1, 3, 6, 1, 4, false},
    {u"AIn#", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "signed", "AI", 0, 1, 8194, 1, 4, 0, 1, 4, false},
    {u"AIn#_Value10", "VW", "RW", u"10000", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "signed", "AI", 1, 0, 8204, 1, 3, 6, 1, 4, false},
    {u"AIn#_Value0", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "signed", "AI", 1, 0, 8202, 1, 3, 6, 1, 4, true},
    {u"AIn#_DP", "VW", "RW", u"3", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "signed", "AI", 1, 0, 8205, 1, 3, 6, 1, 4, true},
    {u"Display_Image_AIn", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "unsigned", "AI", 0, 0, 40043, 0, 3, 6, 0, 0, false},
    {u"AIn#_Code_ADC_D", "VW", "R", u"-", nullptr, 0, nullptr, u"ReadDispleyAIn#", nullptr, "signed", "AI", 0, 0, 0, 0, 4, 0, 1, 4, false},
    {u"AIn#_Signed_U_D", "VW", "R", u"-", nullptr, 0, nullptr, u"ReadDispleyAIn#", nullptr, "signed", "AI", 0, 0, 0, 0, 4, 0, 1, 4, true},
    {u"AIn#_Float_U_D", "VD", "R", u"-", nullptr, 0, nullptr, u"ReadDispleyAIn#", nullptr, "float", "AI", 0, 0, 0, 0, 4, 0, 1, 4, true},
    {u"AIn#_Signed_Value_D", "VW", "R", u"-", u"AIn#_DP", 0, nullptr, u"ReadDispleyAIn#", nullptr, "float", "AI", 0, 0, 0, 0, 4, 0, 1, 4, true},
    {u"AIn#_Float_Value_D", "VD", "R", u"-", nullptr, 0, nullptr, u"ReadDispleyAIn#", nullptr, "float", "AI", 0, 0, 0, 0, 4, 0, 1, 4, true},
    {u"AIn#_Mark_Time_Sample_D", "VW", "R", u"-", u"Mark_Time_Sample", 0, nullptr, u"ReadDispleyAIn#", nullptr, "unsigned", "AI", 0, 0, 0, 0, 4, 0, 1, 4, true},
    {u"AIn#_Code_ADC", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "signed", "AI", 0, 1, 8196, 1, 4, 0, 1, 4, false},
    {u"AIn#_Signed_U", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "signed", "AI", 0, 1, 8198, 1, 4, 0, 1, 4, true},
    {u"AIn#_Float_U", "VD", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "float", "AI", 0, 1, 8199, 1, 4, 0, 1, 4, true},
    {u"AIn#_Signed_Value", "VW", "R", u"-", u"AIn#_DP", 0, nullptr, nullptr, nullptr, "float", "AI", 0, 1, 8202, 1, 4, 0, 1, 4, true},
    {u"AIn#_Float_Value", "VD", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "float", "AI", 0, 1, 8203, 1, 4, 0, 1, 4, true},
    {u"AIn#_Mark_Time_Sample", "VW", "R", u"-", u"Mark_Time_Sample", 0, nullptr, nullptr, nullptr, "unsigned", "AI", 0, 1, 8206, 1, 4, 0, 1, 4, true},
    {u"AIn#_50Hz", "VW", "RW", u"1", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "AI", 1, 0, 8216, 1, 1, 5, 1, 4, false},
    {u"AIn#_MinMax", "VW", "RW", u"1", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "AI", 1, 0, 8217, 1, 1, 5, 1, 4, false},
    {u"AIn_Display_Code_ADC", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "bool", "AI", 0, 0, 40043, 0, 1, 5, 0, 0, false},
    {u"AIn_Display_Signed_U", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "bool", "AI", 0, 0, 40044, 0, 1, 5, 0, 0, false},
    {u"AIn_Display_Float_U", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "bool", "AI", 0, 0, 40045, 0, 1, 5, 0, 0, false},
    {u"AIn_Display_Signed_Value", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "bool", "AI", 0, 0, 40046, 0, 1, 5, 0, 0, false},
    {u"AIn_Display_Float_Value", "VW", "RW", u"1", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "bool", "AI", 0, 0, 40047, 0, 1, 5, 0, 0, false},
    {u"AIn_Display_Mark_Time_Sample", "VW", "RW", u"1", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "bool", "AI", 0, 0, 40048, 0, 1, 5, 0, 0, false},
    {u"Power_U1_Signed", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "signed", "", 0, 1, 24582, 0, 4, 0, 0, 0, false},
    {u"Power_U2_Signed", "VW", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "signed", "", 0, 1, 24710, 0, 4, 0, 0, 0, false},
    {u"Power_U1_Float", "VD", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "float", "", 0, 1, 24583, 0, 4, 0, 0, 0, false},
    {u"Power_U2_Float", "VD", "R", u"-", nullptr, 0, nullptr, nullptr, nullptr, "float", "", 0, 1, 24711, 0, 4, 0, 0, 0, false},
    {u"Power_UP_Bufer", "VW", "R", u"-", u"Bit", 0, nullptr, nullptr, nullptr, "bool", "", 0, 1, 36881, 0, 4, 0, 0, 0, false},
    {u"Power_Down_Bufer", "VW", "R", u"-", u"Bit", 1, nullptr, nullptr, nullptr, "bool", "", 0, 1, 36881, 0, 4, 0, 0, 0, false},
    {u"Power_Up", "VW", "R", u"-", u"Bit", 14, nullptr, nullptr, nullptr, "bool", "", 0, 1, 36881, 0, 4, 0, 0, 0, false},
    {u"Power_Down", "VW", "R", u"-", u"Bit", 15, nullptr, nullptr, nullptr, "bool", "", 0, 1, 36881, 0, 4, 0, 0, 0, false},
    {u"DOut#_TypeLogic", "VW", "RW", u"0", nullptr, 0, u"Write_StateLogic_DOut", nullptr, u"ControlSetButton", "unsigned", "L", 1, 0, 4112, 1, 3, 6, 1, 4, false},
    {u"DOut#_TypeDelay", "VW", "RW", u"0", nullptr, 0, u"Write_TypeDelay_DOut", nullptr, u"ControlSetButton", "unsigned", "L", 1, 0, 4115, 1, 3, 6, 1, 4, false},
    {u"DOut#_Delay", "VW", "RW", u"0,5", u"DOutDelay", 0, u"Write_Delay_DOut", nullptr, u"ControlSetButton", "float", "L", 1, 1, 4116, 1, 3, 6, 1, 4, false},
    {u"DOut#_X", "VW", "RW", u"1|2|3|4", nullptr, 0, u"Write_X_DOut", nullptr, u"ControlSetButton", "unsigned", "L", 1, 0, 4113, 1, 3, 6, 1, 4, false},
    {u"DOut#_Y", "VW", "RW", u"2|3|4|1", nullptr, 0, u"Write_Y_DOut", nullptr, u"ControlSetButton", "unsigned", "L", 1, 0, 4114, 1, 3, 6, 1, 4, false},
    {u"DOut#_Inv", "VW", "RW", u"0", nullptr, 0, nullptr, nullptr, u"ControlSetButton", "unsigned", "L", 1, 0, 4112, 1, 1, 5, 1, 4, false},
    {u"Calibr_AIn#", "VW", "", u"-", nullptr, 0, u"CalibrAIn#", nullptr, u"ControlCalibrAIn", "unsigned", "K", 1, 0, 0, 0, 0, 0, 1, 4, false},
    {u"Calibr_UPower1", "VW", "", u"-", nullptr, 0, u"CalibrUPower1", nullptr, u"ControlCalibrAIn", "unsigned", "K", 1, 0, 0, 0, 0, 0, 0, 0, false},
    {u"Calibr_UPower2", "VW", "", u"-", nullptr, 0, u"CalibrOPower2", nullptr, u"ControlCalibrAIn", "unsigned", "K", 1, 0, 0, 0, 0, 0, 0, 0, false},
};

// Titles for the group codes used in kRows. The Power_* rows carry an empty group code, which has
// no entry here.
const GroupName kGroups[] = {
    {"S", u"Системные настройки и данные"},
    {"N", u"Сетевые настройки и данные"},
    {"DI", u"Дискретные входы"},
    {"DO", u"Дискретные выходы"},
    {"AI", u"Аналоговые входы"},
    {"L", u"Логика управления"},
    {"K", u"Калибровка"},
};

} // namespace

// Several rows only work together with the device actions: the AIn<n>_..._D rows carry register 0
// and read action ReadDispleyAIn<n>, so ActionsByRead sends them to readDisplay, and
// applyDisplayAddresses sets their registers from the layout PrepareDorvikPoll builds.
// Display_Image_AIn at 40043 is the mask register PrepareDorvikPoll finds by name. DOut#_Active
// and DOut#_LogicControl appear twice, once for channels 1 to 2 and once for 3 to 4.
QList<TVariable> dorvikTable()
{
    // By the column note, a family's register is that of channel regN0 plus 128 a channel: AIn#_DP
    // at 8205 with regN0 1 gives 8205, 8333, 8461 and 8589, the registers PrepareDorvikPoll reads
    // as decimal points. Defaults split by '|' per channel, so DOut2_X defaults to 2 and DOut2_Y
    // to 3. ActionsByWrite looks up DOut<n>_TypeLogic by name for the TypeDelay, Delay, X and Y
    // writes, so renaming that family makes those writes fail.
    QList<TVariable> t = expandChannelRows(kRows, kGroups);
    // Set after expansion, so both flags hold for every row, calibration rows included, whatever
    // expandChannelRows gave them.
    for (TVariable &v : t) {
        v.ProtoсolMBRTU = true;
        v.ProtoсolMBASCII = true;
    }
    // Each call expands kRows again.
    return t;
}

} // namespace kelvo::builtin
