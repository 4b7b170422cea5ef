/*
 * Status texts for an identified controller: the main version with two suffix bytes, plus panel
 * and configuration parts. Those parts are left empty for a panel version of 0 or a configuration
 * version of 0xFFFF.
 */
#include "VersionTexts.h"

#include "text/Numbers.h"

namespace kelvo::versiontexts {

QString zelvar(quint16 version, quint8 suffix1, quint8 suffix2)
{
    return QStringLiteral("Zelvar вер.") + versionText(version) + QStringLiteral(":%1(%2)").arg(suffix1).arg(suffix2);
}

QString panel(quint16 version, quint8 suffix2)
{
    if (version == 0)
        return {};
    return QStringLiteral(", панель вер. ") + versionText(version) + QStringLiteral("(%1)").arg(suffix2);
}

QString configuration(quint16 version)
{
    if (version == 0xFFFF)
        return {};
    return QStringLiteral(", конфигурация вер. ") + versionText(version);
}

} // namespace kelvo::versiontexts
