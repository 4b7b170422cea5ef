#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

// A device that answered the search, with where it answered.
struct FoundDevice
{
    QString format;
    int rate = 0;
    int address = 0;
    quint8 type = 0;
    quint16 version = 0;        // hundredths, shown as the plain number (201)
    quint8 extra = 0;
    quint16 displayVersion = 0; // 0: no display board
    quint16 configVersion = 0;  // 0: not read
    quint8 mainSuffix = 0;      // the version suffix shown in parentheses
    quint8 displaySuffix = 0;

    // The device's line in the results: its type's label and its address ("Zelvar: 127").
    QString line() const;
    // Its children: "Версия: 201:0(4)", "Дисплей: 105(2)", "EEPROM: 200".
    QStringList details() const;
    QString versionText() const; // "201:0(4)"
    QString displayText() const; // "105(2)"; empty with no display board
    bool operator==(const FoundDevice &) const = default;
};

// The label of a type code in the results; "Прибор:" for one the program does not know.
QString foundTypeLabel(int type);

// The found devices as a CSV table (UTF-8, CR LF), one row a device.
QByteArray foundCsv(const QList<FoundDevice> &devices);

} // namespace kelvo
