#pragma once

#include <QString>

namespace kelvo {

class IniFile;

// "Connect.ini", section "Low level": how the line is reached. Every value
// outside its range gives its default, silently.
struct ConnectSettings
{
    QString accessPoint = QStringLiteral("COM"); // "COM", "DRIVER", or "CONFIG" (opens no link)
    int portNumber = 1;                          // 1..99
    int driverPortNumber = 1;                    // 1..99
    quint8 ipHost3 = 127;                        // 1..223, the first byte of the driver's address
    quint8 ipHost2 = 0;
    quint8 ipHost1 = 0;
    quint8 ipHost0 = 1; // 1..255
    int hostPort = 30800;
    int selfPort = 40800;

    static QString fileName() { return QStringLiteral("Connect.ini"); }
    static QString section() { return QStringLiteral("Low level"); }

    QString driverAddress() const; // "127.0.0.1"

    static ConnectSettings fromIni(const IniFile &ini);
    void toIni(IniFile &ini) const;
    static ConnectSettings load(const QString &appDir);
    bool save(const QString &appDir) const;

    bool operator==(const ConnectSettings &) const = default;
};

} // namespace kelvo
