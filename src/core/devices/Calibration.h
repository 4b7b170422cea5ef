#pragma once

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kelvo {
class ModbusMaster;
class Operator;
class TSpaceVar;
} // namespace kelvo

// The service commands of the slave devices: the calibration of a Dorvik's
// analog or supply-voltage input and the battery-capacity measurement of a
// Ferrel. A dialog (or kelvo-cli) asks for the command as a device task; the
// exchange cycle's step sends it over Modbus and reports.
namespace kelvo::slavetools {

namespace calibrationtexts {
inline const QString kCalibrationNotice = QStringLiteral(
    "Для выполнения калибровки прибора значения некоторых \r\nпараметров  должны  быть  установлены  на  значения \r\n"
    "по умолчанию.\r\nПодробности смотрите в руководстве по эксплуатации\r\nна прибор.");
inline const QString kCapacityQuestion = QStringLiteral(
    "Вы пытаетесь запустить процедуру измерения емкости АБ. \r\nЭта процедура является сервисным режимом и может \r\n"
    "нарушить штатную работу системы.\r\nПодробности смотрите в руководстве по эксплуатации\r\nна прибор.\r\n"
    "Выполнить процедуру?");
inline const QString kCalibrated = QStringLiteral("Прибор принял команду на калибровку.");
inline const QString kNotCalibrated = QStringLiteral("Калибровка не выполнена!");
inline const QString kCapacityStarted = QStringLiteral("Процесс измерение емкости запущен.");
inline const QString kCapacityStopped = QStringLiteral("Процесс измерения емкости остановлен.");
inline const QString kCapacityFailed = QStringLiteral(
    "Измеренеие емкости не выполнено!\r\nПроверьте параметры состояния прибора:\r\n    - Сеть включена\r\n"
    "    - Ток более 100мА\r\n    - Нет перегрузки или КЗ\r\n    - Заряд АКБ более 80%\r\n    - АКБ подключена");
} // namespace calibrationtexts

// The calibration command's fixed words. They are the device's, fixed by
// its firmware, not ours to choose: correct them here, in this one place,
// should a device generation differ.
struct CalibrationFrame
{
    quint16 start;     // word 0
    const char *label; // words 1..6: 11 characters and a NUL, two a word, the first in the low byte
    quint16 end;       // word 11
};
inline constexpr CalibrationFrame kCalibrationFrame = {0x5CA1, "CALIBRATION", 0xCA15};

constexpr int kCalibrationRegister = 60000; // twelve single-register writes (function 6)
constexpr int kCapacityRegister = 46172;    // three registers at once (function 16)
constexpr int kCapacityStart = 9;
constexpr int kCapacityStop = 10;
constexpr int kMaxCapacitySeconds = 4095;

// Which input a calibration variable's write action names.
struct CalibrationInput
{
    bool supply = false; // "PWR": a supply-voltage input; "AIN": an analog input
    int number = 1;      // 1..4 analog, 1..2 supply
};
std::optional<CalibrationInput> calibrationInput(const QString &writeAction);
// The twelve words of a calibration.
std::array<quint16, 12> calibrationWords(const CalibrationInput &input, quint16 millivolts);
// The three capacity registers: the command, the time's high and low byte.
std::array<quint16, 3> capacityRegisters(int command, int seconds);

// What the calibration dialog shows after one of its 100 ms steps.
struct CalibrationStep
{
    bool confirmed = false;    // the number was retyped exactly: the value label is enabled
    bool groupEnabled = false; // "Установлена перемычка" / "Подано напряжение"
    int item = 0;              // the chosen item of the group
    bool boxEnabled = false;
    QString boxText;           // the value box, with a replaced value
    bool valid = false;        // "Калибровать" enabled; otherwise the box is red (when enabled)
    quint16 value = 0;         // millivolts
};
// `item` 0 "Установлена перемычка" (the value is 0), 1 "Подано напряжение"
// (0 becomes 10000 and only values above 0 pass); a supply input, once the
// number is retyped, is always item 1 with 24000 for 0.
CalibrationStep calibrationStep(bool supply, const QString &typed, quint32 number, int item, const QString &boxText);
// The capacity dialog's step: the time 0..4095 s.
struct CapacityStep
{
    bool confirmed = false;
    QString timeText;
    bool valid = false; // "Старт" and "Стоп" enabled
    quint16 seconds = 0;
};
CapacityStep capacityStep(const QString &typed, quint32 number, const QString &timeText);
// The confirmation number a dialog shows: 99999..999999.
quint32 confirmationNumber();

// The commands themselves, to the device at `slave` in the line's format.
bool sendCalibration(ModbusMaster &master, const QString &format, quint8 slave, const CalibrationInput &input, quint16 millivolts);
bool sendCapacity(ModbusMaster &master, const QString &format, quint8 slave, int command, quint16 seconds);

// What a command sent by the exchange cycle came to; `message` is the one shown.
struct CommandOutcome
{
    enum Status { Done, Failed, NotSent } status = NotSent;
    QString message;
};
// The exchange cycle's calibration task for a Dorvik of `type`: the command
// for the input that the variable `variable` calibrates is sent and reported.
// `pause` runs before the command, as before every task. Another type sends
// nothing and says nothing.
CommandOutcome RunCalibration(const TSpaceVar &type, int variable, quint16 millivolts, ModbusMaster &master, const QString &format,
                              quint8 slave, Operator &op, const std::function<void()> &pause);
// The capacity task for a Ferrel: start or stop with the time, sent and reported.
CommandOutcome RunCapacity(const TSpaceVar &type, int variable, int command, quint16 seconds, ModbusMaster &master,
                           const QString &format, quint8 slave, Operator &op, const std::function<void()> &pause);

} // namespace kelvo::slavetools
