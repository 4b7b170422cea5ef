/*
 * Builds a new device record from its type's defaults, and derives the default Modbus line byte
 * and work-file names.
 */
#include "ParamsProject.h"

#include "devices/DeviceAddress.h"

#include <algorithm>

namespace kelvo {

std::unique_ptr<TParamsPrib> TParamsPrib::initial(const TSpaceVar &t)
{
    auto p = std::make_unique<TParamsPrib>();
    // The name is the default prefix plus "0"; making it unique is left to the caller.
    p->NamePrib = p->NamePribDef + QLatin1Char('0');
    p->TypePrib = quint8(t.FTypePrib);
    p->Regims = t.FRegims;
    p->TypePribStr = t.FSVName;
    p->AddressArdax = t.FAddressArdaxDef;
    p->MBAddress = t.FMBAddressDef;
    p->MBParams = defaultMBParams(t);
    p->BaudRate = t.FBaudRateDef;
    p->ProtocolAndFormat = t.FProtocolAndFormatDef;
    return p;
}

quint8 defaultMBParams(const TSpaceVar &t)
{
    // The type's own line where the byte can hold it, else the byte's first
    // rate or frame; floats "ord_mant".
    ModbusLineParams p;
    // indexOf gives -1 for a rate the byte cannot hold, and max turns that into index 0, the first
    // rate; the frame is handled the same way.
    p.baudIndex = std::max(0, int(ModbusLineParams::bauds().indexOf(t.FBaudRateDef)));
    p.frameIndex = std::max(0, int(ModbusLineParams::frames().indexOf(t.FProtocolAndFormatDef)));
    p.order = FloatOrder::OrdMant;
    return p.encode();
}

QString workFileName(const QString &prefix, const QString &deviceName, const QString &extension)
{
    QString name = deviceName;
    // Reserved characters and control codes become '_', and so does a leading dot: "A/B" gives
    // prefix + "A_B" + extension.
    for (QChar &c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return prefix + name + extension;
}

} // namespace kelvo
