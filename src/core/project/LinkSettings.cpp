/*
 * Translates between the communication window's own tags and the project's device records. A tree
 * tag maps to a window tag, and a window tag to the device record it edits. The window's fields
 * are read from that record and written back to it. What a tag may edit differs by device kind,
 * and the two check functions parse and range-check the typed numbers.
 */
#include "LinkSettings.h"

#include "project/ParamsProject.h"
#include "text/Numbers.h"

namespace kelvo::linksettings {
namespace {

// Bounds-checked access: an index outside the list gives nullptr instead of throwing.
TParamsPrib *at(PribRecords &list, int i)
{
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)].get() : nullptr;
}

} // namespace

int windowTagForTreeTag(int treeTag)
{
    if (treeTag == 1)
        return kTagLink;
    if (treeTag == 3)
        return kTagMaster;
    if (treeTag == 9)
        return kTagSlaveLine;
    // The ranges map by offset: tree tag 360 gives kTagSlave0 + 4 = 104, which deviceFor turns
    // into FSlave[4].
    if (treeTag >= 356 && treeTag <= 611)
        return kTagSlave0 + (treeTag - 356);
    if (treeTag >= 1636 && treeTag <= 1891)
        return kTagSingle0 + (treeTag - 1636);
    return -1;
}

TParamsPrib *deviceFor(int windowTag, TParamsProject &project)
{
    if (windowTag == kTagMaster)
        return at(project.FMaster, 0);
    // Slaves fill 100..355, so every tag from kTagSingle0 up is a single device.
    if (windowTag >= kTagSlave0 && windowTag < kTagSingle0)
        return at(project.FSlave, windowTag - kTagSlave0);
    if (windowTag >= kTagSingle0)
        return at(project.FSingle, windowTag - kTagSingle0);
    return nullptr;
}

bool editsBaudAndFormat(int windowTag)
{
    return windowTag >= kTagSingle0;
}

bool editsFloatOrder(int windowTag)
{
    return windowTag == kTagMaster || windowTag == kTagSlaveLine || windowTag >= kTagSingle0;
}

QString titleFor(int windowTag, const TParamsProject &project)
{
    if (windowTag == kTagSlaveLine)
        return QStringLiteral("Cвязь с Линией Ведомых");
    // The const_cast is there only to call deviceFor, which just looks the record up here.
    if (const TParamsPrib *p = deviceFor(windowTag, const_cast<TParamsProject &>(project)))
        return QStringLiteral("Cвязь с ") + p->NamePrib;
    return QStringLiteral("Связь");
}

LinkFields fieldsFor(int windowTag, const TParamsProject &project)
{
    LinkFields f;
    TParamsProject &p = const_cast<TParamsProject &>(project);
    const TParamsPrib *d = deviceFor(windowTag, p);
    // The slave line shows the first slave's values. With no slave, or an unknown tag, the
    // LinkFields defaults come back: address 127, Modbus address 1, OrdMant.
    if (!d && windowTag == kTagSlaveLine)
        d = at(p.FSlave, 0);
    if (!d)
        return f;
    f.addressArdax = d->AddressArdax;
    f.mbAddress = d->MBAddress;
    f.floatOrder = ModbusLineParams::decode(d->MBParams).order;
    f.baudRate = d->BaudRate;
    f.protocolAndFormat = d->ProtocolAndFormat;
    return f;
}

void ApplyLinkSettings(TParamsProject &project, int windowTag, const LinkFields &f)
{
    // The slave line changes only the float order, in every slave; addresses are left alone.
    if (windowTag == kTagSlaveLine) {
        for (auto &slave : project.FSlave)
            slave->MBParams = withFloatOrder(slave->MBParams, f.floatOrder);
        return;
    }
    TParamsPrib *d = deviceFor(windowTag, project);
    if (!d)
        return;
    d->AddressArdax = f.addressArdax;
    d->MBAddress = f.mbAddress;
    // A slave takes only its addresses; the master adds the float order, and a single device also
    // takes its baud rate and format.
    if (editsFloatOrder(windowTag))
        d->MBParams = withFloatOrder(d->MBParams, f.floatOrder);
    if (editsBaudAndFormat(windowTag)) {
        d->BaudRate = f.baudRate;
        d->ProtocolAndFormat = f.protocolAndFormat;
    }
}

FieldCheck checkField(const QString &text, int lo, int hi)
{
    // Surrounding spaces are ignored and both bounds are inclusive: " 300 " with 0..255 gives the
    // out-of-range message naming 300.
    const auto v = parseInt(text.trimmed());
    if (!v)
        return {std::nullopt, QStringLiteral("Ошибка формата данных!")};
    if (*v < lo || *v > hi)
        return {std::nullopt, QStringLiteral("Значение %1 вне допустимого диапазона!").arg(*v)};
    return {v, {}};
}

FieldCheck checkPrompt(const QString &text, int lo, int hi)
{
    // Same checks as checkField, with the prompt's messages.
    const auto v = parseInt(text.trimmed());
    if (!v)
        return {std::nullopt, QStringLiteral("     Ошибка ввода     ")};
    if (*v < lo || *v > hi)
        return {std::nullopt, QStringLiteral("     Значение вне диапазона     ")};
    return {v, {}};
}

} // namespace kelvo::linksettings
