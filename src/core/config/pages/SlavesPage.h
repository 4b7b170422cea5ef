#pragma once

#include "CfgPage.h"

namespace kelvo {
class ArdaxCommands;
class Operator;
} // namespace kelvo

namespace kelvo::cfgpages {

// The window's tab "Ведомые": standard operations on one slave of the
// controller's own line, each one request passed through the master and its
// answer fetched back (the timed transit). They talk to the line at once,
// not through the exchange cycle. Fields: EditAddressSlave (1..127, "33" at
// first), EditNewAddressSlave (1..127) and LblSlaveVersion (what the last
// version request found). Nothing of it is in the configuration.
class TSlavesPage : public TCfgPage
{
    Q_OBJECT

public:
    TSlavesPage();
    int groupCount() const override { return 0; }

    // "Запросить": the label shows "Тип N    Версия V", or "???" and the reason.
    bool askVersion(ArdaxCommands &master, Operator &op);
    // "  Программный рестарт ведомого " / "Выполнить".
    bool restart(ArdaxCommands &master, Operator &op);
    // "  Смена адреса  ведомого  " / "Выполнить".
    bool changeAddress(ArdaxCommands &master, Operator &op);
    // Another device or project: the addresses typed and the version read
    // belonged to the one before; back to what a new page shows.
    void forgetDevice();

private:
    // The slave address field checked (1..127); nullopt after the message.
    std::optional<quint8> address(const char *key, Operator &op);
    bool transit(ArdaxCommands &master, Operator &op, quint8 slave, quint8 command, quint8 a, quint8 b);
};

} // namespace kelvo::cfgpages
