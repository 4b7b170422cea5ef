#include "ParamsProject.h"

namespace kelvo {

std::unique_ptr<TParamsPrib> TParamsPrib::initial(const TSpaceVar &t)
{
    auto p = std::make_unique<TParamsPrib>();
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
    static const QStringList bauds = {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                                      QStringLiteral("38400")};
    static const QStringList frames = {QStringLiteral("MODBUS RTU 8N1"), QStringLiteral("MODBUS RTU 8O1"),
                                       QStringLiteral("MODBUS RTU 8E1"), QStringLiteral("MODBUS RTU 8N2")};
    const int baud = std::max<qsizetype>(0, bauds.indexOf(t.FBaudRateDef));
    const int frame = std::max<qsizetype>(0, frames.indexOf(t.FProtocolAndFormatDef));
    return quint8(0x80 | (frame << 4) | baud);
}

QString workFileName(const QString &prefix, const QString &deviceName, const QString &extension)
{
    QString name = deviceName;
    for (QChar &c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return prefix + name + extension;
}

} // namespace kelvo
