#pragma once

#include "ViewMode.h"

#include <QDateTime>
#include <QString>

#include <array>

namespace kelvo {

// Everything the once-a-second refresh looks at.
struct ViewInputs
{
    ViewMode mode = ViewMode::Configuration;
    int subRegimVis = 0;
    bool marked = false;
    bool linkConnected = false;
    QString accessPoint = QStringLiteral("COM");
    bool driverAvailable = false;
    bool visualisationRunning = false;
    bool currentIsVirtual = true;
    QString typeName; // FSVName of the current device
    bool typeHasConfig = false;
    bool typeHasEvents = false;
    bool typeHasVisual = false;
    quint8 addressArdax = 0;
    quint8 mbAddress = 0;
    QString protocolAndFormat;
    QString baudRate;
    int portNumber = 1;
    QString driverAddress;
    int hostPort = 0;
    int driverPortNumber = 1;
    QString versionTexts; // VersionText1 + 2 + 3
    bool zelvarWarning = false;
    int tabCount = 0;
    int activeTabTag = 0;
    bool activeTabOfCurrentDevice = false;
    QString activeTabPath;
    bool currentHasConfigTab = false;
    bool visualTableAllowsSetting = false;
    QDateTime now;
    QString previousAddressPanel; // panel 1 stays as it was for the virtual device
};

enum class ModeWindow { Configuration, ConfigurationTable, Events, Variables, Visualisation, Graphs, ServiceWindow };
enum class SideButton { Config, Events, Variables, Visualisation, Graphs, Communication, Count };

// What the refresh makes of them: the window only applies it.
struct ViewState
{
    std::array<QString, 7> panels;
    bool linkConnected = false; // forced false while the driver is not there
    QString runningText;        // when not connected; the running frames take over otherwise
    enum class Colour { Normal, Green, Red } runningColour = Colour::Normal;
    ModeWindow window = ModeWindow::Configuration;
    std::array<bool, int(SideButton::Count)> sideEnabled{};
    SideButton sidePressed = SideButton::Config;
    bool projectMenu = true;
    bool visualParamsMenu = true;
    bool helpMenu = true;
    bool filterEventsMenu = false;
    bool fileToolbar = true;
    bool visualToggle = false;
    bool stopVisualisation = false; // nothing marked: the toggle is released
    bool setValue = false;
    bool reset = false;
    bool transferToolbar = false;
    bool writeButton = false;
    bool linkControls = true; // the communication window's link page
    QString workFileLabel;
    bool saveButtonVisible = false;
};

ViewState computeViewState(const ViewInputs &in);

// The sixteen frames of the running text while connected: "Cвязь установлена"
// (a Latin C) shifted 0, 1, ..., 7, 9, 7, ..., 1 blanks, padded to 26.
QString runningFrame(int frame);
constexpr int kRunningFrames = 17; // sixteen frames and one tick that keeps the last

} // namespace kelvo
