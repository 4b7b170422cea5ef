// The Ferrel power unit's variables: Modbus registers of its clock, link,
// relay, battery, supply and event buffer.
#include "BuiltinTables.h"

#include "TableRows.h"

namespace kelvo::builtin {
namespace {

// A compact ChannelRow for single, non-channel VW registers; ferrelTable widens each one with bit,
// regN0, channel range and with-previous set to zero or false.
struct FerrelRow
{
    const char16_t *name;
    // Access text; the Изм_Емкости row leaves it empty.
    const char *rw;
    const char16_t *def;
    const char16_t *image;
    const char16_t *writeAction;
    const char16_t *readAction;
    const char16_t *control;
    const char *format;
    const char *group;
    bool cfg;
    bool vis;
    // 0 on rows served only by actions, Формат and Изм_Емкости.
    int reg;
    // Modbus function codes: 3 and 6 for holding registers, 1 and 5 for the coil row
    // Реле_Состояние; fw is 0 on read-only rows.
    quint8 fr;
    quint8 fw;
};

// Every row is a VW register; the 95 event-buffer slots follow these.
const FerrelRow kRows[] = {
    // name, access, default, image, write action, read action, control, format, group, cfg, vis,
    // register, fn read, fn write
    {u"Тип_прибора", "R", u"-", nullptr, nullptr, nullptr, nullptr, "unsigned", "S", 1, 0, 60001, 3, 0},
    {u"Версия_прибора", "R", u"-", nullptr, nullptr, nullptr, nullptr, "unsigned", "S", 1, 0, 60002, 3, 0},
    {u"Год", "RW", u"17", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 46171, 3, 6},
    {u"Месяц", "RW", u"1", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 46170, 3, 6},
    {u"День", "RW", u"1", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 46169, 3, 6},
    {u"Час", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 46166, 3, 6},
    {u"Минута", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 46167, 3, 6},
    {u"Секунда", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "S", 1, 1, 46168, 3, 6},
    {u"Адрес_Прибора", "RW", u"127", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 46140, 3, 6},
    {u"Скорость", "RW", u"9600", u"BaudRate", nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 46143, 3, 6},
    {u"Формат", "RW", u"MODBUS RTU 8N1", u"ProtocolAndFormat", u"ActionProtocolAndFormat", u"ActionProtocolAndFormat", u"ControlSetButton", "string", "N", 1, 0, 0, 0, 0},
    {u"ТаймАут_Общий", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "N", 1, 0, 46146, 3, 6},
    {u"Реле_Состояние", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 0, 1, 10000, 1, 5},
    {u"Реле_Тип_Работы", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46150, 3, 6},
    {u"Реле_Отсутствие_Связи", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46152, 3, 6},
    {u"Реле_Превышение_Тока", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46153, 3, 6},
    {u"Реле_Авария_Источника", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46154, 3, 6},
    {u"Реле_Авария_Батареи", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46155, 3, 6},
    {u"Реле_Сеть", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46156, 3, 6},
    {u"Реле_Корпус", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46157, 3, 6},
    {u"Реле_Время", "RW", u"0", u"RelayTime", nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46158, 3, 6},
    {u"Реле_Тактика", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "R", 1, 0, 46159, 3, 6},
    {u"Бат_Изм_Емкость", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "unsigned", "B", 1, 1, 40150, 3, 0},
    {u"Бат_Расч_Время_Резерв", "R", u"-", u"Image_HourMinToFloat", nullptr, nullptr, nullptr, "float", "B", 1, 1, 40151, 3, 0},
    {u"Бат_Расч_Время_Тест", "R", u"-", u"Image_HourMinToFloat", nullptr, nullptr, nullptr, "float", "B", 1, 1, 40152, 3, 0},
    {u"Бат_Расч_Емкость", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "unsigned", "B", 1, 1, 40153, 3, 0},
    {u"Бат_Шкала_Заряда", "R", u"-", nullptr, nullptr, nullptr, nullptr, "unsigned", "B", 1, 1, 40154, 3, 0},
    {u"Бат_Наработка", "RW", u"5000", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "B", 1, 1, 46160, 3, 6},
    {u"Изм_Емкости", "", u"-", nullptr, u"Action_StartCap", nullptr, u"ControlStartCap", "unsigned", "C", 1, 0, 0, 0, 0},
    {u"Напряжение_Выходное", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "float", "P", 1, 1, 40050, 3, 0},
    {u"Ток_Потребления", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "float", "P", 1, 1, 40051, 3, 0},
    {u"Напряжение_АБ", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "float", "P", 1, 1, 40052, 3, 0},
    {u"Напряжение_ЗУ", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "float", "P", 1, 1, 40053, 3, 0},
    {u"Напряжение_Входное", "R", u"-", u"IntToFloat", nullptr, nullptr, nullptr, "float", "P", 1, 1, 40054, 3, 0},
    {u"Соб_Треб_Обсл_Период", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "E", 1, 0, 46147, 3, 6},
    {u"Соб_Вост_Сети_Таймаут", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "E", 1, 0, 46148, 3, 6},
    {u"Соб_Авар_Сети_Таймаут", "RW", u"0", nullptr, nullptr, nullptr, u"ControlSetButton", "unsigned", "E", 1, 0, 46149, 3, 6},
    {u"БуферСоб_Емкость", "R", u"-", nullptr, nullptr, nullptr, nullptr, "unsigned", "Q", 1, 1, 40200, 3, 0},
    {u"БуферСоб_Счетчик", "R", u"-", nullptr, nullptr, nullptr, nullptr, "unsigned", "Q", 1, 1, 46163, 3, 0},
};

// Titles for the group codes in kRows; "Q" also covers the event slots.
const GroupName kGroups[] = {
    {"S", u"Системные настройки и данные"},
    {"N", u"Сетевые параметры"},
    {"R", u"Работа Реле"},
    {"B", u"Батарея"},
    {"C", u"Емкость Батареи"},
    {"P", u"Параметры питания"},
    {"E", u"Настройка событий"},
    {"Q", u"Буфер событий"},
};

// 95 slots of four registers from 46300 end at 46679; the last slot starts at 46676.
constexpr int kEventSlots = 95;

} // namespace

// Rows come in a fixed order: the listed registers, then БуферСоб_0 to БуферСоб_94, and only then
// are the protocol flags set on all of them.
QList<TVariable> ferrelTable()
{
    QList<ChannelRow> rows;
    // Every row becomes a VW register. Формат has register 0 because ActionsByRead and
    // ActionsByWrite reach it through registers 46141 and 46142 directly.
    for (const FerrelRow &r : kRows)
        rows.append({r.name, "VW", r.rw, r.def, r.image, 0, r.writeAction, r.readAction, r.control, r.format,
                     r.group, r.cfg, r.vis, r.reg, 0, r.fr, r.fw, 0, 0, false});
    QList<TVariable> t = expandChannelRows(rows, kGroups);
    // Template for one event slot: read action Action_ReadEvent makes ActionsByRead read four
    // registers from the slot's address and format them with ferrelEventText.
    const ChannelRow slot{u"БуферСоб", "VW", "R", u"-", u"Image_Event", 0, nullptr, u"Action_ReadEvent", nullptr,
                          "string", "Q", true, true, 46300, 0, 3, 0, 0, 0, false};
    // Expanded once and copied for each slot; first() needs the expansion of this single row to be
    // non-empty.
    const TVariable proto = expandChannelRows(std::span(&slot, 1), kGroups).first();
    for (int i = 0; i < kEventSlots; ++i) {
        TVariable v = proto;
        v.Name = QStringLiteral("БуферСоб_%1").arg(i);
        // Each slot spans four registers: slot 0 starts at 46300, slot 2 at 46308, slot 94 at
        // 46676.
        v.AdrRegMB = 46300 + 4 * i;
        t << v;
    }
    for (TVariable &v : t) {
        v.ProtoсolMBRTU = true;
        // ASCII is enabled only for Минута and Секунда; every row keeps RTU.
        v.ProtoсolMBASCII = v.Name == QStringLiteral("Минута") || v.Name == QStringLiteral("Секунда");
    }
    return t;
}

} // namespace kelvo::builtin
