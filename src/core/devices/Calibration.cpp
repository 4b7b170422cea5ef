/*
 * Builds and sends the slave devices' two service commands over Modbus and works out what their
 * dialogs show at each step. calibrationInput maps a variable's write action to an input,
 * calibrationWords turns it and the millivolts into twelve words, and sendCalibration writes them
 * one at a time; capacityRegisters and sendCapacity build and write the capacity command in a
 * single write. The Run functions are the exchange cycle's entry points: they check the device
 * type, run the pause, send, and both tell the operator and return the message. The step functions
 * only map the dialog's texts to enabled states and values.
 */
#include "Calibration.h"

#include "Operator.h"
#include "devices/MBStruct.h"
#include "devices/SpaceVar.h"
#include "text/Numbers.h"

#include <QRandomGenerator>

#include <cstring>

namespace kelvo::slavetools {

using namespace calibrationtexts;

// "CalibrAIn3" gives analog input 3; "CalibrAIn5", "CalibrAIn12" or any other action give nullopt,
// and only the two named power actions give supply inputs 1 and 2.
std::optional<CalibrationInput> calibrationInput(const QString &action)
{
    if (action == QLatin1String("CalibrUPower1"))
        return CalibrationInput{true, 1};
    if (action == QLatin1String("CalibrOPower2"))
        return CalibrationInput{true, 2};
    if (action.size() == 10 && action.startsWith(QLatin1String("CalibrAIn")) && action[9] >= QLatin1Char('1')
        && action[9] <= QLatin1Char('4'))
        return CalibrationInput{false, action[9].unicode() - '0'};
    return std::nullopt;
}

std::array<quint16, 12> calibrationWords(const CalibrationInput &input, quint16 millivolts)
{
    std::array<quint16, 12> w{};
    w[0] = kCalibrationFrame.start;
    char label[12] = {}; // the label and its NUL
    // At most 11 characters are copied, so the label's twelfth byte stays zero, and a shorter
    // label is padded with zeros.
    std::memcpy(label, kCalibrationFrame.label, std::min<size_t>(11, std::strlen(kCalibrationFrame.label)));
    for (int i = 0; i < 6; ++i)
        w[size_t(1 + i)] = quint16(quint8(label[2 * i]) | (quint8(label[2 * i + 1]) << 8));
    const char *kind = input.supply ? "PWR" : "AIN";
    // Kind characters go low byte first, like the label: "PWR" puts 'P' low and 'W' high in word
    // 7, and 'R' alone in word 8.
    w[7] = quint16(quint8(kind[0]) | (quint8(kind[1]) << 8));
    w[8] = quint16(quint8(kind[2])); // the NUL in the high byte
    w[9] = quint16(input.number);
    w[10] = millivolts;
    w[11] = kCalibrationFrame.end;
    return w;
}

std::array<quint16, 3> capacityRegisters(int command, int seconds)
{
    // The time is split into two registers of one byte each: 4095 gives {command, 15, 255}.
    return {quint16(command), quint16((seconds >> 8) & 0xFF), quint16(seconds & 0xFF)};
}

// Example: an analog input with item 1 and box "0" becomes "10000" and is valid; item 0 forces "0"
// and accepts it; a supply input turns "0" into "24000". An empty box is not a parsed 0, so it
// stays empty and invalid.
CalibrationStep calibrationStep(bool supply, const QString &typed, quint32 number, int item, const QString &boxText)
{
    CalibrationStep s;
    s.item = std::clamp(item, 0, 1);
    s.boxText = boxText;
    // Until the number is retyped exactly, nothing else can be used, and
    // the group shows what it shows (item 0 when the dialog opens).
    if (typed != QString::number(number))
        return s;
    s.confirmed = true;
    if (supply)
        s.item = 1; // a supply input is always calibrated with a voltage
    s.groupEnabled = !supply;
    int lowest = 1;
    if (!supply && s.item == 0) {
        s.boxText = QStringLiteral("0"); // a jumper: the value is 0
        lowest = 0;
    } else {
        s.boxEnabled = true;
        if (parseInt(boxText.trimmed()) == 0)
            s.boxText = QString::number(supply ? 24000 : 10000);
    }
    const auto v = parseInt(s.boxText.trimmed());
    if (v && *v >= lowest && *v <= 65535) {
        s.valid = true;
        s.value = quint16(*v);
    }
    return s;
}

CapacityStep capacityStep(const QString &typed, quint32 number, const QString &timeText)
{
    CapacityStep s;
    s.timeText = timeText;
    // A typed text that is not a number, an empty one included, resets the time to "0".
    const auto n = parseInt(typed.trimmed());
    if (!n) {
        s.timeText = QStringLiteral("0");
        return s;
    }
    // The comparison uses the untrimmed text, so a number typed with spaces around it never
    // confirms.
    if (typed != QString::number(number))
        return s;
    s.confirmed = true;
    const auto t = parseInt(timeText.trimmed());
    if (t && *t >= 0 && *t <= kMaxCapacitySeconds) {
        s.valid = true;
        s.seconds = quint16(*t);
    }
    return s;
}

quint32 confirmationNumber()
{
    // bounded's upper limit is exclusive, so the result is 99999..999999.
    return quint32(QRandomGenerator::global()->bounded(99999, 1000000));
}

bool sendCalibration(ModbusMaster &master, const QString &format, quint8 slave, const CalibrationInput &input, quint16 millivolts)
{
    // One word a write, in order; the first write that fails ends it.
    for (quint16 word : calibrationWords(input, millivolts)) {
        TMBStruct mb{format, slave, 6, kCalibrationRegister, 1, {qint16(word)}};
        // Each word is a separate function 6 write to the same register; an empty ModBusAction
        // result counts as success, and any other result stops the remaining words.
        if (!master.ModBusAction(mb).isEmpty())
            return false;
    }
    return true;
}

bool sendCapacity(ModbusMaster &master, const QString &format, quint8 slave, int command, quint16 seconds)
{
    const auto r = capacityRegisters(command, seconds);
    TMBStruct mb{format, slave, 16, kCapacityRegister, 3, {qint16(r[0]), qint16(r[1]), qint16(r[2])}};
    return master.ModBusAction(mb).isEmpty();
}

namespace {

// The operator sees the same message the outcome carries.
CommandOutcome told(Operator &op, CommandOutcome::Status status, const QString &message)
{
    op.inform(message);
    return CommandOutcome{status, message};
}

} // namespace

CommandOutcome RunCalibration(const TSpaceVar &type, int variable, quint16 millivolts, ModbusMaster &master, const QString &format,
                              quint8 slave, Operator &op, const std::function<void()> &pause)
{
    // Another type returns the default outcome, NotSent with no message, without pausing or
    // telling the operator.
    if (!type.isDorvik())
        return {};
    if (pause)
        pause();
    const auto input = calibrationInput(type.GetValue(variable).ActionByWrite);
    // An unknown write action sends nothing but is reported as Failed.
    const bool ok = input && sendCalibration(master, format, slave, *input, millivolts);
    return ok ? told(op, CommandOutcome::Done, kCalibrated) : told(op, CommandOutcome::Failed, kNotCalibrated);
}

CommandOutcome RunCapacity(const TSpaceVar &type, int variable, int command, quint16 seconds, ModbusMaster &master,
                           const QString &format, quint8 slave, Operator &op, const std::function<void()> &pause)
{
    if (!type.isFerrel())
        return {};
    // The pause runs before the variable is checked, so it also runs when the command is then not
    // sent.
    if (pause)
        pause();
    const TVariable v = type.GetValue(variable);
    if (v.ActionByWrite != QLatin1String("Action_StartCap")) {
        // Nothing was sent, so nothing is said to have started.
        return told(op, CommandOutcome::NotSent,
                    QStringLiteral("Команда не отправлена: переменная \"%1\" не запускает измерение емкости.").arg(v.Name));
    }
    if (!sendCapacity(master, format, slave, command, seconds))
        return told(op, CommandOutcome::Failed, kCapacityFailed);
    // Only kCapacityStop reports a stop; any other command is reported as started.
    return told(op, CommandOutcome::Done, command == kCapacityStop ? kCapacityStopped : kCapacityStarted);
}

} // namespace kelvo::slavetools
