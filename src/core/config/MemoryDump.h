#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {
class TVarConf;
}

// The memory dump: the configuration record as text, one line per field in
// the controller's memory order, each with the memory address of its first
// byte and its name, so that what the configuration window holds can be
// checked against the memory map.
namespace kelvo::memorydump {

inline const QString kSeparator = QStringLiteral("<------>");

QStringList lines(const TVarConf &record);

// The value formats of the dump.
QString fixed5(float v);   // 5 significant digits, shown with 5 decimals
QString general(float v);  // up to 15 significant digits

} // namespace kelvo::memorydump
