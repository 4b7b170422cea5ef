/*
 * Turns a found device's fields into the texts of the search results: a label-and-address line,
 * the child detail lines, and one CSV row per device. foundTypeLabel is shared by line() and
 * foundCsv, so a code added there shows in both places. The EEPROM value appears only for type 32,
 * both in details() and in the CSV column.
 */
#include "FoundDevice.h"

namespace kelvo {

QString foundTypeLabel(int type)
{
    switch (type) {
    case 2:
        return QStringLiteral("Фарен:");
    case 3:
        return QStringLiteral("Сулор:");
    case 9:
        return QStringLiteral("Рилко:");
    case 32:
        return QStringLiteral("Zelvar:");
    case 34:
        return QStringLiteral("Делис:");
    case 62:
        return QStringLiteral("Dorvik");
    case 64:
        return QStringLiteral("Ferrel");
    default:
        return QStringLiteral("Прибор:");
    }
}

QString FoundDevice::line() const
{
    return foundTypeLabel(type) + QLatin1Char(' ') + QString::number(address);
}

QString FoundDevice::versionText() const
{
    return QStringLiteral("%1:%2(%3)").arg(version).arg(extra).arg(mainSuffix);
}

QString FoundDevice::displayText() const
{
    return displayVersion ? QStringLiteral("%1(%2)").arg(displayVersion).arg(displaySuffix) : QString();
}

QStringList FoundDevice::details() const
{
    // The version line always comes first. The display line is added only when displayVersion is
    // nonzero. The EEPROM line is added for type 32 even when configVersion is still 0, and then
    // reads "EEPROM: 0".
    QStringList out{QStringLiteral("Версия: ") + versionText()};
    if (displayVersion != 0)
        out << QStringLiteral("Дисплей: ") + displayText();
    if (type == 32)
        out << QStringLiteral("EEPROM: %1").arg(configVersion);
    return out;
}

QByteArray foundCsv(const QList<FoundDevice> &devices)
{
    // No field can hold a comma, a quote or a line break: none needs quoting.
    QByteArray csv = "Формат,Скорость,Адрес,Тип,Прибор,Версия,Дисплей,EEPROM\r\n";
    for (const FoundDevice &d : devices) {
        // Every row has eight fields, as the header does. The display and EEPROM fields are left
        // empty rather than dropped, so the columns stay aligned.
        const QStringList fields = {d.format,
                                    QString::number(d.rate),
                                    QString::number(d.address),
                                    QString::number(d.type),
                                    foundTypeLabel(d.type),
                                    d.versionText(),
                                    d.displayText(),
                                    d.type == 32 ? QString::number(d.configVersion) : QString()};
        // The row is encoded as UTF-8, which keeps the Cyrillic type labels, and ends in CR LF
        // like the header.
        csv += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return csv;
}

} // namespace kelvo
