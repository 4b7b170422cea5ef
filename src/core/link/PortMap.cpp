/*
 * Maps port numbers 1..99 to device paths, stored as COM<N> keys in the Ports section of
 * Ports.ini. A number with no mapping falls back to /dev/ttyS(N-1), so only explicit mappings are
 * saved. load accepts any key that starts with COM in either case and is followed by an integer.
 */
#include "PortMap.h"

#include "text/IniFile.h"

#include <QSerialPortInfo>

namespace kelvo {
namespace {

const QString kSection = QStringLiteral("Ports");

} // namespace

QString PortMap::pathFor(int number) const
{
    const QString mapped = m_paths.value(number);
    // For example, number 3 with no mapping gives /dev/ttyS2.
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(number - 1) : mapped;
}

void PortMap::setPath(int number, const QString &path)
{
    if (number >= 1 && number <= 99 && !path.isEmpty())
        m_paths[number] = path;
}

int PortMap::numberForPath(const QString &path, int fallback)
{
    for (int n = 1; n <= 99; ++n)
        if (pathFor(n) == path)
            return n;
    // setPath ignores a fallback outside 1..99, but the fallback is still returned.
    setPath(fallback, path);
    return fallback;
}

PortMap PortMap::load(const QString &appDir)
{
    IniFile ini;
    ini.load(appDir + fileName());
    PortMap map;
    for (const QString &key : ini.keys(kSection)) {
        if (!key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // For example, "com12" gives 12, while a key such as "COMx" does not parse and is skipped.
        const int n = key.mid(3).toInt(&ok);
        if (ok)
            map.setPath(n, ini.value(kSection, key));
    }
    return map;
}

bool PortMap::save(const QString &appDir) const
{
    IniFile ini;
    for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it)
        ini.setValue(kSection, QStringLiteral("COM%1").arg(it.key()), it.value());
    return ini.save(appDir + fileName());
}

QStringList PortMap::ListSerialPorts()
{
    QStringList out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        out << info.systemLocation();
    out.sort();
    return out;
}

} // namespace kelvo
