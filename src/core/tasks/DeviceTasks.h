#pragma once

#include <QString>

namespace kelvo {

// What the user asked of the marked device since the last exchange cycle.
// Commands raise these; the exchange cycle performs them in a fixed order.
struct DeviceTasks
{
    bool ToArdax = false;
    bool ResetArdax = false;
    bool ReadDateTime = false;
    bool WriteDateTime = false;
    bool ReadDelay = false;
    bool WriteDelay = false;
    bool ReadAddress = false;
    bool WriteAddress = false;
    bool ReadMBParams = false;
    bool WriteMBParams = false;
    bool Sound = false;
    bool ReadConfig = false;
    bool WriteConfig = false;
    int WriteConfigIndex = -1; // -1: every variable
    bool ReadEvents = false;
    QString ReadEventsFile;  // where the read puts the log
    int ReadEventsBlock = 1; // records per memory read
    bool ToModbus = false;
    bool ResetModbus = false;
    bool IdentifyArdax = false;
    bool IdentifyModbus = false;

    bool any() const;
    // "All" clears every task, the identification flags and visualisation;
    // "NoVisual" the same but leaves visualisation running. Any other word
    // changes nothing.
    void cancel(const QString &word, bool &visualisationRunning);
};

} // namespace kelvo
