#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kelvo {

// A port on Linux is a device path; the settings keep a port number (1..99,
// the N of COMN). "Ports.ini" beside Connect.ini holds which path each number
// names; a number not listed names /dev/ttyS(N-1).
class PortMap
{
public:
    static QString fileName() { return QStringLiteral("Ports.ini"); }

    QString pathFor(int number) const;
    void setPath(int number, const QString &path);
    // The number that names this path: one already mapped to it, else `fallback`
    // (which then takes the path).
    int numberForPath(const QString &path, int fallback);

    static PortMap load(const QString &appDir);
    bool save(const QString &appDir) const;

    // Serial ports the system lists, as paths (pseudo-terminals are never listed).
    static QStringList ListSerialPorts();

private:
    QMap<int, QString> m_paths;
};

} // namespace kelvo
