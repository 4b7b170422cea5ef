#include "SpaceVar.h"

#include <memory>

namespace kelvo::devicetypes {
namespace {

QStringList sortedList(QStringList l)
{
    l.sort(Qt::CaseInsensitive);
    return l;
}

std::unique_ptr<TSpaceVar> makeCommon()
{
    auto t = std::make_unique<TSpaceVar>();
    t->FRegims = {true, false, true};
    t->FViewPrib = {false, false, true};
    t->FBaudRateDef = QStringLiteral("9600");
    t->FTypeFormat = sortedList({QStringLiteral("float"), QStringLiteral("string"), QStringLiteral("bool"),
                                 QStringLiteral("signed"), QStringLiteral("unsigned")});
    t->FTypeID = sortedList({QStringLiteral("VD"), QStringLiteral("VW")});
    t->FProtocolAndFormatDef = QStringLiteral("MODBUS RTU 8N1");
    t->FLimitSingle = 3;
    return t;
}

const QStringList kRtuFormats = {QStringLiteral("MODBUS RTU 8N1"), QStringLiteral("MODBUS RTU 8O1"),
                                 QStringLiteral("MODBUS RTU 8E1"), QStringLiteral("MODBUS RTU 8N2")};

struct Registry
{
    std::unique_ptr<TSpaceVar> types[3];
    QList<const TSpaceVar *> list;

    Registry()
    {
        auto z = makeCommon();
        z->FSVName = QStringLiteral("Zelvarv2.00");
        z->FPrName = QStringLiteral("Zelvarv2.00");
        z->FTypePrib = 32;
        z->FGroupConfigActive = QStringLiteral("Сетевые настройки и данные");
        z->FAddressArdaxDef = 127;
        z->FMBAddressDef = 100;
        z->FBaudRate = {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")};
        z->FProtocolAndFormat = QStringList{QStringLiteral("ARDAX 8N1")} + kRtuFormats;
        z->FProtocolAndFormatDef = QStringLiteral("ARDAX 8N1");
        z->FTypeID = sortedList({QStringLiteral("DIn"), QStringLiteral("DOut"), QStringLiteral("AIn"),
                                 QStringLiteral("AOut"), QStringLiteral("VD"), QStringLiteral("VW"), QStringLiteral("VB")});
        z->FLimitSingle = 1;

        auto d = makeCommon();
        d->FSVName = QStringLiteral("Dorvik_v1.00");
        d->FPrName = QStringLiteral("Dorvik");
        d->FTypePrib = 62;
        d->FGroupConfigActive = QStringLiteral("Сетевые настройки и данные");
        d->FMBAddressDef = 16;
        d->FBaudRate = {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"), QStringLiteral("9600"),
                        QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("28800"), QStringLiteral("38400"),
                        QStringLiteral("57600"), QStringLiteral("115200")};
        d->FProtocolAndFormat = QStringList{QStringLiteral("MODBUS ASCII 7O1"), QStringLiteral("MODBUS ASCII 7E1"),
                                            QStringLiteral("MODBUS ASCII 7N2")}
                                + kRtuFormats;

        auto f = makeCommon();
        f->FSVName = QStringLiteral("Ferrelv1.00");
        f->FPrName = QStringLiteral("Ferrelv100");
        f->FTypePrib = 64;
        f->FGroupConfigActive = QStringLiteral("Сетевые параметры");
        f->FMBAddressDef = 127;
        f->FBaudRate = {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")};
        f->FProtocolAndFormat = kRtuFormats;

        types[0] = std::move(z);
        types[1] = std::move(d);
        types[2] = std::move(f);
        for (const auto &t : types)
            list << t.get();
    }
};

const Registry &registry()
{
    static const Registry r;
    return r;
}

} // namespace

const QList<const TSpaceVar *> &all()
{
    return registry().list;
}

const TSpaceVar *byName(const QString &svName)
{
    for (const TSpaceVar *t : all())
        if (t->FSVName == svName)
            return t;
    return nullptr;
}

const TSpaceVar *byCode(int typePrib)
{
    for (const TSpaceVar *t : all())
        if (t->FTypePrib == typePrib)
            return t;
    return nullptr;
}

const TSpaceVar *byShortName(const QString &name)
{
    if (name.size() < 3)
        return nullptr;
    for (const TSpaceVar *t : all())
        if (t->FSVName.startsWith(name, Qt::CaseInsensitive))
            return t;
    return nullptr;
}

} // namespace kelvo::devicetypes
