// The Zelvar controller's variables: its I/O points by number and its live
// memory by byte address, reached over Ardax (and partly over Modbus RTU).
#include "BuiltinTables.h"

#include <QStringList>

namespace kelvo::builtin {
namespace {

// The position in each of these lists is the point's number. It also sets its Modbus register in
// addPoints.
const char16_t *const kAIn[] = {
    u"СПВ_Тканала", u"СПВ_Тобр_воды", u"Т_нар_воздуха", u"СПВ_Т_помещения", u"СПВ_Т_задатчика",
    u"СПВ_Т_корректора", u"СОт_Тпрям_воды", u"СОт_Тобр_воды", u"СГВС_Т_воды", u"Технол_параметр",
    u"Т_гликоля", u"V_вентиляторов", u"Параметр_А1", u"Параметр_А2"};

const char16_t *const kAOut[] = {u"СПВ_КЗР_калорифера", u"СПВ_КЗР_кондиционера", u"СОт_привод_КЗР",
                                 u"СГВС_привод_КЗР", u"Технол_процесс", u"Рекуперация"};

const char16_t *const kDIn[] = {
    u"СПВ_Дежурный_режим", u"СПВ_Активный_режим", u"СПВ_Термостат", u"СПВ_Перепад_на_возд_фильтре",
    u"СПВ_Перепад_на_приточ_вент", u"СПВ_Перепад_на_вытяжн_вент.", u"СПВ_проток_калорифера_NO",
    u"СПВ_проток_калорифера_NС", u"СПВ_проток_конд_NO", u"СПВ_проток_конд_NС", u"СОт_Принудительно_Ночь",
    u"СОт_проток_NO", u"СОт_проток_NС", u"СГВС_проток_NО", u"СГВС_проток_NС", u"Авария_рекуператора",
    u"Обмерз_трубчатого_рекуп", u"СПВ_жалюзи_открыты", u"СПВ_жалюзи_закрыты", u"СПВ_Контроль_Феррела",
    u"Счётчик_импульсов1", u"Счётчик_импульсов2", u"Счётчик_импульсов3", u"Счётчик_импульсов4",
    u"СПВ_ПОЖАР", u"Параметр_Д1", u"Параметр_Д2", u"Параметр_Д3", u"Параметр_Д4", u"Параметр_Д5",
    u"Параметр_Д6", u"Параметр_Д7"};

const char16_t *const kDOut[] = {
    u"СПВ_Привод_жалюзи_откр_закр", u"СПВ_Привод_жалюзи_закр", u"СПВ_Вент_ПРИТОЧНЫЙ_старт",
    u"СПВ_Вент_ПРИТОЧНЫЙ_скорость", u"СПВ_Вент_ВЫТЯЖНОЙ_старт", u"СПВ_Вентилятор_ВЫТЯЖНОЙ_скорость",
    u"СПВ_Насос_Калориф_ОСНОВНОЙ", u"СПВ_Насос_Калориф_РЕЗЕРВ", u"СПВ_Насос_Конд_ОСНОВНОЙ",
    u"СПВ_Насос_Конд_РЕЗЕРВ", u"СПВ_Обогрев_жалюзи", u"СОт_Насос_ОСНОВНОЙ", u"СОт_Насос_РЕЗЕРВ",
    u"СГВС_Насос_ОСНОВНОЙ", u"СГВС_Насос_РЕЗЕРВ", u"Выход_Зима_Лето", u"Выход_День_Ночь", u"Выход_Авария_",
    u"Грязный_фильтр", u"СПВ_Насос_рекуператора", u"ШИМ_11", u"ШИМ_12", u"ШИМ_13"}; // + Выход_Устройство1..9

// One memory variable: its name, Types, byte address in the controller's memory, and default
// format.
struct MemRow
{
    const char16_t *name;
    const char *type;
    int address;
    const char *format;
};

// Setpoints and timings; the first nine also sit in Modbus registers 41000.. (step 2).
const MemRow kSetpoints[] = {
    {u"Уставка_Тканальная", "VD", 346, "float"},
    {u"Уставка_Тпрогрева_калорифера", "VD", 350, "float"},
    {u"Уставка_Тводы_ГВС", "VD", 354, "float"},
    {u"Уставка_тех_процесса", "VD", 358, "float"},
    {u"Уставка_Сдвиг_Тотопл_ночью", "VD", 362, "float"},
    {u"Уставка_Сдвиг_Тотопл_выходные", "VD", 366, "float"},
    {u"Уставка_корр_ТОтопл", "VD", 370, "float"},
    {u"СПВ_К_каск_упр", "VD", 374, "float"},
    {u"СОт_К_каск_упр", "VD", 378, "float"},
    {u"Гистерезис_СПВ", "VD", 382, "float"},
    {u"Темп_выкл_насоса_кал", "VB", 386, "unsigned"},
    {u"Темп_выкл_насоса_конд", "VB", 387, "unsigned"},
    {u"Время_Тнар_возд_больше", "VW", 388, "unsigned"},
    {u"Время_Тнар_возд_меньше", "VW", 390, "unsigned"},
    {u"Уставка_мин_Тобр_воды", "VB", 392, "unsigned"},
    {u"Уставка_ПИД_Тобр_воды_ночью", "VB", 393, "unsigned"},
    {u"Уставка_время_прогрева_калор", "VB", 394, "unsigned"},
    {u"Начальная_Темп_плав_уст", "VB", 395, "unsigned"},
    {u"Время_падающей_уст", "VW", 396, "unsigned"},
    {u"СПВ_нижняя_граница_нагрев", "VB", 398, "unsigned"},
    {u"СПВ_нижняя_граница_охлаждение", "VB", 399, "unsigned"},
};
// Only the first nine setpoints get registers, 41000 to 41016.
constexpr int kSetpointsWithModbus = 9;

// The order of these suffixes fixes each PID block's memory address and its Modbus registers.
const char16_t *const kPidSuffixes[] = {u"калориф_день", u"калориф_ночь", u"кондиц_день", u"СОт",
                                        u"СГВС",         u"ТП",           u"Рекуперация"};

TVariable row(const QString &name, const char *types, int address, const char *rw, const char *format)
{
    // Every row is reachable over Ardax and visible, and is grouped as NameIdent. AdrPrib stays 0
    // and Image stays empty.
    TVariable v;
    v.Name = name;
    v.Types = QString::fromLatin1(types);
    v.AdrVarInPrib = address;
    v.RW = QString::fromLatin1(rw);
    v.DefaultFormat = QString::fromLatin1(format);
    v.Group = QStringLiteral("NameIdent");
    v.InVisible = true;
    v.ProtoсolArdax = true;
    return v;
}

void withModbus(TVariable &v, int reg, quint8 read, quint8 write)
{
    v.AdrRegMB = reg;
    v.FuncReadMB = read;
    v.FuncWriteMB = write;
    // Setting the register also marks the row as available over Modbus RTU.
    v.ProtoсolMBRTU = true;
}

// An I/O point: addressed by its logical number, which the configuration maps
// to a physical place.
void addPoints(QList<TVariable> &out, const char *types, QStringList names, const char *rw, const char *format,
               int firstReg, int regStep, quint8 read, quint8 write)
{
    for (int i = 0; i < names.size(); ++i) {
        // The address and Number are both the list position. For example, the third AOut point has
        // number 2 and register 40028 + 2·2 = 40032.
        TVariable v = row(names[i], types, i, rw, format);
        v.Group = QStringLiteral("NameOnly");
        v.Number = i;
        withModbus(v, firstReg + regStep * i, read, write);
        out << v;
    }
}

template <size_t N>
QStringList names(const char16_t *const (&list)[N])
{
    QStringList l;
    for (const char16_t *s : list)
        l << QString::fromUtf16(s);
    return l;
}

} // namespace

QList<TVariable> zelvarTable()
{
    QList<TVariable> t;
    addPoints(t, "AIn", names(kAIn), "R", "float", 40000, 2, 3, 0);
    addPoints(t, "AOut", names(kAOut), "RW", "float", 40028, 2, 3, 16);
    addPoints(t, "DIn", names(kDIn), "R", "bool", 10000, 1, 2, 0);
    // This relies on the DIn points being the last ones added at this moment. The second-to-last
    // row is then Параметр_Д6.
    t[t.size() - 2].RW = QStringLiteral("RW"); // Параметр_Д6 can be set
    QStringList dout = names(kDOut);
    // The nine device outputs follow ШИМ_13, so they get numbers 23 to 31 and coils 23 to 31.
    for (int i = 1; i <= 9; ++i)
        dout << QStringLiteral("Выход_Устройство%1").arg(i);
    // DOut points are coils starting at 0, read with function 1 and written with function 5.
    addPoints(t, "DOut", dout, "RW", "bool", 0, 1, 1, 5);

    for (int i = 0; i < int(std::size(kSetpoints)); ++i) {
        const MemRow &m = kSetpoints[i];
        TVariable v = row(QString::fromUtf16(m.name), m.type, m.address, "RW", m.format);
        if (i < kSetpointsWithModbus)
            withModbus(v, 41000 + 2 * i, 3, 16);
        t << v;
    }

    // Seven PID blocks of four singles and a period byte, 18 bytes apart.
    int reg = 41100;
    for (int b = 0; b < int(std::size(kPidSuffixes)); ++b) {
        const QString suffix = QString::fromUtf16(kPidSuffixes[b]);
        // Four four-byte singles fill 16 bytes, and the period byte sits at +16. For example,
        // block 1 starts at 512, its КИ_ value is at 516, and its period is at 528.
        const int base = 494 + 18 * b;
        const QString vd[] = {QStringLiteral("КП_"), QStringLiteral("КИ_"), QStringLiteral("КД_"),
                              QStringLiteral("Нач_знач_интегр_ошибки_")};
        for (int k = 0; k < 4; ++k) {
            TVariable v = row(vd[k] + suffix, "VD", base + 4 * k, "RW", "float");
            withModbus(v, reg, 3, 16);
            reg += 2;
            t << v;
        }
        TVariable period = row(QStringLiteral("Период_ПИД_") + suffix, "VB", base + 16, "RW", "unsigned");
        withModbus(period, reg, 3, 16);
        reg += 2;
        t << period;
    }

    // The constant of each of the 32 conditions, as a single and as two tenths words.
    for (int n = 1; n <= 32; ++n) {
        // Condition 1 is at 632 and condition 32 is at 1128. These rows are reachable over Ardax
        // only.
        const int address = 632 + 16 * (n - 1);
        const QString stem = QStringLiteral("Условие%1_константа_").arg(n);
        t << row(stem + QStringLiteral("БВ"), "VD", address, "RW", "float");
        // The two tenths words overlap the single: Б1 covers its first two bytes and Б2 its last
        // two. Their Notch images make ValueToImage and ValueFromImage treat them as tenths.
        TVariable b1 = row(stem + QStringLiteral("Б1"), "VW", address, "RW", "float");
        b1.Image = QStringLiteral("Notch1");
        TVariable b2 = row(stem + QStringLiteral("Б2"), "VW", address + 2, "RW", "float");
        b2.Image = QStringLiteral("Notch2");
        t << b1 << b2;
    }
    return t;
}

} // namespace kelvo::builtin
