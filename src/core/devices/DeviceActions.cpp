// Device-type actions that replace a plain read or write with a sequence of
// Modbus requests, the Dorvik's poll preparation and the Ferrel's events.
#include "SpaceVar.h"

#include "text/Numbers.h"

#include <QDateTime>

namespace kelvo {
namespace {

// Shown in place of the time stamp when an event's registers give an invalid date or time.
const QString kNoDate = QStringLiteral("<Ошибка Даты/Времени>");

struct EventName
{
    int code;
    const char16_t *text;
};

// Codes missing here get an empty name, which ferrelEventText replaces with its unknown-message
// text; code 0 is handled as an empty slot before this lookup.
const EventName kFerrelEvents[] = {
    {1, u"Восстановление сети 220В"},
    {2, u"Авария сети 220В"},
    {20, u"Включение режима тестирования"},
    {21, u"Выключение режима тестирования"},
    {135, u"Ошибка при автоматическом тестировании"},
    {149, u"Открыт корпус прибора"},
    {152, u"Закрыт корпус прибора"},
    {192, u"Отключен Феррел"},
    {193, u"Включен Феррел"},
    {194, u"Перегрузка Феррел"},
    {195, u"Устранена перегрузка Феррел"},
    {196, u"Неисправность ЗУ Феррел"},
    {197, u"Восстановление ЗУ Феррел"},
    {198, u"Авария питания"},
    {199, u"Восстановление питания"},
    {200, u"Восстановление батареи"},
    {202, u"Неисправность батареи"},
    {203, u"Сброс прибора"},
    {204, u"Необходимо обслуживание"},
    {205, u"Ошибка теста АКБ"},
    {211, u"АКБ разряжена"},
};

// A register value typed as decimal text: 0..65535, or a negative 16-bit value.
std::optional<qint16> registerValue(const QString &text)
{
    // The range is checked before narrowing, so 65535 and -1 both give -1 (0xFFFF); 65536 or text
    // parseInt rejects gives nullopt.
    const auto v = parseInt(text);
    if (!v || *v < -32768 || *v > 65535)
        return std::nullopt;
    return qint16(quint16(*v));
}

// ActionsByWrite uses these by position: entry 1 means parity 4, entry 2 parity 8, entry 3 stop 1,
// anything else 0 for both. The order differs from ModbusLineParams::frames(), so indexes of one
// list do not fit the other.
const QString kParityRegisterFormats[] = {QStringLiteral("MODBUS RTU 8N1"), QStringLiteral("MODBUS RTU 8E1"),
                                          QStringLiteral("MODBUS RTU 8O1"), QStringLiteral("MODBUS RTU 8N2")};

} // namespace

// Success means ModBusAction returned an empty result; without a master nothing is sent and the
// result is false.
bool TSpaceVar::writeRegister(const ModbusTarget &target, int reg, quint8 func, qint16 value) const
{
    if (!target.master)
        return false;
    TMBStruct mb;
    mb.TypeModBus = target.format;
    mb.SlaveAddress = target.slave;
    mb.Func = func;
    mb.RegAddress = quint32(reg);
    mb.NumberPoints = 1;
    mb.Bufer = {value};
    return target.master->ModBusAction(mb).isEmpty();
}

// nullopt covers a missing master, a non-empty ModBusAction result and a reply shorter than count,
// so callers use the optional as the success flag too; all receives exactly count values.
std::optional<qint16> TSpaceVar::readRegisters(const ModbusTarget &target, int reg, quint8 func, int count,
                                               QList<qint16> *all) const
{
    if (!target.master)
        return std::nullopt;
    TMBStruct mb;
    mb.TypeModBus = target.format;
    mb.SlaveAddress = target.slave;
    mb.Func = func;
    mb.RegAddress = quint32(reg);
    mb.NumberPoints = quint32(count);
    if (!target.master->ModBusAction(mb).isEmpty() || mb.Bufer.size() < count)
        return std::nullopt;
    if (all)
        *all = mb.Bufer.mid(0, count);
    return mb.Bufer.first();
}

QString TSpaceVar::ferrelEventName(int code)
{
    for (const EventName &e : kFerrelEvents)
        if (e.code == code)
            return QString::fromUtf16(e.text);
    return {};
}

// The code is the high byte of register 0; register 1 holds hour and minute, register 2 second and
// day, register 3 month and year past 2000, high byte first in each. Example: register 0 = 0x0100
// gives code 1; register 3 = 0x0018 gives month 0, an invalid date, so the text ends with kNoDate.
QString TSpaceVar::ferrelEventText(const QList<qint16> &registers)
{
    // Casting to quint16 before shifting avoids sign extension: -256 (0xFF00) gives high 255 and
    // low 0.
    auto high = [&](int k) { return int(quint16(registers.value(k)) >> 8); };
    auto low = [&](int k) { return int(quint16(registers.value(k)) & 0xFF); };
    const int code = high(0);
    // A zero code marks an unused slot; its time bytes are not looked at.
    if (code == 0)
        return QStringLiteral("Пустое сообщение");
    QString name = ferrelEventName(code);
    if (name.isEmpty())
        name = QStringLiteral("Неизвестное сообщение");
    const QDate date(2000 + low(3), high(3), low(2));
    const QTime time(high(1), low(1), high(2));
    const QString when = date.isValid() && time.isValid() ? QLatin1Char('<') + dateTimeText(QDateTime(date, time)) + QLatin1Char('>')
                                                          : kNoDate;
    return QString::number(code) + QLatin1Char(' ') + name + QLatin1Char(' ') + when;
}

// Only the read's success is returned and the value is dropped; when no item has a nonzero address
// no request is sent and the result is false.
bool TSpaceVar::readDisplay(int input, const ModbusTarget &target) const
{
    // The first display register the module shows for this input.
    for (int item = 0; item < DisplayItems; ++item)
        if (const int address = displayAddress(input, item))
            return readRegisters(target, address, 4, 1).has_value();
    return false;
}

// Any action or device not handled here returns false with dataString unchanged.
bool TSpaceVar::ActionsByRead(const TVariable &variable, QString &dataString, const ModbusTarget &target)
{
    const QString &action = variable.ActionByRead;
    if (isFerrel() && action == QLatin1String("ActionProtocolAndFormat")) {
        const auto parity = readRegisters(target, 46141, 3, 1);
        // The stop register is read only after the parity read succeeded; dataString is cleared
        // before the check, so a failed read leaves it empty.
        const auto stop = parity ? readRegisters(target, 46142, 3, 1) : std::nullopt;
        dataString.clear();
        if (!stop)
            return false;
        // Parity 0, 4 or 8 with stop 0 gives 8N1, 8E1 or 8O1; parity 0 with a nonzero stop gives
        // 8N2. Any other pair, such as parity 4 with stop 1, returns false with empty text.
        if (*parity == 0 && *stop == 0)
            dataString = QStringLiteral("MODBUS RTU 8N1");
        else if (*parity == 4 && *stop == 0)
            dataString = QStringLiteral("MODBUS RTU 8E1");
        else if (*parity == 8 && *stop == 0)
            dataString = QStringLiteral("MODBUS RTU 8O1");
        else if (*parity == 0)
            dataString = QStringLiteral("MODBUS RTU 8N2");
        return !dataString.isEmpty();
    }
    if (isFerrel() && action == QLatin1String("Action_ReadEvent")) {
        QList<qint16> regs;
        if (!readRegisters(target, variable.AdrRegMB, variable.FuncReadMB, 4, &regs)) {
            dataString.clear();
            return false;
        }
        dataString = ferrelEventText(regs);
        return true;
    }
    if (isDorvik()) {
        for (int n = 1; n <= 4; ++n)
            if (action == QStringLiteral("ReadDispleyAIn%1").arg(n))
                return readDisplay(n, target);
    }
    return false;
}

bool TSpaceVar::ActionsByWrite(const QString &strValue, const QString &name, const ModbusTarget &target)
{
    if (!isDorvik() && !isFerrel())
        return false;
    const int index = indexOfName(name);
    if (index < 0)
        return false;
    const TVariable &row = FValue[index];
    const QString &action = row.ActionByWrite;

    if (isFerrel()) {
        if (action != QLatin1String("ActionProtocolAndFormat"))
            return false;
        // strValue is an index into FProtocolAndFormat, not the format text; text parseInt rejects
        // counts as index 0.
        const int pos = parseInt(strValue).value_or(0);
        if (pos < 0 || pos >= FProtocolAndFormat.size())
            return false;
        const QString &format = FProtocolAndFormat[pos];
        // Example: 8O1 sends parity 8 and stop 0, 8N2 sends parity 0 and stop 1, the same pairs
        // ActionsByRead decodes. The stop register is written only after the parity write
        // succeeded.
        const qint16 parity = format == kParityRegisterFormats[1] ? 4 : format == kParityRegisterFormats[2] ? 8 : 0;
        const qint16 stop = format == kParityRegisterFormats[3] ? 1 : 0;
        return writeRegister(target, 46141, 6, parity) && writeRegister(target, 46142, 6, stop);
    }

    for (int n = 1; n <= 4; ++n)
        if (action == QStringLiteral("ReadDispleyAIn%1").arg(n))
            return readDisplay(n, target);

    // The value is checked before anything is sent: a bad text changes nothing.
    const std::optional<qint16> value = registerValue(strValue);
    // Zero goes to the register before the new value, and the new value is sent only if that zero
    // write succeeded.
    if (action == QLatin1String("Write_StateLogic_DOut")) {
        return value && writeRegister(target, row.AdrRegMB, row.FuncWriteMB, 0)
               && writeRegister(target, row.AdrRegMB, row.FuncWriteMB, *value);
    }

    static const QStringList companions = {QStringLiteral("Write_TypeDelay_DOut"), QStringLiteral("Write_Delay_DOut"),
                                           QStringLiteral("Write_X_DOut"), QStringLiteral("Write_Y_DOut")};
    if (!companions.contains(action) || !value)
        return false;
    // The output's logic is switched off while its parameter changes and
    // restored afterwards, whatever happened in between.
    int output = 0;
    // "DOut3_Delay" gives output 3 and the logic row "DOut3_TypeLogic"; a name without a DOut1_ to
    // DOut4_ prefix fails here before any request.
    for (int n = 1; n <= 4 && !output; ++n)
        if (name.startsWith(QStringLiteral("DOut%1_").arg(n)))
            output = n;
    const int logicIndex = output ? indexOfName(QStringLiteral("DOut%1_TypeLogic").arg(output)) : -1;
    if (logicIndex < 0)
        return false;
    const TVariable &logic = FValue[logicIndex];
    // If the current logic cannot be read nothing is written, so there is always a value to
    // restore.
    const std::optional<qint16> kept = readRegisters(target, logic.AdrRegMB, logic.FuncReadMB, 1);
    if (!kept)
        return false;
    const bool written = writeRegister(target, logic.AdrRegMB, logic.FuncWriteMB, 0)
                         && writeRegister(target, row.AdrRegMB, row.FuncWriteMB, *value);
    // The restore runs even when written is false; both must succeed for a true result.
    const bool restored = writeRegister(target, logic.AdrRegMB, logic.FuncWriteMB, *kept);
    return written && restored;
}

// Each input keeps its previous decimal point when its read at 8205, 8333, 8461 or 8589 fails, and
// values already stored stay even if a later step returns false.
bool TSpaceVar::PrepareDorvikPoll(const ModbusTarget &target)
{
    if (!isDorvik())
        return false;
    for (int n = 1; n <= 4; ++n)
        if (const auto dp = readRegisters(target, 8205 + 128 * (n - 1), 3, 1))
            m_decimalPoint[size_t(n - 1)] = *dp;

    // Cleared before the mask read, so a missing row or failed read afterwards leaves every
    // display address 0.
    for (auto &input : m_display)
        input.fill(0);
    const int index = indexOfName(QStringLiteral("Display_Image_AIn"));
    if (index < 0)
        return false;
    const auto mask = readRegisters(target, FValue[index].AdrRegMB, FValue[index].FuncReadMB, 1);
    if (!mask)
        return false;
    // Enabled items, in bit order, get consecutive registers from 40024; FloatU and FloatValue
    // take two, the others one. Example: a one-register item on a lower bit than FloatU gets 40024
    // and FloatU 40025, width is 3, and input 2 gets 40027 and 40028. A 0 in first marks a
    // disabled item.
    int running = 40024;
    std::array<int, DisplayItems> first{};
    for (int item = 0; item < DisplayItems; ++item) {
        if (!((*mask >> item) & 1))
            continue;
        first[size_t(item)] = running;
        running += item == FloatU || item == FloatValue ? 2 : 1;
    }
    const int width = running - 40024;
    for (int n = 1; n <= 4; ++n)
        for (int item = 0; item < DisplayItems; ++item)
            if (first[size_t(item)])
                m_display[size_t(n - 1)][size_t(item)] = first[size_t(item)] + (n - 1) * width;
    return true;
}

// items must follow the same item numbering as PrepareDorvikPoll, and DisplayItems must not exceed
// its six entries; only rows named AIn1 to AIn4 with a matching _D suffix change.
void TSpaceVar::applyDisplayAddresses(QList<TVariable> &rows) const
{
    static const char *const items[] = {"Code_ADC", "Signed_U", "Float_U", "Signed_Value", "Float_Value", "Mark_Time_Sample"};
    for (TVariable &v : rows)
        for (int n = 1; n <= 4; ++n)
            for (int item = 0; item < DisplayItems; ++item)
                if (v.Name == QStringLiteral("AIn%1_%2_D").arg(n).arg(QLatin1String(items[item])))
                    v.AdrRegMB = displayAddress(n, item);
}

} // namespace kelvo
