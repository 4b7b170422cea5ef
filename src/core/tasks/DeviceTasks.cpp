#include "DeviceTasks.h"

namespace kelvo {

bool DeviceTasks::any() const
{
    return ToArdax || ResetArdax || ReadDateTime || WriteDateTime || ReadDelay || WriteDelay || ReadAddress
           || WriteAddress || ReadMBParams || WriteMBParams || Sound || ReadConfig || WriteConfig || ReadEvents || ToModbus
           || ResetModbus;
}

void DeviceTasks::cancel(const QString &word, bool &visualisationRunning)
{
    const bool all = word == QLatin1String("All");
    if (!all && word != QLatin1String("NoVisual"))
        return;
    *this = DeviceTasks{};
    if (all)
        visualisationRunning = false;
}

} // namespace kelvo
