#pragma once

#include "CfgPage.h"

#include <optional>

namespace kelvo {
class Operator;
class DeviceTasks;
} // namespace kelvo

namespace kelvo::cfgpages {

// "Системная конфигурация": the settings that live in the controller itself
// rather than in its configuration - the clock, the Modbus line, the Ardax
// reply delay and address, the sound, a restart and the switches between
// Ardax and Modbus. No apply stores anything in the record: each button
// raises a device task, and the exchange cycle runs the page's routine
// (exchange/SystemTasks) on these fields and reports through the operator.
//
// Fields: Date (dd.mm.yyyy) and Time (hh:mm:ss) of the pickers; MB_Address,
// MB_Params.Baud, MB_Params.Format (lists that stay empty until the
// parameters are read) and MB_Params.bit7 (the float word order) of
// "Параметры Modbus "; ReplyDelay and AddressArdax (the two panels); SoundOn
// ("Включить", "Выключить", nothing chosen at first).
class TSystemPage : public TCfgPage
{
    Q_OBJECT

public:
    enum class Button {
        GetDateTime,   // BtnGetDateTime "Прочитать из прибора"
        PcDateTime,    // BtnSetDateTime "Дата и время  ПК"
        SendDateTime,  // BtnSendDateTime "Записать в прибор"
        ReadDelay,     // BtnReadDelayReplyClick "Прочитать"
        ChangeDelay,   // Button12 "Изменить"
        ReadAddress,   // Button26 "Прочитать"
        ChangeAddress, // Button11 "Изменить"
        ReadMBParams,  // Button4 "Прочитать из прибора"
        WriteMBParams, // Button9 "Записать в прибор"
        Sound,         // RadioGroup2, any click
        Reset,         // Button7 "Сброс прибора"
        ToModbus,      // Button6 "Перейти на ModBus"
        ToArdax,       // Button3 "Перейти на протокол Ардакс"
    };

    TSystemPage();

    // Where the buttons raise their tasks and ask their questions (the
    // exchange cycle's); without it the buttons do nothing.
    void attach(DeviceTasks *tasks, bool *visualisationRunning, Operator *op);
    // What the button does before the exchange cycle takes over: false when
    // it raised nothing (a question answered No, a prompt left empty).
    bool press(Button button);

    int groupCount() const override { return 0; } // nothing of it is stored by an apply
    // A configuration shown: the Modbus address, the chosen list entries
    // (when the lists have entries) and the float order from the record.
    void show() override;
    // Another record (another device): the page starts afresh.
    void setRecord(TVarConf *record) override;
    // No device marked: the panels and the Modbus address show "-".
    void deviceUnmarked();
    // Another project: whatever was read belongs to a device that is gone,
    // even when the next device's record happens to lie at the same place.
    void forgetDevice();

    // The Modbus settings as the page shows them: the parameter byte (bits 2,
    // 3 and 6 as last read) and the address; nullopt with the message the
    // page gives when a list has no choice or the address is not 1..247.
    struct ModbusSettings
    {
        quint8 params = 0;
        quint8 address = 0;
    };
    std::optional<ModbusSettings> modbusSettings(QString *message) const;
    // The read's results onto the page: the lists filled with the type's
    // entries (baud rates, formats without "ARDAX 8N1"), the byte's choices.
    void modbusRead(quint8 params, quint8 address);
    // Values typed or chosen by a script (kelvo-cli mbparams --set); false
    // with the reason when one is not on the lists.
    bool chooseModbus(const std::optional<int> &address, const QString &baud, const QString &format, QString *why);

    QString text(const char *key) const { return field(QLatin1String(key))->text; }
    void setFieldText(const char *key, const QString &text);
    int choice(const char *key) const { return field(QLatin1String(key))->choice; }
    void setFieldChoice(const char *key, int choice);

    static const QString kReadError;  // "     Ошибка чтения!     "
    static const QString kWriteError; // "     Ошибка записи!     "
    static const QString kBadValue;   // "     Введено некорректное значение!     "

private:
    bool askNumber(const char *panel, const QString &question, const QString &prompt, int min, int max);
    bool visualisationStopped();
    void fillLists();

    DeviceTasks *m_tasks = nullptr;
    bool *m_visualisation = nullptr;
    Operator *m_op = nullptr;
    TVarConf *m_lastRecord = nullptr;
    quint8 m_otherBits = 0; // bits 2, 3 and 6 of the parameter byte as read
};

} // namespace kelvo::cfgpages
