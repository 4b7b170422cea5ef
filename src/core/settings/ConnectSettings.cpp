/*
 * Reads and writes the line-access settings file. Each value is read with its own allowed range,
 * and anything missing, unreadable or outside that range falls back to the struct's default.
 * Writing starts from an empty file, so only the "Low level" keys written here remain.
 */
#include "ConnectSettings.h"

#include "text/IniFile.h"

namespace kelvo {
namespace {

// An out-of-range value does not clamp: for example a PortNumber of 150 against 1..99 gives back
// `def`, not 99.
int bounded(const IniFile &ini, const char *key, int def, int lo, int hi)
{
    const int v = ini.intValue(ConnectSettings::section(), QString::fromLatin1(key), def);
    return v >= lo && v <= hi ? v : def;
}

} // namespace

QString ConnectSettings::driverAddress() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(ipHost3).arg(ipHost2).arg(ipHost1).arg(ipHost0);
}

ConnectSettings ConnectSettings::fromIni(const IniFile &ini)
{
    ConnectSettings s;
    // An access point other than these three exact texts keeps the default "COM".
    const QString ap = ini.value(section(), QStringLiteral("Access Point"), s.accessPoint);
    if (ap == QLatin1String("COM") || ap == QLatin1String("DRIVER") || ap == QLatin1String("CONFIG"))
        s.accessPoint = ap;
    s.portNumber = bounded(ini, "PortNumber", s.portNumber, 1, 99);
    s.driverPortNumber = bounded(ini, "DriverPortNumber", s.driverPortNumber, 1, 99);
    s.ipHost3 = quint8(bounded(ini, "IPHost3", s.ipHost3, 1, 223));
    s.ipHost2 = quint8(bounded(ini, "IPHost2", s.ipHost2, 0, 255));
    s.ipHost1 = quint8(bounded(ini, "IPHost1", s.ipHost1, 0, 255));
    s.ipHost0 = quint8(bounded(ini, "IPHost0", s.ipHost0, 1, 255));
    s.hostPort = bounded(ini, "HostPort", s.hostPort, 1, 65535);
    s.selfPort = bounded(ini, "SelfPort", s.selfPort, 1, 65535);
    return s;
}

void ConnectSettings::toIni(IniFile &ini) const
{
    // Cleared first: keys or sections the file had before are not carried over by save().
    ini.clear();
    const QString sec = section();
    ini.setValue(sec, QStringLiteral("Access Point"), accessPoint);
    ini.setInt(sec, QStringLiteral("PortNumber"), portNumber);
    ini.setInt(sec, QStringLiteral("DriverPortNumber"), driverPortNumber);
    ini.setInt(sec, QStringLiteral("IPHost3"), ipHost3);
    ini.setInt(sec, QStringLiteral("IPHost2"), ipHost2);
    ini.setInt(sec, QStringLiteral("IPHost1"), ipHost1);
    ini.setInt(sec, QStringLiteral("IPHost0"), ipHost0);
    ini.setInt(sec, QStringLiteral("HostPort"), hostPort);
    ini.setInt(sec, QStringLiteral("SelfPort"), selfPort);
}

ConnectSettings ConnectSettings::load(const QString &appDir)
{
    IniFile ini;
    // The result of load is not checked; whatever the file held is read by fromIni, where each
    // missing key takes its default.
    ini.load(appDir + fileName());
    return fromIni(ini);
}

bool ConnectSettings::save(const QString &appDir) const
{
    IniFile ini;
    toIni(ini);
    return ini.save(appDir + fileName());
}

} // namespace kelvo
