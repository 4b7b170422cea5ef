/*
 * Computes everything the once-a-second refresh shows as a pure function of ViewInputs, keeping no
 * state between calls. The function decides the seven status panels, the running text and its
 * colour, and the mode window. It also decides which menus, toolbars and side buttons are enabled,
 * and the work-file label. The connection flag is worked out first and drives most later choices.
 * runningFrame supplies the animated text that replaces runningText while connected.
 */
#include "ViewState.h"

#include "devices/SpaceVar.h"
#include "link/LineParams.h"
#include "text/Numbers.h"

namespace kelvo {

ViewState computeViewState(const ViewInputs &in)
{
    ViewState v;
    const bool zelvar = in.typeName == TSpaceVar::kZelvar;
    // Only these three type names count as known; of them, only the two other than kZelvar get the
    // table window in Configuration mode.
    const bool known = zelvar || in.typeName == QLatin1String("Dorvik_v1.00") || in.typeName == QLatin1String("Ferrelv1.00");
    const bool ardaxLine = isArdaxFormat(in.protocolAndFormat);
    const bool driver = in.accessPoint == QLatin1String("DRIVER");
    // Connected needs a mark, a live link and, when the access point is "DRIVER", an available
    // driver; the later tests all use this combined value.
    v.linkConnected = in.marked && in.linkConnected && (!driver || in.driverAvailable);
    const bool connected = v.linkConnected;
    // Visualisation counts only while a device is marked.
    const bool vis = in.visualisationRunning && in.marked;

    v.panels[0] = driver ? QStringLiteral("ДРАЙВЕР %1:%2 (COM%3)").arg(in.driverAddress).arg(in.hostPort).arg(in.driverPortNumber)
                         : QStringLiteral("COM%1").arg(in.portNumber);
    // A virtual device keeps the previous panel 1 text; an Ardax-format line shows addressArdax
    // with a fixed 9600 in place of the baud rate.
    if (in.currentIsVirtual)
        v.panels[1] = in.previousAddressPanel;
    else if (ardaxLine)
        v.panels[1] = QStringLiteral("Адрес %1 %2 9600").arg(in.addressArdax).arg(in.protocolAndFormat);
    else
        v.panels[1] = QStringLiteral("Адрес %1 %2 %3").arg(in.mbAddress).arg(in.protocolAndFormat, in.baudRate);

    switch (in.mode) {
    case ViewMode::Service:
        v.panels[2] = QStringLiteral("ВН");
        v.window = ModeWindow::ServiceWindow;
        break;
    case ViewMode::Events:
        v.panels[2] = QStringLiteral("События");
        v.window = ModeWindow::Events;
        v.sidePressed = SideButton::Events;
        break;
    case ViewMode::Visualisation: {
        // Example: subRegimVis 1 gives names[1], ModeWindow::Visualisation and
        // SideButton::Visualisation, and 5 is clamped to 2. This relies on Variables,
        // Visualisation and Graphs being consecutive in both enums.
        const int sub = std::clamp(in.subRegimVis, 0, 2);
        static const char *const names[] = {"Переменные", "Визуализация", "Графики"};
        v.panels[2] = QString::fromUtf8(names[sub]);
        v.window = ModeWindow(int(ModeWindow::Variables) + sub);
        v.sidePressed = SideButton(int(SideButton::Variables) + sub);
        break;
    }
    default:
        v.panels[2] = QStringLiteral("Конфигурация");
        // The default branch covers Configuration and any other mode value.
        v.window = zelvar || !known ? ModeWindow::Configuration : ModeWindow::ConfigurationTable;
        v.sidePressed = SideButton::Config;
        break;
    }

    // runningText is set only when not connected, and panels[4] is never set here, so it stays
    // empty.
    if (connected)
        v.panels[3] = known ? QStringLiteral("   ") + in.versionTexts + QStringLiteral("   ") : QStringLiteral("ПП не определено");
    else if (!in.marked)
        v.runningText = QStringLiteral("Метка не установлена");
    else
        v.runningText = driver && !in.driverAvailable ? QStringLiteral("Драйвер недоступен") : QStringLiteral("Связь Отсутствует");
    // Example: marked and not connected gives Red; unmarked gives Normal whatever the link state.
    v.runningColour = !in.marked ? ViewState::Colour::Normal : connected ? ViewState::Colour::Green : ViewState::Colour::Red;
    v.panels[5] = dateTimeText(in.now);
    // Panel 6 shows "!" only for a warning on a connected Ardax-format line.
    v.panels[6] = in.zelvarWarning && ardaxLine && connected ? QStringLiteral("!") : QString();

    // While visualisation runs, these menus and the file toolbar are disabled.
    v.projectMenu = v.visualParamsMenu = v.helpMenu = !vis;
    v.filterEventsMenu = in.typeHasEvents && !vis;
    v.fileToolbar = !vis;
    // This is set when the mark is gone but visualisation is still flagged as running, so the
    // window releases the toggle.
    v.stopVisualisation = !in.marked && in.visualisationRunning;
    v.visualToggle = connected;
    v.setValue = connected && vis && in.visualTableAllowsSetting;
    v.reset = connected && !vis;
    // The write button additionally needs a configuration tab on the current device.
    v.transferToolbar = connected && !vis && zelvar && ardaxLine;
    v.writeButton = v.transferToolbar && in.currentHasConfigTab;
    v.linkControls = !in.marked;

    // The side panel follows the open work file: within a mode only.
    v.sideEnabled[int(SideButton::Config)] = in.typeHasConfig && in.mode == ViewMode::Configuration;
    v.sideEnabled[int(SideButton::Events)] = in.typeHasEvents && in.mode == ViewMode::Events;
    for (SideButton b : {SideButton::Variables, SideButton::Visualisation, SideButton::Graphs})
        v.sideEnabled[int(b)] = in.typeHasVisual && in.mode == ViewMode::Visualisation;
    // The communication button depends only on visualisation, not on the device type or mode.
    v.sideEnabled[int(SideButton::Communication)] = !vis;

    // With no tab, or an active tag of 0, the save button stays hidden; a tab belonging to another
    // device leaves the label empty.
    if (in.tabCount == 0 || in.activeTabTag == 0) {
        v.workFileLabel = QStringLiteral("Создайте или откройте рабочий файл");
    } else {
        v.saveButtonVisible = in.activeTabOfCurrentDevice;
        v.workFileLabel = in.activeTabOfCurrentDevice ? in.activeTabPath : QString();
    }
    return v;
}

QString runningFrame(int frame)
{
    static const int shifts[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 7, 6, 5, 4, 3, 2, 1};
    // Frames outside 0..15 clamp to the ends, so tick 16 of kRunningFrames repeats frame 15.
    const int i = std::clamp(frame, 0, 15);
    // The text is 17 characters, so the largest shift of 9 fills the 26 exactly; leftJustified
    // pads without truncating.
    return (QString(shifts[i], QLatin1Char(' ')) + QStringLiteral("Cвязь установлена")).leftJustified(26);
}

} // namespace kelvo
