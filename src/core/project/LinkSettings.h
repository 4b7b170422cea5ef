#pragma once

#include "devices/DeviceAddress.h"

#include <QString>

#include <optional>

namespace kelvo {

struct TParamsPrib;
struct TParamsProject;

// What the communication window edits, by its own tag: 1 the link itself,
// 2 the master device, 3 the slave line, 100 + i slave i, 356 + i single i.
namespace linksettings {

constexpr int kTagLink = 1;
constexpr int kTagMaster = 2;
constexpr int kTagSlaveLine = 3;
constexpr int kTagSlave0 = 100;
constexpr int kTagSingle0 = 356;

// The window tag for a project-tree node ("Связь" nodes and the root); -1 for others.
int windowTagForTreeTag(int treeTag);
// "Связь" for the link; "Cвязь с " (a Latin C) + the device name otherwise.
QString titleFor(int windowTag, const TParamsProject &project);
// The device a tag edits; nullptr for the link, the slave line and unknown devices.
TParamsPrib *deviceFor(int windowTag, TParamsProject &project);
bool editsBaudAndFormat(int windowTag);
bool editsFloatOrder(int windowTag);

struct LinkFields
{
    quint8 addressArdax = 127;
    quint8 mbAddress = 1;
    FloatOrder floatOrder = FloatOrder::OrdMant; // bit 7 of MBParams
    QString baudRate;
    QString protocolAndFormat;
};

LinkFields fieldsFor(int windowTag, const TParamsProject &project);
// Writes the window's values into the project's device parameters. Only bit 7
// of MBParams (the float order) changes; its baud and frame bits stay.
void ApplyLinkSettings(TParamsProject &project, int windowTag, const LinkFields &fields);

struct FieldCheck
{
    std::optional<int> value;
    QString message; // empty when the value is taken
};
// The numeric fields of the window: "Значение X вне допустимого диапазона!"
// or "Ошибка формата данных!".
FieldCheck checkField(const QString &text, int lo, int hi);
// Values asked for in a prompt: "     Значение вне диапазона     " or "     Ошибка ввода     ".
FieldCheck checkPrompt(const QString &text, int lo, int hi);

} // namespace linksettings
} // namespace kelvo
